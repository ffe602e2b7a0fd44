#pragma once
// A real game scene run headless for the shell's tests: dummy video and audio, software
// renderer, a fixed frame time, a fixed workers' seed and a settings store in a temporary folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Screen.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/GameBootstrap.h"
#include "support/HeadlessGame.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Presentation::Testing {

inline constexpr int TestSeed = 20261227;

// Settings written before the game starts, as a previous run would have left them.
using StoredSettings = std::map<std::string, std::int32_t>;

inline void SeedStore(const std::string& folder, const StoredSettings& settings) {
  Engine::KeyValueStore store{std::filesystem::path(folder)};
  for (const auto& [key, value] : settings) store.SetInt(key, value);
  store.Save();
}

inline std::string BuiltResources() { return Brindlemoor::Testing::BuiltResourcePath(""); }

struct SceneOptions {
  std::string ResourceRoot = BuiltResources();
  int Width = 540;
  int Height = 960;
  float FrameTime = 1.0f / 60.0f;
};

class ShellTestScene {
public:
  // storeFolder must outlive the scene; the game starts (the bootstrap is created) at once.
  ShellTestScene(const std::string& storeFolder, const SceneOptions& o = {}) {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    Engine::ErrorBoundary::ResetCount();
    AtlasRegistry::ResetInstance();
    Engine::ApplicationOptions ao =
        Brindlemoor::Testing::HeadlessGameOptions(storeFolder, o.ResourceRoot, o.Width, o.Height, o.FrameTime);
    App = std::make_unique<Engine::Application>(ao);
    SceneHolder = std::make_unique<Engine::Scene>();
    GameBootstrap::SetSessionSeed(TestSeed);
      Boot = Engine::GameObject::Create("GameBootstrap")->AddComponent<GameBootstrap>();
    }
  ~ShellTestScene() {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    SceneHolder.reset();
    App.reset();
    AtlasRegistry::ResetInstance();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) App->StepFrame();
  }

  Core::GameSessionController& Session() const { return *Boot->Session(); }
  static Engine::KeyValueStore& Store() { return Engine::KeyValueStore::Current(); }

  std::unique_ptr<Engine::Application> App;
  std::unique_ptr<Engine::Scene> SceneHolder;
  GameBootstrap* Boot = nullptr;
};

}  // namespace Brindlemoor::Presentation::Testing
