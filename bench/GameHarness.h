#pragma once
// The whole game as the executable starts it (application, scene, the one bootstrap object),
// headless (540x960 unless told; BRINDLEMOOR_BENCH_SIZE=WxH overrides) with a fixed frame
// time, a fixed workers' seed and a settings store in a temporary folder, pressed only through
// injected clicks where a unit is drawn. Used by the frame benchmarks and by the player the
// memory benchmark runs as a child process.

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "core/session/GameSessionController.h"
#include "engine/app/Application.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Screen.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/GameBootstrap.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "support/Playthrough.h"

#include "BenchRenderer.h"

namespace Brindlemoor::Bench {

inline constexpr int GameSeed = 7;
inline constexpr float GameFrameTime = 1.0f / 60.0f;
// A player's pace: one press at most every this many frames.
inline constexpr int PressGap = 20;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brindlemoor-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!_path.empty()) std::filesystem::remove_all(_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return _path; }

private:
  std::filesystem::path _path;
};

// The store a previous run would have left at this level.
inline void PrepareStore(const std::filesystem::path& folder, int group, int level) {
  Engine::KeyValueStore seed{folder};
  seed.SetInt(Presentation::GameBootstrap::KeySaveVersion, Presentation::GameBootstrap::SaveVersion);
  seed.SetInt(Presentation::GameBootstrap::KeyGroup, group);
  seed.SetInt(Presentation::GameBootstrap::KeyLevel, level);
  seed.Save();
}

class BenchGame {
public:
  // resourceRoot empty: the built resources.
  BenchGame(const std::filesystem::path& storeFolder, Backend backend, int width = 540, int height = 960,
            const std::filesystem::path& resourceRoot = {}) {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    Engine::Screen::SetSizeOverride(std::nullopt);
    Engine::ErrorBoundary::ResetCount();
    Presentation::AtlasRegistry::ResetInstance();
    Engine::ApplicationOptions ao;
    ao.Headless = true;
    ao.Width = width;
    ao.Height = height;
    if (const char* size = std::getenv("BRINDLEMOOR_BENCH_SIZE")) {
      int w = 0, h = 0;
      if (std::sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) ao.Width = w, ao.Height = h;
    }
    ao.FixedDeltaTime = GameFrameTime;
    ao.DataDir = storeFolder;
    ao.ResourceRoot = resourceRoot.empty() ? std::filesystem::path(BRINDLEMOOR_RESOURCE_DIR) : resourceRoot;
    UseBackend(ao, backend);
    App = std::make_unique<Engine::Application>(ao);
    if (!App->Ok()) return;
    SceneHolder = std::make_unique<Engine::Scene>();
    Presentation::GameBootstrap::SetSessionSeed(GameSeed);
    Boot = Engine::GameObject::Create("GameBootstrap")->AddComponent<Presentation::GameBootstrap>();
  }
  // The executable's order: the scene and the sprites go before the renderer.
  ~BenchGame() {
    SceneHolder.reset();
    Presentation::AtlasRegistry::ResetInstance();
    App.reset();
  }
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;

  bool Ok() const { return Boot != nullptr && Boot->Session() != nullptr; }
  Core::GameSessionController& Session() const { return *Boot->Session(); }
  bool Playing() const { return Session().Status() == Core::SessionStatus::Playing; }
  int Parked() const {
    const Core::OpsModel& ops = Session().Ops();
    return ops.AvailableSlotCount - ops.CountAvailableSlots();
  }
  int WorkersOut() const { return Session().Hamal().ActiveWorkerCount(); }
  int BlocksLeft() const { return Session().Board().CountRemainingBlocks(); }

  void Step() { App->StepFrame(); }

  // A click where the unit the simple bot would choose is drawn, handled by the next frame;
  // false when there is none a player could press.
  bool InjectBotPress() {
    const int id = Playthrough::SimpleBot::ChooseUnit(Session());
    if (id < 0) return false;
    Engine::GameObject* root = Boot->GetTrayAndWarehouseView()->UnitRoot(id);
    if (root == nullptr || !root->ActiveInHierarchy()) return false;
    const Engine::Vector3 s = Boot->MainCamera()->WorldToScreenPoint(root->WorldPosition());
    Engine::EventInjector::Click(static_cast<int>(std::lround(s.X)),
                                 Engine::Screen::Height() - static_cast<int>(std::lround(s.Y)));
    ++Presses;
    return true;
  }

  // Frame `frame` of a player's play: a press every PressGap frames while the level is played.
  void PlayFrame(int frame) {
    if (frame % PressGap == 0 && Playing()) InjectBotPress();
    Step();
  }

  // Plays until several units are parked with workers out (true), or the frames run out.
  bool PlayToMidLevel(int parked = 3, int limit = 1200) {
    for (int f = 0; f < limit; ++f) {
      if (Playing() && Parked() >= parked && WorkersOut() > 0) return true;
      PlayFrame(f);
    }
    return false;
  }

  std::unique_ptr<Engine::Application> App;
  std::unique_ptr<Engine::Scene> SceneHolder;
  Presentation::GameBootstrap* Boot = nullptr;
  int Presses = 0;
};

}  // namespace Brindlemoor::Bench
