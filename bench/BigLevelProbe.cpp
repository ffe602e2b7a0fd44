// How the whole game copes with a level far larger than any shipped one, run as a child process
// so its peak memory is its own: builds a level (a full square board, or many units), starts it
// headless at 540x960 on the software renderer, plays to mid-level (units parked, workers out)
// and times frames there.
//
//   brindlemoor_bench_biglevel board SIDE [FRAMES]          a SIDE x SIDE board full of blocks
//   brindlemoor_bench_biglevel units COUNT COLUMNS [FRAMES]  COUNT units in COLUMNS columns
//   brindlemoor_bench_biglevel both SIDE COUNT COLUMNS [FRAMES]  both at once
//   brindlemoor_bench_biglevel linked COUNT COLUMNS [FRAMES]  as units, linked in pairs
//   brindlemoor_bench_biglevel shipped GROUP LEVEL [FRAMES]  a shipped level, for comparison
//   brindlemoor_bench_biglevel elements KIND COUNT SIDE [FRAMES]  a full 48 x 48 board and 500
//       units in 20 columns with COUNT elements of one KIND: keys, giftboxes, biscuits, masks,
//       rects (normal blocks), each SIDE cells square, pipes of side SIDE with SIDE stages, links
//       of SIDE units, mysterypigs
//   brindlemoor_bench_biglevel limits [FRAMES]  a level at every limit at once
//   brindlemoor_bench_biglevel entry keys|padded [FRAMES]  a level file at the bundle's entry
//       cap: keys of 20 x 20 cells all through it, or the level at every limit padded with
//       elements the reader skips
//
// Prints "refused 0|1 start_ms N mid_level 0|1 ... frame_ms_median N frame_ms_worst N
// frame_cpu_ms_median N floor_ms_median N ratio N peak_mb N" (wall and processor time a frame,
// against the floor of a clear, one full-window copy and the present) and,
// for a refused level, the message the game reported. Run it under a timeout and a memory cap.
//
// Last figures (Release, 540x960, software renderer, median frame mid-play, floor of the same
// run 0.77 ms): a level at every limit at once 5.9 ms (7.7x the floor), started in 0.11 s; a
// full 48 x 48 board with 500 units in 20 columns 2.6 ms; level 18 of group 11 1.9 ms (2.4x). A
// level file at the entry limit of 63,981 keys of 20 x 20 cells refused in 0.12 s; the level
// at every limit padded to the entry limit started in 0.21 s.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"

#include "GameHarness.h"

using namespace Brindlemoor;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The process's own processor time: on a loaded machine the wall clock also counts the waits
// for a core.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double PeakMb() {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return static_cast<double>(self.ru_maxrss) / 1024.0;
}

// A 24 x 24 board and `count` units spread over `columns` columns, colours cycling.
Playthrough::LevelRecipe UnitsLevel(int count, int columns) {
  Playthrough::LevelRecipe r;
  r.Name = "units";
  r.Cols = 24;
  r.Rows = 24;
  r.TraySlots = 6;
  const int colors[] = {2, 4, 6, 9};
  for (int x = 0; x < 24; ++x) r.Blocks.push_back({x, 0, 1, 24, colors[(x * 4) / 24]});
  for (int k = 0; k < count; ++k) r.Units.push_back({k % columns, k / columns, 3, colors[k % 4], false});
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s board SIDE [FRAMES] | units COUNT COLUMNS [FRAMES] | both SIDE COUNT COLUMNS [FRAMES] |\n"
                 "       linked COUNT COLUMNS [FRAMES] | shipped GROUP LEVEL [FRAMES] |\n"
                 "       elements KIND COUNT SIDE [FRAMES] | limits [FRAMES]\n",
                 argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  Playthrough::LevelRecipe level;
  int frames = 120;
  // Covers over the whole board can keep the workers in: stop waiting for mid-level sooner.
  int midLevelLimit = 2400;
  int shippedGroup = 0, shippedLevel = 0;
  std::string entryKind;
  if (kind == "board") {
    // Forty units in five columns, their ammunition together enough for the board.
    level = Playthrough::FullBoardLevel(std::atoi(argv[2]), 40, 5);
    level.Name = "board";
    if (argc > 3) frames = std::atoi(argv[3]);
  } else if (kind == "units" && argc > 3) {
    level = UnitsLevel(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])));
    if (argc > 4) frames = std::atoi(argv[4]);
  } else if (kind == "both" && argc > 4) {
    level = Playthrough::FullBoardLevel(std::atoi(argv[2]), std::atoi(argv[3]), std::max(1, std::atoi(argv[4])));
    level.Name = "both";
    if (argc > 5) frames = std::atoi(argv[5]);
  } else if (kind == "linked" && argc > 3) {
    // As "units", every two neighbouring columns' units of a row linked in pairs.
    const int count = std::atoi(argv[2]);
    const int columns = std::max(2, std::atoi(argv[3]));
    level = UnitsLevel(count, columns);
    for (int k = 0; k + 1 < count; k += 2) {
      if (k % columns + 1 >= columns) continue;
      level.LinkedGroups.push_back({{k % columns, k / columns}, {(k + 1) % columns, (k + 1) / columns}});
    }
    if (argc > 4) frames = std::atoi(argv[4]);
  } else if (kind == "elements" && argc > 4) {
    level = Playthrough::FullBoardLevel(48, 500, 20);
    level.Name = "elements";
    const int side = std::max(1, std::atoi(argv[4]));
    if (!Playthrough::AddElements(level, argv[2], std::atoi(argv[3]), side, side)) {
      std::fprintf(stderr, "unknown element kind %s\n", argv[2]);
      return 2;
    }
    if (argc > 5) frames = std::atoi(argv[5]);
    midLevelLimit = 300;
  } else if (kind == "limits") {
    level = Playthrough::EveryLimitLevel();
    if (argc > 2) frames = std::atoi(argv[2]);
    midLevelLimit = 300;
  } else if (kind == "entry" && argc > 2) {
    entryKind = argv[2];
    if (entryKind != "keys" && entryKind != "padded") {
      std::fprintf(stderr, "unknown entry kind %s\n", argv[2]);
      return 2;
    }
    level = entryKind == "keys" ? Playthrough::FullBoardLevel(48, 500, 20) : Playthrough::EveryLimitLevel();
    if (argc > 3) frames = std::atoi(argv[3]);
    midLevelLimit = 300;
  } else if (kind == "shipped" && argc > 3) {
    shippedGroup = std::atoi(argv[2]);
    shippedLevel = std::atoi(argv[3]);
    if (argc > 4) frames = std::atoi(argv[4]);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
    return 2;
  }

  // The built resources with this level's bundle in place of the shipped one.
  Bench::TempFolder root;
  if (shippedGroup != 0) {
    std::filesystem::create_directory_symlink(BRINDLEMOOR_RESOURCE_DIR, root.Path() / "r");
  } else {
  const std::filesystem::path built = BRINDLEMOOR_RESOURCE_DIR;
  for (const auto& entry : std::filesystem::directory_iterator(built)) {
    if (entry.path().filename() == "Levels") continue;
    std::filesystem::create_directory_symlink(entry.path(), root.Path() / entry.path().filename());
  }
  std::filesystem::create_directories(root.Path() / "Levels");
  {
    std::ofstream out(root.Path() / "Levels" / "levels_bundle.bytes", std::ios::binary);
    if (!entryKind.empty()) {
      // Keys in the base layer are keys; in the upper layer the reader skips them.
      const bool keys = entryKind == "keys";
      level.Text = Playthrough::PadLevelJson(Playthrough::ToLevelJson(level), keys ? "基本层" : "上一层",
                                             R"({"类型":"钥匙","位置":[13,14],"大小":[20,20],"颜色":2})",
                                             Core::ZipLevelStore::MaxEntryBytes);
    }
    out << Playthrough::BuildGroup11Bundle({level});
  }
  }

  Bench::TempFolder store;
  Bench::PrepareStore(store.Path(), shippedGroup != 0 ? shippedGroup : 11, shippedGroup != 0 ? shippedLevel : 1);
  const Clock::time_point t0 = Clock::now();
  Bench::BenchGame game(store.Path(), Bench::Software, 540, 960, shippedGroup != 0 ? root.Path() / "r" : root.Path());
  if (game.Boot == nullptr || game.Boot->Session() == nullptr) {
    std::printf("refused 1 message \"%s\"\n", Engine::ErrorBoundary::LastMessage().c_str());
    return 1;
  }
  if (game.Session().CurrentLevelConfig() == nullptr) {
    std::printf("refused 1 start_ms %.0f peak_mb %.1f message \"%s\"\n", Ms(t0, Clock::now()), PeakMb(),
                Engine::ErrorBoundary::LastMessage().c_str());
    return 0;
  }
  game.Step();
  const double startMs = Ms(t0, Clock::now());
  const bool mid = game.PlayToMidLevel(3, midLevelLimit);
  std::vector<double> times, cpu;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point a = Clock::now();
    const double c = CpuMs();
    game.PlayFrame(f);
    cpu.push_back(CpuMs() - c);
    times.push_back(Ms(a, Clock::now()));
  }
  // The floor on the same renderer, as many frames, right after: a clear, one full-window copy
  // and the present.
  std::vector<double> floorTimes;
  Bench::Floor floor(game.App->Renderer());
  floor.Frame(false);
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point a = Clock::now();
    floor.Frame(false);
    floorTimes.push_back(Ms(a, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(floorTimes.begin(), floorTimes.end());
  auto median = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v[v.size() / 2]; };
  const double floorMs = median(floorTimes);
  std::printf(
      "refused 0 start_ms %.0f mid_level %d parked %d workers %d frame_ms_median %.2f frame_ms_worst %.2f "
      "frame_cpu_ms_median %.2f floor_ms_median %.2f ratio %.1f peak_mb %.1f errors %d\n",
      startMs, mid ? 1 : 0, game.Parked(), game.WorkersOut(), median(times), times.empty() ? 0.0 : times.back(),
      median(cpu), floorMs, floorMs > 0 ? median(times) / floorMs : 0.0, PeakMb(), Engine::ErrorBoundary::Count());
  return 0;
}
