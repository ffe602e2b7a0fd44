#pragma once
// The HUD in a real scene, run headless: dummy video and audio, software renderer, a fixed frame
// time, a fixed workers' seed and a settings store in a temporary folder. A small host stands in
// for the game's start-up object: it owns a session over a level bundle, ticks it unless paused,
// wires its events to the HUD as start-up does, and answers the HUD's requests. Presses are real
// SDL events pushed at a widget's place on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/ZipLevelStore.h"
#include "engine/app/Application.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Time.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/hud/GameHudController.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/services/AudioController.h"
#include "presentation/services/IHudHost.h"
#include "presentation/services/PlayfieldLayout.h"
#include "support/HeadlessGame.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Presentation::Testing {

inline std::string BuiltBundle() {
  return Brindlemoor::Testing::ReadFileBytes(Brindlemoor::Testing::BuiltResourcePath("Levels/levels_bundle.bytes"));
}

// ---- small levels made in code ----

// A 3 x 2 board of one colour and one unit holding all of it: one tap empties the warehouse.
inline Playthrough::LevelRecipe OneUnitLevel() {
  Playthrough::LevelRecipe r;
  r.Cols = 3;
  r.Rows = 2;
  r.Blocks.push_back({0, 0, 3, 2, 1});
  r.Units.push_back({0, 0, 6, 1, false});
  return r;
}

// Five units of a colour the board lacks stand first in line (ids 2 to 6): parked, they fill
// the five-slot tray and can send no worker, so the level is lost 0.45 s later.
inline Playthrough::LevelRecipe JammingLevel() {
  Playthrough::LevelRecipe r;
  r.Cols = 3;
  r.Rows = 1;
  r.Blocks.push_back({0, 0, 3, 1, 1});
  r.Units.push_back({0, 0, 3, 1, false});
  for (int c = 1; c < 6; ++c) r.Units.push_back({c, 0, c == 3 ? 1 : 2, 0, false});
  return r;
}

// Group 11 holding the given levels, each with its own difficulty word ("" keeps the default).
inline std::string BundleWithDifficulties(const std::vector<Playthrough::LevelRecipe>& levels,
                                          const std::vector<std::string>& difficulties) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back("全局配置_分组11.json", "{}");
  std::string list;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string path = "g11/level_" + std::to_string(i + 1) + ".json";
    if (!list.empty()) list += ",";
    list += "{\"文件路径\":\"" + path + "\"}";
    std::string json = Playthrough::ToLevelJson(levels[i]);
    if (i < difficulties.size() && !difficulties[i].empty()) {
      json.insert(1, "\"难度\":\"" + difficulties[i] + "\",");
    }
    entries.emplace_back("levels_config/" + path, json);
  }
  entries.emplace_back("levels_config/分组11.lvgroup", "{\"关卡文件列表\":[" + list + "]}");
  return Playthrough::BuildZip(entries);
}

class HudTestScene;

// Ticks the host's session each frame unless paused, as the start-up object's frame drive does.
class SessionTicker : public Engine::Component {
public:
  explicit SessionTicker(HudTestScene* host) : _host(host) {}
  void Update() override;
  std::string TypeName() const override { return "SessionTicker"; }

private:
  HudTestScene* _host;
};

struct HudSceneOptions {
  // Empty: the game's own levels.
  std::string Bundle;
  // Empty: the built resources (art included); a folder without art shows every fallback.
  std::string ResourceRoot;
  int Width = 540;
  int Height = 960;
  int Group = 11;
  int Level = 1;
  // Art values of the session (nullopt: the defaults).
  std::optional<Core::ArtConfigData> Art;
};

class HudTestScene : public IHudHost {
public:
  explicit HudTestScene(const HudSceneOptions& o = {}) {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    Engine::ErrorBoundary::ResetCount();
    AtlasRegistry::ResetInstance();
    Engine::ApplicationOptions ao = Brindlemoor::Testing::HeadlessGameOptions(
        StoreFolder.Path(), o.ResourceRoot.empty() ? Brindlemoor::Testing::BuiltResourcePath("") : o.ResourceRoot,
        o.Width, o.Height);
    App = std::make_unique<Engine::Application>(ao);
    SceneHolder = std::make_unique<Engine::Scene>();
    AtlasRegistry::Instance().EnsureInitialized();

    BundleBytes = o.Bundle.empty() ? BuiltBundle() : o.Bundle;
    Levels = std::make_unique<Core::ZipLevelStore>(BundleBytes);
    if (o.Art) ArtValues = std::make_unique<Core::ArtConfigData>(*o.Art);
    Session = std::make_unique<Core::GameSessionController>(*Levels, ArtValues.get(), Playthrough::FixedSeed);

    // The event system first, so that clicks land before anything else updates.
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    Engine::GameObject::Create("SessionTicker")->AddComponent<SessionTicker>(this);
    Audio = Engine::GameObject::Create("AudioController")->AddComponent<AudioController>();
    Hud = Engine::GameObject::Create("GameHudController")->AddComponent<GameHudController>();
    Wire();
    Hud->Bind(Session.get(), Audio, this);
    Hud->ApplySafeAreaLayout(ComputePlayfieldLayout());
    StartLevel(o.Group, o.Level);
    Step();
  }

  ~HudTestScene() override {
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
    SceneHolder.reset();
    App.reset();
    AtlasRegistry::ResetInstance();
  }

  // ---- the host's side ----
  void StartLevel(int groupId, int levelNum) override {
    ++StartLevelCalls;
    if (Hud != nullptr) Hud->HideModals();
    Session->StartLevel(groupId, levelNum);
  }
  void LoadNextLevel() override { StartLevel(Session->CurrentGroupId(), Session->CurrentLevelNumber() + 1); }
  void ToggleSpeedAndSave() override { Session->ToggleSpeedBoost(); }
  bool IsPaused() const override { return Paused; }
  void SetPaused(bool paused) override { Paused = paused; }

  // ---- driving ----
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) App->StepFrame();
  }
  // Frames until the condition holds (true) or the limit passes (false).
  bool StepUntil(const std::function<bool()>& done, int limit = 60 * 60) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // The HUD object by name, searched depth-first below the HUD (active or not).
  Engine::GameObject* Find(const std::string& name) const { return Brindlemoor::Testing::FindBelow(Hud->Owner(), name); }
  Engine::GameObject* Find(const std::string& parent, const std::string& name) const {
    Engine::GameObject* p = Find(parent);
    return Brindlemoor::Testing::FindBelow(p, name);
  }
  bool Shown(const std::string& name) const {
    Engine::GameObject* go = Find(name);
    return go != nullptr && go->ActiveInHierarchy();
  }
  Engine::Text* TextOf(const std::string& name) const {
    Engine::GameObject* go = Find(name);
    return go != nullptr ? go->GetComponent<Engine::Text>() : nullptr;
  }
  std::string StringOf(const std::string& name) const {
    Engine::Text* t = TextOf(name);
    return t != nullptr ? t->String : "<missing " + name + ">";
  }

  // The label of a button, or any text below a named object.
  std::string StringOf(const std::string& parent, const std::string& name) const {
    Engine::GameObject* go = Find(parent, name);
    Engine::Text* t = go != nullptr ? go->GetComponent<Engine::Text>() : nullptr;
    return t != nullptr ? t->String : "<missing " + parent + "/" + name + ">";
  }

  // Centre of a widget in window pixels (origin top-left, as a mouse reports it).
  static void CentreInWindow(Engine::GameObject* go, int& x, int& y) {
    const Engine::Rect r = go->GetComponent<Engine::RectTransform>()->ScreenRect();
    x = static_cast<int>(r.X + r.Width * 0.5f);
    y = Engine::Screen::Height() - static_cast<int>(r.Y + r.Height * 0.5f);
  }
  // Presses and releases the mouse over the widget and runs the frame that handles it.
  void Click(Engine::GameObject* go) {
    ASSERT_NE(go, nullptr);
    int x = 0, y = 0;
    CentreInWindow(go, x, y);
    ClickAt(x, y);
  }
  void Click(const std::string& name) {
    Engine::GameObject* go = Find(name);
    ASSERT_NE(go, nullptr) << name;
    Click(go);
  }
  void Click(const std::string& parent, const std::string& name) {
    Engine::GameObject* go = Find(parent, name);
    ASSERT_NE(go, nullptr) << parent << "/" << name;
    Click(go);
  }
  void ClickAt(int x, int y) {
    Engine::EventInjector::Click(x, y);
    Step();
  }

  // The sound keys the session asked for since the last call.
  std::vector<std::string> TakeSounds() {
    std::vector<std::string> out;
    out.swap(Sounds);
    return out;
  }
  static bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }

  Brindlemoor::Testing::ScratchFolder StoreFolder;
  std::unique_ptr<Engine::Application> App;
  std::unique_ptr<Engine::Scene> SceneHolder;
  std::string BundleBytes;
  std::unique_ptr<Core::ZipLevelStore> Levels;
  std::unique_ptr<Core::ArtConfigData> ArtValues;
  std::unique_ptr<Core::GameSessionController> Session;
  AudioController* Audio = nullptr;
  GameHudController* Hud = nullptr;
  bool Paused = false;
  int StartLevelCalls = 0;
  int Ticks = 0;
  std::vector<std::string> Sounds;
  std::vector<std::string> Toasts;

private:
  void Wire() {
    Core::GameSessionController& s = *Session;
    s.OnPlaySfx.Add([this](const std::string& key) {
      Sounds.push_back(key);
      if (Audio != nullptr) Audio->PlaySfx(key);
    });
    s.OnToast.Add([this](const std::string& text) {
      Toasts.push_back(text);
      Hud->ShowToast(text);
    });
    s.OnLevelStarted.Add([this] {
      Playthrough::ConfigureDefaultGeometry(*Session);
      Hud->ApplySafeAreaLayout(ComputePlayfieldLayout());
      Hud->RefreshUI(true);
    });
    s.OnLevelWon.Add([this] { Hud->ShowWinModal(); });
    s.OnLevelFailed.Add([this] { Hud->ShowFailModal(); });
  }
};

inline void SessionTicker::Update() {
  if (_host->Paused) return;
  ++_host->Ticks;
  _host->Session->Tick(std::min(Engine::Time::DeltaTime(), 0.05f));
}

}  // namespace Brindlemoor::Presentation::Testing
