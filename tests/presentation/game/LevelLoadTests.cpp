// Levels that do not load, pressed into as a player would: a "Next Level" after a win, a level
// button, levels over the board and warehouse limits; and the largest level the limits allow,
// played.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/values/LevelConfigData.h"
#include "core/warehouse/PigState.h"
#include "GameDriver.h"
#include "support/LevelBundleBuilder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::LevelConfigData;
using Core::PigState;
using Core::SessionStatus;
using Playthrough::LevelRecipe;

// Won as soon as its one unit's one worker has carried its one block.
LevelRecipe OneBlockLevel() {
  LevelRecipe r;
  r.Name = "one";
  r.Cols = 4;
  r.Rows = 4;
  r.Blocks = {{1, 0, 1, 1, 3}};
  r.Units = {{0, 0, 1, 3, false}};
  return r;
}

// `count` units of one ammunition in `columns` columns on a small board.
LevelRecipe ManyUnits(int count, int columns) {
  LevelRecipe r = OneBlockLevel();
  r.Units.clear();
  for (int k = 0; k < count; ++k) r.Units.push_back({k % columns, k / columns, 1, 3, false});
  return r;
}

LevelRecipe Board(int cols, int rows) {
  LevelRecipe r = OneBlockLevel();
  r.Cols = cols;
  r.Rows = rows;
  return r;
}

// A full board of the largest size allowed, with as many units in as many columns as allowed.
LevelRecipe LargestAllowed() {
  LevelRecipe r;
  r.Name = "largest";
  r.Cols = 48;
  r.Rows = static_cast<int>(LevelConfigData::MaxBoardCells / 48);
  const int colors[] = {2, 4, 6, 9};
  for (int x = 0; x < r.Cols; ++x) r.Blocks.push_back({x, 0, 1, r.Rows, colors[x * 4 / r.Cols]});
  const int columns = static_cast<int>(LevelConfigData::MaxWarehouseColumns);
  const int units = static_cast<int>(LevelConfigData::MaxWarehouseUnits);
  for (int k = 0; k < units; ++k) r.Units.push_back({k % columns, k / columns, 5, colors[(k / 3) % 4], false});
  return r;
}

// Group 11 with a first level that loads and a second one given as its file's text.
std::string BundleWithSecondLevel(const std::string& secondText) {
  return Playthrough::BuildZip({
      {"全局配置_分组11.json", "{}"},
      {"levels_config/g11/level_1.json", Playthrough::ToLevelJson(OneBlockLevel())},
      {"levels_config/g11/level_2.json", secondText},
      {"levels_config/分组11.lvgroup",
       R"({"关卡文件列表":[{"文件路径":"g11/level_1.json"},{"文件路径":"g11/level_2.json"}]})"},
  });
}

class LevelLoad : public ::testing::Test {
protected:
  // The game's own art, sound and settings; the levels from `bundle`.
  void Start(const std::string& bundle) {
    for (const char* dir : {"Art", "Audio", "Config", "Materials"}) {
      if (!std::filesystem::exists(root.PathOf(dir)))
        std::filesystem::copy(Brindlemoor::Testing::BuiltResourcePath(dir), root.PathOf(dir),
                              std::filesystem::copy_options::recursive);
    }
    root.WriteFile("Levels/levels_bundle.bytes", bundle);
    game = std::make_unique<Game>(store.Path(), root.Path());
    game->Step();
  }
  Core::GameSessionController& S() { return game->Session(); }
  int FrontUnit() { return Playthrough::SimpleBot::ChooseUnit(S()); }

  // Presses level 1's unit and waits for the win panel.
  void WinFirstLevel() {
    ASSERT_EQ(S().CurrentLevelNumber(), 1);
    ASSERT_TRUE(game->PressUnit(FrontUnit()));
    ASSERT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::Won; }, 900));
    game->Step(5);
    ASSERT_TRUE(game->Shown("WinModal"));
    ASSERT_EQ(game->Store().GetInt("kvr_level", -1), 2);
  }

  ScratchFolder root;
  ScratchFolder store;
  std::unique_ptr<Game> game;
};

TEST_F(LevelLoad, NextLevelThatDoesNotLoadPlaysTheWonLevelAgainWithTheErrorShownAndKeepsTheProgress) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Message;  // what the error report says
  };
  const std::string cells = std::to_string(LevelConfigData::MaxBoardCells);
  const std::string units = std::to_string(LevelConfigData::MaxWarehouseUnits);
  const std::string columns = std::to_string(LevelConfigData::MaxWarehouseColumns);
  const Case cases[] = {
      {"not json", "{\"关卡名称\": [1, 2", "Expected ',' or ']' in array"},
      {"not an object", "[]", "Level JSON root is not an object."},
      {"board over the limit", Playthrough::ToLevelJson(Board(static_cast<int>(LevelConfigData::MaxBoardCells) + 1, 1)),
       "exceeds the limit of " + cells + " cells"},
      {"units over the limit",
       Playthrough::ToLevelJson(ManyUnits(static_cast<int>(LevelConfigData::MaxWarehouseUnits) + 1, 5)),
       "exceeds the limit of " + units + " units"},
      {"columns over the limit",
       Playthrough::ToLevelJson(ManyUnits(static_cast<int>(LevelConfigData::MaxWarehouseColumns) + 1,
                                          static_cast<int>(LevelConfigData::MaxWarehouseColumns) + 1)),
       "exceeds the limit of " + columns + " columns"},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case on a first run's settings.
    std::filesystem::remove_all(store.Path());
    std::filesystem::create_directories(store.Path());
    Start(BundleWithSecondLevel(c.Text));
    WinFirstLevel();
    if (HasFatalFailure()) return;

    ASSERT_TRUE(game->PressWidget("NextLevelBtn"));
    game->Step(2);
    // Reported once, with what was wrong.
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 1);
    EXPECT_NE(Engine::ErrorBoundary::LastMessage().find(c.Message), std::string::npos)
        << Engine::ErrorBoundary::LastMessage();
    // The player is told, on the level they won, played again rather than an empty stage.
    EXPECT_TRUE(game->Shown("ToastTxt"));
    EXPECT_EQ(game->TextOf("ToastTxt"), "Level 2 (group 11) could not be loaded");
    EXPECT_FALSE(game->Shown("WinModal"));
    EXPECT_EQ(S().CurrentLevelNumber(), 1);
    EXPECT_EQ(S().Status(), SessionStatus::Playing);
    EXPECT_EQ(S().Board().CountRemainingBlocks(), 1);
    if (first) game->Screenshot("next_level_not_loaded");
    // The won level's progress stays stored.
    EXPECT_EQ(game->Store().GetInt("kvr_group", -1), 11);
    EXPECT_EQ(game->Store().GetInt("kvr_level", -1), 2);
    // And the level plays: its unit goes to the tray and the level can be won again.
    const int unit = FrontUnit();
    ASSERT_TRUE(game->PressUnit(unit));
    EXPECT_NE(S().Ops().GetUnit(unit)->State, PigState::InWarehouse);
    EXPECT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::Won; }, 900));
    EXPECT_TRUE(game->Shown("WinModal"));
    game.reset();

    if (first) {
      // Started again on that progress, the game says why on its error stream and opens the
      // first level rather than failing.
      game = std::make_unique<Game>(store.Path(), root.Path());
      game->Step();
      EXPECT_EQ(S().CurrentLevelNumber(), 1);
      EXPECT_EQ(S().Status(), SessionStatus::Playing);
      EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
      game.reset();
    }
    first = false;
  }
}

TEST_F(LevelLoad, LevelButtonToALevelThatDoesNotLoadLeavesTheLevelPlaying) {
  Start(BundleWithSecondLevel("[]"));
  // A unit on its way, so the level's own state is seen to go on.
  const int unit = FrontUnit();
  ASSERT_TRUE(game->PressUnit(unit));
  ASSERT_TRUE(game->PressWidget("SettingsBtn"));
  ASSERT_TRUE(game->PressWidget("LevelsStripBtn"));
  ASSERT_TRUE(game->Shown("LevelsModal"));
  ASSERT_TRUE(game->PressWidget("NextLvBtn"));
  game->Step();
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 1);
  EXPECT_EQ(game->TextOf("ToastTxt"), "Level 2 (group 11) could not be loaded");
  EXPECT_TRUE(game->Shown("ToastTxt"));
  EXPECT_FALSE(game->Shown("LevelsModal"));
  EXPECT_FALSE(game->Boot->IsPaused());
  EXPECT_EQ(S().CurrentLevelNumber(), 1);
  EXPECT_EQ(S().Status(), SessionStatus::Playing);
  EXPECT_NE(S().Ops().GetUnit(unit)->State, PigState::InWarehouse);
  EXPECT_EQ(game->Store().GetInt("kvr_level", -1), 1);
  EXPECT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::Won; }, 900));
}

TEST_F(LevelLoad, TheLargestLevelTheLimitsAllowPlays) {
  Start(Playthrough::BuildGroup11Bundle({LargestAllowed()}));
  ASSERT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  ASSERT_NE(S().CurrentLevelConfig(), nullptr);
  const int blocks = S().Board().CountRemainingBlocks();
  ASSERT_EQ(blocks, LevelConfigData::MaxBoardCells);
  ASSERT_EQ(static_cast<std::int64_t>(S().Ops().UnitsById().size()), LevelConfigData::MaxWarehouseUnits);
  ASSERT_EQ(static_cast<std::int64_t>(S().Ops().ColumnKeys().size()), LevelConfigData::MaxWarehouseColumns);
  // Pressed as a player would until workers have carried blocks off.
  for (int f = 0; f < 900 && blocks - S().Board().CountRemainingBlocks() < 20; f += 8) game->BotPlay(8);
  EXPECT_GE(blocks - S().Board().CountRemainingBlocks(), 20);
  EXPECT_EQ(S().Status(), SessionStatus::Playing);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
