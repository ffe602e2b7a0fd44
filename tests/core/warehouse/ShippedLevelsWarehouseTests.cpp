/*
 * Runs the level files on disk through the same set-up as the game model. Each file is parsed,
 * handed to InitLevel, checked with Breach and then searched for linked neighbours standing too
 * far apart. One broken level stops the test, while rows that are too far apart are reported and
 * the loop goes on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/values/LevelConfigData.h"
#include "core/warehouse/OpsModel.h"
#include "support/TestPaths.h"
#include "tests/core/warehouse/WarehouseLevel.h"

namespace Brindlemoor::Core {
namespace {

// A missing directory gives an empty list, which the caller turns into a failure, instead of an
// exception from the iterator.
std::vector<std::filesystem::path> ShippedLevelFiles() {
  std::vector<std::filesystem::path> files;
  std::filesystem::path root = Brindlemoor::Testing::SourcePath("resources/levels/levels_config");
  if (!std::filesystem::exists(root)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// Every shipped level sets up a consistent warehouse whose linked groups stand in adjacent rows,
// so none of them depends on the row search giving up.
TEST(ShippedLevelsWarehouse, SetUpGivesAdjacentLinkedRows) {
  std::vector<std::filesystem::path> files = ShippedLevelFiles();
  ASSERT_FALSE(files.empty());
  int groups = 0;
  for (const auto& file : files) {
    LevelConfigData cfg = LevelConfigData::FromJson(Brindlemoor::Testing::ReadFileBytes(file.string()));
    OpsModel ops;
    ops.InitLevel(cfg);
    ASSERT_EQ(Testing::Breach(ops), "") << file;
    for (const std::vector<int>& group : ops.LinkedGroups()) {
      ++groups;
      // Compares each member with the one before it, so a group of one passes without a
      // comparison.
      for (std::size_t i = 1; i < group.size(); ++i) {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        ASSERT_TRUE(ops.FindWarehousePos(group[i - 1], c0, r0));
        ASSERT_TRUE(ops.FindWarehousePos(group[i], c1, r1));
        EXPECT_LE(std::abs(r1 - r0), 1) << file << " group of " << group.size();
      }
    }
  }
  RecordProperty("linked_groups", groups);
}

}  // namespace
}  // namespace Brindlemoor::Core
