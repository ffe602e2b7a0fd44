// A player for the memory benchmark, run as a child process so that its peak resident memory is
// the game's alone: starts the stored level, presses units as a player would for the given
// number of frames (starting the level again whenever it ends) and prints what happened.
//
//   brindlemoor_bench_play GROUP LEVEL FRAMES [software|mesa] [WIDTHxHEIGHT]
//
// Prints "blocks_removed N presses N parked_max N workers_max N restarts N errors N
// start_peak_mb N tint_bakes N tint_cached N": the peak after the first frame shows what the
// start-up holds, the worker tint bakes what play added. The exit status is 0 only when blocks
// really left the board and no error was caught.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/TintBaker.h"

#include "GameHarness.h"

using namespace Brindlemoor;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s GROUP LEVEL FRAMES [software|mesa] [WIDTHxHEIGHT]\n", argv[0]);
    return 2;
  }
  const int group = std::atoi(argv[1]);
  const int level = std::atoi(argv[2]);
  const int frames = std::atoi(argv[3]);
  const Bench::Backend backend = argc > 4 && std::string(argv[4]) == "mesa" ? Bench::Mesa : Bench::Software;
  int width = 540, height = 960;
  if (argc > 5 && (std::sscanf(argv[5], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)) {
    std::fprintf(stderr, "player: size %s is not WIDTHxHEIGHT\n", argv[5]);
    return 2;
  }

  Bench::TempFolder store;
  Bench::PrepareStore(store.Path(), group, level);
  int blocksRemoved = 0, parkedMax = 0, workersMax = 0, restarts = 0, presses = 0;
  double startPeakMb = 0;
  std::size_t bakes = 0, cached = 0;
  {
    Bench::BenchGame game(store.Path(), backend, width, height);
    if (!game.Ok()) {
      std::fprintf(stderr, "player: the game did not start\n");
      return 1;
    }
    game.Step();
    if (game.Session().CurrentGroupId() != group || game.Session().CurrentLevelNumber() != level) {
      std::fprintf(stderr, "player: the stored level was not started\n");
      return 1;
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    startPeakMb = static_cast<double>(self.ru_maxrss) / 1024.0;
    int startBlocks = game.BlocksLeft();
    for (int f = 1; f < frames; ++f) {
      if (!game.Playing()) {
        // A minute of play outlasts a level now and then: play it again, as a player would.
        blocksRemoved += startBlocks - game.BlocksLeft();
        game.Boot->StartLevel(group, level);
        startBlocks = game.BlocksLeft();
        ++restarts;
      }
      game.PlayFrame(f);
      parkedMax = std::max(parkedMax, game.Parked());
      workersMax = std::max(workersMax, game.WorkersOut());
    }
    blocksRemoved += startBlocks - game.BlocksLeft();
    presses = game.Presses;
    bakes = Engine::TintBaker::CacheMisses();
    cached = Engine::TintBaker::CacheSize();
  }
  const int errors = Engine::ErrorBoundary::Count();
  std::printf(
      "blocks_removed %d presses %d parked_max %d workers_max %d restarts %d errors %d start_peak_mb %.1f tint_bakes "
      "%zu tint_cached %zu\n",
      blocksRemoved, presses, parkedMax, workersMax, restarts, errors, startPeakMb, bakes, cached);
  return blocksRemoved > 0 && errors == 0 ? 0 : 1;
}
