#include "presentation/shell/GameInputHandler.h"

#include <cmath>

#include "core/board/BoardLayoutMath.h"
#include "core/session/GameSessionController.h"
#include "engine/platform/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "presentation/views/TrayAndWarehouseView.h"

namespace Brindlemoor::Presentation {

namespace {
// Nearest integer, an exact half going to the even neighbour. Only called on finite values.
double RoundHalfToEven(double v) {
  const double f = std::floor(v);
  const double d = v - f;
  if (d > 0.5) return f + 1.0;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}
}  // namespace

void GameInputHandler::Bind(Engine::Camera* cam, Core::GameSessionController* session,
                            TrayAndWarehouseView* trayAndWarehouse, const Core::BoardTransform& boardTransform,
                            Core::Float2 boardAreaOrigin) {
  _cam = cam;
  _session = session;
  _trayAndWarehouse = trayAndWarehouse;
  _boardTransform = boardTransform;
  _boardAreaOrigin = boardAreaOrigin;
}

void GameInputHandler::Update() {
  if (!_cam || _session == nullptr) return;
  Engine::Vector2 press;
  if (!TryGetPointerDown(press)) return;
  if (IsScreenPointOverUI(press)) return;
  HandleScreenTap(press);
}

bool GameInputHandler::TryGetPointerDown(Engine::Vector2& screenPos) {
  // The engine already orders touches before the left mouse button and ignores mouse events
  // synthesised from touches; a held press never begins again.
  return Engine::Input::TryGetPointerDown(screenPos);
}

bool GameInputHandler::IsScreenPointOverUI(Engine::Vector2 screenPos) {
  const Engine::EventSystem* events = Engine::EventSystem::Current();
  return events != nullptr && events->IsPointerOverUI(screenPos);
}

void GameInputHandler::HandleScreenTap(Engine::Vector2 screenPos) {
  Engine::Camera* cam = _cam.Get();
  if (cam == nullptr) return;
  const float depth = std::fabs(cam->Owner()->WorldPosition().Z);
  const Engine::Vector3 world = cam->ScreenToWorldPoint(Engine::Vector3(screenPos.X, screenPos.Y, depth));
  HandleWorldTap(Engine::Vector2(world.X, world.Y));
}

std::optional<Core::GridCoord> GameInputHandler::CellUnder(const Core::BoardTransform& t, int cols, int rows,
                                                           float localX, float localY) {
  const Core::Float2 g = Core::BoardLayoutMath::LocalToGrid(t, localX, localY);
  if (!std::isfinite(g.X) || !std::isfinite(g.Y)) return std::nullopt;
  // Range-check in floating point: converting an out-of-range float to int is undefined.
  const double x = RoundHalfToEven(g.X);
  const double y = RoundHalfToEven(g.Y);
  if (x < 0.0 || y < 0.0 || x >= static_cast<double>(cols) || y >= static_cast<double>(rows)) return std::nullopt;
  return Core::GridCoord(static_cast<int>(x), static_cast<int>(y));
}

void GameInputHandler::HandleWorldTap(Engine::Vector2 worldPos) {
  if (_session == nullptr || _session->Status() != Core::SessionStatus::Playing) return;

  if (_trayAndWarehouse != nullptr && _trayAndWarehouse->HitTestTrayExpandWorld(worldPos)) {
    _session->TryExpandTrayByCoins();
    return;  // bought or refused, the press was on the button
  }

  if (_session->ActiveSelectionProp() == Core::PropType::SuperPig) {
    const Core::BoardModel& board = _session->Board();
    const auto cell = CellUnder(_boardTransform, board.Cols(), board.Rows(), worldPos.X - _boardAreaOrigin.X,
                                worldPos.Y - _boardAreaOrigin.Y);
    // Off the board is a miss; the press may still land on a warehouse unit.
    if (cell && _session->ExecuteSuperPigOnBoardCoord(*cell)) return;
  }

  int unitId = -1;
  if (_trayAndWarehouse != nullptr && _trayAndWarehouse->TryHitTestWarehouseWorld(worldPos, unitId)) {
    _session->TryTapWarehouseUnit(unitId, false);
  }
}

}  // namespace Brindlemoor::Presentation
