#pragma once
// The whole game as the executable starts it (application, scene, the one bootstrap object, the
// frame loop), run headless at 540x960 (or a size given) with a fixed frame time, a fixed workers' seed and a
// settings store in a temporary folder. It is only ever pressed through real SDL events at the
// window pixel where the thing a player would touch is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/session/GameSessionController.h"
#include "engine/app/Application.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Screen.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/GameBootstrap.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "support/HeadlessGame.h"
#include "support/PictureReference.h"
#include "support/Playthrough.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Presentation::Testing {

inline constexpr int GameSeed = 7;
inline constexpr float FrameTime = 1.0f / 60.0f;

// Screenshots land beside the built resources, in <build>/screenshots.
inline std::filesystem::path ScreenshotFolder() {
  const std::filesystem::path dir =
      (std::filesystem::path(Brindlemoor::Testing::BuiltResourcePath("")) / ".." / "screenshots").lexically_normal();
  std::filesystem::create_directories(dir);
  return dir;
}

class Game {
public:
  // The store folder outlives the game, so a second Game on it is the program started again.
  // resourceRoot empty: the built resources.
  explicit Game(const std::string& storeFolder, const std::string& resourceRoot = "") : Game(storeFolder, 540, 960, resourceRoot) {}
  // A window of another shape (a landscape one shows the game in its portrait column).
  Game(const std::string& storeFolder, int width, int height, const std::string& resourceRoot = "") {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    Engine::Screen::SetSizeOverride(std::nullopt);
    Engine::ErrorBoundary::ResetCount();
    AtlasRegistry::ResetInstance();
    Engine::ApplicationOptions ao = Brindlemoor::Testing::HeadlessGameOptions(
        storeFolder, resourceRoot.empty() ? Brindlemoor::Testing::BuiltResourcePath("") : resourceRoot, width, height,
        FrameTime);
    App = std::make_unique<Engine::Application>(ao);
    SceneHolder = std::make_unique<Engine::Scene>();
    GameBootstrap::SetSessionSeed(GameSeed);
    Boot = Engine::GameObject::Create("GameBootstrap")->AddComponent<GameBootstrap>();
  }
  // Torn down in the executable's order: the scene and the sprites go before the renderer.
  ~Game() {
    Engine::Screen::SetSizeOverride(std::nullopt);
    SceneHolder.reset();
    AtlasRegistry::ResetInstance();
    App.reset();
  }

  Core::GameSessionController& Session() const { return *Boot->Session(); }
  TrayAndWarehouseView& Tray() const { return *Boot->GetTrayAndWarehouseView(); }
  static Engine::KeyValueStore& Store() { return Engine::KeyValueStore::Current(); }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) App->StepFrame();
  }
  // Frames until done() holds (true) or the limit runs out (false).
  bool StepUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // ---- where things are drawn, in window pixels (origin top-left, as the mouse reports) ----
  // Screen points are the game's screen (the column of a landscape window); headless, a window
  // pixel is an output pixel.
  static void ScreenToWindow(Engine::Vector2 screen, int& x, int& y) {
    const Engine::Vector2 o = Engine::Screen::ToOutput(screen);
    x = static_cast<int>(std::lround(o.X));
    y = static_cast<int>(std::lround(o.Y));
  }
  static void WorldToWindow(Engine::Camera& cam, Engine::Vector3 world, int& x, int& y) {
    const Engine::Vector3 s = cam.WorldToScreenPoint(world);
    ScreenToWindow({s.X, s.Y}, x, y);
  }
  bool UnitOnWindow(int unitId, int& x, int& y) const {
    Engine::GameObject* root = Tray().UnitRoot(unitId);
    if (root == nullptr || !root->ActiveInHierarchy()) return false;
    WorldToWindow(*Boot->MainCamera(), root->WorldPosition(), x, y);
    return true;
  }
  static void WidgetOnWindow(Engine::GameObject* go, int& x, int& y) {
    const Engine::Rect r = go->GetComponent<Engine::RectTransform>()->ScreenRect();
    ScreenToWindow(r.Center(), x, y);
  }

  // ---- presses: a click at a window pixel, then the frame that handles it ----
  void PressAt(int x, int y) {
    Engine::EventInjector::Click(x, y);
    Step();
  }
  // False when the unit is not drawn where a player could press it.
  bool PressUnit(int unitId) {
    int x = 0, y = 0;
    if (!UnitOnWindow(unitId, x, y)) return false;
    PressAt(x, y);
    return true;
  }
  bool PressWidget(const std::string& name) {
    Engine::GameObject* go = Hud(name);
    if (go == nullptr || !go->ActiveInHierarchy()) return false;
    int x = 0, y = 0;
    WidgetOnWindow(go, x, y);
    PressAt(x, y);
    return true;
  }

  // ---- the HUD, found by object name below the HUD's own object ----
  Engine::GameObject* Hud(const std::string& name) const {
    return Brindlemoor::Testing::FindBelow(Boot->GetHudController()->Owner(), name);
  }
  bool Shown(const std::string& name) const {
    Engine::GameObject* go = Hud(name);
    return go != nullptr && go->ActiveInHierarchy();
  }
  std::string TextOf(const std::string& name) const {
    Engine::GameObject* go = Hud(name);
    Engine::Text* t = go != nullptr ? go->GetComponent<Engine::Text>() : nullptr;
    return t != nullptr ? t->String : "<no text " + name + ">";
  }
  // A button's label (the first text below it).
  std::string LabelOf(const std::string& button) const {
    Engine::GameObject* go = Hud(button);
    if (go == nullptr) return "<no " + button + ">";
    for (Engine::Text* t : go->GetComponentsInChildren<Engine::Text>(true)) return t->String;
    return "<no label on " + button + ">";
  }
  // True when some text with exactly this string is on screen now.
  bool TextVisible(const std::string& s) const {
    for (Engine::Text* t : SceneHolder->FindAll<Engine::Text>(true))
      if (t->String == s && t->Owner()->ActiveInHierarchy()) return true;
    return false;
  }

  // ---- a player who only presses units ----
  // One press on the unit the bot would choose; false when there is none to press.
  bool BotPress() {
    const int id = Playthrough::SimpleBot::ChooseUnit(Session());
    return id >= 0 && PressUnit(id);
  }
  // Plays at a player's pace (a press at most every `gap` frames) for up to `frames` frames or
  // until the level is no longer being played.
  void BotPlay(int frames, int gap = 8) {
    for (int f = 0; f < frames && Session().Status() == Core::SessionStatus::Playing; ++f) {
      if (f % gap == 0 && BotPress()) continue;
      Step();
    }
  }

  // Writes <build>/screenshots/<name>.png and checks the frame against its committed reference.
  void Screenshot(const std::string& name) {
    const std::filesystem::path file = ScreenshotFolder() / (name + ".png");
    EXPECT_TRUE(App->SaveScreenshot(file)) << file;
    EXPECT_TRUE(Brindlemoor::Testing::MatchesReference(name, Brindlemoor::Testing::ViewOf(App->LastFrame())));
  }

  std::unique_ptr<Engine::Application> App;
  std::unique_ptr<Engine::Scene> SceneHolder;
  GameBootstrap* Boot = nullptr;
};

}  // namespace Brindlemoor::Presentation::Testing
