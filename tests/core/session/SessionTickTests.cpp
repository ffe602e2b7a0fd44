#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/StateDigest.h"
#include "tests/core/session/SessionFixture.h"

namespace Brindlemoor::Core {
namespace {

using Playthrough::FrameTime;

// Colour 1 on the board; every unit is colour 0, which has no block, so a parked unit can never
// send a worker.
LevelRecipe UselessUnitsLevel(int columns) {
  LevelRecipe recipe;
  recipe.Cols = 3;
  recipe.Rows = 1;
  recipe.Blocks.push_back({0, 0, 3, 1, 1});
  for (int c = 0; c < columns; ++c) recipe.Units.push_back({c, 0, 3, 0, false});
  return recipe;
}

void ParkFronts(GameSessionController& s, int count) {
  for (int id = 1; id <= count; ++id) ASSERT_TRUE(s.TryTapWarehouseUnit(id, true).Accepted) << id;
}

TEST_F(SessionTest, EmptyLevelIsWonByTheFirstTickAndStaysWon) {
  LevelRecipe recipe;
  recipe.Cols = 4;
  recipe.Rows = 4;
  Start(recipe);
  session->Tick(FrameTime);
  EXPECT_EQ(session->Status(), SessionStatus::Won);
  EXPECT_EQ(session->Coins, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_win", "won"}));
  EXPECT_TRUE(session->Trains().AllCompleted());
  Ticks(10);
  EXPECT_EQ(session->Coins, 200);
  EXPECT_EQ(log.size(), 2u);
}

// The balance is a 32-bit integer that anyone may set: the win reward wraps rather than
// overflowing.
TEST_F(SessionTest, WinRewardWrapsAtTheTopOfTheCoinRange) {
  LevelRecipe recipe;
  Start(recipe);
  session->Coins = std::numeric_limits<int>::max() - 49;
  session->Tick(FrameTime);
  ASSERT_EQ(session->Status(), SessionStatus::Won);
  EXPECT_EQ(session->Coins, std::numeric_limits<int>::min() + 50);
}

TEST_F(SessionTest, LastThrowLandsAndTheLevelIsWonInTheSameTick) {
  Start(OneColourLevel(2, 1, 3));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  int loadsBeforeWinTick = -1;
  session->OnLevelWon.Add([&] { loadsBeforeWinTick = CountLog("sfx:sfx_train_load"); });
  int lastLoadTick = -1;
  int winTick = -1;
  for (int t = 0; t < 60 * 60 && session->Status() == SessionStatus::Playing; ++t) {
    const int loads = CountLog("sfx:sfx_train_load");
    session->Tick(FrameTime);
    if (CountLog("sfx:sfx_train_load") > loads) lastLoadTick = t;
    if (session->Status() == SessionStatus::Won) winTick = t;
  }
  ASSERT_EQ(session->Status(), SessionStatus::Won);
  EXPECT_EQ(winTick, lastLoadTick);
  EXPECT_EQ(loadsBeforeWinTick, 2);
}

// The loss timer is single precision: nine ticks of 0.05 reach 0.45, eight do not.
TEST_F(SessionTest, FullTrayOfUselessUnitsIsLostAfterNineTicksOfAFifth) {
  Start(UselessUnitsLevel(6));
  ParkFronts(*session, 5);
  log.clear();
  Ticks(8, 0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  session->Tick(0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::ParkingFail);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_ui_popup", "failed"}));
  // Nothing moves and nothing is raised once lost.
  Ticks(20, 0.05f);
  EXPECT_EQ(log.size(), 2u);
}

// Frame times that are no time: zero, and what a broken clock or fixed step could give.
const float NoTimeFrames[] = {0.0f,
                              -0.0f,
                              -FrameTime,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};

TEST_F(SessionTest, NoTimeTicksNeitherAdvanceNorResetTheLossTimer) {
  for (const float dt : NoTimeFrames) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    Start(UselessUnitsLevel(6));
    ParkFronts(*session, 5);
    Ticks(8, 0.05f);
    Ticks(5, dt);
    EXPECT_EQ(session->Status(), SessionStatus::Playing);
    session->Tick(0.05f);
    EXPECT_EQ(session->Status(), SessionStatus::ParkingFail);
  }
}

// A tick of no time before every real one changes nothing a frame shows, walking, lifting,
// carrying and throwing alike: the same state after every real tick and the same events.
TEST_F(SessionTest, NoTimeTicksBetweenFramesChangeNothing) {
  LevelRecipe recipe;
  recipe.Cols = 4;
  recipe.Rows = 2;
  recipe.Blocks = {{0, 0, 2, 2, 1}, {2, 0, 2, 2, 3}};
  recipe.Units = {{0, 0, 4, 1, false}, {1, 0, 4, 3, false}};
  auto play = [&](bool withNoTime, float noTime) {
    Start(recipe);
    std::vector<std::string> states;
    for (int t = 0; t < 60 * 60 && session->Status() == SessionStatus::Playing; ++t) {
      if (t == 0 || t == 40) {
        EXPECT_TRUE(session->TryTapWarehouseUnit(t == 0 ? 1 : 2, false).Accepted);
      }
      if (withNoTime) session->Tick(noTime);
      session->Tick(FrameTime);
      states.push_back(::Brindlemoor::Testing::SessionDigest(*session));
    }
    states.insert(states.end(), log.begin(), log.end());
    return states;
  };
  const std::vector<std::string> reference = play(false, 0.0f);
  ASSERT_EQ(session->Status(), SessionStatus::Won);
  for (const float dt : NoTimeFrames) {
    SCOPED_TRACE("dt " + std::to_string(dt));
    EXPECT_EQ(::Brindlemoor::Testing::FirstDifference(play(true, dt), reference), "");
  }
}

TEST_F(SessionTest, AWalkingUnitOrASelectionRestartsTheLossTimer) {
  Start(UselessUnitsLevel(6));
  ParkFronts(*session, 4);
  ASSERT_TRUE(session->TryTapWarehouseUnit(5, false).Accepted);  // walks for 0.22 s
  Ticks(8, 0.05f);  // parked after five ticks, then three ticks of loss condition
  EXPECT_EQ(session->Status(), SessionStatus::Playing);

  // A selection stops the timer; after it ends the 0.45 s start again from zero.
  session->SandboxPropsUnlocked = true;
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  Ticks(30, 0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  session->CancelActivePropSelection();
  Ticks(8, 0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  session->Tick(0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::ParkingFail);
}

TEST_F(SessionTest, FreeSlotWithOnlyLocksAtTheFrontsIsLost) {
  LevelRecipe recipe = UselessUnitsLevel(0);
  recipe.Units = {{0, 0, 0, 5, true}, {1, 0, 0, -1, true}, {1, 1, 3, 1, false}};
  Start(recipe);
  Ticks(8, 0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  session->Tick(0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::ParkingFail);
}

// With no column front left neither deadlock test can hold, so the level just stands.
TEST_F(SessionTest, EmptyWarehouseWithUselessParkedUnitIsNeitherWonNorLost) {
  Start(UselessUnitsLevel(1));
  ParkFronts(*session, 1);
  log.clear();
  Ticks(200, 0.05f);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  EXPECT_TRUE(log.empty());
}

TEST_F(SessionTest, LinkedFrontsThatCannotFitAreADeadlock) {
  for (int parked : {3, 4}) {
    SCOPED_TRACE(parked);
    LevelRecipe recipe = UselessUnitsLevel(parked);
    recipe.Units.push_back({5, 0, 3, 1, false});
    recipe.Units.push_back({6, 0, 3, 1, false});
    recipe.LinkedGroups.push_back({{5, 0}, {6, 0}});
    Start(recipe);
    ParkFronts(*session, parked);
    Ticks(9, 0.05f);
    // Two free slots let the group go; one does not.
    EXPECT_EQ(session->Status(), parked == 3 ? SessionStatus::Playing : SessionStatus::ParkingFail);
  }
}

// While Super Pig is being aimed the workers stand still, so the level cannot be won until the
// selection ends; Grab lets everything run.
TEST_F(SessionTest, AimingSuperPigFreezesTheLevel) {
  Start(OneColourLevel(2, 1, 3));
  session->SandboxPropsUnlocked = true;
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Ticks(30);
  ASSERT_GT(session->Hamal().ActiveWorkerCount(), 0);
  const Float2 before = session->Hamal().Workers().front()->Position;
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  Ticks(60 * 20);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  const Float2 after = session->Hamal().Workers().front()->Position;
  EXPECT_TRUE(before.Equals(after));
  session->CancelActivePropSelection();
  TickUntilEnd();
  EXPECT_EQ(session->Status(), SessionStatus::Won);
}

TEST_F(SessionTest, SpeedSwitchTogglesInEveryStatus) {
  LevelRecipe recipe;
  Start(recipe);
  struct Case {
    float From, To;
    bool Result;
  };
  const Case cases[] = {{1.0f, 2.0f, true}, {2.0f, 1.0f, false}, {1.5f, 2.0f, true}, {1.51f, 1.0f, false}};
  for (const Case& c : cases) {
    session->Hamal().ManualSpeedMultiplier = c.From;
    EXPECT_EQ(session->ToggleSpeedBoost(), c.Result);
    EXPECT_EQ(session->Hamal().ManualSpeedMultiplier, c.To);
  }
  session->Tick(FrameTime);
  ASSERT_EQ(session->Status(), SessionStatus::Won);
  log.clear();
  EXPECT_TRUE(session->ToggleSpeedBoost());
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_ui_switch"}));
}

}  // namespace
}  // namespace Brindlemoor::Core
