// levelcheck [bundle]: plays every level of every group of the level bundle headless with the
// planning player (no props, no revive; see Players.h) and prints one row per level and a
// closing count. Workers pick their blocks at random, so a level is played with several fixed
// seeds: "won" when every seed wins, "won k/n" when only some do. The planning player chooses
// its knobs from seeds of its own first and never looks at the seed it plays. Exits 1 when a
// level is lost with some seed, 2 when the bundle cannot be read.
//
// levelcheck --difficulty [--plays N] [--first-seed S] [--threads T] [--group G [--level L]] [--depth]
// [--check] [bundle]: per level, the share of N plays (seeds S, S+1, ...; the tuning seeds by
// default, 1000000 on for the check) that uniformly random play, the greedy player and the
// planning player win, the planning player's game time, how often its winning tap sequences
// lose when replayed with other seeds and (with --depth) the share of taps after which a loss
// is still possible (--greedy-digs: the greedy player also digs the first column when nothing
// moves at all); then the rates by label and the rank correlation of loss rate and order
// per group. With --check it exits 1 when a level leaves a band (random play by label, greedy
// by label), the planning player loses a play, a level takes over 80 units, normal levels take
// a median over 30, or a group's difficulty does not rise along its order.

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
  LevelCheck::PlayRecord First;
  LevelCheck::PlayRecord FirstWin;
};

// Plays one level once per seed, each in a fresh session (100 coins, one charge per prop).
LevelRuns PlaySeeds(const Core::ZipLevelStore& store, int groupId, int level, int seeds) {
  LevelRuns runs;
  const LevelCheck::StartFn start = [&](Core::GameSessionController& s) { s.StartLevel(groupId, level); };
  try {
    Core::GameSessionController session(store, nullptr, 1);
    start(session);
    runs.Path = session.CurrentResolvedLevelPath();
  } catch (const std::exception& e) {
    runs.Error = e.what();
    return runs;
  }
  const LevelCheck::PlannerKnobs knobs = LevelCheck::ChoosePlannerKnobs(store, start).Knobs;
  for (int k = 0; k < seeds; ++k) {
    // The row shows the first win (or the first play when none wins); after it only outcomes count.
    const LevelCheck::PlayLength length =
        runs.Wins > 0 ? LevelCheck::PlayLength::UntilSettled : LevelCheck::PlayLength::Whole;
    LevelCheck::PlayRecord play = LevelCheck::PlayPlanner(store, Playthrough::FixedSeed + k, start, knobs, length);
    if (k == 0) runs.First = play;
    if (play.Won() && runs.Wins++ == 0) runs.FirstWin = play;
  }
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  std::string bundlePath = BRINDLEMOOR_DEFAULT_BUNDLE;
  bool difficulty = false;
  bool check = false;
  LevelCheck::MeasureOptions options;
  options.Threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--difficulty") {
      difficulty = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--depth") {
      options.Depth = true;
    } else if (arg == "--greedy-digs") {
      options.GreedyDigs = true;
    } else if ((arg == "--seeds" || arg == "--plays" || arg == "--threads" || arg == "--first-seed" ||
                arg == "--group" || arg == "--level") &&
               i + 1 < argc) {
      const int value = std::max(arg == "--group" || arg == "--level" ? 0 : 1, std::atoi(argv[++i]));
      if (arg == "--threads") options.Threads = value;
      else if (arg == "--first-seed") options.FirstSeed = value;
      else if (arg == "--group") options.OnlyGroup = value;
      else if (arg == "--level") options.OnlyLevel = value;
      else options.Plays = value;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "usage: levelcheck [--difficulty [--plays N] [--first-seed S] [--threads T] [--group G [--level L]] [--depth] [--greedy-digs] "
                   "[--check]] [bundle]\n");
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
    const auto rows = LevelCheck::MeasureDifficulty(*store, options);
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
  std::printf("%-5s %5s  %-44s %-10s %7s %5s\n", "group", "level", "file", "result", "ticks", "taps");
  for (int groupId : {1, 4, 11}) {
    const int count = PlayableLevelCount(store->GetGroupConfig(groupId));
    for (int level = 1; level <= count; ++level) {
      const LevelRuns runs = PlaySeeds(*store, groupId, level, SeedCount);
      std::string result;
      if (!runs.Error.empty()) {
        result = "error";
        std::fprintf(stderr, "group %d level %d: %s\n", groupId, level, runs.Error.c_str());
      } else if (runs.Wins == SeedCount) {
        result = "won";
      } else if (runs.Wins > 0) {
        result = "won " + std::to_string(runs.Wins) + "/" + std::to_string(SeedCount);
      } else {
        result = Playthrough::OutcomeName(runs.First.Outcome);
      }
      const bool won = runs.Error.empty() && runs.Wins == SeedCount;
      (won ? passed : failed) += 1;
      const LevelCheck::PlayRecord& row = runs.Wins > 0 ? runs.FirstWin : runs.First;
      std::printf("%-5d %5d  %-44s %-10s %7d %5zu\n", groupId, level, runs.Path.c_str(), result.c_str(), row.Ticks,
                  row.Taps.size());
    }
  }
  if (passed + failed == 0) {
    std::fprintf(stderr, "levelcheck: %s holds no level\n", bundlePath.c_str());
    failed = 1;
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
