#pragma once

#include "core/board/BoardTransform.h"
#include "core/values/Float2.h"
#include "core/values/GridCoord.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <string>

namespace Brindlemoor::Core {
class GameSessionController;
}

namespace Brindlemoor::Presentation {

class TrayAndWarehouseView;

// Turns the player's presses on the world (not on the HUD) into calls on the session: buy a
// tray slot, aim the super pig, or tap a warehouse unit. It never changes a model itself.
class GameInputHandler : public Engine::Component {
public:
  void Bind(Engine::Camera* cam, Core::GameSessionController* session, TrayAndWarehouseView* trayAndWarehouse,
            const Core::BoardTransform& boardTransform, Core::Float2 boardAreaOrigin);

  // Screen pixels, origin bottom-left.
  void HandleScreenTap(Engine::Vector2 screenPos);
  void HandleWorldTap(Engine::Vector2 worldPos);

  // The board cell under a board-local point: each fractional coordinate rounded half to even.
  // None when the point is not finite or the cell lies off the board.
  static std::optional<Core::GridCoord> CellUnder(const Core::BoardTransform& t, int cols, int rows, float localX,
                                                  float localY);

  void Update() override;
  std::string TypeName() const override { return "GameInputHandler"; }

private:
  static bool TryGetPointerDown(Engine::Vector2& screenPos);
  static bool IsScreenPointOverUI(Engine::Vector2 screenPos);

  Engine::Ref<Engine::Camera> _cam;
  Core::GameSessionController* _session = nullptr;
  TrayAndWarehouseView* _trayAndWarehouse = nullptr;
  Core::BoardTransform _boardTransform;
  Core::Float2 _boardAreaOrigin;
};

}  // namespace Brindlemoor::Presentation
