/*
 * Checks the shared colour table: its built-in rows, the entry that stands in for an unknown id,
 * and how LoadFromJson patches entries in place. Loading changes the table that Get and Entries
 * expose, so the tests load a small text and then compare both the entries it names and neighbours
 * that must stay as they were. ExpectEntry checks one id through Get, and ExpectBuiltInTable runs
 * it over the whole table.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/values/Errors.h"
#include "core/values/GamePalette.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Core {
namespace {

// The palette is program-wide state; every test starts from and restores the built-in table.
class GamePaletteTests : public ::testing::Test {
 protected:
  // Entries() returns a reference, so the assignment overwrites the shared table itself. Resetting
  // before the test as well covers changes made by code that ran outside this fixture.
  void SetUp() override { GamePalette::Entries() = GamePalette::BuiltInEntries(); }
  void TearDown() override { GamePalette::Entries() = GamePalette::BuiltInEntries(); }

  static void ExpectEntry(int id, const char* name, int r, int g, int b, int s1, int s2, int m) {
    const PaletteColorEntry& e = GamePalette::Get(id);
    // Get answers an unknown id with entry 20, so this check exposes a lookup that fell back
    // instead of finding the id.
    EXPECT_EQ(e.Id, id);
    EXPECT_EQ(e.Name, name) << id;
    EXPECT_EQ(e.R, r) << id;
    EXPECT_EQ(e.G, g) << id;
    EXPECT_EQ(e.B, b) << id;
    EXPECT_EQ(e.SoftLight1Alpha, s1) << id;
    EXPECT_EQ(e.SoftLight2Alpha, s2) << id;
    EXPECT_EQ(e.MultiplyAlpha, m) << id;
  }

  static void ExpectBuiltInTable() {
    // The multiply value is left out because it is 255 in every built-in row; the loop below
    // passes it as a constant.
    struct Row {
      const char* Name;
      int R, G, B, S1, S2;
    };
    const Row rows[] = {
        {"黄色", 255, 228, 0, 255, 255},   {"橙色", 255, 187, 0, 255, 255},
        {"深橙", 255, 154, 65, 255, 255},  {"红色", 240, 103, 113, 255, 0},
        {"深红", 240, 0, 0, 50, 0},        {"浅绿", 182, 230, 113, 255, 50},
        {"绿色", 20, 160, 16, 255, 0},     {"深绿", 10, 125, 85, 255, 0},
        {"浅蓝", 90, 228, 255, 255, 0},    {"青蓝", 75, 151, 255, 255, 0},
        {"粉色", 255, 187, 193, 255, 255}, {"洋红", 250, 117, 255, 255, 0},
        {"紫色", 184, 115, 255, 255, 0},   {"深紫", 44, 19, 206, 255, 0},
        {"棕色", 130, 30, 0, 0, 0},        {"白色", 245, 245, 245, 255, 255},
        {"黑色", 86, 86, 86, 255, 0},      {"米色", 255, 210, 190, 255, 255},
        {"天蓝", 66, 95, 255, 255, 0},     {"浅棕", 150, 85, 20, 255, 0},
        {"玫红", 248, 18, 116, 255, 0},    {"浅黄", 255, 240, 168, 255, 200},
    };
    // Stops the build when the table size and these rows differ. The loop bound of 22 is a
    // separate literal and has to change with them.
    static_assert(std::size(rows) == GamePalette::EntryCount);
    for (int i = 0; i < 22; ++i) {
      const Row& r = rows[i];
      ExpectEntry(i, r.Name, r.R, r.G, r.B, r.S1, r.S2, 255);
    }
  }
};

TEST_F(GamePaletteTests, BuiltInTableAndFallback) {
  ExpectBuiltInTable();
  EXPECT_EQ(GamePalette::GetName(0), "黄色");
  for (int id : {-1, 22, 1000, -1000}) {
    EXPECT_EQ(&GamePalette::Get(id), &GamePalette::Entries()[20]) << id;
    EXPECT_EQ(GamePalette::GetName(id), "玫红");
  }
  // Get hands out the shared entry, not a copy.
  EXPECT_EQ(&GamePalette::Get(3), &GamePalette::Entries()[3]);
}

TEST_F(GamePaletteTests, ItemsChangeOnlyWhatTheyState) {
  // An item without an id applies to the entry at its own position. The three leading items are
  // not objects and are skipped, yet they still count, so the object patches entry 3. Colour parts
  // are clamped to 0 to 255: 300 becomes 255 and -5 becomes 0.
  GamePalette::LoadFromJson(R"([1, "x", 3, {"rgb": [300, -5, 128]}])");
  ExpectEntry(3, "红色", 255, 0, 128, 255, 0, 255);
  ExpectEntry(0, "黄色", 255, 228, 0, 255, 255, 255);

  GamePalette::LoadFromJson(R"([{"name": null, "rgb": [1, 2], "soft_light_1": 999, "multiply": "7"},
                                {"name": "新名", "soft_light_2": -4}])");
  // The null name and the two-part rgb are ignored, 999 is clamped to 255, which the entry already
  // held, and the string "7" is read as a number.
  ExpectEntry(0, "黄色", 255, 228, 0, 255, 255, 7);
  ExpectEntry(1, "新名", 255, 187, 0, 255, 0, 255);
}

TEST_F(GamePaletteTests, IdsRedirectAndBadIdsAreSkipped) {
  GamePalette::LoadFromJson(R"([{"id": 5, "rgb": [1, 1, 1]}, {"id": 30, "rgb": [2, 2, 2]},
                                {"id": -1, "rgb": [3, 3, 3]}, {"id": 5, "name": "后者"}])");
  // Both items with id 5 apply in turn: the later one sets only the name and keeps the 1, 1, 1 of
  // the earlier one. The items with ids 30 and -1 reach neither the entry at their position nor
  // the fallback entry 20.
  ExpectEntry(5, "后者", 1, 1, 1, 255, 50, 255);
  ExpectEntry(0, "黄色", 255, 228, 0, 255, 255, 255);
  ExpectEntry(1, "橙色", 255, 187, 0, 255, 255, 255);
  ExpectEntry(20, "玫红", 248, 18, 116, 255, 0, 255);
  // Id is never rewritten, even when the item names another id.
  EXPECT_EQ(GamePalette::Entries()[5].Id, 5);
}

TEST_F(GamePaletteTests, OnlyTheFirst22ItemsCount) {
  std::string text = "[";
  // All 30 items write to entry 0, so the last one applied decides its red value. Items 0 to 21
  // count, hence 21 rather than 29. The comma left before the closing bracket is accepted by the
  // reader.
  for (int i = 0; i < 30; ++i) text += R"({"id": 0, "rgb": [)" + std::to_string(i) + ",0,0]},";
  text += "]";
  GamePalette::LoadFromJson(text);
  EXPECT_EQ(GamePalette::Get(0).R, 21);
}

TEST_F(GamePaletteTests, UnusableTextsChangeNothing) {
  GamePalette::LoadFromJson("");
  // The root must be an array; a lone object is ignored even though its id and rgb would be valid
  // in an item.
  GamePalette::LoadFromJson(R"({"id": 0, "rgb": [1, 2, 3]})");
  GamePalette::LoadFromJson("null");
  ExpectBuiltInTable();
  // A syntax error fails before any entry changes.
  EXPECT_THROW(GamePalette::LoadFromJson(R"([{"rgb": [1, 2, 3]}, {"rgb": [4, 5, 6]})"), FormatError);
  // Both items above are complete and only the closing bracket is missing, so a reader that
  // applied items while parsing would already have changed entries 0 and 1.
  ExpectBuiltInTable();
}

TEST_F(GamePaletteTests, ShippedPaletteResourceHoldsTheBuiltInTable) {
  const std::string text = Testing::ReadFileBytes(Testing::SourcePath("resources/Config/palette.json"));
  ASSERT_FALSE(text.empty());
  // Start from a scrambled table so the resource must supply every value.
  for (auto& e : GamePalette::Entries()) {
    e.Name.assign(1, '?');
    // No built-in row contains a 1 or the name "?", so a value the resource leaves out stays
    // visible. Id is not scrambled because loading does not write it and could not restore it.
    e.R = e.G = e.B = e.SoftLight1Alpha = e.SoftLight2Alpha = e.MultiplyAlpha = 1;
  }
  GamePalette::LoadFromJson(text);
  ExpectBuiltInTable();
}

}  // namespace
}  // namespace Brindlemoor::Core
