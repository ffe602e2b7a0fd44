// Replays the seeds and kept findings of the fuzz targets over the game's own files (the sprite
// manifest, the settings file) through the targets' bodies, which need the engine and the
// presentation, so they live here rather than beside the core targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/targets/KeyValueFileTarget.h"
#include "fuzz/targets/SpriteManifestTarget.h"
#include "support/TestPaths.h"

namespace {

using TargetFn = int (*)(const std::uint8_t*, std::size_t);

struct FuzzTarget {
  const char* Name;
  TargetFn Run;
};

const FuzzTarget Targets[] = {
    {"sprite_manifest", Brindlemoor::Fuzz::FuzzSpriteManifest},
    {"kv_file", Brindlemoor::Fuzz::FuzzKeyValueFile},
};

std::size_t Replay(const FuzzTarget& target, const std::string& folder) {
  std::vector<std::filesystem::path> files;
  const auto dir = Brindlemoor::Testing::SourcePath("tests/fuzz/" + folder + "/" + target.Name);
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string bytes = Brindlemoor::Testing::ReadFileBytes(file.string());
    try {
      target.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << target.Name << " on " << file.filename().string() << ": " << e.what();
    }
  }
  return files.size();
}

void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.Name; }

class ResourceFuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(ResourceFuzzReplay, SeedsRunClean) { EXPECT_GT(Replay(GetParam(), "corpus"), 0u) << "every target has seeds"; }

TEST_P(ResourceFuzzReplay, KeptFindingsRunClean) { Replay(GetParam(), "regressions"); }

INSTANTIATE_TEST_SUITE_P(Targets, ResourceFuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
