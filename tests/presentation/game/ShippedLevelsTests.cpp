// Every level the game ships, started the way a stored level is and played for ten seconds by
// a player who presses units: nothing the engine catches may go wrong while it is drawn.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "core/values/ZipLevelStore.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

struct LevelRef {
  int Group;
  int Level;
  std::string Path;
};

// Test names and failures show the level file, not the bytes of the record.
void PrintTo(const LevelRef& ref, std::ostream* os) { *os << ref.Path; }

// The smallest level number of every level file of every group, found through the store's own
// level-number rule.
std::vector<LevelRef> ShippedLevels() {
  std::vector<LevelRef> out;
  const std::string bytes =
      Brindlemoor::Testing::ReadFileBytes(Brindlemoor::Testing::BuiltResourcePath("Levels/levels_bundle.bytes"));
  if (bytes.empty()) return out;
  const Core::ZipLevelStore store{std::string_view(bytes)};
  for (int group : {11, 4, 1}) {
    const std::size_t files = store.GetGroupConfig(group).LevelFilePaths.size();
    std::set<std::string> seen;
    for (int n = 1; n <= 1000 && seen.size() < files; ++n) {
      std::optional<std::string> path;
      try {
        store.LoadLevel(group, n, path);
      } catch (...) {
        // Reported by the test of that level below.
      }
      const std::string p = path.value_or("<group " + std::to_string(group) + " level " + std::to_string(n) + ">");
      if (seen.insert(p).second) out.push_back({group, n, p});
    }
  }
  return out;
}

class ShippedLevel : public ::testing::TestWithParam<LevelRef> {};

TEST_P(ShippedLevel, PlaysForSixHundredFramesWithoutAnError) {
  const LevelRef& ref = GetParam();
  ScratchFolder store;
  // As a previous run would have left the store.
  {
    Engine::KeyValueStore seed{std::filesystem::path(store.Path())};
    seed.SetInt("kvr_save_ver", 2);
    seed.SetInt("kvr_group", ref.Group);
    seed.SetInt("kvr_level", ref.Level);
    seed.Save();
  }
  Game game(store.Path());
  game.Step();
  ASSERT_NE(game.Session().CurrentLevelConfig(), nullptr);
  EXPECT_EQ(game.Session().CurrentGroupId(), ref.Group);
  EXPECT_EQ(game.Session().CurrentLevelNumber(), ref.Level);
  EXPECT_EQ(game.Session().CurrentResolvedLevelPath(), ref.Path);
  EXPECT_EQ(game.TextOf("LevelTxt"), "Level " + std::to_string(ref.Level));
  int frames = 1;
  while (frames < 600) {
    if (frames % 8 == 0 && game.Session().Status() == Core::SessionStatus::Playing && game.BotPress()) {
    } else {
      game.Step();
    }
    ++frames;
  }
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

std::string LevelName(const ::testing::TestParamInfo<LevelRef>& info) {
  std::string name = "G";
  name += std::to_string(info.param.Group);
  name += "_L";
  name += std::to_string(info.param.Level);
  return name;
}

INSTANTIATE_TEST_SUITE_P(Bundle, ShippedLevel, ::testing::ValuesIn(ShippedLevels()), LevelName);

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
