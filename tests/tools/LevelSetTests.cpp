// Checks of the shipped level set under resources/levels: every level adds up, lies on its
// board, and can be cleared by the real board rules.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/values/GlobalGroupConfig.h"
#include "core/values/LevelConfigData.h"
#include "core/values/LevelIndexService.h"
#include "core/values/MiniJson.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Core {
namespace {

using Testing::ReadFileBytes;
using Testing::SourcePath;

// Loads the shipped levels from the source tree and checks them first as plain data, then on a
// real BoardModel. ListedPaths reads a group's list file, and AllLevels parses every listed level
// once and shares the result between tests, which only read it. The group settings are checked
// against the list, and the last test goes through the game's own number lookup instead of the
// shared levels. Where labels a failure with the group and path.
struct ShippedLevel {
  int Group = 0;
  std::string Path;  // relative to levels_config/
  LevelConfigData Level;
};

const int kGroups[] = {1, 4, 11};

// A list file without the expected structure gives an empty result, which then fails the
// least-count check. Repeated paths are kept so that the test can notice them, and an entry
// without a path becomes an empty string.
std::vector<std::string> ListedPaths(int group) {
  std::string text = ReadFileBytes(SourcePath("resources/levels/levels_config/分组" + std::to_string(group) + ".lvgroup"));
  JsonValue root = MiniJson::Parse(text);
  std::vector<std::string> paths;
  const JsonMap* map = MiniJson::AsDict(root);
  const JsonList* list = map ? MiniJson::AsList(map->Find("关卡文件列表")) : nullptr;
  if (!list) return paths;
  for (const auto& item : *list) {
    const JsonMap* entry = MiniJson::AsDict(item);
    if (entry) paths.push_back(MiniJson::AsString(entry->Find("文件路径"), ""));
  }
  return paths;
}

const std::vector<ShippedLevel>& AllLevels() {
  // Filled on the first call and kept until the program ends, so references and pointers into the
  // levels stay valid in all tests. If reading or parsing throws, the static stays unset and the
  // next call tries again.
  static const std::vector<ShippedLevel> levels = [] {
    std::vector<ShippedLevel> all;
    for (int group : kGroups)
      for (const auto& path : ListedPaths(group)) {
        std::string text = ReadFileBytes(SourcePath("resources/levels/levels_config/" + path));
        all.push_back({group, path, LevelConfigData::FromJson(text)});
      }
    return all;
  }();
  return levels;
}

std::string Where(const ShippedLevel& l) { return "group " + std::to_string(l.Group) + " " + l.Path; }

bool RectOnBoard(const LevelConfigData& l, int x, int y, int w, int h) {
  // The far edges may touch the board's size but not pass it: on 8 columns, x = 6 with width 2
  // ends at 8 and fits, while x = 7 does not. Empty rectangles are refused too.
  return w >= 1 && h >= 1 && x >= 0 && y >= 0 && x + w <= l.BoardCols && y + h <= l.BoardRows;
}

TEST(LevelSet, GroupsListEnoughLevelsAndTheirSettingsFitTheList) {
  const std::map<int, size_t> least = {{1, 15}, {4, 15}, {11, 40}};
  for (int group : kGroups) {
    SCOPED_TRACE("group " + std::to_string(group));
    auto paths = ListedPaths(group);
    EXPECT_GE(paths.size(), least.at(group));
    std::set<std::string> unique(paths.begin(), paths.end());
    EXPECT_EQ(unique.size(), paths.size()) << "a level is listed twice";

    JsonValue settings = MiniJson::Parse(ReadFileBytes(SourcePath("resources/levels/全局配置_分组" + std::to_string(group) + ".json")));
    const JsonMap* s = MiniJson::AsDict(settings);
    // Ends the whole test, later groups included, because every check below follows this pointer.
    ASSERT_NE(s, nullptr);
    int n = static_cast<int>(paths.size());
    // The fallback of -1 lies outside each accepted range, so a missing setting fails just like a
    // wrong one.
    int initial = MiniJson::AsInt(s->Find("初始关卡索引"), -1);
    int loopStart = MiniJson::AsInt(s->Find("关卡循环范围起始"), -1);
    // The end is one past the last repeated level: with 15 levels, 13..15 is accepted and repeats
    // indexes 13 and 14.
    int loopEnd = MiniJson::AsInt(s->Find("关卡循环范围结束"), -1);
    EXPECT_TRUE(initial >= 0 && initial < n);
    // A repeated range of at least two levels inside the list: no level repeats for ever.
    EXPECT_TRUE(loopStart >= 0 && loopEnd <= n && loopEnd - loopStart >= 2) << loopStart << ".." << loopEnd;
    // The settings must name the same list file that ListedPaths read; otherwise the ranges above
    // were checked against a list the group does not use.
    EXPECT_EQ(MiniJson::AsString(s->Find("关卡索引文件"), ""), "levels_config/分组" + std::to_string(group) + ".lvgroup");
  }
}

TEST(LevelSet, EveryLevelHasANameATrayAndAKnownDifficulty) {
  // With no levels at all, the loops in this and the following tests would pass without checking
  // anything.
  ASSERT_FALSE(AllLevels().empty());
  // Names are collected per group, so two groups may use the same name but one group may not
  // repeat it.
  std::map<int, std::set<std::string>> names;
  for (const auto& l : AllLevels()) {
    SCOPED_TRACE(Where(l));
    EXPECT_FALSE(l.Level.LevelName.empty());
    EXPECT_TRUE(names[l.Group].insert(l.Level.LevelName).second) << "name used twice: " << l.Level.LevelName;
    EXPECT_TRUE(l.Level.TraySlotCount >= 5 && l.Level.TraySlotCount <= 8);
    const std::set<std::string> words = {"普通", "困难", "超难"};
    EXPECT_TRUE(words.count(l.Level.Difficulty)) << l.Level.Difficulty;
    EXPECT_GE(l.Level.BoardCols, 8);
    EXPECT_GE(l.Level.BoardRows, 8);
  }
}

TEST(LevelSet, AmmunitionOfEachColourEqualsItsBlocksPlusPipeContent) {
  for (const auto& l : AllLevels()) {
    SCOPED_TRACE(Where(l));
    BoardModel board;
    board.LaunchLevel(l.Level);
    // The count by colour covers blocks on the board, so what still waits in the pipes is added by
    // hand. A colour with 6 blocks on the board and a stage of 5 needs exactly 11 bullets.
    std::map<int, int> content = board.CountRemainingBlocksByColor();
    for (const auto& pipe : l.Level.Pipes)
      for (const auto& stage : pipe.Queue) content[stage.Color] += stage.Hp;
    std::map<int, int> ammo;
    for (const auto& u : l.Level.WarehouseUnits)
      if (!u.IsLock) ammo[u.Color] += u.BulletCount;
    // The maps must also hold the same colours: ammunition for a colour with no blocks fails, as
    // does a colour without ammunition.
    EXPECT_EQ(ammo, content);
    int total = 0;
    for (const auto& [color, n] : content) total += n;
    // The board's own starting total includes the pipe content, so it must equal the sum of both
    // parts.
    EXPECT_EQ(total, board.InitialBlockCount());
  }
}

TEST(LevelSet, EveryBoardElementLiesOnTheBoard) {
  for (const auto& l : AllLevels()) {
    SCOPED_TRACE(Where(l));
    const auto& c = l.Level;
    for (const auto& p : c.NormalPixels) EXPECT_TRUE(RectOnBoard(c, p.X, p.Y, p.Width, p.Height)) << "block at " << p.X << "," << p.Y;
    for (const auto& k : c.Keys) EXPECT_TRUE(RectOnBoard(c, k.X, k.Y, k.Width, k.Height)) << "key at " << k.X << "," << k.Y;
    // A pipe is square and has a single size, hence Width is passed for both sides.
    for (const auto& p : c.Pipes) EXPECT_TRUE(RectOnBoard(c, p.X, p.Y, p.Width, p.Width)) << "pipe at " << p.X << "," << p.Y;
    for (const auto& m : c.MysteryMasks) EXPECT_TRUE(RectOnBoard(c, m.X, m.Y, m.Width, m.Height)) << "mask at " << m.X << "," << m.Y;
    for (const auto& g : c.GiftBoxMasks) EXPECT_TRUE(RectOnBoard(c, g.X, g.Y, g.Width, g.Height)) << "gift box at " << g.X << "," << g.Y;
    for (const auto& b : c.BiscuitMasks) EXPECT_TRUE(RectOnBoard(c, b.X, b.Y, b.Width, b.Height)) << "biscuit at " << b.X << "," << b.Y;
    for (const auto& p : c.Pipes)
      for (const auto& stage : p.Queue) EXPECT_GE(stage.Hp, 1);
  }
}

TEST(LevelSet, WarehouseElementsNameShootersAndEveryLockHasAKey) {
  for (const auto& l : AllLevels()) {
    SCOPED_TRACE(Where(l));
    const auto& c = l.Level;
    // Remembers who stands in each cell so that links and mystery cells can be looked up below.
    // emplace refuses a taken cell, which is how two units in one place are found.
    std::map<std::pair<int, int>, const ShooterUnitConfig*> byCell;
    int locks = 0;
    for (const auto& u : c.WarehouseUnits) {
      EXPECT_TRUE(byCell.emplace(std::make_pair(u.Col, u.Row), &u).second) << "two units at " << u.Col << "," << u.Row;
      if (u.IsLock) ++locks;
      else EXPECT_GE(u.BulletCount, 1);
    }
    // Compares numbers only; the colours of keys and locks are not matched here.
    EXPECT_EQ(locks, static_cast<int>(c.Keys.size()));
    // False for an empty cell as well as for a lock, so a link or mystery cell has to name a real
    // shooter.
    auto isShooter = [&](const GridCoord& cell) {
      auto it = byCell.find({cell.X, cell.Y});
      return it != byCell.end() && !it->second->IsLock;
    };
    // Shared by all groups of the level, so it catches a cell named by two groups as well as one
    // repeated within a group.
    std::set<std::pair<int, int>> linked;
    for (const auto& group : c.LinkedPigGroups) {
      EXPECT_GE(group.size(), 2u);
      for (const auto& cell : group) {
        EXPECT_TRUE(isShooter(cell)) << "linked cell " << cell.ToString();
        EXPECT_TRUE(linked.insert({cell.X, cell.Y}).second) << "cell in two groups " << cell.ToString();
      }
    }
    for (const auto& cell : c.MysteryPigs) EXPECT_TRUE(isShooter(cell)) << "mystery cell " << cell.ToString();
  }
}

// Lifts every reachable block, round after round, with a lock taking each freed key: the
// real board must come clear, pipes included, with every key taken.
TEST(LevelSet, RealBoardComesClearAndFreesEveryKey) {
  for (const auto& l : AllLevels()) {
    SCOPED_TRACE(Where(l));
    BoardModel board;
    int keysTaken = 0;
    // Set before the level is launched so that no request can be missed. Returning true accepts
    // every key whatever its colour, as if a fitting lock were always waiting.
    board.KeyLockMatchHandler = [&](const KeyLockMatchRequest&) {
      ++keysTaken;
      return true;
    };
    board.LaunchLevel(l.Level);
    // Takes the keys that are free before any block is lifted. The loop does not call this again,
    // so later keys must be matched by the board itself as cells are removed.
    board.TryMatchKeyAndLock();
    int rounds = 0;
    // Both counts are needed: the board can be empty for a moment while a pipe still has blocks to
    // send.
    while (board.CountRemainingBlocks() > 0 || board.TotalPipeRemainingHp() > 0) {
      // The round's cells are gathered before any is lifted. Removing during the scan would let
      // newly opened blocks join the same round, depending on scan order.
      std::vector<GridCoord> reachable;
      for (int y = 0; y < board.Rows(); ++y)
        for (int x = 0; x < board.Cols(); ++x)
          if (board.IsCarriableCell({x, y}, true)) reachable.push_back({x, y});
      // Nothing reachable means the level is stuck, and the cap stops a board that never empties.
      // Either way the checks after the loop report the failure instead of the test hanging.
      if (reachable.empty() || ++rounds > 10000) break;
      for (const auto& c : reachable) board.RemoveCell(c, true);
    }
    EXPECT_EQ(board.CountRemainingBlocks(), 0);
    EXPECT_EQ(board.TotalPipeRemainingHp(), 0);
    EXPECT_EQ(keysTaken, static_cast<int>(l.Level.Keys.size()));
  }
}

// The level-choice panel's presets name level numbers; through each group's start index and
// loop range they must land on a level that shows what the label promises.
TEST(LevelSet, LevelChoicePresetsLandOnLevelsThatShowTheirLabel) {
  enum class Shows { Plain, Mask, Linked, Key, GiftBox, Pipe, Any };
  struct Preset {
    int Group;
    int Number;
    const char* Name;  // Birds and Fish are told by their picture
    Shows What;
  };
  // The numbers depend on list order, start index and loop range, so a change to any of these can
  // move a preset to another level. The expected name shows that at once.
  const Preset presets[] = {
      {11, 1, "Cherries", Shows::Plain},  {11, 10, "Mushroom", Shows::Mask},   {11, 26, "Panda", Shows::Linked},
      {11, 66, "Robin", Shows::Any},      {11, 74, "Clownfish", Shows::Any},   {1, 46, "Keyhole Door", Shows::Key},
      {1, 77, "Gift Parade", Shows::GiftBox}, {4, 120, "Pufferfish", Shows::Pipe},
  };
  for (const auto& p : presets) {
    SCOPED_TRACE("group " + std::to_string(p.Group) + " level " + std::to_string(p.Number));
    std::string id = std::to_string(p.Group);
    GlobalGroupConfig config =
        GlobalGroupConfig::Parse(ReadFileBytes(SourcePath("resources/levels/全局配置_分组" + id + ".json")),
                                 ReadFileBytes(SourcePath("resources/levels/levels_config/分组" + id + ".lvgroup")));
    auto path = LevelIndexService::ResolveFileNameByGlobalConfig(&config, p.Number);
    // Must hold before path is dereferenced below.
    ASSERT_TRUE(path.has_value());
    LevelConfigData level = LevelConfigData::FromJson(ReadFileBytes(SourcePath("resources/levels/levels_config/" + *path)));
    EXPECT_EQ(level.LevelName, p.Name) << *path;
    switch (p.What) {
      case Shows::Plain:
        EXPECT_TRUE(level.MysteryMasks.empty() && level.GiftBoxMasks.empty() && level.BiscuitMasks.empty() &&
                    level.Keys.empty() && level.Pipes.empty() && level.LinkedPigGroups.empty() &&
                    level.MysteryPigs.empty());
        break;
      case Shows::Mask: EXPECT_FALSE(level.MysteryMasks.empty()); break;
      case Shows::Linked: EXPECT_GE(level.LinkedPigGroups.size(), 2u); break;
      case Shows::Key: EXPECT_GE(level.Keys.size(), 1u); break;
      case Shows::GiftBox: EXPECT_GE(level.GiftBoxMasks.size(), 2u); break;
      case Shows::Pipe: EXPECT_GE(level.Pipes.size(), 1u); break;
      // No element is asked for here; the name check above is the whole test for these presets.
      case Shows::Any: break;
    }
  }
}

}  // namespace
}  // namespace Brindlemoor::Core
