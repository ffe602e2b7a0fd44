#pragma once

// A headless scene with the tray-and-warehouse view and the worker view bound to a session over
// a level made in code: fixed frame time, fixed seed, a temporary store folder, the built art.
// A small driver component ticks the session in its per-frame callback, as the bootstrap does,
// and is created first so that the views see the same frame's step.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/ZipLevelStore.h"
#include "engine/app/Application.h"
#include "engine/app/Resources.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/Input.h"
#include "engine/platform/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "presentation/views/WorkerPoolView.h"
#include "support/HeadlessGame.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Presentation::TrayViewTesting {

using Engine::GameObject;
using Engine::SpriteRenderer;
using Engine::Vector3;
using Playthrough::LevelRecipe;

inline constexpr float Frame60 = 1.0f / 60.0f;

// Ticks the session like the bootstrap's per-frame drive (capped at 0.05 s) unless held.
class SessionDriver : public Engine::Component {
 public:
  Core::GameSessionController* Session = nullptr;
  bool Hold = false;
  void Update() override {
    if (Session != nullptr && !Hold) Session->Tick(std::min(Engine::Time::DeltaTime(), 0.05f));
  }
};

// Presses of the frame taken the way the game's input takes them: screen to world through the
// camera, the expansion button first, then the warehouse unit under the press.
class TapForwarder : public Engine::Component {
 public:
  Core::GameSessionController* Session = nullptr;
  TrayAndWarehouseView* Tray = nullptr;
  Engine::Camera* Cam = nullptr;
  std::vector<int> TappedUnits;
  int ButtonTaps = 0;
  void Update() override {
    if (Session == nullptr || Tray == nullptr || Cam == nullptr) return;
    for (Engine::Vector2 screen : Engine::Input::Presses()) {
      const Vector3 w = Cam->ScreenToWorldPoint({screen.X, screen.Y, 0.0f});
      if (Tray->HitTestTrayExpandWorld({w.X, w.Y})) {
        ++ButtonTaps;
        Session->TryExpandTrayByCoins();
        continue;
      }
      int id = -1;
      if (Tray->TryHitTestWarehouseWorld({w.X, w.Y}, id)) {
        TappedUnits.push_back(id);
        Session->TryTapWarehouseUnit(id, false);
      }
    }
  }
};

// Depth-first search for an object by name below root (root itself included).
inline GameObject* FindByName(GameObject* root, const std::string& name) {
  if (root != nullptr && root->Name() == name) return root;
  return Brindlemoor::Testing::FindBelow(root, name);
}

inline GameObject* Child(GameObject* parent, const std::string& name) {
  if (parent == nullptr) return nullptr;
  for (GameObject* c : parent->Children()) {
    if (c->Name() == name) return c;
  }
  return nullptr;
}

inline SpriteRenderer* RendererOf(GameObject* go) { return go == nullptr ? nullptr : go->GetComponent<SpriteRenderer>(); }

inline std::string SpriteName(GameObject* go) {
  SpriteRenderer* sr = RendererOf(go);
  return sr != nullptr && sr->Sprite != nullptr ? sr->Sprite->Name : std::string();
}

inline std::vector<std::string> ChildNames(GameObject* parent) {
  std::vector<std::string> out;
  if (parent == nullptr) return out;
  for (GameObject* c : parent->Children()) out.push_back(c->Name());
  return out;
}

class TrayViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sprite registry is shared by the whole program and keeps the art set a start-up chose
    // for its window: each case starts from the design-size set, whatever ran before it.
    AtlasRegistry::ResetInstance();
    Engine::Resources::ClearCache();
    storeFolder = std::make_unique<Brindlemoor::Testing::ScratchFolder>();
    Engine::ApplicationOptions o =
        Brindlemoor::Testing::HeadlessGameOptions(storeFolder->Path(), BRINDLEMOOR_RESOURCE_DIR, 540, 960, Frame60);
    o.OpenAudio = false;
    app = std::make_unique<Engine::Application>(o);
    scene = std::make_unique<Engine::Scene>();
    // The 1080 x 1920 design on the window, as the bootstrap frames it.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetLocalPosition({540.0f, 960.0f, -100.0f});
    camera = camGo->AddComponent<Engine::Camera>();
    camera->OrthographicSize = 960.0f;
  }

  void TearDown() override {
    scene.reset();
    app.reset();
    session.reset();
    store.reset();
    storeFolder.reset();
    AtlasRegistry::ResetInstance();
    Engine::Resources::ClearCache();
  }

  // Starts the recipe's level with the views found or created in the bootstrap's order and
  // bound as the binding step binds them, the session getting the slot points back.
  void Start(const LevelRecipe& recipe, const Core::ArtConfigData* artValues = nullptr,
             float trayCenterY = 694.0f, float frontRowY = 536.0f, float rowStepY = 148.0f) {
    if (artValues != nullptr) art = *artValues;
    const std::string zip = Playthrough::BuildGroup11Bundle({recipe});
    store = std::make_unique<Core::ZipLevelStore>(zip);
    session = std::make_unique<Core::GameSessionController>(*store, &art, Playthrough::FixedSeed);

    GameObject* driverGo = GameObject::Create("SessionDriver");
    driver = driverGo->AddComponent<SessionDriver>();
    driver->Session = session.get();
    workers = GameObject::Create("WorkerPoolView")->AddComponent<WorkerPoolView>();
    tray = GameObject::Create("TrayAndWarehouseView")->AddComponent<TrayAndWarehouseView>();
    input = GameObject::Create("TapForwarder")->AddComponent<TapForwarder>();
    input->Session = session.get();
    input->Tray = tray;
    input->Cam = camera;

    session->OnUnitShook.Add([this](int id) { tray->TriggerShakeSingle(id); });
    session->OnReviveExecuted.Add([this](const std::vector<Core::ReviveEntry>& e) { tray->PlayReviveBullets(e); });
    session->OnLevelStarted.Add([this, trayCenterY, frontRowY, rowStepY] {
      tray->Bind(session.get(), trayCenterY, frontRowY, rowStepY);
      workers->Bind(session.get());
      const std::vector<Core::Float2> slots = tray->GetSlotWorldPositions();
      const Playthrough::ScreenLayout layout = Playthrough::DefaultScreenLayout();
      const auto drops = Playthrough::CarriageDropPoints(layout.TrackCenterY);
      const auto interiors = Playthrough::CarriageInteriorPoints(layout.TrackCenterY);
      Core::BoardTransform bt = BoardTransformFor(layout);
      session->ConfigureGeometry(bt, layout.BoardOrigin, &slots, &drops, &interiors,
                                 Playthrough::BridgeSouthPoint(layout.TrackCenterY),
                                 Playthrough::BridgeNorthPoint(layout.TrackCenterY));
    });
    session->StartLevel(11, 1);
  }

  Core::BoardTransform BoardTransformFor(const Playthrough::ScreenLayout& l) const {
    return Core::BoardLayoutMath::BuildPixelBoardTransform(session->Board().Rows(), session->Board().Cols(),
                                                           l.BoardWidth, l.BoardHeight, l.BoardWidth,
                                                           l.BoardHeight, &session->Art());
  }

  // One frame of the real application at the fixed 60 fps step (draws too).
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) app->StepFrame();
  }

  // One frame of a given length without drawing: clock, per-frame and late callbacks, free.
  void FrameOf(float dt, int n = 1) {
    for (int i = 0; i < n; ++i) {
      Engine::Time::Advance(dt);
      scene->RunUpdate();
      scene->RunLateUpdate();
      scene->EndFrame();
    }
  }

  // A player's click on a world point: window pixels through the camera, a real SDL event.
  void ClickWorld(float x, float y) {
    const Vector3 screen = camera->WorldToScreenPoint({x, y, 0.0f});
    Engine::EventInjector::Click(static_cast<int>(std::lround(screen.X)),
                                 static_cast<int>(std::lround(static_cast<float>(camera->ViewportHeight()) - screen.Y)));
  }

  GameObject* ViewObject() const { return tray->Owner(); }
  GameObject* UnitRoot(int id) const { return tray->UnitRoot(id); }
  GameObject* UnitPart(int id, const std::string& part) const { return Child(UnitRoot(id), part); }

  Core::WarehouseUnitModel& Unit(int id) { return *session->Ops().GetUnit(id); }

  Core::ArtConfigData art = Core::ArtConfigData::Default();
  std::unique_ptr<Brindlemoor::Testing::ScratchFolder> storeFolder;
  std::unique_ptr<Engine::Application> app;
  std::unique_ptr<Engine::Scene> scene;
  Engine::Camera* camera = nullptr;
  TapForwarder* input = nullptr;
  std::unique_ptr<Core::ZipLevelStore> store;
  std::unique_ptr<Core::GameSessionController> session;
  SessionDriver* driver = nullptr;
  TrayAndWarehouseView* tray = nullptr;
  WorkerPoolView* workers = nullptr;
};

// Columns 0..cols-1, each with `rows` units of the given colour and ammunition; the board holds
// one block of that colour per unit so that every unit can send workers.
inline LevelRecipe ColumnsLevel(int cols, int rows, int color = 1, int ammo = 3, int traySlots = 5) {
  LevelRecipe r;
  r.Cols = 8;
  r.Rows = 8;
  r.TraySlots = traySlots;
  const int blocks = cols * rows * ammo;
  for (int i = 0; i < blocks && i < 64; ++i) r.Blocks.push_back({i % 8, i / 8, 1, 1, color});
  for (int c = 0; c < cols; ++c) {
    for (int row = 0; row < rows; ++row) r.Units.push_back({c, row, ammo, color, false});
  }
  return r;
}

inline void ExpectNear3(Vector3 actual, Vector3 expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.X, expected.X, tol);
  EXPECT_NEAR(actual.Y, expected.Y, tol);
  EXPECT_NEAR(actual.Z, expected.Z, tol);
}

}  // namespace Brindlemoor::Presentation::TrayViewTesting
