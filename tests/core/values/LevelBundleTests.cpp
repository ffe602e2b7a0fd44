// The bundle the build packs from resources/levels, checked against the source folder itself
// so that the level content can change without touching these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "core/values/GlobalGroupConfig.h"
#include "core/values/LevelConfigData.h"
#include "core/values/LevelIndexService.h"
#include "core/values/TextDecoder.h"
#include "core/values/ZipLevelStore.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Core {
namespace {

using Testing::BuiltResourcePath;
using Testing::ReadFileBytes;
using Testing::SourcePath;

// Ends in a slash because relative names are appended to it directly.
const std::string LevelsFolder = "resources/levels/";

std::string BundleBytes() { return ReadFileBytes(BuiltResourcePath("Levels/levels_bundle.bytes")); }

// Decodes the source just as a reader of the level would need it, so the store is compared with
// decoded text and not with raw file bytes.
std::string SourceText(const std::string& relative) {
  return TextDecoder::Decode(ReadFileBytes(SourcePath(LevelsFolder + relative)));
}

TEST(LevelBundle, ResolvesEveryGroupsFirstLevelsAndTheWrapAround) {
  const std::string bytes = BundleBytes();
  ASSERT_FALSE(bytes.empty()) << "the build packs Levels/levels_bundle.bytes";
  const ZipLevelStore store(bytes);

  for (const int group : {1, 4, 11}) {
    const std::string id = std::to_string(group);
    // A group's settings come from two sources, its global JSON file and its .lvgroup file, and
    // both are needed to build the expected config.
    const GlobalGroupConfig source = GlobalGroupConfig::Parse(SourceText("全局配置_分组" + id + ".json"),
                                                              SourceText("levels_config/分组" + id + ".lvgroup"));
    const int count = static_cast<int>(source.LevelFilePaths.size());
    ASSERT_GE(count, 1) << "group " << group;
    EXPECT_EQ(store.GetGroupConfig(group).LevelFilePaths, source.LevelFilePaths);

    // Tries the first two levels and the first number past the end of the list. In a group with
    // one level, 2 and count + 1 are the same number. The expected path comes from
    // LevelIndexService, so this checks that the store agrees with the service.
    for (const int number : {1, 2, count + 1}) {
      const std::optional<std::string> expectedPath =
          LevelIndexService::ResolveFileNameByGlobalConfig(&source, number);
      ASSERT_TRUE(expectedPath.has_value());
      std::string file = *expectedPath;
      std::replace(file.begin(), file.end(), '\\', '/');
      if (!file.starts_with("levels_config/")) file = "levels_config/" + file;
      const LevelConfigData expected = LevelConfigData::FromJson(SourceText(file));

      std::optional<std::string> path;
      const LevelConfigData level = store.LoadLevel(group, number, path);
      EXPECT_EQ(path, expectedPath) << "group " << group << " level " << number;
      EXPECT_EQ(level.LevelName, expected.LevelName) << "group " << group << " level " << number;
      // Two empty names would compare equal, so this makes sure that the name check above compared
      // something.
      EXPECT_FALSE(level.LevelName.empty()) << file;
      EXPECT_EQ(level.BoardCols, expected.BoardCols) << file;
      EXPECT_EQ(level.BoardRows, expected.BoardRows) << file;
      EXPECT_EQ(level.WarehouseUnits.size(), expected.WarehouseUnits.size()) << file;
    }
  }
}

TEST(LevelBundle, HoldsEverySourceFileUnderItsOwnName) {
  const ZipLevelStore store(BundleBytes());
  const std::filesystem::path root = SourcePath(LevelsFolder);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses forward slashes on every platform, which is the form the bundle is
    // looked up by here.
    const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
    // Skips hidden files and everything in hidden folders: the first test catches a leading dot in
    // the whole path, as in .x/a, and the second a dot after any later slash, as in a/.x.
    if (name.starts_with('.') || name.find("/.") != std::string::npos) continue;
    ++files;
    const std::string* text = store.GetText(name);
    // Has to stop the test on null, since the next line dereferences the pointer.
    ASSERT_NE(text, nullptr) << name;
    EXPECT_EQ(*text, SourceText(name)) << name;
  }
  // Without a lower bound, an empty source folder would pass with nothing compared.
  EXPECT_GE(files, 9);
}

// The level limits are set well above what the levels need: every shipped level uses at most
// half of each, so a new level that comes near one shows here before players meet the limit.
TEST(LevelBundle, EveryShippedLevelUsesAtMostHalfOfEachLimit) {
  const std::filesystem::path root = SourcePath(LevelsFolder + "levels_config");
  // The most any shipped level holds of each limited thing, beside its limit.
  struct Most {
    const char* What;
    std::int64_t Limit;
    std::int64_t Seen = 0;
  };
  // The rows must stay in the same order as the values in seen below, because they are paired by
  // index. The static_assert there compares only the lengths, so two swapped rows would still
  // compile and be held against the wrong limits.
  Most most[] = {
      {"board cells", LevelConfigData::MaxBoardCells},     {"units", LevelConfigData::MaxWarehouseUnits},
      {"columns", LevelConfigData::MaxWarehouseColumns},   {"keys", LevelConfigData::MaxKeys},
      {"pipes", LevelConfigData::MaxPipes},                {"mystery masks", LevelConfigData::MaxMysteryMasks},
      {"gift boxes", LevelConfigData::MaxGiftBoxes},       {"biscuits", LevelConfigData::MaxBiscuits},
      {"element cells", LevelConfigData::MaxElementCells}, {"pipe stages", LevelConfigData::MaxPipeStages},
      {"block rectangles", LevelConfigData::MaxBlockRects}, {"linked groups", LevelConfigData::MaxLinkedGroups},
      {"linked cells", LevelConfigData::MaxLinkedCells},   {"mystery units", LevelConfigData::MaxMysteryPigs},
  };
  int levels = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // The folder also holds .lvgroup files, which are not levels, so only .json files are parsed
    // and counted.
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++levels;
    const std::string name = std::filesystem::relative(entry.path(), SourcePath(LevelsFolder)).generic_string();
    const LevelConfigData level = LevelConfigData::FromJson(SourceText(name));
    // Columns are counted by distinct value: units in columns 0, 0 and 3 make two columns, not
    // four.
    std::set<std::int32_t> cols;
    for (const ShooterUnitConfig& u : level.WarehouseUnits) cols.insert(u.Col);
    std::int64_t elementCells = 0, stages = 0, linkedCells = 0;
    // Widening one factor first makes the product 64-bit, so large sizes cannot overflow a 32-bit
    // multiplication.
    for (const KeyPixelConfig& k : level.Keys) elementCells += std::int64_t{k.Width} * k.Height;
    for (const PipeConfig& p : level.Pipes) {
      // A pipe counts as a square of its width. Its cells join the same total as keys, masks, gift
      // boxes and biscuits, since one limit covers them together.
      elementCells += std::int64_t{p.Width} * p.Width;
      // Stages are measured per pipe, so the longest queue counts and not the sum: queues of 3 and
      // 5 give 5.
      stages = std::max(stages, static_cast<std::int64_t>(p.Queue.size()));
    }
    for (const MysteryMaskConfig& m : level.MysteryMasks) elementCells += std::int64_t{m.Width} * m.Height;
    for (const UnlockMaskConfig& m : level.GiftBoxMasks) elementCells += std::int64_t{m.Width} * m.Height;
    for (const UnlockMaskConfig& m : level.BiscuitMasks) elementCells += std::int64_t{m.Width} * m.Height;
    for (const auto& group : level.LinkedPigGroups) linkedCells += static_cast<std::int64_t>(group.size());
    const std::int64_t seen[] = {
        std::int64_t{level.BoardCols} * level.BoardRows,
        static_cast<std::int64_t>(level.WarehouseUnits.size()),
        static_cast<std::int64_t>(cols.size()),
        static_cast<std::int64_t>(level.Keys.size()),
        static_cast<std::int64_t>(level.Pipes.size()),
        static_cast<std::int64_t>(level.MysteryMasks.size()),
        static_cast<std::int64_t>(level.GiftBoxMasks.size()),
        static_cast<std::int64_t>(level.BiscuitMasks.size()),
        elementCells,
        stages,
        static_cast<std::int64_t>(level.NormalPixels.size()),
        static_cast<std::int64_t>(level.LinkedPigGroups.size()),
        linkedCells,
        static_cast<std::int64_t>(level.MysteryPigs.size()),
    };
    static_assert(std::size(seen) == std::size(most));
    // Each maximum is kept separately, so the figures may come from different levels and need not
    // describe any single one.
    for (std::size_t i = 0; i < std::size(most); ++i) most[i].Seen = std::max(most[i].Seen, seen[i]);
  }
  EXPECT_GE(levels, 9);
  for (const Most& m : most) {
    // Exactly half still passes: with a limit of 100, 50 is accepted and 51 fails.
    EXPECT_LE(2 * m.Seen, m.Limit) << m.What;
    // Puts the figure into the test report even when the check passes, so the remaining room can
    // be read there.
    RecordProperty(std::string("most ") + m.What, static_cast<int>(m.Seen));
  }
}

// The packer's promise to other zip readers: every entry deflated, non-ASCII names flagged UTF-8.
TEST(LevelBundle, EntriesAreDeflatedWithUtf8Names) {
  const std::string zip = BundleBytes();
  // Reads two bytes as a little-endian number, so 34 12 in hex gives 0x1234. The casts to unsigned
  // char keep bytes of 0x80 and above from turning negative where char is signed.
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(zip[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  int entries = 0;
  // Walks the central directory by searching for its record signature. The fixed part of a record
  // is 46 bytes; the bound check keeps every fixed field read below inside the string, and the
  // search resumes after that part.
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find("PK\x01\x02", at + 46)) {
    ++entries;
    // The length of the name is stored at offset 28 and the name itself follows the fixed part.
    const std::string name = zip.substr(at + 46, u16(at + 28));
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    EXPECT_EQ(u16(at + 10), 8u) << name;  // deflate
    if (!ascii) {
      // Bit 11 of the flags marks the name as UTF-8. Plain ASCII names have the same bytes either
      // way, so the flag is required only for the others.
      EXPECT_NE(u16(at + 8) & 0x0800u, 0u) << name;
    }
  }
  // If no record were found, the loop would check nothing, so a minimum count is required.
  EXPECT_GE(entries, 9);
}

}  // namespace
}  // namespace Brindlemoor::Core
