/*
 * Checks what a session holds before its first level, and how starting, failing to start,
 * restarting and playing a level change it. Make builds a store and a session without starting a
 * level, while Start also brings one up and leaves no "started" entry in the log. Events and
 * sounds land in log as strings in the order they are raised, so comparing the list checks both
 * what happened and when. Playthrough plays a level to its end for the tests about winning.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/core/session/SessionFixture.h"

namespace Brindlemoor::Core {
namespace {

using Playthrough::FrameTime;

TEST_F(SessionTest, FreshSessionBeforeAnyLevel) {
  Make({GroupRecipe{11, {OneColourLevel()}}});
  const auto& s = *session;
  EXPECT_EQ(s.CurrentGroupId(), 11);
  EXPECT_EQ(s.CurrentLevelNumber(), 1);
  EXPECT_EQ(s.Coins, 100);
  EXPECT_EQ(s.CurrentLevelConfig(), nullptr);
  EXPECT_EQ(s.CurrentGroupConfig(), nullptr);
  EXPECT_EQ(s.CurrentResolvedLevelPath(), "");
  EXPECT_EQ(s.Status(), SessionStatus::Playing);
  EXPECT_EQ(s.ActiveSelectionProp(), PropType::None);
  EXPECT_FALSE(s.SandboxPropsUnlocked);

  struct Row {
    PropType Type;
    const char* Name;
    int Unlock;
    int Price;
  };
  // The order is part of what is checked: props are also reached by index, as the restart test
  // does with Props[1] for Shuffle.
  const Row rows[] = {{PropType::TrayExpand, "加托盘", 6, 900},
                      {PropType::Shuffle, "洗牌", 8, 700},
                      {PropType::Grab, "抓取", 14, 900},
                      {PropType::SuperPig, "超级猪", 18, 800}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Props[i].Type, rows[i].Type);
    EXPECT_EQ(s.Props[i].Name, rows[i].Name);
    EXPECT_EQ(s.Props[i].UnlockLevel, rows[i].Unlock);
    EXPECT_EQ(s.Props[i].CoinPrice, rows[i].Price);
    EXPECT_EQ(s.Props[i].Count, 1);
  }
}

// Nothing may reach into a level description or an uninitialised tray before the first level.
TEST_F(SessionTest, PropsPurchasesReviveAndTicksBeforeTheFirstLevelRefuseQuietly) {
  Make({GroupRecipe{11, {OneColourLevel()}}});
  // With props unlocked and 5000 coins against a top listed price of 900, neither a locked prop
  // nor lack of money can explain the refusals.
  session->SandboxPropsUnlocked = true;
  session->Coins = 5000;
  for (PropType p : {PropType::TrayExpand, PropType::Shuffle, PropType::Grab, PropType::SuperPig})
    EXPECT_FALSE(session->TryUseOrToggleProp(p, true));
  EXPECT_FALSE(session->TryExpandTrayByCoins());
  EXPECT_FALSE(session->TryApplyRevive(true));
  EXPECT_FALSE(session->TryApplyRevive(false));
  EXPECT_FALSE(session->ExecuteSuperPigOnColor(1));
  EXPECT_FALSE(session->ExecuteSuperPigOnBoardCoord(GridCoord{0, 0}));
  const PigActivationResult tap = session->TryTapWarehouseUnit(1, false);
  EXPECT_FALSE(tap.Accepted);
  EXPECT_FALSE(tap.ShookRejected);
  // A started level with no blocks is won by its first tick. This tick shows that having no level
  // is not taken for an empty board: no win, no reward, no log entry.
  session->Tick(FrameTime);
  EXPECT_EQ(session->Coins, 5000);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  EXPECT_TRUE(log.empty());
}

TEST_F(SessionTest, GroupAndLevelNumbersAreNormalised) {
  LevelRecipe a = OneColourLevel();
  Make({GroupRecipe{1, {a}}, GroupRecipe{4, {a}}, GroupRecipe{11, std::vector<LevelRecipe>(6, a)}});
  struct Case {
    int Group, Level, WantGroup, WantLevel;
    const char* WantPath;
  };
  // Groups 1 and 4 are kept, while 2, 0, -7 and 12 become 11. Levels below 1 rise to 1, so (1, -3)
  // loads g1/level_1.json, and (2, 5) changes only its group and loads g11/level_5.json.
  const Case cases[] = {
      {2, 5, 11, 5, "g11/level_5.json"}, {4, 0, 4, 1, "g4/level_1.json"}, {1, -3, 1, 1, "g1/level_1.json"},
      {0, 2, 11, 2, "g11/level_2.json"}, {-7, 1, 11, 1, "g11/level_1.json"}, {12, 6, 11, 6, "g11/level_6.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Group) + "," + std::to_string(c.Level));
    session->StartLevel(c.Group, c.Level);
    EXPECT_EQ(session->CurrentGroupId(), c.WantGroup);
    EXPECT_EQ(session->CurrentLevelNumber(), c.WantLevel);
    EXPECT_EQ(session->CurrentResolvedLevelPath(), c.WantPath);
    // Addresses are compared, so the session has to point at the store's own group settings and
    // not at a copy.
    EXPECT_EQ(session->CurrentGroupConfig(), &store->GetGroupConfig(c.WantGroup));
    ASSERT_NE(session->CurrentLevelConfig(), nullptr);
  }
}

TEST_F(SessionTest, RestartBeforeAnyLevelStartsGroup11Level1) {
  LevelRecipe a = OneColourLevel();
  LevelRecipe b = OneColourLevel(4, 4, 2);
  Make({GroupRecipe{11, {a, b}}});
  session->RestartLevel();
  EXPECT_EQ(session->CurrentResolvedLevelPath(), "g11/level_1.json");
  EXPECT_EQ(session->Board().CountRemainingBlocks(), 6);
  EXPECT_EQ(log, (std::vector<std::string>{"started"}));
}

TEST_F(SessionTest, RestartReusesTheDescriptionAndKeepsCoinsAndCharges) {
  Start(OneColourLevel());
  const LevelConfigData* cfg = session->CurrentLevelConfig();
  // Coins and charges are moved off their starting values of 100 and 1, so a restart that reset
  // them would show. The win adds 100, giving 40 + 100 = 140, and the restart must keep that sum.
  session->Coins = 40;
  session->Props[1].Count = 0;
  Playthrough::PlayCurrentLevel(*session);
  ASSERT_EQ(session->Status(), SessionStatus::Won);
  EXPECT_EQ(session->Coins, 140);
  log.clear();

  session->RestartLevel();
  EXPECT_EQ(session->CurrentLevelConfig(), cfg);
  EXPECT_EQ(session->Status(), SessionStatus::Playing);
  EXPECT_EQ(session->Coins, 140);
  EXPECT_EQ(session->Props[1].Count, 0);
  EXPECT_EQ(session->Board().CountRemainingBlocks(), 6);
  EXPECT_EQ(log, (std::vector<std::string>{"started"}));
}

// A level that fails to load leaves the session on the level it had, so a restart afterwards
// replays that level whole (never the old description under the new group and number).
TEST_F(SessionTest, FailedStartLeavesTheCurrentLevelUntouched) {
  LevelRecipe a = OneColourLevel();
  // Group 1 exists but has no levels, so starting its level 3 fails for want of a level file.
  Make({GroupRecipe{11, {a, a}}, GroupRecipe{1, {}}});
  session->StartLevel(11, 2);
  const LevelConfigData* cfg = session->CurrentLevelConfig();
  const GlobalGroupConfig* group = session->CurrentGroupConfig();
  log.clear();

  // Each piece of state is checked by itself, because a start that wrote one of them before the
  // load failed would leave a mix of two levels.
  EXPECT_THROW(session->StartLevel(1, 3), std::exception);
  EXPECT_EQ(session->CurrentGroupId(), 11);
  EXPECT_EQ(session->CurrentLevelNumber(), 2);
  EXPECT_EQ(session->CurrentResolvedLevelPath(), "g11/level_2.json");
  EXPECT_EQ(session->CurrentLevelConfig(), cfg);
  EXPECT_EQ(session->CurrentGroupConfig(), group);
  EXPECT_TRUE(log.empty());

  // Starting by path has the same duty: its ad hoc settings must not replace the group pointer
  // when the file cannot be loaded.
  EXPECT_THROW(session->StartLevelByPath("nowhere.json", 1, 2, 9), std::exception);
  EXPECT_EQ(session->CurrentResolvedLevelPath(), "g11/level_2.json");
  EXPECT_EQ(session->CurrentLevelNumber(), 2);
  EXPECT_EQ(session->CurrentGroupConfig(), group);

  session->RestartLevel();
  EXPECT_EQ(session->CurrentLevelConfig(), cfg);
  EXPECT_EQ(log, (std::vector<std::string>{"started"}));
}

TEST_F(SessionTest, FailedFirstStartLeavesNoLevel) {
  Make({GroupRecipe{11, {}}});
  // EXPECT_THROW checks only the type, so the exception is caught by hand to compare its message.
  // FAIL ends the test if nothing is thrown.
  try {
    session->StartLevel(11, 1);
    FAIL() << "expected the store's error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "No level file resolved for group=11, level=1");
  }
  EXPECT_EQ(session->CurrentLevelConfig(), nullptr);
  EXPECT_EQ(session->CurrentGroupConfig(), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST_F(SessionTest, StartLevelByPathUsesAdHocGroupSettings) {
  LevelRecipe a = OneColourLevel();
  Make({GroupRecipe{4, {a}}});
  session->StartLevel(4, 1);
  // The numbers after the path are settings, not a group and level, so group 4 and level 1 stay
  // from the start before. The 7 reaches the workers as random algorithm 2 after clamping, and the
  // 2 becomes TrayPropLimit.
  session->StartLevelByPath("g4/level_1.json", 7, 2, 0);
  EXPECT_EQ(session->CurrentGroupId(), 4);
  EXPECT_EQ(session->CurrentLevelNumber(), 1);
  EXPECT_EQ(session->CurrentResolvedLevelPath(), "g4/level_1.json");
  ASSERT_NE(session->CurrentGroupConfig(), nullptr);
  EXPECT_EQ(session->CurrentGroupConfig()->TrayPropLimit, 2);
  EXPECT_EQ(session->Hamal().RandomAlgorithm, 2);  // the workers clamp the setting to 0..2
}

// A key against the border opens the front lock of its colour during the start, before the
// views hear of the new level.
TEST_F(SessionTest, FreeKeyOpensAFrontLockBeforeLevelStarted) {
  LevelRecipe recipe = OneColourLevel(3, 2, 1);
  // The key lies at column 2, row 1 of a board 3 wide and 2 high, so it is at the border from the
  // outset and no block has to go first. Its colour 5 matches the lock at the front of column 0.
  recipe.Keys.push_back({2, 1, 1, 1, 5});
  recipe.Units = {{0, 0, 0, 5, true}, {0, 1, 6, 1, false}};
  Make({GroupRecipe{11, {recipe}}});
  bool lockGoneAtStart = false;
  // The listener looks at the lock while the start is still running. A check after StartLevel
  // returns could not tell whether the lock opened before or after the event.
  session->OnLevelStarted.Add([&] {
    const WarehouseUnitModel* lock = session->Ops().GetUnit(1);
    lockGoneAtStart = lock != nullptr && lock->State == PigState::Depleted;
  });
  session->StartLevel(11, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_key_match", "keylock:1:1", "started"}));
  EXPECT_TRUE(lockGoneAtStart);
  EXPECT_TRUE(session->Board().Keys().empty());
}

TEST_F(SessionTest, KeyWithoutMatchingLockStaysOnTheBoard) {
  LevelRecipe recipe = OneColourLevel(3, 2, 1);
  recipe.Keys.push_back({2, 1, 1, 1, 4});
  recipe.Units = {{0, 0, 0, 5, true}, {1, 0, 6, 1, false}};
  Start(recipe);
  EXPECT_EQ(session->Board().Keys().size(), 1u);
  // KeyId stays the same throughout, so Color decides: 4 finds no lock, 5 opens the front one, and
  // the repeat finds it spent. Refused requests add nothing to the log.
  KeyLockMatchRequest req{};
  req.KeyId = 0;
  req.Color = 4;
  EXPECT_FALSE(session->HandleKeyLockMatch(req));
  req.Color = 5;
  EXPECT_TRUE(session->HandleKeyLockMatch(req));
  EXPECT_FALSE(session->HandleKeyLockMatch(req));  // that lock is gone now
  EXPECT_EQ(log, (std::vector<std::string>{"sfx:sfx_key_match", "keylock:0:1"}));
}

// 42 blocks fill every carriage with two: a whole play hears six trains arrive, one load and one
// pick-up per block, and nothing when all trains leave at the win.
TEST_F(SessionTest, WholeLevelSoundsAndCoins) {
  LevelRecipe recipe;
  recipe.Cols = 7;
  recipe.Rows = 6;
  recipe.Blocks.push_back({0, 0, 7, 6, 2});
  // The capacities 20 + 22 cover the 42 blocks exactly, and the two units account for the two move
  // sounds.
  recipe.Units = {{0, 0, 20, 2, false}, {1, 0, 22, 2, false}};
  Start(recipe);
  const auto result = Playthrough::PlayCurrentLevel(*session);
  ASSERT_EQ(result.Outcome, Playthrough::PlayOutcome::Won);
  EXPECT_EQ(CountLog("sfx:sfx_train_arrive"), 6);
  EXPECT_EQ(CountLog("sfx:sfx_train_load"), 42);
  EXPECT_EQ(CountLog("sfx:sfx_pixel_pickup"), 42);
  EXPECT_EQ(CountLog("sfx:sfx_pig_move"), 2);
  EXPECT_EQ(CountLog("won"), 1);
  // log.size() - 2 is unsigned and would wrap on a shorter log, so the test stops here first.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "sfx:sfx_win");
  EXPECT_EQ(log.back(), "won");
  EXPECT_EQ(session->Coins, 200);
  EXPECT_TRUE(session->Trains().AllCompleted());
}

// An opening biscuit or gift box plays its sound; a revealed mystery mask plays none.
TEST_F(SessionTest, CoversOpeningDuringPlay) {
  LevelRecipe recipe;
  recipe.Cols = 4;
  recipe.Rows = 3;
  recipe.Blocks.push_back({0, 0, 4, 3, 1});
  recipe.Biscuits.push_back({3, 0, 1, 1, -1, 2});
  recipe.GiftBoxes.push_back({0, 0, 1, 1, 1, 3});
  recipe.MysteryMasks.push_back({1, 1, 2, 1});
  recipe.Units = {{0, 0, 12, 1, false}};
  Start(recipe);
  EXPECT_EQ(Playthrough::PlayCurrentLevel(*session).Outcome, Playthrough::PlayOutcome::Won);
  EXPECT_EQ(CountLog("sfx:sfx_unlock"), 2);
  std::vector<std::string> sounds;
  // rfind with position 0 matches only at the start of an entry, which leaves out events such as
  // "won". The total is 1 + 2 + 12 + 12 + 1 = 28, so one extra sound, even a train arrival, fails
  // the test.
  for (const auto& e : log)
    if (e.rfind("sfx:", 0) == 0) sounds.push_back(e);
  EXPECT_EQ(sounds.size(), 1u + 2u + 12u + 12u + 1u);  // move, two opens, pick-ups, loads, win
}

TEST_F(SessionTest, ListenersSurviveLevelStartsAndCanBeRemoved) {
  LevelRecipe a = OneColourLevel();
  Make({GroupRecipe{11, {a, a}}});
  int starts = 0;
  // The token is what Remove needs later. Two starts and a restart bring the count to 3, and the
  // restart after the removal must leave it there.
  const EventToken t = session->OnLevelStarted.Add([&] { ++starts; });
  session->StartLevel(11, 1);
  session->StartLevel(11, 2);
  session->RestartLevel();
  EXPECT_EQ(starts, 3);
  EXPECT_TRUE(session->OnLevelStarted.Remove(t));
  session->RestartLevel();
  EXPECT_EQ(starts, 3);
}

}  // namespace
}  // namespace Brindlemoor::Core
