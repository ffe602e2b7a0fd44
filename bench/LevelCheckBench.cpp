// The level checker's whole run, as ./check-levels starts it: the real executable in a child
// process, single-threaded, over every shipped level of groups 1, 4 and 11 with its twelve seeds.
// The floor, measured in the same run and in this process: the simple bot playing the same levels
// with the same seeds and nothing else (no thinking player, no grab pass, no level read twice).
// Each repetition is one whole run; read the median of the repetitions.
//
// Measured (Release, a 15-core machine shared with other builds; medians of five): the
// checker's whole run 3.95 s against the floor's 1.80 s in the same run (1032 plays of the floor,
// 2.18 M ticks). The checker before its players counted only the colours they look at and before
// the workers' plain frames were applied in one go, interleaved with today's on the same machine
// at the same time: 5.5-8.8 s against 3.4-4.8 s (five pairs and two more). Under callgrind the
// whole run went from 49.0 G to 21.6 G instructions, the output byte for byte the same; what is
// left is the workers' step (78 %: target choice 19 %, the plain-frame planning and scan 29 %,
// routes and lifts the rest) and the planning player's choices (17 %).
//
// With BRINDLEMOOR_BENCH_SHORT set (the smoke test under the sanitizers) the checker gets a bundle
// of one small level and the floor plays each group's first level with one seed.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

#include "ShippedLevels.h"

extern char** environ;

namespace {

using namespace Brindlemoor;

const bool ShortMode = std::getenv("BRINDLEMOOR_BENCH_SHORT") != nullptr;
constexpr int SeedCount = 12;

// A file removed when the program ends.
struct TemporaryFile {
  std::string Path;
  ~TemporaryFile() {
    if (!Path.empty()) std::remove(Path.c_str());
  }
};

// A 12x12 level of three colour bands and three units, for the short mode.
std::string SmallBundlePath() {
  static const TemporaryFile file{[] {
    Playthrough::LevelRecipe recipe;
    recipe.Name = "small";
    recipe.Cols = 12;
    recipe.Rows = 12;
    recipe.TraySlots = 5;
    for (int c = 0; c < 3; ++c) {
      recipe.Blocks.push_back({c * 4, 0, 4, 12, c});
      recipe.Units.push_back({c, 0, 48, c, false});
    }
    const std::string path = "/tmp/brindlemoor_levelcheck_bench_" + std::to_string(getpid()) + ".bytes";
    std::ofstream out(path, std::ios::binary);
    out << Playthrough::BuildGroup11Bundle({recipe});
    return out ? path : std::string();
  }()};
  return file.Path;
}

struct ChildResult {
  double WallSeconds = 0.0;
  double CpuSeconds = 0.0;
  std::string Error;
};

// Runs the program with its output thrown away; wall time from spawn to exit, CPU time of the
// child from wait4.
ChildResult RunQuietly(const std::vector<std::string>& args) {
  ChildResult result;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.Error = "cannot start " + args[0] + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      result.Error = "wait4 failed";
      return result;
    }
  }
  result.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  result.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.Error = args[0] + " ended with status " + std::to_string(status);
  }
  return result;
}

void BM_LevelCheckWholeRun(benchmark::State& state) {
#ifndef BRINDLEMOOR_LEVELCHECK_EXE
  state.SkipWithError("the level checker is not part of this build");
  return;
#else
  std::vector<std::string> args{BRINDLEMOOR_LEVELCHECK_EXE};
  if (ShortMode) {
    const std::string bundle = SmallBundlePath();
    if (bundle.empty()) {
      state.SkipWithError("cannot write the small bundle");
      return;
    }
    args.push_back(bundle);
  }
  double cpu = 0.0;
  for (auto _ : state) {
    const ChildResult run = RunQuietly(args);
    if (!run.Error.empty()) {
      state.SkipWithError(run.Error.c_str());
      return;
    }
    state.SetIterationTime(run.WallSeconds);
    cpu += run.CpuSeconds;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.SetLabel(ShortMode ? "one small level" : "every shipped level, 12 seeds");
#endif
}
BENCHMARK(BM_LevelCheckWholeRun)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(ShortMode ? 1 : 5);

// Level numbers 1..n reach every list position from the group's first level on, as the checker
// counts them.
int PlayableLevelCount(const Core::GlobalGroupConfig& group) {
  const int files = static_cast<int>(group.LevelFilePaths.size());
  if (files < 1) return 0;
  return files - std::clamp(group.InitialLevelIndex, 0, files - 1);
}

void BM_LevelCheckFloorSimpleBot(benchmark::State& state) {
  static const std::string bytes = Bench::ShippedBundleBytes();
  if (bytes.empty()) {
    state.SkipWithError("levels bundle not built");
    return;
  }
  static const Core::ZipLevelStore store(bytes);
  std::int64_t ticks = 0;
  int won = 0;
  int plays = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int group : {1, 4, 11}) {
      const int count = ShortMode ? 1 : PlayableLevelCount(store.GetGroupConfig(group));
      for (int level = 1; level <= count; ++level) {
        for (int k = 0; k < (ShortMode ? 1 : SeedCount); ++k) {
          Core::GameSessionController session(store, nullptr, Playthrough::FixedSeed + k);
          Playthrough::GeometryBinder binder(session);
          session.StartLevel(group, level);
          const Playthrough::PlayResult play = Playthrough::PlayCurrentLevel(session);
          ticks += play.Ticks;
          won += play.Outcome == Playthrough::PlayOutcome::Won;
          ++plays;
        }
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["plays"] = benchmark::Counter(plays, benchmark::Counter::kAvgIterations);
  state.counters["won"] = benchmark::Counter(won, benchmark::Counter::kAvgIterations);
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevelCheckFloorSimpleBot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(ShortMode ? 1 : 5);

}  // namespace
