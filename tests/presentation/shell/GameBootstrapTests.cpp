#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/platform/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/ShellTestScene.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Playthrough::LevelRecipe;

// A level that is won as soon as its one unit's one worker has carried its one block.
LevelRecipe OneBlockLevel(const std::string& name) {
  LevelRecipe r;
  r.Name = name;
  r.Cols = 2;
  r.Rows = 2;
  r.Blocks = {{0, 0, 1, 1, 3}};
  r.Units = {{0, 0, 1, 3, false}};
  return r;
}

// A level with several units of one colour and blocks enough for all of them.
LevelRecipe WideLevel() {
  LevelRecipe r;
  r.Name = "wide";
  r.Cols = 6;
  r.Rows = 6;
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) r.Blocks.push_back({x, y, 1, 1, 3});
  for (int c = 0; c < 4; ++c) r.Units.push_back({c, 0, 9, 3, false});
  return r;
}

// A resource root holding only a levels bundle: group 11 with the given levels.
void WriteBundleRoot(const ScratchFolder& root, const std::vector<LevelRecipe>& levels) {
  root.WriteFile("Levels/levels_bundle.bytes", Playthrough::BuildGroup11Bundle(levels));
}

// A front unit that a tap moves to the tray.
int FirstWarehouseUnit(Core::GameSessionController& s) { return Playthrough::SimpleBot::ChooseUnit(s); }

TEST(GameBootstrapStart, FirstRunStoresAndStartsGroup11Level1AtNormalSpeed) {
  ScratchFolder store;
  ShellTestScene game(store.Path());
  ASSERT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  EXPECT_EQ(GameBootstrap::Instance(), game.Boot);
  EXPECT_EQ(game.Store().GetInt("kvr_save_ver", -1), 2);
  EXPECT_EQ(game.Store().GetInt("kvr_group", -1), 11);
  EXPECT_EQ(game.Store().GetInt("kvr_level", -1), 1);
  EXPECT_EQ(game.Session().CurrentGroupId(), 11);
  EXPECT_EQ(game.Session().CurrentLevelNumber(), 1);
  EXPECT_EQ(game.Session().Hamal().ManualSpeedMultiplier, 1.0f);
  // The level's start bound the views once; the session has a level and is playing.
  EXPECT_EQ(game.Boot->BindCount(), 1);
  EXPECT_EQ(game.Session().Status(), Core::SessionStatus::Playing);
  // The stored file already holds it: a second program reads the same.
  Engine::KeyValueStore reread{std::filesystem::path(store.Path())};
  EXPECT_EQ(reread.GetInt("kvr_save_ver", -1), 2);
  game.Step(3);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

TEST(GameBootstrapStart, StoredProgressResumesAndOldVersionsReset) {
  struct Case {
    int Version;
    int ExpectGroup, ExpectLevel;
  };
  for (const Case c : {Case{2, 4, 37}, Case{5, 4, 37}, Case{1, 11, 1}, Case{0, 11, 1}, Case{-3, 11, 1}}) {
    ScratchFolder store;
    SeedStore(store.Path(), {{"kvr_save_ver", c.Version}, {"kvr_group", 4}, {"kvr_level", 37}});
    ShellTestScene game(store.Path());
    EXPECT_EQ(game.Session().CurrentGroupId(), c.ExpectGroup) << "version " << c.Version;
    EXPECT_EQ(game.Session().CurrentLevelNumber(), c.ExpectLevel) << "version " << c.Version;
    EXPECT_EQ(game.Store().GetInt("kvr_group", -1), c.ExpectGroup);
    EXPECT_EQ(game.Store().GetInt("kvr_level", -1), c.ExpectLevel);
    EXPECT_EQ(game.Store().GetInt("kvr_save_ver", -1), c.Version <= 1 ? 2 : c.Version);
  }
}

TEST(GameBootstrapStart, SpeedSwitchIsReadAndRoundTrips) {
  for (const auto& [stored, speed] : {std::pair{1, 2.0f}, std::pair{0, 1.0f}, std::pair{2, 1.0f}, std::pair{-1, 1.0f}}) {
    ScratchFolder store;
    SeedStore(store.Path(), {{"kvr_speed2x", stored}});
    ShellTestScene game(store.Path());
    EXPECT_EQ(game.Session().Hamal().ManualSpeedMultiplier, speed) << "stored " << stored;
  }
  ScratchFolder store;
  ShellTestScene game(store.Path());
  game.Boot->ToggleSpeedAndSave();
  EXPECT_EQ(game.Session().Hamal().ManualSpeedMultiplier, 2.0f);
  EXPECT_EQ(game.Store().GetInt("kvr_speed2x", -1), 1);
  game.Boot->ToggleSpeedAndSave();
  EXPECT_EQ(game.Session().Hamal().ManualSpeedMultiplier, 1.0f);
  EXPECT_EQ(game.Store().GetInt("kvr_speed2x", -1), 0);
}

TEST(GameBootstrapStart, MissingBundleIsReportedAndTheProgramRunsOn) {
  ScratchFolder store;
  ScratchFolder emptyRoot;
  SceneOptions o;
  o.ResourceRoot = emptyRoot.Path();
  ShellTestScene game(store.Path(), o);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 1);
  EXPECT_NE(Engine::ErrorBoundary::LastMessage().find("Missing Resources/Levels/levels_bundle.bytes"),
            std::string::npos)
      << Engine::ErrorBoundary::LastMessage();
  EXPECT_NE(Engine::ErrorBoundary::StartupError().find("levels_bundle"), std::string::npos);
  EXPECT_EQ(game.Boot->Session(), nullptr);
  // Without a session the frames only keep the layout; a resize does not crash.
  game.Step(2);
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 40, 540, 900});
  game.Step(2);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 1);
  EXPECT_NEAR(game.Boot->ActiveLayout().BottomInset, 80.0f, 0.001f);
}

TEST(GameBootstrapStart, StoredLevelThatNoLongerLoadsFallsBackToTheFirstLevel) {
  // Progress saved in group 4, then a bundle without group 4: the start-up must not fail on it
  // forever.
  ScratchFolder root;
  WriteBundleRoot(root, {OneBlockLevel("a")});
  ScratchFolder store;
  SeedStore(store.Path(), {{"kvr_save_ver", 2}, {"kvr_group", 4}, {"kvr_level", 3}});
  {
    SceneOptions o;
    o.ResourceRoot = root.Path();
    ShellTestScene game(store.Path(), o);
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    ASSERT_NE(game.Boot->Session(), nullptr);
    EXPECT_EQ(game.Session().CurrentGroupId(), 11);
    EXPECT_EQ(game.Session().CurrentLevelNumber(), 1);
    EXPECT_EQ(game.Store().GetInt("kvr_group", -1), 11);
    EXPECT_EQ(game.Store().GetInt("kvr_level", -1), 1);

    // A level button that asks for a level that does not load: the error goes to the caller,
    // the stored values stay those of the level that did load, the level goes on.
    EXPECT_THROW(game.Boot->StartLevel(4, 2), std::exception);
    EXPECT_EQ(game.Store().GetInt("kvr_group", -1), 11);
    EXPECT_EQ(game.Store().GetInt("kvr_level", -1), 1);
    EXPECT_EQ(game.Session().CurrentGroupId(), 11);
  }
  Engine::KeyValueStore reread{std::filesystem::path(store.Path())};
  EXPECT_EQ(reread.GetInt("kvr_group", -1), 11);
}

TEST(GameBootstrapLevels, StartLevelStoresTheNumbersAsAsked) {
  ScratchFolder store;
  ShellTestScene game(store.Path());
  const int binds = game.Boot->BindCount();
  game.Boot->StartLevel(7, 0);
  EXPECT_EQ(game.Store().GetInt("kvr_group", -1), 7);
  EXPECT_EQ(game.Store().GetInt("kvr_level", -1), 0);
  EXPECT_EQ(game.Session().CurrentGroupId(), 11);
  EXPECT_EQ(game.Session().CurrentLevelNumber(), 1);
  EXPECT_EQ(game.Boot->BindCount(), binds + 1);
}

TEST(GameBootstrapLevels, NextLevelSaturatesAtTheLargestNumber) {
  ScratchFolder store;
  SeedStore(store.Path(), {{"kvr_save_ver", 2}, {"kvr_group", 11}, {"kvr_level", INT_MAX}});
  ShellTestScene game(store.Path());
  EXPECT_EQ(game.Session().CurrentLevelNumber(), INT_MAX);
  game.Boot->LoadNextLevel();
  EXPECT_EQ(game.Session().CurrentLevelNumber(), INT_MAX);
  EXPECT_EQ(game.Store().GetInt("kvr_level", -1), INT_MAX);
  // A win there stores the same largest number, not a negative one.
  game.Session().OnLevelWon.Raise();
  EXPECT_EQ(game.Store().GetInt("kvr_level", -1), INT_MAX);
  // And the smallest stored number is read as level 1.
  game.Boot->StartLevel(11, INT_MIN);
  EXPECT_EQ(game.Session().CurrentLevelNumber(), 1);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

TEST(GameBootstrapLevels, WinStoresTheNextLevelSoAClosedGameResumesThere) {
  ScratchFolder root;
  WriteBundleRoot(root, {OneBlockLevel("first"), OneBlockLevel("second")});
  ScratchFolder store;
  SceneOptions o;
  o.ResourceRoot = root.Path();
  o.FrameTime = 0.05f;
  {
    ShellTestScene game(store.Path(), o);
    ASSERT_EQ(game.Session().CurrentLevelNumber(), 1);
    const int unit = FirstWarehouseUnit(game.Session());
    ASSERT_GE(unit, 0);
    game.Session().TryTapWarehouseUnit(unit, false);
    for (int i = 0; i < 2000 && game.Session().Status() == Core::SessionStatus::Playing; ++i) game.Step();
    ASSERT_EQ(game.Session().Status(), Core::SessionStatus::Won);
    EXPECT_EQ(game.Store().GetInt("kvr_level", -1), 2);
    EXPECT_EQ(game.Store().GetInt("kvr_group", -1), 11);
    // The program ends here, on the win panel.
  }
  ShellTestScene again(store.Path(), o);
  EXPECT_EQ(again.Session().CurrentLevelNumber(), 2);
}

// ---------------------------------------------------------------------------------------------
// Frame drive

class GameBootstrapFrames : public ::testing::Test {
protected:
  // Taps a unit and returns it: its walk to the tray shows how far each tick went.
  int TapUnit(ShellTestScene& game) {
    const int unit = FirstWarehouseUnit(game.Session());
    EXPECT_GE(unit, 0);
    EXPECT_TRUE(game.Session().TryTapWarehouseUnit(unit, false).Accepted);
    return unit;
  }
  float Walked(ShellTestScene& game, int unit) { return game.Session().Ops().GetUnit(unit)->MoveToTrayElapsed; }

  ScratchFolder store;
};

TEST_F(GameBootstrapFrames, FrameTimeIsCappedForTheSession) {
  for (const auto& [frame, expected] : {std::pair{0.2f, 0.05f}, std::pair{0.01f, 0.01f}, std::pair{0.05f, 0.05f}}) {
    SceneOptions o;
    o.FrameTime = frame;
    ShellTestScene game(store.Path(), o);
    const int unit = TapUnit(game);
    game.Step();
    EXPECT_FLOAT_EQ(Walked(game, unit), expected) << "frame " << frame;
  }
}

TEST_F(GameBootstrapFrames, PauseStopsTicksButNotRebinding) {
  ShellTestScene game(store.Path());
  const int unit = TapUnit(game);
  game.Boot->SetPaused(true);
  game.Step(5);
  EXPECT_EQ(Walked(game, unit), 0.0f);
  const int binds = game.Boot->BindCount();
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 30, 540, 900});
  game.Step();
  EXPECT_EQ(game.Boot->BindCount(), binds + 1);
  EXPECT_EQ(Walked(game, unit), 0.0f);
  game.Boot->SetPaused(false);
  game.Step();
  EXPECT_GT(Walked(game, unit), 0.0f);
}

TEST_F(GameBootstrapFrames, SafeAreaChangeAloneRebinds) {
  ShellTestScene game(store.Path());
  game.Step(2);
  const int binds = game.Boot->BindCount();
  const float trayBefore = game.Boot->ActiveLayout().TrayCenterY;
  // Same screen size, a bottom inset of 33 pixels = 66 design units.
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 33, 540, 900});
  game.Step();
  EXPECT_EQ(game.Boot->BindCount(), binds + 1);
  EXPECT_NEAR(game.Boot->ActiveLayout().TrayCenterY, trayBefore + 66.0f, 0.001f);
  // No change, no rebinding.
  game.Step(3);
  EXPECT_EQ(game.Boot->BindCount(), binds + 1);
}

TEST_F(GameBootstrapFrames, CameraAndBackgroundFollowTheLayout) {
  // 540x1200 is 1080x2400 in design units: camera size 1200, background 1140 x 2480.
  SceneOptions o;
  o.Height = 1200;
  ShellTestScene game(store.Path(), o);
  Engine::Camera* cam = game.Boot->MainCamera();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->OrthographicSize, 1200.0f);
  EXPECT_EQ(cam->Owner()->WorldPosition(), Engine::Vector3(540.0f, 1200.0f, -100.0f));
  if (Engine::GameObject* bg = game.Boot->BackgroundMain()) {
    EXPECT_EQ(bg->WorldPosition(), Engine::Vector3(540.0f, 1200.0f, 5.0f));
    // Drawn as the screen shows it: one texel a pixel over the whole screen, copied as it is.
    const auto* sr = bg->GetComponent<Engine::SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    ASSERT_NE(sr->Sprite, nullptr);
    EXPECT_EQ(sr->Sprite->Texture->Width(), 540);
    EXPECT_EQ(sr->Sprite->Texture->Height(), 1200);
    EXPECT_TRUE(sr->Sprite->Texture->Opaque());
    const Engine::Vector3 scale = bg->LocalScale();
    EXPECT_NEAR(sr->Sprite->WorldSize().X * scale.X, 1080.0f, 0.01f);
    EXPECT_NEAR(sr->Sprite->WorldSize().Y * scale.Y, 2400.0f, 0.01f);
  }
  // Half a pixel per world unit: the art set drawn at half the design size.
  EXPECT_EQ(AtlasRegistry::Instance().ArtScale(), 0.5f);
}

TEST_F(GameBootstrapFrames, TraySlotBoughtMidLevelReachesTheWorkersBeforeTheNextTick) {
  ScratchFolder root;
  WriteBundleRoot(root, {WideLevel()});
  SceneOptions o;
  o.ResourceRoot = root.Path();
  ShellTestScene game(store.Path(), o);
  Core::GameSessionController& s = game.Session();
  game.Step(2);
  s.Coins = 5000;
  const int slotsBefore = s.Ops().AvailableSlotCount;
  ASSERT_TRUE(s.TryExpandTrayByCoins());
  ASSERT_EQ(s.Ops().AvailableSlotCount, slotsBefore + 1);
  // The very next frame parks a unit and may spawn; its worker must start from the slot as the
  // tray now draws it (the tray re-centres, so every slot moved).
  const int unit = TapUnit(game);
  for (int i = 0; i < 120 && s.Hamal().Workers().empty(); ++i) game.Step();
  ASSERT_FALSE(s.Hamal().Workers().empty());
  const Core::WorkerInstance& w = *s.Hamal().Workers().front();
  ASSERT_FALSE(w.PathPoints.empty());
  const Core::Float2 slot =
      game.Boot->GetTrayAndWarehouseView()->GetSlotWorldPositions()[static_cast<size_t>(w.SourceSlotIndex)];
  EXPECT_FLOAT_EQ(w.PathPoints.front().X, slot.X);
  EXPECT_FLOAT_EQ(w.PathPoints.front().Y, slot.Y);
  (void)unit;
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
