#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/core/session/SessionFixture.h"

namespace Brindlemoor::Core {
namespace {

using Playthrough::FrameTime;

// Two colours on the board, four unlinked units of the two colours in two columns.
LevelRecipe TwoColourLevel() {
  LevelRecipe recipe;
  recipe.Cols = 4;
  recipe.Rows = 2;
  recipe.Blocks.push_back({0, 0, 2, 2, 1});
  recipe.Blocks.push_back({2, 0, 2, 2, 2});
  recipe.Units = {{0, 0, 2, 1, false}, {0, 1, 2, 2, false}, {1, 0, 2, 2, false}, {1, 1, 2, 1, false}};
  return recipe;
}

int LiveBlocksOfColour(const BoardModel& board, int color) {
  int n = 0;
  for (const auto* b : board.ActiveBlocks()) n += b->Color == color ? 1 : 0;
  return n;
}

TEST_F(SessionTest, PropsUnlockByLevelNumberOrSandbox) {
  StartAt(TwoColourLevel(), 6, 5);
  const std::pair<PropType, const char*> locked[] = {{PropType::TrayExpand, "toast:Unlocks at Level 6"},
                                                     {PropType::Shuffle, "toast:Unlocks at Level 8"},
                                                     {PropType::Grab, "toast:Unlocks at Level 14"},
                                                     {PropType::SuperPig, "toast:Unlocks at Level 18"}};
  for (const auto& [type, toast] : locked) {
    log.clear();
    EXPECT_FALSE(session->TryUseOrToggleProp(type, true));
    EXPECT_EQ(log, (std::vector<std::string>{toast, "sfx:sfx_locked_shake"}));
  }
  EXPECT_FALSE(session->IsPropUnlocked(PropType::None));
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::None, true));
  EXPECT_FALSE(session->TryUseOrToggleProp(static_cast<PropType>(4), true));

  session->StartLevel(11, 6);
  log.clear();
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::TrayExpand, true));
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_tray"}));
  EXPECT_EQ(session->Props[0].Count, 0);
  EXPECT_EQ(session->Ops().AvailableSlotCount, 6);

  session->StartLevel(11, 1);
  session->SandboxPropsUnlocked = true;
  for (auto& row : session->Props) row.Count = std::max(row.Count, 5);  // as the sandbox switch does
  EXPECT_TRUE(session->IsPropUnlocked(PropType::None));  // the sandbox unlocks everything
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::TrayExpand, true));
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::Shuffle, true));
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::Grab, true));
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  EXPECT_EQ(session->ActiveSelectionProp(), PropType::SuperPig);  // replaces the Grab selection
}

TEST_F(SessionTest, BuyingAChargeNeedsTheCoinsAndIsKeptWhenTheActionIsRefused) {
  LevelRecipe recipe = TwoColourLevel();
  recipe.Units = {{0, 0, 8, 1, false}};  // nothing to shuffle
  StartAt(recipe, 8, 8);
  session->Props[1].Count = 0;
  session->Coins = 650;
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::Shuffle, true));
  EXPECT_EQ(log, (std::vector<std::string>{"toast:Need 700 coins", "sfx:sfx_locked_shake"}));
  session->Coins = 700;
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::Shuffle, false));  // no purchase allowed
  EXPECT_EQ(session->Coins, 700);
  log.clear();
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::Shuffle, true));
  EXPECT_EQ(log, (std::vector<std::string>{"toast:Nothing to shuffle", "sfx:sfx_locked_shake"}));
  EXPECT_EQ(session->Coins, 0);
  EXPECT_EQ(session->Props[1].Count, 1);
}

TEST_F(SessionTest, ShuffleSpendsOneCharge) {
  StartAt(TwoColourLevel(), 8, 8);
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::Shuffle, true));
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_shuffle"}));
  EXPECT_EQ(session->Props[1].Count, 0);
  EXPECT_EQ(session->Coins, 100);
}

TEST_F(SessionTest, GrabSelectsCancelsAndParksAUnitFromBehindTheFront) {
  StartAt(TwoColourLevel(), 14, 14);
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::Grab, true));
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::Grab, true));
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_ui_click"}));
  EXPECT_EQ(session->ActiveSelectionProp(), PropType::None);
  EXPECT_EQ(session->Props[2].Count, 1);

  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::Grab, true));
  log.clear();
  const PigActivationResult r = session->TryTapWarehouseUnit(2, false);  // row 1 of column 0
  EXPECT_TRUE(r.Accepted);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_grab"}));
  EXPECT_EQ(session->Props[2].Count, 0);
  EXPECT_EQ(session->ActiveSelectionProp(), PropType::None);

  // Without a selection the same kind of tap is refused with a shake.
  log.clear();
  const PigActivationResult refused = session->TryTapWarehouseUnit(4, false);
  EXPECT_TRUE(refused.ShookRejected);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_locked_shake", "shook:4"}));
  log.clear();
  EXPECT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_pig_move"}));
  log.clear();
  const PigActivationResult unknown = session->TryTapWarehouseUnit(99, false);
  EXPECT_FALSE(unknown.Accepted || unknown.ShookRejected);
  EXPECT_TRUE(log.empty());
}

TEST_F(SessionTest, GrabNeedsAFreeSlotAndAWarehouseUnit) {
  LevelRecipe recipe = TwoColourLevel();
  recipe.Units = {{0, 0, 4, 1, false}};
  StartAt(recipe, 14, 14);
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, true).Accepted);
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::Grab, true));
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_pig_move", "toast:No free tray slot for Grab",
                                           "sfx:sfx_locked_shake"}));
}

TEST_F(SessionTest, SuperPigIgnoresLocksMysteryUnitsAndCoveredCells) {
  LevelRecipe recipe = TwoColourLevel();
  recipe.GiftBoxes.push_back({0, 0, 1, 1, 2, 3});
  recipe.Units = {{0, 0, 0, 1, true}, {1, 0, 2, 2, false}, {1, 1, 2, 1, false}, {2, 0, 2, 1, false}};
  recipe.MysteryPigs.push_back({1, 1});
  StartAt(recipe, 18, 18);
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  log.clear();
  session->TryTapWarehouseUnit(1, false);  // lock
  session->TryTapWarehouseUnit(3, false);  // hidden unit behind the front
  EXPECT_FALSE(session->ExecuteSuperPigOnBoardCoord(GridCoord{0, 0}));  // under the gift box
  EXPECT_FALSE(session->ExecuteSuperPigOnBoardCoord(GridCoord{-1, 0}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(session->ActiveSelectionProp(), PropType::SuperPig);
  EXPECT_EQ(session->Props[3].Count, 1);
  EXPECT_FALSE(session->ExecuteSuperPigOnColor(-1));
}

TEST_F(SessionTest, SuperPigClearsAColourFromBoardPipesWarehouseAndTray) {
  LevelRecipe recipe = TwoColourLevel();
  recipe.Pipes.push_back({3, 1, 1, {{2, 0}, {4, 3}, {2, 2}}});
  recipe.Units.push_back({2, 0, 3, 4, false});
  StartAt(recipe, 18, 18);
  ASSERT_TRUE(session->TryTapWarehouseUnit(3, true).Accepted);  // colour 2 parked
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  log.clear();
  EXPECT_TRUE(session->ExecuteSuperPigOnBoardCoord(GridCoord{3, 0}));
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_superpig", "cells:2:4", "units:2"}));
  EXPECT_EQ(LiveBlocksOfColour(session->Board(), 2), 0);
  EXPECT_EQ(session->Board().TotalPipeRemainingHp(), 3);  // colour 4 stays in the pipe
  EXPECT_EQ(session->Props[3].Count, 0);
  EXPECT_EQ(session->ActiveSelectionProp(), PropType::None);
  EXPECT_EQ(session->Ops().GetUnit(2)->State, PigState::Depleted);
  EXPECT_EQ(session->Ops().GetUnit(3)->State, PigState::Depleted);
  EXPECT_EQ(TrainRoomLeft(), session->Board().CountRemainingBlocks() + session->Board().TotalPipeRemainingHp());
}

// A pipe of the cleared colour refills every cell Super Pig empties, and a gift box that the
// removals open uncovers more of the colour: none of it may stay behind with no unit left to
// fetch it, and each block is written off the trains once.
TEST_F(SessionTest, SuperPigLeavesNoBlockOfTheColourBehind) {
  LevelRecipe recipe;
  recipe.Cols = 6;
  recipe.Rows = 3;
  recipe.Blocks.push_back({0, 0, 3, 3, 2});
  recipe.Blocks.push_back({3, 0, 3, 3, 1});
  recipe.Pipes.push_back({5, 2, 1, {{2, 5}}});
  recipe.GiftBoxes.push_back({0, 0, 1, 1, 2, 2});
  recipe.Units = {{0, 0, 9, 1, false}, {1, 0, 13, 2, false}};
  StartAt(recipe, 18, 18);
  const int blocks = session->Board().CountRemainingBlocks();
  const int pipe = session->Board().TotalPipeRemainingHp();
  ASSERT_EQ(blocks + pipe, TrainRoomLeft());
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  ASSERT_TRUE(session->ExecuteSuperPigOnColor(2));

  for (const auto* b : session->Board().ActiveBlocks()) {
    if (b->Color != 2) continue;
    EXPECT_TRUE(session->Board().IsMaskCoverObstacle(GridCoord{b->X, b->Y})) << b->X << "," << b->Y;
  }
  EXPECT_EQ(LiveBlocksOfColour(session->Board(), 2), 0);  // the gift box opened on the way
  EXPECT_EQ(session->Board().TotalPipeRemainingHp(), 0);
  EXPECT_EQ(TrainRoomLeft(), session->Board().CountRemainingBlocks());

  // The rest of the level still comes out even: the last block fills the last carriage.
  const auto result = Playthrough::PlayCurrentLevel(*session);
  EXPECT_EQ(result.Outcome, Playthrough::PlayOutcome::Won);
}

// Super Pig with one worker of the colour walking out and one carrying back: the walking worker's
// block goes with the others, the carried block is never loaded, so the trains stay one short
// until the win sends them all off.
TEST_F(SessionTest, SuperPigWithWorkersOut) {
  LevelRecipe recipe;
  recipe.Cols = 8;
  recipe.Rows = 2;
  recipe.Blocks.push_back({0, 0, 8, 1, 2});
  recipe.Blocks.push_back({0, 1, 8, 1, 1});
  recipe.Units = {{0, 0, 8, 2, false}, {1, 0, 8, 1, false}};
  StartAt(recipe, 18, 18);
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  auto phaseOut = [&](WorkerPhase phase) {
    for (const auto& w : session->Hamal().Workers())
      if (w->Phase == phase) return true;
    return false;
  };
  int guard = 0;
  while (!(phaseOut(WorkerPhase::MovingToTarget) && phaseOut(WorkerPhase::MovingToTrain)) && guard++ < 6000)
    session->Tick(FrameTime);
  ASSERT_LT(guard, 6000);
  int lifted = 0;  // blocks already off the board in a worker's hands
  for (const auto& w : session->Hamal().Workers()) lifted += w->Phase != WorkerPhase::MovingToTarget ? 1 : 0;
  ASSERT_TRUE(session->TryUseOrToggleProp(PropType::SuperPig, true));
  ASSERT_TRUE(session->ExecuteSuperPigOnColor(2));
  EXPECT_EQ(session->Hamal().ActiveWorkerCount(), 0);
  EXPECT_EQ(LiveBlocksOfColour(session->Board(), 2), 0);
  EXPECT_EQ(TrainRoomLeft(), session->Board().CountRemainingBlocks() + lifted);
  const auto result = Playthrough::PlayCurrentLevel(*session);
  EXPECT_EQ(result.Outcome, Playthrough::PlayOutcome::Won);
  EXPECT_TRUE(session->Trains().AllCompleted());
}

TEST_F(SessionTest, TrayPurchaseAddsAtMostThreeSlotsPerLevel) {
  StartAt(TwoColourLevel(), 6, 6);
  session->Coins = 899;
  EXPECT_FALSE(session->TryExpandTrayByCoins());
  EXPECT_EQ(log, (std::vector<std::string>{"toast:Need 900 coins", "sfx:sfx_locked_shake"}));
  session->Coins = 4000;
  log.clear();
  EXPECT_TRUE(session->TryUseOrToggleProp(PropType::TrayExpand, true));  // counts against the three
  EXPECT_TRUE(session->TryExpandTrayByCoins());
  EXPECT_TRUE(session->TryExpandTrayByCoins());
  EXPECT_FALSE(session->TryExpandTrayByCoins());
  EXPECT_EQ(session->Ops().AvailableSlotCount, 8);
  EXPECT_EQ(session->Coins, 4000 - 1800);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_tray", "sfx:sfx_prop_tray", "sfx:sfx_prop_tray",
                                           "toast:Max tray slots (8) reached", "sfx:sfx_locked_shake"}));
  // A restart gives the level its own slot count back and a fresh allowance.
  session->RestartLevel();
  EXPECT_EQ(session->Ops().AvailableSlotCount, 5);
  EXPECT_TRUE(session->TryExpandTrayByCoins());
}

// The tray prop may add as many slots as the larger of the group's limit and the room the level
// leaves up to eight.
TEST_F(SessionTest, TrayPropLimitIsTheLargerOfGroupLimitAndRoomToEight) {
  struct Case {
    int LevelSlots;
    const char* Settings;
    int Uses;
  };
  // A slot count near the bottom of the 32-bit range makes the room to eight wrap round to a
  // negative number, which leaves the group's limit; one step higher it is a huge room.
  const Case cases[] = {{5, "{\"托盘道具次数\":1}", 3},
                        {7, "{\"托盘道具次数\":0}", 1},
                        {6, "{\"托盘道具次数\":2}", 2},
                        {std::numeric_limits<int>::min(), "{\"托盘道具次数\":1}", 1},
                        {-2147483641, "{\"托盘道具次数\":1}", 1},
                        {-2147483639, "{\"托盘道具次数\":1}", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.LevelSlots) + " " + c.Settings);
    LevelRecipe recipe = TwoColourLevel();
    recipe.TraySlots = c.LevelSlots;
    Make({GroupRecipe{11, std::vector<LevelRecipe>(6, recipe), c.Settings}});
    session->StartLevel(11, 6);
    session->Props[0].Count = 5;
    for (int i = 0; i < c.Uses; ++i) EXPECT_TRUE(session->TryUseOrToggleProp(PropType::TrayExpand, true));
    log.clear();
    EXPECT_FALSE(session->TryUseOrToggleProp(PropType::TrayExpand, true));
    EXPECT_EQ(log, (std::vector<std::string>{"toast:Max tray slots (8) reached", "sfx:sfx_locked_shake"}));
    EXPECT_EQ(session->Props[0].Count, 5 - c.Uses);
  }
}

TEST_F(SessionTest, ReviveRefusals) {
  Start(TwoColourLevel());
  EXPECT_FALSE(session->TryApplyRevive(true));
  EXPECT_FALSE(session->TryApplyRevive(false));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(session->Coins, 100);

  ASSERT_TRUE(session->TryTapWarehouseUnit(1, true).Accepted);
  log.clear();
  session->Coins = 899;
  EXPECT_FALSE(session->TryApplyRevive(false));
  EXPECT_EQ(log, (std::vector<std::string>{"toast:Need 900 coins"}));
  EXPECT_EQ(session->Coins, 899);
  EXPECT_EQ(session->Ops().GetUnit(1)->State, PigState::InTray);
}

// Two parked units of one colour with 3 and 5 left fire one total of 8 at the board.
TEST_F(SessionTest, ReviveFiresTheParkedUnitsAmmunitionAndResumesPlay) {
  LevelRecipe recipe;
  recipe.Cols = 5;
  recipe.Rows = 2;
  recipe.Blocks.push_back({0, 0, 5, 2, 1});
  recipe.Units = {{0, 0, 3, 1, false}, {1, 0, 5, 1, false}, {2, 0, 2, 1, false}};
  Start(recipe);
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, true).Accepted);
  ASSERT_TRUE(session->TryTapWarehouseUnit(2, true).Accepted);
  session->Coins = 1000;
  log.clear();
  ASSERT_TRUE(session->TryApplyRevive(false));
  EXPECT_EQ(session->Coins, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_prop_superpig", "revive:2"}));
  EXPECT_EQ(session->Ops().GetUnit(1)->State, PigState::Depleted);
  EXPECT_EQ(session->Ops().GetUnit(2)->State, PigState::Depleted);
  EXPECT_EQ(session->Board().CountRemainingBlocks(), 2);
  EXPECT_EQ(TrainRoomLeft(), 2);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  EXPECT_EQ(Playthrough::PlayCurrentLevel(*session).Outcome, Playthrough::PlayOutcome::Won);
}

// The revive removes the two parked units with the least ammunition (units with some first).
TEST_F(SessionTest, ReviveAfterALossReturnsToPlaying) {
  LevelRecipe recipe;
  recipe.Cols = 3;
  recipe.Rows = 1;
  recipe.Blocks.push_back({0, 0, 3, 1, 1});
  recipe.Units.push_back({0, 0, 3, 1, false});
  for (int c = 1; c < 6; ++c) recipe.Units.push_back({c, 0, c == 3 ? 1 : 2, 0, false});
  Start(recipe);
  for (int id = 2; id <= 6; ++id) ASSERT_TRUE(session->TryTapWarehouseUnit(id, true).Accepted);
  Ticks(9, 0.05f);
  ASSERT_EQ(session->Status(), SessionStatus::ParkingFail);
  EXPECT_FALSE(session->TryUseOrToggleProp(PropType::SuperPig, true));  // nothing acts while lost
  EXPECT_FALSE(session->TryExpandTrayByCoins());
  ASSERT_TRUE(session->TryApplyRevive(true));
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  EXPECT_EQ(session->Ops().GetUnit(4)->State, PigState::Depleted);  // 1 left
  EXPECT_EQ(session->Ops().GetUnit(2)->State, PigState::Depleted);  // 2 left, lowest slot
  EXPECT_EQ(session->Ops().CountAvailableSlots(), 2);
  EXPECT_EQ(session->Board().CountRemainingBlocks(), 3);  // colour 0 has nothing to hit
  EXPECT_EQ(session->Coins, 100);
  EXPECT_EQ(Playthrough::PlayCurrentLevel(*session).Outcome, Playthrough::PlayOutcome::Won);
}

}  // namespace
}  // namespace Brindlemoor::Core
