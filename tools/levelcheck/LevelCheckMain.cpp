// levelcheck [bundle]: plays every level of every group of the level bundle headless with the
// simple bot (no props, no revive) and prints one row per level and a closing count.
// Exits 1 when a level is not won, 2 when the bundle cannot be read.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/Playthrough.h"

using namespace Brindlemoor;

namespace {

bool ReadBytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Level numbers 1..n reach every list position from the group's first level to the end of its
// list; the numbers after that only repeat files.
int PlayableLevelCount(const Core::GlobalGroupConfig& group) {
  const int files = static_cast<int>(group.LevelFilePaths.size());
  if (files < 1) return 0;
  return files - std::clamp(group.InitialLevelIndex, 0, files - 1);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bundlePath = argc > 1 ? argv[1] : BRINDLEMOOR_DEFAULT_BUNDLE;
  std::string bytes;
  if (!ReadBytes(bundlePath, bytes) || bytes.empty()) {
    std::fprintf(stderr, "levelcheck: cannot read %s\n", bundlePath.c_str());
    return 2;
  }

  std::unique_ptr<Core::ZipLevelStore> store;
  try {
    store = std::make_unique<Core::ZipLevelStore>(bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "levelcheck: %s: %s\n", bundlePath.c_str(), e.what());
    return 2;
  }

  int passed = 0;
  int failed = 0;
  std::printf("%-5s %5s  %-44s %-8s %7s %5s\n", "group", "level", "file", "result", "ticks", "taps");
  for (int groupId : {1, 4, 11}) {
    const int count = PlayableLevelCount(store->GetGroupConfig(groupId));
    for (int level = 1; level <= count; ++level) {
      Core::GameSessionController session(*store, nullptr, Playthrough::FixedSeed);
      Playthrough::GeometryBinder binder(session);
      std::string result;
      Playthrough::PlayResult play;
      try {
        session.StartLevel(groupId, level);
        play = Playthrough::PlayCurrentLevel(session);
        result = Playthrough::OutcomeName(play.Outcome);
      } catch (const std::exception& e) {
        result = "error";
        std::fprintf(stderr, "group %d level %d: %s\n", groupId, level, e.what());
      }
      const bool won = play.Outcome == Playthrough::PlayOutcome::Won && result != "error";
      (won ? passed : failed) += 1;
      std::printf("%-5d %5d  %-44s %-8s %7d %5d\n", groupId, level, session.CurrentResolvedLevelPath().c_str(),
                  result.c_str(), play.Ticks, play.Taps);
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
