// levelcheck [bundle]: plays every level of every group of the level bundle headless with the
// thinking player (no props, no revive) and prints one row per level and a closing count.
// Workers pick their blocks at random, so a level is played with several fixed seeds: "won"
// when every seed wins, "won k/n" when only some do (a level that is partly luck). A level that
// no seed wins is played again letting the simple bot use the Grab prop as a last resort (one charge,
// as a player has): "grab k/n" when that wins. Otherwise the first seed's outcome is shown.
// Exits 1 when a level cannot be won at all, 2 when the bundle cannot be read.
//
// levelcheck --difficulty [--seeds N] [--threads T] [--check] [bundle]: per level, the share of
// N seeds that uniformly random play wins next to the wins of the thinking player, then the
// rates by label and the rank correlation of loss rate and order per group. With --check it
// exits 1 when a level leaves its label's band, the thinking player loses a level with some
// seed, or a group's difficulty does not rise along its order.

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "Difficulty.h"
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

struct LevelRuns {
  std::string Path;
  std::string Error;
  int Wins = 0;
  Playthrough::PlayResult First;
  Playthrough::PlayResult FirstWin;
};

// Plays one level once per seed, each in a fresh session (100 coins, one charge per prop).
LevelRuns PlaySeeds(const Core::ZipLevelStore& store, int groupId, int level, int seeds, bool useGrab) {
  LevelRuns runs;
  for (int k = 0; k < seeds; ++k) {
    Core::GameSessionController session(store, nullptr, Playthrough::FixedSeed + k);
    Playthrough::GeometryBinder binder(session);
    try {
      session.StartLevel(groupId, level);
    } catch (const std::exception& e) {
      runs.Error = e.what();
      return runs;
    }
    runs.Path = session.CurrentResolvedLevelPath();
    // The thinking player plays without props; the grab pass is the simple bot's last resort.
    const Playthrough::PlayResult play =
        useGrab ? Playthrough::PlayCurrentLevel(session, 60 * 60 * 20, 60 * 5, true)
                : Playthrough::PlayThinking(store, Playthrough::FixedSeed + k, [&](Core::GameSessionController& s) {
                    s.StartLevel(groupId, level);
                  }).Play;
    if (k == 0) runs.First = play;
    if (play.Outcome == Playthrough::PlayOutcome::Won && runs.Wins++ == 0) runs.FirstWin = play;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bundlePath = BRINDLEMOOR_DEFAULT_BUNDLE;
  bool difficulty = false;
  bool check = false;
  int seeds = 20;
  int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--difficulty") {
      difficulty = true;
    } else if (arg == "--check") {
      check = true;
    } else if ((arg == "--seeds" || arg == "--threads") && i + 1 < argc) {
      const int value = std::max(1, std::atoi(argv[++i]));
      (arg == "--seeds" ? seeds : threads) = value;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: levelcheck [--difficulty [--seeds N] [--threads T] [--check]] [bundle]\n");
      return 2;
    } else {
      bundlePath = arg;
    }
  }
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

  if (difficulty) {
    const auto rows = LevelCheck::MeasureDifficulty(*store, seeds, threads);
    if (rows.empty()) {
      std::fprintf(stderr, "levelcheck: %s holds no level\n", bundlePath.c_str());
      return 1;
    }
    const int problems = LevelCheck::ReportDifficulty(rows, check);
    if (check) std::printf("%d problem(s)\n", problems);
    return check && problems > 0 ? 1 : 0;
  }

  constexpr int SeedCount = 12;
  int passed = 0;
  int failed = 0;
  int luck = 0;
  int grabbed = 0;
  std::printf("%-5s %5s  %-44s %-10s %7s %5s\n", "group", "level", "file", "result", "ticks", "taps");
  for (int groupId : {1, 4, 11}) {
    const int count = PlayableLevelCount(store->GetGroupConfig(groupId));
    for (int level = 1; level <= count; ++level) {
      LevelRuns plain = PlaySeeds(*store, groupId, level, SeedCount, false);
      LevelRuns withGrab;
      if (plain.Error.empty() && plain.Wins == 0) withGrab = PlaySeeds(*store, groupId, level, SeedCount, true);

      std::string result;
      const LevelRuns& shown = withGrab.Wins > 0 ? withGrab : plain;
      if (!plain.Error.empty()) {
        result = "error";
        std::fprintf(stderr, "group %d level %d: %s\n", groupId, level, plain.Error.c_str());
      } else if (plain.Wins == SeedCount) {
        result = "won";
      } else if (plain.Wins > 0) {
        result = "won " + std::to_string(plain.Wins) + "/" + std::to_string(SeedCount);
        ++luck;
      } else if (withGrab.Wins > 0) {
        result = "grab " + std::to_string(withGrab.Wins) + "/" + std::to_string(SeedCount);
        ++grabbed;
      } else {
        result = Playthrough::OutcomeName(plain.First.Outcome);
      }
      const bool won = plain.Error.empty() && (plain.Wins > 0 || withGrab.Wins > 0);
      (won ? passed : failed) += 1;
      const Playthrough::PlayResult& row = shown.Wins > 0 ? shown.FirstWin : shown.First;
      std::printf("%-5d %5d  %-44s %-10s %7d %5d\n", groupId, level, plain.Path.c_str(), result.c_str(), row.Ticks,
                  row.Taps);
    }
  }
  if (passed + failed == 0) {
    std::fprintf(stderr, "levelcheck: %s holds no level\n", bundlePath.c_str());
    failed = 1;
  }
  if (luck > 0) std::printf("%d level(s) won with only some of the %d seeds\n", luck, SeedCount);
  if (grabbed > 0) std::printf("%d level(s) won only with the Grab prop\n", grabbed);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
