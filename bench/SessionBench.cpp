// Whole levels played headless with the simple bot: ticks per second, and the median and worst
// single Tick (a frame's worth of simulation) in milliseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

#include "ShippedLevels.h"

namespace {

using namespace Brindlemoor;

// A full board of the largest size a level may have, 48 x 48 blocks in eight vertical stripes
// of one colour each (every stripe touches the top and bottom edges, so all of them are
// reachable from the start), and 40 units in five columns: row r holds five units of colour r
// whose ammunition adds up to the stripe's 288 blocks.
Playthrough::LevelRecipe SyntheticLevel() {
  Playthrough::LevelRecipe recipe;
  recipe.Name = "synthetic 48x48";
  recipe.Cols = 48;
  recipe.Rows = 48;
  recipe.TraySlots = 6;
  for (int c = 0; c < 8; ++c) recipe.Blocks.push_back({c * 6, 0, 6, 48, c});
  for (int color = 0; color < 8; ++color) {
    for (int col = 0; col < 5; ++col) recipe.Units.push_back({col, color, col < 3 ? 58 : 57, color, false});
  }
  return recipe;
}

struct LevelSource {
  std::unique_ptr<Core::ZipLevelStore> Store;
  int Group = 11;
  int Level = 1;
  std::string Label;
  std::string Error;
};

LevelSource SyntheticSource() {
  LevelSource src;
  src.Store = std::make_unique<Core::ZipLevelStore>(Playthrough::BuildGroup11Bundle({SyntheticLevel()}));
  src.Label = "48x48, 2304 blocks, 40 units";
  return src;
}

// The shipped level with the most blocks at launch (blocks plus pipe content).
LevelSource LargestShippedSource() {
  LevelSource src;
  const std::string bytes = Bench::ShippedBundleBytes();
  if (bytes.empty()) {
    src.Error = "levels bundle not built";
    return src;
  }
  src.Store = std::make_unique<Core::ZipLevelStore>(bytes);
  const Bench::LevelChoice best = Bench::LargestShippedLevel(*src.Store);
  src.Group = best.Group;
  src.Level = best.Level;
  src.Error = best.Error;
  src.Label = best.Label();
  return src;
}

void Percentiles(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters[prefix + "median_tick_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters[prefix + "p99_tick_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 99 / 100];
  state.counters[prefix + "worst_tick_ms"] = ms.empty() ? 0.0 : ms.back();
}

// The play is deterministic (fixed seed, fixed frame time, the same taps), so every iteration
// runs the same ticks. Besides the raw times of the last iteration, the "steady_" figures take
// each tick's fastest time over all iterations, which filters out the machine's own hiccups.
void PlayToTheEnd(benchmark::State& state, const LevelSource& src) {
  if (!src.Error.empty()) {
    state.SkipWithError(src.Error.c_str());
    return;
  }
  std::vector<double> tickMs;
  std::vector<double> fastestMs;
  std::int64_t ticks = 0;
  bool won = true;
  for (auto _ : state) {
    Core::GameSessionController session(*src.Store, nullptr, Playthrough::FixedSeed);
    Playthrough::GeometryBinder binder(session);
    session.StartLevel(src.Group, src.Level);
    Playthrough::SimpleBot bot;
    tickMs.clear();
    for (int frame = 0; frame < 60 * 60 * 30 && session.Status() == Core::SessionStatus::Playing; ++frame) {
      bot.TapOnce(session);
      const auto t0 = std::chrono::steady_clock::now();
      session.Tick(Playthrough::FrameTime);
      const auto t1 = std::chrono::steady_clock::now();
      tickMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    won = won && session.Status() == Core::SessionStatus::Won;
    ticks += static_cast<std::int64_t>(tickMs.size());
    if (fastestMs.size() != tickMs.size()) {
      fastestMs = tickMs;
    } else {
      for (std::size_t i = 0; i < tickMs.size(); ++i) fastestMs[i] = std::min(fastestMs[i], tickMs[i]);
    }
  }
  state.counters["ticks_per_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  // Seconds of play simulated per second of the run.
  state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(ticks) * Playthrough::FrameTime,
                                                     benchmark::Counter::kIsRate);
  state.counters["ticks_to_end"] = static_cast<double>(tickMs.size());
  Percentiles(state, "", tickMs);
  Percentiles(state, "steady_", fastestMs);
  state.counters["won"] = won ? 1.0 : 0.0;
  state.SetLabel(src.Label);
}

void BM_SessionSyntheticBoard(benchmark::State& state) {
  static const LevelSource src = SyntheticSource();
  PlayToTheEnd(state, src);
}
BENCHMARK(BM_SessionSyntheticBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SessionLargestShippedLevel(benchmark::State& state) {
  static const LevelSource src = LargestShippedSource();
  PlayToTheEnd(state, src);
}
BENCHMARK(BM_SessionLargestShippedLevel)->Unit(benchmark::kMillisecond);

}  // namespace
