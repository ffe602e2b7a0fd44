// The level generator: source reading, unit generation, its refusals, and level files that
// the game's own reader takes back unchanged.

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/values/LevelConfigData.h"
#include "tools/levelgen/LevelJsonWriter.h"
#include "tools/levelgen/LevelPlanner.h"
#include "tools/levelgen/LevelSource.h"

namespace Brindlemoor::LevelGen {
namespace {

// Feeds small level texts through ParseLevelSource and PlanLevel, and in the JSON tests on through
// the writers, checking the result of each stage. ErrorOf runs the first two stages and returns
// the message of whichever refuses, or an empty string when both accept, so a level accepted by
// mistake fails the message search. The name t.lvl is handed in only to appear in those messages.
// In the pictures R, G and B stand for colours 4, 6 and 9.
std::string ErrorOf(const std::string& text) {
  try {
    PlanLevel(ParseLevelSource(text, "t.lvl"));
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(LevelGenSource, PictureTopLineIsTheTopRowAndLegendLinesAddLetters) {
  LevelSource level = ParseLevelSource(
      "name Two\n"
      "legend Q 12   # purple\n"
      "picture\n"
      "R.Q\n"
      ".G.\n"
      "end\n",
      "t.lvl");
  EXPECT_EQ(level.Cols, 3);
  EXPECT_EQ(level.Rows, 2);
  // y counts up from the bottom, so in this picture of two lines the first one is y = 1: its R is
  // (0, 1) and its Q (2, 1), while the G below is (1, 0). A dot reads as -1.
  EXPECT_EQ(level.PixelAt(0, 1), 4);
  EXPECT_EQ(level.PixelAt(2, 1), 12);
  EXPECT_EQ(level.PixelAt(1, 0), 6);
  EXPECT_EQ(level.PixelAt(0, 0), -1);
}

TEST(LevelGenSource, BadLinesNameTheFileAndLine) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  // The first three faults belong to one line, so their messages carry its number, here 2. The
  // other three concern the picture or the source as a whole and are matched by their wording
  // alone. Parsing by itself must refuse all six; PlanLevel is not called here.
  const Case cases[] = {
      {"name A\ntray six\n", "t.lvl:2: not a number: 'six'"},
      {"name A\nwobble 3\n", "t.lvl:2: unknown line 'wobble'"},
      {"name A\nmask 1 2 3\n", "t.lvl:2: usage: mask X Y W H"},
      {"name A\npicture\nRR\n", "picture without 'end'"},
      {"name A\npicture\nRQ\nend\n", "picture uses 'Q' without a legend"},
      {"picture\nRR\nend\n", "no name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      ParseLevelSource(c.Text, "t.lvl");
      // Everything else is checked in the catch block, so without this line a text that parses
      // would pass unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

TEST(LevelGenPlan, GeneratedUnitsCarryEachColoursBlocksAndPipeContentInEvenShares) {
  // The bottom picture line is empty to give the pipe at 0 0 a free cell, since planning refuses a
  // pipe that stands on blocks.
  LevelSource level = ParseLevelSource(
      "name Pipes\ncolumns 3\nsplit 4\n"
      "picture\n"
      "RRRRRRRR\n"
      "RGGGGGGR\n"
      "RRRRRRRR\n"
      "........\n"
      "end\n"
      "pipe 0 0 1 6:5\n",
      "t.lvl");
  LevelPlan plan = PlanLevel(level);
  std::map<int, int> ammo;
  std::map<int, std::pair<int, int>> range;  // least and most per unit
  for (const auto& u : plan.Units) {
    ammo[u.Color] += u.Ammo;
    // The first unit of a colour sets both ends of the range; try_emplace leaves an existing entry
    // alone, so later units only widen it. Starting from {0, 0} would keep the least at 0 and
    // spoil the even-share check.
    auto& r = range.try_emplace(u.Color, u.Ammo, u.Ammo).first->second;
    r.first = std::min(r.first, u.Ammo);
    r.second = std::max(r.second, u.Ammo);
    EXPECT_LE(u.Ammo, 4);
    EXPECT_TRUE(u.Col >= 0 && u.Col < 3);
  }
  // Red has 8 + 2 + 8 = 18 blocks. Green has 6 in the picture and 5 in the pipe, 11 in all. With
  // at most 4 per unit, shares such as 4, 4, 4, 3, 3 and 4, 4, 3 keep within the allowed
  // difference of one.
  EXPECT_EQ(ammo, (std::map<int, int>{{4, 18}, {6, 11}}));
  EXPECT_EQ(ammo, plan.ContentByColor);
  for (const auto& [color, r] : range) EXPECT_LE(r.second - r.first, 1) << "colour " << color;
  EXPECT_TRUE(plan.TrayPlayWon) << plan.TrayPlayReport;
}

// A frame walls the picture in: the board grows on every side and the elements, written in
// the picture's coordinates, move with it; the first frame line lies innermost.
TEST(LevelGenSource, FramesGrowTheBoardAndMoveTheElements) {
  // This source is only parsed. It could not be planned as it stands, because its pipe lies on the
  // green block.
  LevelSource level = ParseLevelSource(
      "name Framed\npicture\nRG\nend\n"
      "frame 9 1\nframe 14 2\n"
      "mask 1 0 1 1\nkey 0 0 -1\npipe 1 0 1 6:2\n",
      "t.lvl");
  // The frames are 1 and 2 cells thick, so each side grows by 3: 2 + 6 columns and 1 + 6 rows.
  // Picture cell (0, 0) therefore becomes (3, 3), and the mask written at 1 0 is found at (4, 3).
  EXPECT_EQ(level.Cols, 8);
  EXPECT_EQ(level.Rows, 7);
  EXPECT_EQ(level.PixelAt(3, 3), 4);
  EXPECT_EQ(level.PixelAt(4, 3), 6);
  // The inner frame of colour 9 runs from x = 2 to 5 and y = 2 to 4, so (2, 3) is on its left side
  // and (5, 4) is a corner. Colour 14 fills the two cells outside it.
  EXPECT_EQ(level.PixelAt(2, 3), 9);
  EXPECT_EQ(level.PixelAt(5, 4), 9);
  EXPECT_EQ(level.PixelAt(1, 3), 14);
  EXPECT_EQ(level.PixelAt(0, 0), 14);
  EXPECT_EQ(level.MysteryMasks[0].X, 4);
  EXPECT_EQ(level.MysteryMasks[0].Y, 3);
  EXPECT_EQ(level.Keys[0].Area.X, 3);
  EXPECT_EQ(level.Pipes[0].X, 4);
  EXPECT_EQ(level.Pipes[0].Y, 3);
}

// A blue core inside a red ring. Dealt one by one the columns alternate between the colours;
// stacked, the first column holds the red units that open the way and the second the blue
// ones, whose fronts a careless tap parks with nothing to carry. A column with a lock keeps
// its units, and the thinking player still wins by taking red first.
TEST(LevelGenPlan, StackedUnitsFillTheFirstColumnsWithTheEarliestColours) {
  const std::string picture =
      "picture\nRRRRRR\nRBBBBR\nRBBBBR\nRRRRRR\nend\n";
  // Lists a column's shooter colours in the order of plan.Units, leaving locks out. The checks on
  // front() and back() count on that order running from the front of the column to its end.
  auto columnColours = [](const LevelPlan& plan, int col) {
    std::vector<int> colours;
    for (const auto& u : plan.Units)
      if (u.Col == col && !u.IsLock) colours.push_back(u.Color);
    return colours;
  };
  LevelPlan dealt = PlanLevel(ParseLevelSource("name Core\ntray 5\ncolumns 2\nsplit 2\n" + picture, "t.lvl"));
  LevelPlan stacked = PlanLevel(ParseLevelSource("name Core\ntray 5\ncolumns 2\nsplit 2\nstack\n" + picture, "t.lvl"));
  EXPECT_EQ(columnColours(dealt, 0).front(), 4);
  EXPECT_EQ(columnColours(dealt, 1).front(), 4);
  // The ring has 16 red blocks and the core 8 blue ones, so units of 2 make 8 red and 4 blue, six
  // to a column. The first column takes six red units, and the second takes the remaining two
  // before the four blue.
  EXPECT_EQ(columnColours(stacked, 0), std::vector<int>(6, 4));
  EXPECT_EQ(columnColours(stacked, 1), (std::vector<int>{4, 4, 9, 9, 9, 9}));
  EXPECT_TRUE(stacked.TrayPlayWon) << stacked.TrayPlayReport;
  // Stacking may change only where units stand, never how much of each colour there is.
  EXPECT_EQ(stacked.ContentByColor, dealt.ContentByColor);

  LevelPlan locked = PlanLevel(ParseLevelSource(
      "name Core\ntray 5\ncolumns 3\nsplit 2\nstack\n" + picture + "key 0 0 -1\nlock 2 -1\n", "t.lvl"));
  EXPECT_EQ(columnColours(locked, 0).front(), 4);
  EXPECT_EQ(columnColours(locked, 1).back(), 9);
  EXPECT_TRUE(locked.TrayPlayWon) << locked.TrayPlayReport;
}

// Rings of three colours, the key in a hole between the blue ring and the green core: the
// key comes free without any green block lifted, so green alone may wait behind the lock.
TEST(LevelGenPlan, OnlyColoursNotNeededToFreeTheKeyStandBehindItsLock) {
  LevelSource level = ParseLevelSource(
      "name Rings\ncolumns 2\nsplit 4\n"
      "picture\n"
      "YYYYYYY\n"
      "YBBBBBY\n"
      "YB.GGBY\n"
      "YBGGGBY\n"
      "YBGGGBY\n"
      "YBBBBBY\n"
      "YYYYYYY\n"
      "end\n"
      "key 2 4 0\n"
      "lock 0 0\n",
      "t.lvl");
  LevelPlan plan = PlanLevel(level);
  // Keyed by row so that row 0, the front, can be looked up directly. The pointers lead into
  // plan.Units, so the plan must stay alive and unchanged while they are used.
  std::map<int, const UnitPlan*> column0;
  for (const auto& u : plan.Units)
    if (u.Col == 0) column0[u.Row] = &u;
  // This has to hold before column0[0] is used: operator[] would add a null entry for a missing
  // row, and the next line would follow it.
  ASSERT_TRUE(column0.count(0));
  EXPECT_TRUE(column0[0]->IsLock);
  EXPECT_EQ(column0[0]->Color, 0);
  // The lock takes one entry, so a second is needed or the loop below would have no unit to check.
  ASSERT_GE(column0.size(), 2u);
  for (const auto& [row, u] : column0) {
    if (row > 0) {
      EXPECT_EQ(u->Color, 6) << "row " << row;
    }
  }
}

TEST(LevelGenPlan, RefusesLevelsThatCannotBeWonOrDoNotAddUp) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Message;
  };
  // Each text breaks one rule. The 2x2 mask covers the whole 2x2 picture, so nothing beside it can
  // be lifted; the mask at 1 1 would reach x = 3 on a board two wide; the explicit unit brings 2
  // rounds for 3 blocks; and the key in the red ring needs red itself, which leaves no colour to
  // put behind the lock.
  const Case cases[] = {
      {"mask with no block beside it", "name A\npicture\nRR\nRR\nend\nmask 0 0 2 2\n", "cannot be cleared"},
      {"later pipe stage whose blocks can go first",
       "name A\npicture\nRRRRR\nRGGGR\nRRGRR\n.....\nend\npipe 0 0 1 4:3 6:2\n", "later pipe stage can be stranded"},
      {"pipe on blocks", "name A\npicture\nRR\nRR\nend\npipe 0 0 1 4:3\n", "a pipe stands on blocks"},
      {"mask off the board", "name A\npicture\nRR\nRR\nend\nmask 1 1 2 2\n", "a mystery mask lies off the board"},
      {"explicit ammunition short", "name A\npicture\nRRR\nend\nunit 0 0 4 2\n", "does not match"},
      {"lock without key", "name A\npicture\nRRR\nend\nlock 0 0\n", "every lock needs its own key"},
      {"key walled in by the only colour", "name A\npicture\nRRR\nR.R\nRRR\nend\nkey 1 1 0\nlock 0 0\n",
       "every colour is needed to free the keys"},
      {"linked cell without unit", "name A\npicture\nRRR\nend\nlink 0 0 5 5\n", "linked group cell holds no shooter"},
      {"tray too small", "name A\ntray 4\npicture\nRRR\nend\n", "tray must have 5 to 8 slots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string error = ErrorOf(c.Text);
    EXPECT_NE(error.find(c.Message), std::string::npos) << "got: " << error;
    // rfind with position 0 matches only at the very start. No line number follows the name, since
    // these refusals judge the level as a whole.
    EXPECT_EQ(error.rfind("t.lvl: ", 0), 0u) << error;
  }
}

// Five blue units stand in one column with the red one behind them, and red walls the blue
// in: a tray of five fills with units that cannot send a worker whatever the order; a sixth
// slot lets the red unit in.
TEST(LevelGenPlan, TrayPlayReportsALevelLostWithEveryTapOrder) {
  LevelSource level = ParseLevelSource(
      "name Jam\ntray 5\n"
      "picture\nRRRRRRR\nRBBBBBR\nRRRRRRR\nend\n"
      "unit 0 0 9 1\nunit 0 1 9 1\nunit 0 2 9 1\nunit 0 3 9 1\nunit 0 4 9 1\n"
      "unit 0 5 4 16\n",
      "t.lvl");
  // A lost tray play does not make PlanLevel throw. The plan comes back with TrayPlayWon false and
  // the reason in the report, so callers have to look at the flag.
  LevelPlan jam = PlanLevel(level);
  EXPECT_FALSE(jam.TrayPlayWon);
  EXPECT_NE(jam.TrayPlayReport.find("lost with seed 0"), std::string::npos) << jam.TrayPlayReport;

  // Only the slot count changes between the two plans, so the win can come from nothing but the
  // sixth slot.
  level.TraySlots = 6;
  EXPECT_TRUE(PlanLevel(level).TrayPlayWon);
}

TEST(LevelGenJson, WrittenLevelReadsBackThroughTheGameReader) {
  LevelSource level = ParseLevelSource(
      "name Say \"hi\"\ndifficulty 超难\ntray 8\ncolumns 3\nsplit 5\n"
      "picture\n"
      "RRRRRR\n"
      "RGGGGR\n"
      "RG.GGR\n"
      "RGGGGR\n"
      "RRRRRR\n"
      "......\n"
      "end\n"
      "mask 3 2 2 1\n"
      "giftbox 1 4 2 1 4 3\n"
      "biscuit 4 4 1 1 2\n"
      "key 0 5 7\n"
      "lock 1 7\n"
      "pipe 0 0 1 4:1 6:2\n"
      "mysteryunit 2 1\n"
      "link 0 1 1 1\n",
      "t.lvl");
  LevelPlan plan = PlanLevel(level);
  Core::LevelConfigData read = Core::LevelConfigData::FromJson(WriteLevelJson(level, plan));

  // The quotes in the name must be escaped by the writer, or the reader would see the string end
  // early.
  EXPECT_EQ(read.LevelName, "Say \"hi\"");
  EXPECT_EQ(read.Difficulty, "超难");
  EXPECT_EQ(read.TraySlotCount, 8);
  EXPECT_EQ(read.BoardCols, 6);
  EXPECT_EQ(read.BoardRows, 6);
  std::map<std::pair<int, int>, int> cells;
  // A pixel entry may cover a rectangle, so it is spread into single cells before comparing.
  // emplace reports false for a cell already present, which catches overlapping rectangles.
  for (const auto& p : read.NormalPixels)
    for (int x = p.X; x < p.X + p.Width; ++x)
      for (int y = p.Y; y < p.Y + p.Height; ++y) EXPECT_TRUE(cells.emplace(std::make_pair(x, y), p.Color).second);
  // The five filled lines hold 6 + 6 + 5 + 6 + 6 = 29 blocks; the missing one is the hole at (2,
  // 3).
  EXPECT_EQ(cells.size(), 29u);
  EXPECT_EQ(cells.at({0, 5}), 4);
  EXPECT_EQ(cells.at({1, 4}), 6);
  EXPECT_EQ(cells.count({2, 3}), 0u);

  ASSERT_EQ(read.MysteryMasks.size(), 1u);
  EXPECT_EQ(read.MysteryMasks[0].X, 3);
  EXPECT_EQ(read.MysteryMasks[0].Width, 2);
  ASSERT_EQ(read.GiftBoxMasks.size(), 1u);
  EXPECT_EQ(read.GiftBoxMasks[0].Color, 4);
  EXPECT_EQ(read.GiftBoxMasks[0].RequiredCount, 3);
  ASSERT_EQ(read.BiscuitMasks.size(), 1u);
  EXPECT_EQ(read.BiscuitMasks[0].RequiredCount, 2);
  ASSERT_EQ(read.Keys.size(), 1u);
  EXPECT_EQ(read.Keys[0].Color, 7);
  ASSERT_EQ(read.Pipes.size(), 1u);
  ASSERT_EQ(read.Pipes[0].Queue.size(), 2u);
  EXPECT_EQ(read.Pipes[0].Queue[1].Color, 6);
  EXPECT_EQ(read.Pipes[0].Queue[1].Hp, 2);

  // Sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(read.WarehouseUnits.size(), plan.Units.size());
  for (size_t i = 0; i < plan.Units.size(); ++i) {
    EXPECT_EQ(read.WarehouseUnits[i].IsLock, plan.Units[i].IsLock);
    EXPECT_EQ(read.WarehouseUnits[i].Col, plan.Units[i].Col);
    EXPECT_EQ(read.WarehouseUnits[i].Row, plan.Units[i].Row);
    EXPECT_EQ(read.WarehouseUnits[i].Color, plan.Units[i].Color);
    // A lock fires nothing, so the file must give it 0 bullets whatever the plan holds for it.
    EXPECT_EQ(read.WarehouseUnits[i].BulletCount, plan.Units[i].IsLock ? 0 : plan.Units[i].Ammo);
  }
  ASSERT_EQ(read.LinkedPigGroups.size(), 1u);
  EXPECT_EQ(read.LinkedPigGroups[0].size(), 2u);
  EXPECT_EQ(read.LinkedPigGroups[0][1].X, 1);
  ASSERT_EQ(read.MysteryPigs.size(), 1u);
  EXPECT_EQ(read.MysteryPigs[0].X, 2);
  EXPECT_EQ(read.MysteryPigs[0].Y, 1);
}

TEST(LevelGenJson, GroupFilesCarryTheSettingsAndTheListInOrder) {
  GroupSource group = ParseGroupSource("group 4\nstart 1\nloop 2 5\ntrayprops 3\nalgorithm 2\n", "group.txt");
  std::string settings = WriteGroupSettingsJson(group);
  // The searches are for exact text, including the single space after each colon, so a change in
  // the writer's spacing fails here even if the values are right.
  EXPECT_NE(settings.find("\"关卡索引文件\": \"levels_config/分组4.lvgroup\""), std::string::npos);
  EXPECT_NE(settings.find("\"初始关卡索引\": 1"), std::string::npos);
  EXPECT_NE(settings.find("\"关卡循环范围起始\": 2"), std::string::npos);
  EXPECT_NE(settings.find("\"关卡循环范围结束\": 5"), std::string::npos);
  EXPECT_NE(settings.find("\"托盘道具次数\": 3"), std::string::npos);
  EXPECT_NE(settings.find("\"随机算法\": 2"), std::string::npos);
  std::string list = WriteLevelListJson({"group4/a.json", "group4/b.json"});
  // List order matters because the start index and loop range in the settings refer to positions
  // in it.
  EXPECT_LT(list.find("group4/a.json"), list.find("group4/b.json"));
}

}  // namespace
}  // namespace Brindlemoor::LevelGen
