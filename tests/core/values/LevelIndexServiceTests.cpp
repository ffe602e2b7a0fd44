/*
 * These tests check how a level number becomes a position in a group's file list, and then a file
 * name. The first pass runs from the initial index to the end of the list; later numbers cycle
 * through the loop range, whose end is exclusive. ResolveListIndex does the arithmetic and is
 * covered by tables, and ResolveFileNameByGlobalConfig feeds it from a config and looks up the
 * path. Lists without files give -1 or an empty optional.
 */
#include "core/values/LevelIndexService.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace Brindlemoor::Core {
namespace {

// One row of the tables: the arguments of ResolveListIndex in call order, then the expected
// zero-based position, or -1 when there is no file. LevelNumber counts from 1.
struct IndexCase {
  int ListLength;
  int Initial;
  int LoopStart;
  int LoopEnd;
  int LevelNumber;
  int Expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// IndexCase. It makes a failing row readable in the test output.
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << "N=" << c.ListLength << " initial=" << c.Initial << " loop=[" << c.LoopStart << "," << c.LoopEnd
      << ") level=" << c.LevelNumber << " -> " << c.Expected;
}

class ResolveListIndexTable : public ::testing::TestWithParam<IndexCase> {};

// With 200 files and loop 39 to 100, levels 1 to 200 are the first pass and the loop is 61 long.
// Level 400 is 199 past level 201, 199 modulo 61 is 16, and 39 + 16 gives 55. With 50 files the
// loop end drops to 50, so level 61 is position 49 and 62 returns to 39. With 30 files the loop
// start lies outside the list and the last file, 29, repeats.
TEST_P(ResolveListIndexTable, GivesThePosition) {
  const IndexCase& c = GetParam();
  EXPECT_EQ(LevelIndexService::ResolveListIndex(c.ListLength, c.Initial, c.LoopStart, c.LoopEnd, c.LevelNumber),
            c.Expected);
}

// The worked examples with the default settings (initial 0, loop 39 to 100).
INSTANTIATE_TEST_SUITE_P(DefaultSettings, ResolveListIndexTable,
                         ::testing::Values(IndexCase{200, 0, 39, 100, 1, 0}, IndexCase{200, 0, 39, 100, 200, 199},
                                           IndexCase{200, 0, 39, 100, 201, 39}, IndexCase{200, 0, 39, 100, 261, 99},
                                           IndexCase{200, 0, 39, 100, 262, 39}, IndexCase{200, 0, 39, 100, 400, 55},
                                           IndexCase{50, 0, 39, 100, 50, 49}, IndexCase{50, 0, 39, 100, 51, 39},
                                           IndexCase{50, 0, 39, 100, 61, 49}, IndexCase{50, 0, 39, 100, 62, 39},
                                           IndexCase{30, 0, 39, 100, 31, 29}, IndexCase{30, 0, 39, 100, 5000, 29},
                                           IndexCase{1, 0, 39, 100, 1, 0}, IndexCase{1, 0, 39, 100, 777, 0},
                                           IndexCase{0, 0, 39, 100, 1, -1}, IndexCase{0, 0, 39, 100, 50, -1},
                                           IndexCase{-3, 0, 39, 100, 1, -1}));

// Starting at 10 shortens the first pass to 90 levels, so the loop begins at level 91. Level 151
// reaches its last position, 99, and 152 is back at 39.
INSTANTIATE_TEST_SUITE_P(
    InitialIndexTen, ResolveListIndexTable,
    ::testing::Values(IndexCase{100, 10, 39, 100, 1, 10}, IndexCase{100, 10, 39, 100, 90, 99},
                      IndexCase{100, 10, 39, 100, 91, 39}, IndexCase{100, 10, 39, 100, 151, 99},
                      IndexCase{100, 10, 39, 100, 152, 39}));

// An initial index of 500 in a list of 20 is brought down to 19, so the first pass is one level
// long and level 2 already enters the loop at 0.
INSTANTIATE_TEST_SUITE_P(
    Clamping, ResolveListIndexTable,
    ::testing::Values(
        // Loop start beyond loop end: no repeated range, the last file repeats.
        IndexCase{200, 0, 100, 39, 201, 199}, IndexCase{200, 0, 100, 39, 100000, 199},
        // Initial index at or beyond the list: level 1 is the last file.
        IndexCase{20, 20, 39, 100, 1, 19}, IndexCase{20, 500, 0, 20, 1, 19}, IndexCase{20, 500, 0, 20, 2, 0},
        // A negative initial index counts as 0; negative loop bounds as 0.
        IndexCase{20, -4, 0, 20, 1, 0}, IndexCase{20, 0, -7, 5, 21, 0},
        // Level numbers below 1 count as 1.
        IndexCase{200, 0, 39, 100, 0, 0}, IndexCase{200, 0, 39, 100, -9, 0}, IndexCase{200, 7, 39, 100, INT_MIN, 7}));

// Level numbers near the top of the 32-bit range: initial + level would overflow 32 bits.
INSTANTIATE_TEST_SUITE_P(
    HugeLevelNumbers, ResolveListIndexTable,
    ::testing::Values(IndexCase{200, 0, 39, 100, INT_MAX, 79}, IndexCase{100, 10, 39, 100, INT_MAX, 67},
                      IndexCase{1000, 999, 0, 0, INT_MAX, 999}, IndexCase{1000, 999, 0, 0, INT_MAX - 1, 999},
                      IndexCase{INT_MAX, INT_MAX - 1, 0, INT_MAX, INT_MAX, INT_MAX - 2},
                      IndexCase{INT_MAX, 5, 0, INT_MAX, INT_MAX, 4}));

// For 200 files starting at 0, level INT_MAX lies 2147483446 past the first loop level; modulo 61
// that is 40, which gives position 79.
TEST(LevelIndexService, HugeLevelNumbersKeepCyclingThroughTheLoop) {
  // Past the first pass, positions repeat with the loop's length, all the way up.
  for (const int initial : {0, 10, 150}) {
    // Two hundred consecutive levels cover more than three rounds of the 61-long loop, so each
    // offset within it is met.
    for (int level = INT_MAX; level > INT_MAX - 200; --level) {
      const int position = LevelIndexService::ResolveListIndex(200, initial, 39, 100, level);
      ASSERT_GE(position, 39);
      ASSERT_LT(position, 100);
      // Going back one loop length, 100 - 39 = 61 levels, must give the same file. A wrapped sum
      // would break this pattern.
      ASSERT_EQ(position, LevelIndexService::ResolveListIndex(200, initial, 39, 100, level - 61)) << level;
    }
  }
}

// Starting at index 1, the first pass is b, c. From level 3 on, the loop from 0 to 2 gives a, b, a
// and never reaches c. Level -1 counts as level 1.
TEST(LevelIndexService, ResolveFileNameUsesTheGroupSettings) {
  GlobalGroupConfig settings;
  settings.InitialLevelIndex = 1;
  settings.LoopStart = 0;
  settings.LoopEnd = 2;
  settings.LevelFilePaths = {"a.json", "b.json", "c.json"};
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 1), "b.json");
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 2), "c.json");
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 3), "a.json");
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 4), "b.json");
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 5), "a.json");
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, -1), "b.json");

  settings.LevelFilePaths.clear();
  // No files and no settings at all both end in an empty optional, so callers have one case to
  // handle.
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 1), std::nullopt);
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(nullptr, 1), std::nullopt);
}

TEST(LevelIndexService, AnEmptyPathResolvesAsTheEmptyPath) {
  GlobalGroupConfig settings;
  settings.LevelFilePaths = {"a.json", ""};
  // An empty path in the list is still an entry, so the optional holds a value. This differs from
  // the empty optional that means no level was found.
  EXPECT_EQ(LevelIndexService::ResolveFileNameByGlobalConfig(&settings, 2), std::optional<std::string>(""));
}

}  // namespace
}  // namespace Brindlemoor::Core
