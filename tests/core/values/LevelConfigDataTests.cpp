/*
 * Checks how LevelConfigData::FromJson turns level text into a plain config: which values are
 * defaulted, converted, raised to a minimum or skipped, and which sizes and counts are refused.
 * The tests build their JSON as strings, through Board, Warehouse or Layer when just one section
 * matters, and then read the public fields of the result. Refusals arrive as a FormatError, whose
 * message ErrorOf hands back as text to compare. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "core/values/LevelConfigData.h"
#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {
namespace {

// Gives back the message of the FormatError, or a marker text when the read succeeds, so one
// comparison covers both outcomes. An exception of another type is not caught here and makes gtest
// fail the running test.
std::string ErrorOf(const std::string& text) {
  try {
    LevelConfigData::FromJson(text);
  } catch (const FormatError& e) {
    return e.what();
  }
  return "<no error>";
}

// Takes the members of the board section without their outer braces. A read that throws escapes
// into the calling test, so text meant to be refused goes through ErrorOf instead.
LevelConfigData Board(const std::string& boardBody) {
  return LevelConfigData::FromJson(R"({"像素棋盘": {)" + boardBody + "}}");
}

LevelConfigData Warehouse(const std::string& body) {
  return LevelConfigData::FromJson(R"({"射手棋盘": {)" + body + "}}");
}

TEST(LevelConfigDataTests, EmptyObjectGivesDefaults) {
  const LevelConfigData l = LevelConfigData::FromJson("{}");
  EXPECT_EQ(l.LevelName, "");
  // The default difficulty is a real word, unlike the empty default name, and an absent board
  // still measures one cell rather than none.
  EXPECT_EQ(l.Difficulty, "普通");
  EXPECT_EQ(l.TraySlotCount, 6);
  EXPECT_EQ(l.BoardCols, 1);
  EXPECT_EQ(l.BoardRows, 1);
  EXPECT_TRUE(l.NormalPixels.empty() && l.Keys.empty() && l.Pipes.empty());
  EXPECT_TRUE(l.MysteryMasks.empty() && l.GiftBoxMasks.empty() && l.BiscuitMasks.empty());
  EXPECT_TRUE(l.WarehouseUnits.empty() && l.LinkedPigGroups.empty() && l.MysteryPigs.empty());
}

TEST(LevelConfigDataTests, RootMustBeAnObject) {
  // Empty and blank text parse to a null value instead of a syntax error, so they reach the same
  // root check as a literal null. The last entry is a JSON string that merely contains braces.
  for (const char* text : {"", "  ", "[]", "null", "5", "\"{}\""}) {
    EXPECT_EQ(ErrorOf(text), "Level JSON root is not an object.") << text;
  }
  // Syntax errors come through unchanged.
  EXPECT_EQ(ErrorOf("{"), "Unterminated object");
  // Each Chinese character counts as one position, not as its bytes: the brace is 0, the quoted
  // key takes 1 to 4, the blank is 5, and the value found in place of the colon starts at 6.
  EXPECT_EQ(ErrorOf(R"({"难度" "难"})"), "Expected ':' at 6");
}

TEST(LevelConfigDataTests, TopLevelValuesConvertLeniently) {
  // A number is accepted as text and text as a number, null counts as absent, and an unknown
  // member is ignored.
  const LevelConfigData l =
      LevelConfigData::FromJson(R"({"关卡名称": 12, "难度": null, "托盘数量": "0", "extra": [1]})");
  EXPECT_EQ(l.LevelName, "12");
  EXPECT_EQ(l.Difficulty, "普通");
  EXPECT_EQ(l.TraySlotCount, 0);  // not clamped here
  // Null and zero differ: null falls back to 6, while the text "0" above is a value and stays 0.
  EXPECT_EQ(LevelConfigData::FromJson(R"({"托盘数量": null})").TraySlotCount, 6);
  EXPECT_EQ(LevelConfigData::FromJson(R"({"关卡名称": "第一关", "难度": "困难"})").Difficulty, "困难");
}

TEST(LevelConfigDataTests, BoardSize) {
  struct Case {
    const char* Size;
    int Cols, Rows;
  };
  // A list shorter than two is dropped whole, so [12] does not give 12 columns; a third number is
  // ignored. Each side converts on its own and is raised to at least 1: 7.9 becomes 7 and the null
  // beside it 1. The last two rows both make 2304 cells, which shows that the limit is on the
  // product and not on a side.
  const Case cases[] = {
      {"[0,-3]", 1, 1}, {"[12]", 1, 1},       {"[12,20,5]", 12, 20}, {"\"12x20\"", 1, 1},
      {"[\"3\",4]", 3, 4}, {"[7.9,null]", 7, 1}, {"[48,48]", 48, 48}, {"[2304,1]", 2304, 1},
  };
  for (const Case& c : cases) {
    const LevelConfigData l = Board(std::string(R"("棋盘尺寸": )") + c.Size);
    EXPECT_EQ(l.BoardCols, c.Cols) << c.Size;
    EXPECT_EQ(l.BoardRows, c.Rows) << c.Size;
  }
}

TEST(LevelConfigDataTests, OversizedBoardIsRefusedAsBroken) {
  // The first size makes 49 * 48 = 2352 cells. The fourth needs a product wider than 32 bits:
  // 2147483647 squared leaves 1 in its low 32 bits, which would pass as a tiny board. 1e12 does
  // not fit an int either and must still come out as too large.
  for (const char* size : {"[49,48]", "[2305,1]", "[1024,1024]", "[2147483647,2147483647]", "[1e12,3]"}) {
    const std::string message = ErrorOf(std::string(R"({"像素棋盘": {"棋盘尺寸": )") + size + "}}");
    EXPECT_NE(message.find("exceeds the limit of 2304 cells"), std::string::npos) << size << ": " << message;
  }
}

TEST(LevelConfigDataTests, WarehouseOverItsUnitOrColumnLimitIsRefusedAsBroken) {
  // n shooters and locks (every third a lock) in the given number of columns, among items that
  // are no units and do not count.
  auto warehouse = [](int n, int columns) {
    // Columns 999 and 998 are there to be noticed: if either item counted, the case with 20 real
    // columns would go over the column limit.
    std::string items = R"({"类型": "神秘小猪", "位置": [999, 0]}, 7, {"位置": [998, 0]})";
    for (int k = 0; k < n; ++k) {
      const std::string type = k % 3 == 2 ? "锁" : "射手";
      // Units fill the grid row by row: with 5 columns, k = 7 lands in column 2 of row 1.
      items += R"(, {"类型": ")" + type + R"(", "位置": [)" + std::to_string(k % columns) + "," +
               std::to_string(k / columns) + "]}";
    }
    return R"({"射手棋盘": {"基本层": [)" + items + "]}}";
  };
  struct Case {
    int Units, Columns;
    const char* Message;  // empty: read
  };
  // 500 units in 20 columns sit on both limits at once. The last case breaks both, and its message
  // shows that the unit count is the one reported.
  for (const Case c : {Case{500, 5, ""}, Case{500, 20, ""}, Case{501, 5, "of 501 units exceeds the limit of 500 units"},
                       Case{21, 21, "of 21 columns exceeds the limit of 20 columns"},
                       Case{5000, 200, "of 5000 units exceeds the limit of 500 units"}}) {
    const std::string text = warehouse(c.Units, c.Columns);
    if (*c.Message == '\0') {
      // The size also shows that the three leading items were left out of the result.
      EXPECT_EQ(LevelConfigData::FromJson(text).WarehouseUnits.size(), static_cast<std::size_t>(c.Units));
    } else {
      const std::string message = ErrorOf(text);
      EXPECT_NE(message.find(c.Message), std::string::npos) << c.Units << " in " << c.Columns << ": " << message;
    }
  }
}

// n elements of one kind, each made by `element`, in a board layer or the warehouse's upper layer.
std::string Layer(const char* section, const char* layer, int n, const std::string& element) {
  // Because the list already has items, the loop can put a comma before each element, and n = 0
  // would still give valid JSON.
  std::string items = R"({"类型": "别的"}, 7)";  // neither counts
  for (int k = 0; k < n; ++k) items += ", " + element;
  return std::string(R"({")") + section + R"(": {")" + layer + R"(": [)" + items + "]}}";
}
std::string BoardLayer(const char* layer, int n, const std::string& element) {
  return Layer("像素棋盘", layer, n, element);
}

TEST(LevelConfigDataTests, EveryKindOfElementOverItsLimitIsRefusedAsBroken) {
  // Each rectangle gets the same position, so they overlap completely. Covered cells are therefore
  // summed per element: 97 boxes of 48 cells are refused although together they lie on the same 48
  // cells.
  const auto rect = [](const char* type, int w, int h) {
    return std::string(R"({"类型": ")") + type + R"(", "位置": [1, 1], "大小": [)" + std::to_string(w) + "," +
           std::to_string(h) + "]}";
  };
  // Needs at least one stage, since with none the queue would start with a comma and fail to
  // parse. The closing 3 is no object and is not counted, so 100 stages stay exactly on the limit.
  const auto pipe = [](int width, int stages) {
    std::string queue;
    for (int k = 0; k < stages; ++k) queue += std::string(k ? "," : "") + R"({"颜色": 2, "血量": 1})";
    return R"({"类型": "管道", "宽度": )" + std::to_string(width) + R"(, "像素队列": [)" + queue + ", 3]}";
  };
  // Three entries but two cells, as [1] is too short to be a coordinate. So 250 pairs make 500
  // linked cells, and 251 make 502.
  const std::string pair = R"({"类型": "相连小猪", "占格子": [[0, 0], [1], [1, 0]]})";
  const std::string mystery = R"({"类型": "神秘小猪", "位置": [0, 0]})";
  struct Case {
    const char* Name;
    std::string Text;
    const char* Message;  // empty: read
  };
  // Most limits come as a pair of rows, one on the limit and one just over. Normal blocks have a
  // count limit but stay out of the covered-cell sum, or 2304 blocks of 48 by 48 could not pass.
  // For gift boxes, 96 * 48 = 4608 fits and 97 * 48 = 4656 does not. A pipe counts as a square of
  // its width: two make 2 * 48 * 48 = 4608, while by width alone even three would make just 144.
  const Case cases[] = {
      {"rectangles at the limit, each over the whole board", BoardLayer("基本层", 2304, rect("普通像素", 48, 48)), ""},
      {"rectangles over", BoardLayer("基本层", 2305, rect("普通像素", 1, 1)),
       "board of 2305 normal block rectangles exceeds the limit of 2304 normal block rectangles"},
      {"keys at the limit", BoardLayer("基本层", 100, rect("钥匙", 2, 2)), ""},
      {"keys over", BoardLayer("基本层", 101, rect("钥匙", 1, 1)), "board of 101 keys exceeds the limit of 100 keys"},
      {"a key in the upper layer is no key", BoardLayer("上一层", 101, rect("钥匙", 1, 1)), ""},
      {"pipes over", BoardLayer("基本层", 101, pipe(1, 1)), "board of 101 pipes exceeds the limit of 100 pipes"},
      {"stages at the limit", BoardLayer("基本层", 1, pipe(1, 100)), ""},
      {"stages over", BoardLayer("基本层", 1, pipe(1, 101)), "pipe of 101 stages exceeds the limit of 100 stages"},
      {"masks over", BoardLayer("上一层", 101, rect("神秘遮罩", 1, 1)),
       "board of 101 mystery masks exceeds the limit of 100 mystery masks"},
      {"gift boxes over", BoardLayer("上一层", 101, rect("礼盒", 1, 1)),
       "board of 101 gift boxes exceeds the limit of 100 gift boxes"},
      {"biscuits over", BoardLayer("上一层", 101, rect("饼干", 1, 1)),
       "board of 101 biscuits exceeds the limit of 100 biscuits"},
      {"covered cells at the limit", BoardLayer("上一层", 96, rect("礼盒", 6, 8)), ""},
      {"covered cells over", BoardLayer("上一层", 97, rect("礼盒", 6, 8)), "cover more than the limit of 4608 cells"},
      {"one key of 2^31 x 2^31 cells", BoardLayer("基本层", 1, rect("钥匙", 2147483647, 2147483647)),
       "cover more than the limit of 4608 cells"},
      {"two pipes as wide as the board", BoardLayer("基本层", 2, pipe(48, 1)), ""},
      {"three of them", BoardLayer("基本层", 3, pipe(48, 1)), "cover more than the limit of 4608 cells"},
      {"linked pairs at the cell limit", Layer("射手棋盘", "上一层", 250, pair), ""},
      {"linked cells over", Layer("射手棋盘", "上一层", 251, pair),
       "warehouse of 502 linked cells exceeds the limit of 500 linked cells"},
      {"linked groups over", Layer("射手棋盘", "上一层", 501, R"({"类型": "相连小猪", "占格子": [[0, 0]]})"),
       "warehouse of 501 linked groups exceeds the limit of 500 linked groups"},
      {"mystery units at the limit", Layer("射手棋盘", "上一层", 500, mystery), ""},
      {"mystery units over", Layer("射手棋盘", "上一层", 501, mystery),
       "warehouse of 501 mystery units exceeds the limit of 500 mystery units"},
  };
  for (const Case& c : cases) {
    if (*c.Message == '\0') {
      // Accepting the text is the whole check here; the contents of the config are left to the
      // tests below.
      EXPECT_NO_THROW(LevelConfigData::FromJson(c.Text)) << c.Name;
    } else {
      const std::string message = ErrorOf(c.Text);
      EXPECT_NE(message.find(c.Message), std::string::npos) << c.Name << ": " << message;
    }
  }
}

TEST(LevelConfigDataTests, NormalBlocksAndKeys) {
  // The number, the string and the list at the end are no objects and must be skipped without an
  // error.
  const LevelConfigData l = Board(R"("基本层": [
      {"类型": "普通像素"},
      {"类型": "普通像素", "位置": [5], "大小": [3], "颜色": 4, "血量": 0},
      {"类型": "普通像素", "位置": [-2, 40], "大小": [0, 2], "血量": 3},
      {"类型": "钥匙", "位置": [1, 1]},
      {"类型": "钥匙", "颜色": "6", "大小": [2, 2]},
      7, "x", [1, 2]])");
  // Stops the test on a wrong count, since the indexing below would otherwise read past the end of
  // the vector.
  ASSERT_EQ(l.NormalPixels.size(), 3u);
  const PixelBlockConfig& a = l.NormalPixels[0];
  EXPECT_EQ(std::vector<int>({a.X, a.Y, a.Width, a.Height, a.Color, a.Hp}), std::vector<int>({0, 0, 1, 1, 0, 1}));
  const PixelBlockConfig& b = l.NormalPixels[1];
  // Position [5] and size [3] are too short and fall back to (0, 0) and 1 by 1, while a hit count
  // of 0 is raised to 1.
  EXPECT_EQ(std::vector<int>({b.X, b.Y, b.Width, b.Height, b.Color, b.Hp}), std::vector<int>({0, 0, 1, 1, 4, 1}));
  const PixelBlockConfig& c = l.NormalPixels[2];
  // A negative position is kept as it is; a size of 0 is raised to 1.
  EXPECT_EQ(std::vector<int>({c.X, c.Y, c.Width, c.Height, c.Color, c.Hp}), std::vector<int>({-2, 40, 1, 2, 0, 3}));
  ASSERT_EQ(l.Keys.size(), 2u);
  // A key without colour gets -1, unlike a block, whose missing colour is 0. The two defaults must
  // stay apart.
  EXPECT_EQ(l.Keys[0].Color, -1);
  EXPECT_EQ(l.Keys[0].X, 1);
  EXPECT_EQ(l.Keys[1].Color, 6);
  EXPECT_EQ(l.Keys[1].Width, 2);
}

TEST(LevelConfigDataTests, Pipes) {
  const LevelConfigData l = Board(R"("基本层": [
      {"类型": "管道", "位置": [2, 3], "大小": [3, 3], "宽度": 2,
       "像素队列": [{"颜色": 1, "血量": 0}, {"颜色": 2, "血量": -2}, {}, 5, {"颜色": 3}]},
      {"类型": "管道", "大小": [3, 3], "宽度": 0},
      {"类型": "管道", "像素队列": "none"}])");
  ASSERT_EQ(l.Pipes.size(), 3u);
  const PipeConfig& p = l.Pipes[0];
  EXPECT_EQ(p.X, 2);
  EXPECT_EQ(p.Y, 3);
  // The width comes from the pipe's own width member, 2, although the size says 3.
  EXPECT_EQ(p.Width, 2);
  ASSERT_EQ(p.Queue.size(), 4u);
  // Stages keep counts of 0 and -2, where a normal block would be raised to 1. The empty stage
  // gets colour 0 and count 1, and the stray 5 is dropped, so four stages remain from five
  // entries.
  const int expected[][2] = {{1, 0}, {2, -2}, {0, 1}, {3, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.Queue[i].Color, expected[i][0]) << i;
    EXPECT_EQ(p.Queue[i].Hp, expected[i][1]) << i;
  }
  EXPECT_EQ(l.Pipes[1].Width, 1);  // the size is not the pipe's width
  EXPECT_TRUE(l.Pipes[1].Queue.empty());
  EXPECT_TRUE(l.Pipes[2].Queue.empty());
}

TEST(LevelConfigDataTests, UpperLayerMasks) {
  const LevelConfigData l = Board(R"("上一层": [
      {"类型": "神秘遮罩", "位置": [1, 2], "大小": [3, 4]},
      {"类型": "饼干", "颜色": 3, "解锁数量": 5},
      {"类型": "礼盒"},
      {"类型": "礼盒", "颜色": 4, "解锁数量": 2, "所需数量": 9},
      {"类型": "礼盒", "解锁数量": null, "所需数量": 4},
      {"类型": "礼盒", "剩余数量": -3},
      {"类型": "礼盒", "所需数量": "6", "剩余数量": 1},
      {"类型": "普通像素"}, {"位置": [1, 1]}, {"类型": 3}])");
  ASSERT_EQ(l.MysteryMasks.size(), 1u);
  EXPECT_EQ(l.MysteryMasks[0].X, 1);
  EXPECT_EQ(l.MysteryMasks[0].Height, 4);
  ASSERT_EQ(l.BiscuitMasks.size(), 1u);
  EXPECT_FALSE(l.BiscuitMasks[0].IsGiftBox);
  // A biscuit's colour is not read: the text gives 3 and the result is still -1.
  EXPECT_EQ(l.BiscuitMasks[0].Color, -1);
  EXPECT_EQ(l.BiscuitMasks[0].RequiredCount, 5);
  ASSERT_EQ(l.GiftBoxMasks.size(), 5u);
  const int colors[] = {-1, 4, -1, -1, -1};
  // The first count member present decides, in the order unlock, required, remaining. Box 1 takes
  // 2 over 9. Box 2 has a null unlock count, which ends the search with 0 instead of passing on to
  // the 4. Box 3 raises -3 to 0, and box 4 converts "6" and ignores the 1.
  const int counts[] = {0, 2, 0, 0, 6};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(l.GiftBoxMasks[i].IsGiftBox);
    EXPECT_EQ(l.GiftBoxMasks[i].Color, colors[i]) << i;
    EXPECT_EQ(l.GiftBoxMasks[i].RequiredCount, counts[i]) << i;
  }
  // Base-layer types on the upper layer are skipped.
  EXPECT_TRUE(l.NormalPixels.empty());
}

TEST(LevelConfigDataTests, WarehouseUnitsGroupsAndMysteryUnits) {
  const LevelConfigData l = Warehouse(R"("基本层": [
      {"类型": "射手", "位置": [2, 1], "子弹数量": 10, "颜色": 3},
      {"类型": "锁", "位置": [0, 0], "子弹数量": 5},
      {"类型": "射手"},
      {"类型": "锁", "颜色": 2},
      {"类型": "神秘小猪", "位置": [9, 9]}],
    "上一层": [
      {"类型": "相连小猪", "占格子": [[1, 2], [3], [4, 5, 6], "x"]},
      {"类型": "相连小猪", "占格子": []},
      {"类型": "相连小猪"},
      {"类型": "神秘小猪", "位置": [3, 1]},
      {"类型": "神秘小猪"},
      {"类型": "射手", "位置": [1, 1]}])");
  // Four, because a mystery unit in the base layer and a shooter in the upper layer are both
  // skipped: a type counts just in its own layer.
  ASSERT_EQ(l.WarehouseUnits.size(), 4u);
  const ShooterUnitConfig& s = l.WarehouseUnits[0];
  EXPECT_FALSE(s.IsLock);
  EXPECT_EQ(std::vector<int>({s.Col, s.Row, s.BulletCount, s.Color}), std::vector<int>({2, 1, 10, 3}));
  EXPECT_TRUE(l.WarehouseUnits[1].IsLock);
  // A lock carries no bullets, whatever its text says: the 5 is ignored.
  EXPECT_EQ(l.WarehouseUnits[1].BulletCount, 0);
  EXPECT_EQ(l.WarehouseUnits[1].Color, -1);
  EXPECT_FALSE(l.WarehouseUnits[2].IsLock);
  EXPECT_EQ(l.WarehouseUnits[2].Color, 0);  // a shooter without colour is colour 0
  EXPECT_EQ(l.WarehouseUnits[3].Color, 2);
  ASSERT_EQ(l.LinkedPigGroups.size(), 1u);
  // Of the four entries, [3] and "x" are dropped and [4, 5, 6] gives its first two numbers. Groups
  // with an empty or missing cell list leave no entry behind.
  EXPECT_EQ(l.LinkedPigGroups[0], (std::vector<GridCoord>{{1, 2}, {4, 5}}));
  // A mystery unit without a position is kept at (0, 0), not dropped.
  EXPECT_EQ(l.MysteryPigs, (std::vector<GridCoord>{{3, 1}, {0, 0}}));
}

TEST(LevelConfigDataTests, ABoardThatIsNoObjectIsIgnoredAndTheWarehouseStillRead) {
  const LevelConfigData l = LevelConfigData::FromJson(
      R"({"像素棋盘": [{"棋盘尺寸": [5, 5]}], "射手棋盘": {"基本层": [{"类型": "射手", "位置": [0, 0]}]}})");
  // The size inside the list must not be picked up; the board keeps its default.
  EXPECT_EQ(l.BoardCols, 1);
  EXPECT_EQ(l.WarehouseUnits.size(), 1u);
  EXPECT_TRUE(LevelConfigData::FromJson(R"({"射手棋盘": "x"})").WarehouseUnits.empty());
}

TEST(LevelConfigDataTests, ReadHelpers) {
  const JsonValue v = MiniJson::Parse(R"({"p": [3, -4, 1], "short": [3], "s": [0, 5], "str": "1,2"})");
  // Refers to the map that v holds, so v has to outlive it.
  const JsonMap& o = *v.GetMap();
  EXPECT_EQ(LevelConfigData::ReadCoord(o, "p"), GridCoord(3, -4));
  EXPECT_EQ(LevelConfigData::ReadCoord(o, "short"), GridCoord(0, 0));
  EXPECT_EQ(LevelConfigData::ReadCoord(o, "str"), GridCoord(0, 0));
  EXPECT_EQ(LevelConfigData::ReadCoord(o, "missing"), GridCoord(0, 0));
  // Sizes raise each part to at least 1, so [0, 5] gives (1, 5), whereas ReadCoord above lets -4
  // through.
  EXPECT_EQ(LevelConfigData::ReadSize(o, "s"), GridCoord(1, 5));
  EXPECT_EQ(LevelConfigData::ReadSize(o, "p"), GridCoord(3, 1));
  EXPECT_EQ(LevelConfigData::ReadSize(o, "missing"), GridCoord(1, 1));
  // None of the count members is present, which gives 0.
  EXPECT_EQ(LevelConfigData::ReadUnlockCount(o), 0);
}

}  // namespace
}  // namespace Brindlemoor::Core
