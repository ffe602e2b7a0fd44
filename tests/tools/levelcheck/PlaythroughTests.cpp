#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Playthrough {
namespace {

TEST(PlaythroughGeometryTests, DefaultScreenLayout) {
  const ScreenLayout l = DefaultScreenLayout();
  EXPECT_EQ(l.VisibleHeight, 1920.0f);
  EXPECT_EQ(l.TopInset, 0.0f);
  EXPECT_EQ(l.BottomInset, 0.0f);
  EXPECT_FLOAT_EQ(l.TopHudCenterFromTop, 165.12f);
  EXPECT_EQ(l.TrackCenterY, 872.0f);
  EXPECT_EQ(l.TrayCenterY, 694.0f);
  EXPECT_EQ(l.WarehouseFrontRowY, 536.0f);
  EXPECT_EQ(l.WarehouseRowStepY, 148.0f);
  EXPECT_EQ(l.BoardOrigin.X, 97.0f);
  EXPECT_EQ(l.BoardOrigin.Y - l.TrackCenterY, 136.0f);
  EXPECT_EQ(l.BoardWidth, 886.0f);
  EXPECT_FLOAT_EQ(l.BoardHeight, 668.88f);
}

TEST(PlaythroughGeometryTests, TallerScreensGetLargerGapsAndACappedBoard) {
  const ScreenLayout l = ComputeScreenLayout(1080, 2400);
  EXPECT_EQ(l.VisibleHeight, 2400.0f);
  EXPECT_FLOAT_EQ(l.TopHudCenterFromTop, 206.4f);
  EXPECT_FLOAT_EQ(l.TrackCenterY, 924.0f);
  EXPECT_EQ(l.BoardHeight, 760.0f);
  // Screens wider than 9:16 keep the design height.
  EXPECT_EQ(ComputeScreenLayout(1536, 2048).VisibleHeight, 1920.0f);
  EXPECT_EQ(ComputeScreenLayout(0, 0).TrackCenterY, 872.0f);
}

TEST(PlaythroughGeometryTests, TraySlotPoints) {
  struct Case {
    int Slots;
    std::vector<float> Xs;
  };
  const Case cases[] = {
      {5, {180, 324, 468, 612, 756, 756, 756, 756}},
      {7, {120, 240, 360, 480, 600, 720, 840, 840}},
      {8, {120, 240, 360, 480, 600, 720, 840, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Slots);
    const auto points = TraySlotPoints(c.Slots, 694.0f);
    ASSERT_EQ(points.size(), 8u);
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(points[i].X, c.Xs[i]) << i;
      EXPECT_EQ(points[i].Y, 694.0f);
    }
  }
  const auto six = TraySlotPoints(6, 694.0f);
  EXPECT_NEAR(six[0].X, 128.571f, 1e-3);
  EXPECT_NEAR(six[3].X, 540.0f, 1e-3);
}

TEST(PlaythroughGeometryTests, CarriageAndBridgePoints) {
  const auto drops = CarriageDropPoints(872.0f);
  const auto interiors = CarriageInteriorPoints(872.0f);
  const float xs[] = {433, 565, 697};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drops[i].X, xs[i]);
    EXPECT_EQ(drops[i].Y, 966.0f);
    EXPECT_EQ(interiors[i].X, xs[i]);
    EXPECT_EQ(interiors[i].Y, 906.0f);
  }
  EXPECT_EQ(BridgeSouthPoint(872.0f).X, 173.05499267578125f);
  EXPECT_EQ(BridgeSouthPoint(872.0f).Y, 770.0f);
  EXPECT_EQ(BridgeNorthPoint(872.0f).Y, 978.0f);
}

// Two colours in stripes, one of them hidden behind the other until the first is cleared, and a
// linked pair: the bot has to wait for the blocked colour and fit the pair.
LevelRecipe BotLevel() {
  LevelRecipe recipe;
  recipe.Cols = 4;
  recipe.Rows = 4;
  recipe.Blocks.push_back({0, 0, 4, 4, 1});
  recipe.Blocks.push_back({1, 1, 2, 2, 2});
  recipe.Units = {{0, 0, 4, 2, false}, {1, 0, 5, 1, false}, {2, 0, 5, 1, false}, {1, 1, 2, 3, false}};
  recipe.LinkedGroups.push_back({{1, 0}, {2, 0}});
  recipe.Blocks.push_back({0, 3, 2, 1, 3});
  return recipe;
}

PlayResult PlayBotLevel(int seed) {
  const std::string zip = BuildGroup11Bundle({BotLevel()});
  Core::ZipLevelStore store(zip);
  Core::GameSessionController session(store, nullptr, seed);
  GeometryBinder binder(session);
  session.StartLevel(11, 1);
  return PlayCurrentLevel(session);
}

TEST(PlaythroughBotTests, WinsAndIsDeterministic) {
  const PlayResult a = PlayBotLevel(FixedSeed);
  const PlayResult b = PlayBotLevel(FixedSeed);
  EXPECT_EQ(a.Outcome, PlayOutcome::Won);
  EXPECT_EQ(a.Ticks, b.Ticks);
  EXPECT_EQ(a.Taps, b.Taps);
  EXPECT_GE(a.Taps, 3);
}

TEST(PlaythroughBotTests, ReportsALevelThatCannotBeFinished) {
  LevelRecipe recipe = BotLevel();
  recipe.Units[0].Ammo = 2;  // too little for the four blocks of colour 2
  const std::string zip = BuildGroup11Bundle({recipe});
  Core::ZipLevelStore store(zip);
  Core::GameSessionController session(store, nullptr, FixedSeed);
  GeometryBinder binder(session);
  session.StartLevel(11, 1);
  const PlayResult r = PlayCurrentLevel(session, 60 * 60 * 5, 60 * 5);
  EXPECT_NE(r.Outcome, PlayOutcome::Won);
  EXPECT_EQ(session.Status(), Core::SessionStatus::Playing);
}

// Part of the ammunition stands behind a lock that no key on the board opens: only a grab saves
// the level, and only where the prop is unlocked.
TEST(PlaythroughBotTests, GrabsAUnitBehindALockAsALastResort) {
  LevelRecipe recipe;
  recipe.Cols = 3;
  recipe.Rows = 3;
  recipe.Blocks.push_back({0, 0, 3, 3, 1});
  recipe.Keys.push_back({1, 1, 1, 1, 6});  // fits no lock
  recipe.Units = {{0, 0, 0, 5, true}, {0, 1, 4, 1, false}, {1, 0, 5, 1, false}};
  const std::string zip = BuildGroup11Bundle(std::vector<LevelRecipe>(14, recipe));
  Core::ZipLevelStore store(zip);
  for (int level : {13, 14}) {
    for (bool useGrab : {false, true}) {
      SCOPED_TRACE(std::to_string(level) + (useGrab ? " grab" : ""));
      Core::GameSessionController session(store, nullptr, FixedSeed);
      GeometryBinder binder(session);
      session.StartLevel(11, level);
      const PlayResult r = PlayCurrentLevel(session, 60 * 60 * 5, 60 * 5, useGrab);
      const bool grabs = useGrab && level >= 14;
      EXPECT_EQ(r.Outcome, grabs ? PlayOutcome::Won : PlayOutcome::Lost);
      EXPECT_EQ(r.Grabs, grabs ? 1 : 0);
    }
  }
}

// A blue core inside a red ring two blocks thick. The red units stand in one column, eight
// small blue ones in front of the other two: careless taps park blue units that have nothing
// to carry until the ring is broken, and five of them jam the tray.
LevelRecipe RingLevel() {
  LevelRecipe recipe;
  recipe.Cols = 8;
  recipe.Rows = 8;
  recipe.TraySlots = 5;
  recipe.Blocks.push_back({0, 0, 8, 2, 4});
  recipe.Blocks.push_back({0, 6, 8, 2, 4});
  recipe.Blocks.push_back({0, 2, 2, 4, 4});
  recipe.Blocks.push_back({6, 2, 2, 4, 4});
  recipe.Blocks.push_back({2, 2, 4, 4, 9});
  for (int row = 0; row < 6; ++row) recipe.Units.push_back({0, row, 8, 4, false});
  for (int row = 0; row < 4; ++row) {
    recipe.Units.push_back({1, row, 2, 9, false});
    recipe.Units.push_back({2, row, 2, 9, false});
  }
  return recipe;
}

TEST(PlaythroughRandomTests, CarelessTapsJamWhereTheThinkingPlayerWinsEverySeed) {
  const std::string zip = BuildGroup11Bundle({RingLevel()});
  Core::ZipLevelStore store(zip);
  int randomWins = 0;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    Core::GameSessionController session(store, nullptr, FixedSeed + k);
    GeometryBinder binder(session);
    session.StartLevel(11, 1);
    const PlayResult random = PlayRandomly(session, static_cast<std::uint32_t>(k));
    EXPECT_NE(random.Outcome, PlayOutcome::TimedOut);
    if (random.Outcome == PlayOutcome::Won) ++randomWins;

    const ThinkingResult thinking =
        PlayThinking(store, FixedSeed + k, [](Core::GameSessionController& s) { s.StartLevel(11, 1); });
    EXPECT_EQ(thinking.Play.Outcome, PlayOutcome::Won) << "after " << thinking.Attempts << " plays";
  }
  EXPECT_GT(randomWins, 0);
  EXPECT_LT(randomWins, 10);
}

// The random player taps at most once each quarter of a second of game time, only front units
// the tray takes, and never with the tray full.
TEST(PlaythroughRandomTests, TapsAQuarterOfASecondApartAndOnlyWhatTheTrayTakes) {
  const std::string zip = BuildGroup11Bundle({RingLevel()});
  Core::ZipLevelStore store(zip);
  Core::GameSessionController session(store, nullptr, FixedSeed);
  GeometryBinder binder(session);
  session.StartLevel(11, 1);
  RandomPlayer player(1);
  std::vector<int> tapFrames;
  for (int frame = 0; frame < 200 && session.Status() == Core::SessionStatus::Playing; ++frame) {
    const int free = session.Ops().CountAvailableSlots();
    const int before = session.Ops().CountMovingToTray();
    if (player.TapOnce(session, FrameTime)) {
      tapFrames.push_back(frame);
      EXPECT_GT(free, 0);
      EXPECT_EQ(session.Ops().CountMovingToTray(), before + 1) << "the tap was refused";
    }
    session.Tick(FrameTime);
  }
  ASSERT_GE(tapFrames.size(), 5u);
  EXPECT_EQ(tapFrames[0], 0);
  for (std::size_t i = 1; i < tapFrames.size(); ++i) EXPECT_GE(tapFrames[i] - tapFrames[i - 1], 14) << i;
}

}  // namespace
}  // namespace Brindlemoor::Playthrough
