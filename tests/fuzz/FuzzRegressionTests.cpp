// Replays the fuzz seeds and every kept finding through the fuzz targets' own bodies, so the
// ordinary suite (with its sanitizers) guards each fixed fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/targets/BoardTarget.h"
#include "fuzz/targets/GroupConfigTarget.h"
#include "fuzz/targets/LevelConfigTarget.h"
#include "fuzz/targets/MiniJsonTarget.h"
#include "fuzz/targets/PaletteArtTarget.h"
#include "fuzz/targets/SessionTarget.h"
#include "fuzz/targets/ZipStoreTarget.h"
#include "support/TestPaths.h"

namespace {

using TargetFn = int (*)(const std::uint8_t*, std::size_t);

struct FuzzTarget {
  const char* Name;
  TargetFn Run;
};

const FuzzTarget Targets[] = {
    {"mini_json", Brindlemoor::Fuzz::FuzzMiniJson},
    {"level_config", Brindlemoor::Fuzz::FuzzLevelConfig},
    {"palette_art", Brindlemoor::Fuzz::FuzzPaletteArt},
    {"group_config", Brindlemoor::Fuzz::FuzzGroupConfig},
    {"zip_store", Brindlemoor::Fuzz::FuzzZipStore},
    {"board", Brindlemoor::Fuzz::FuzzBoard},
    {"session", Brindlemoor::Fuzz::FuzzSession},
};

std::vector<std::filesystem::path> InputsOf(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = Brindlemoor::Testing::SourcePath("tests/fuzz/" + folder);
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::size_t Replay(const FuzzTarget& target, const std::string& folder) {
  const auto files = InputsOf(folder + "/" + target.Name);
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

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, SeedsRunClean) {
  EXPECT_GT(Replay(GetParam(), "corpus"), 0u) << "every target has seeds";
}

TEST_P(FuzzReplay, KeptFindingsRunClean) { Replay(GetParam(), "regressions"); }

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
