// The whole game headless: the busiest shipped level mid-play (units parked, workers out),
// pressed as a player would. The busiest is the one whose first half-minute under the bot keeps
// the most workers out on average (ShippedLevels.h), the heaviest frames a shipped level makes.
//
// - BM_GameFrame: whole frames (callbacks, world, HUD, present) at 540x960, 720x1280 and
//   1080x1920, on the software renderer and on Mesa's OpenGL through the offscreen driver, plain
//   and synced (read back before the present), against the floor on the same renderer measured
//   right after in the same run; also in this thread's processor time (frame_cpu_ms,
//   cpu_ratio), which a busy machine disturbs far less than the clock (the software renderer
//   draws on this thread alone), and how many sprites were copied unscaled (exact_sprites).
// - BM_GameCallbacks: the game's own per-frame callbacks (every Update and LateUpdate) alone.
// - BM_StartUp: from the spawn of the game run for one frame to its first frame shown (and to
//   its exit), beside a bare SDL program that opens the same window and presents once; the
//   fastest of several runs of each; at 540x960 and 1080x1920.
// - BM_PeakMemory: peak resident memory of a child process playing the level for a minute of
//   game time (3600 frames of 1/60 s) at 1080x1920, beside the bare program's.
//
// Figures come from a Release build (the ratios against the floor are the point, not the times):
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release -DBRINDLEMOOR_TESTS=OFF
//   cmake --build build/rel -j 5
//   build/rel/bench/brindlemoor_bench --benchmark_filter='Game|StartUp|PeakMemory' --benchmark_repetitions=5
// With BRINDLEMOOR_BENCH_SHORT set (the smoke test under the sanitizers) everything is cut to a
// few frames and one run.
//
// Measured 31 Dec 2026, Release, 15 cores shared with seven other builds (load 30 to 50, so the
// clock times are two to four times a quiet machine's; the processor-time ratios hold better),
// group 4 level 18 (712 blocks), 5 parked, about 95 workers out, one run each; the art drawn
// from the set the window takes (0.5, 0.75, 1), the board still one mesh quad a block:
//   frame, software, processor time  540: 9.2 ms, floor 1.42 ms: 6.5x (the clock: 12.4 ms, 80 fps)
//                                    720: 13.0 ms, floor 3.46 ms: 3.8x (19.0 ms, 53 fps)
//                                   1080: 25.9 ms, floor 8.31 ms: 3.1x (39.1 ms, 26 fps)
//     the same run of the code before the art sets: 14.2 / 0.97 ms 14.6x, 19.6 / 3.20 ms 6.1x,
//     37.7 / 8.99 ms 4.2x. Of the 9.2 ms at 540, about 5 ms is the board mesh (712 blocks and
//     their shadows, each quad stretched by SDL); without it a frame is 3.95 ms, 3.0x.
//   frame, Mesa synced (clock)       540: 28 to 39 ms, 2.2x to 4.1x; 720: 36 to 39 ms, 2.4x to
//                                    2.9x; 1080: 111 ms, 2.6x (llvmpipe's threads compete with
//                                    the machine's other work: these swing from run to run)
//   start-up, fastest of 9           540: 231 ms, bare 17 ms: 13.5x; 1080: 421 ms, bare 32 ms:
//                                    13.1x (the code before, same hour: 18.2x and 22.9x)
//   peak memory, software, 1080      197 MB (75 MB after the first frame), bare 16 MB; before
//                                    the art sets 152 MB (127 MB after the first frame): the
//                                    atlases read on the CPU for resizing keep their pixels
//   a real window under Xvfb on GL   266 MB peak for the same minute at 1080x1920
// On the software renderer nearly all of a frame is the present, where SDL runs the batched
// draws; sprites shown at another size than their texels' are resized once and copied.
//
// Measured 31 Dec 2026 on a quiet machine, the art sets, the board's picture and the background
// together, the level set from before the buried units (the same 712-block level with 95
// workers out; today's group 4 level 18 leaves the bot's parked units idle, 7 workers out):
//   software  540: 4.18 ms, floor 1.06: 3.9x (239 fps); 720: 8.08 / 4.94: 1.6x; 1080: 15.3 / 10.5: 1.4x
//   Mesa synced   540: 8.1 / 3.78: 2.1x; 720: 10.5 / 5.57: 1.9x; 1080: 18.5 / 11.7: 1.6x
//   start-up      540: 115 ms, bare 14.4 ms: 8.0x; 1080: 207 ms, bare 22.1 ms: 9.4x
//   peak memory, software, 1080: 205 MB (today's level 174 MB), bare 16 MB
//
// Measured 1 Jan 2027, start-up after its profile (scripts/startup-trace): the art, manifests,
// single pictures and level bundle read on threads from the moment the window exists, the
// manifests through a quick reader of the art tool's layout, fontconfig started on a thread,
// atlases kept through the first frame on software (no second decode), the background made on
// a thread, SDL's pictures in large pages, an unchanged settings save skipped. Release; other
// builds on the machine (load 3 to 9), so the bare program itself moved between 10.6 and 21 ms:
//   BM_StartUp, fastest of 9, six runs:  540: 58 to 73 ms, bare 10.6 to 15.3 ms: 4.3x to 5.8x
//                                        1080: 89 to 118 ms, bare 16.1 to 21.1 ms: 5.4x to 6.9x
//   the code before, the code after and the bare program interleaved, 21 rounds each (a Python
//   spawn, so a little slower than the benchmark's own):
//     540:  before 119 ms fastest / 126 median, 9.9x / 7.6x; after 60 / 74 ms, 5.0x / 4.5x
//     1080: before 192 / 217 ms, 10.9x / 9.6x;               after 103 / 126 ms, 5.8x / 5.6x
// What is left (540): about 24 ms before main (loading the SDL libraries, the mixer's twenty
// dependencies among them; the bare program loads SDL alone, about 10 ms), 5 ms SDL, window and
// renderer, the first frame's draw 16 ms (uploading the atlases, the board's first whole
// picture, resizing sprites, text) and its present 1.5 ms. At 1080 the board atlas's decode
// (2048x1296, 25 ms on its thread) and a 37 ms first draw.
//
// Measured 1 Jan 2027 on a quiet machine after the above, the renderer's textures in the
// window's byte order (SDL's software renderer then blends them on its fast path) and uploaded
// straight into its pictures, on the busiest shipped level (group 4 level 6, 120 workers out),
// median of 3 (fastest frame and fastest floor in brackets):
//   software      540: 3.64 ms, floor 0.91: 4.0x (3.57 / 0.89), 275 fps; 720: 5.08 / 3.12: 1.6x;
//                 1080: 10.1 / 7.52: 1.4x, 99 fps
//   Mesa synced   540: 6.81 / 2.81: 2.2x; 720: 10.1 / 4.93: 2.0x; 1080: 21.5 / 12.2: 1.8x
//   start-up      540: 64.6 ms, bare 14.2 ms: 4.5x; 1080: 100 ms, bare 19.2 ms: 5.2x
//   peak memory, software, 1080: 182 MB (85 MB after the first frame), bare 16 MB
// Of a 540 frame's present, SDL's per-pixel alpha blend is about a third and the clear a tenth
// (the floor's own clear costs as much); the rest is the tinted copies, the opaque background
// copy and the stretched floor-sized pictures.
//
// Measured 31 Dec 2026, before the art sets: the board drawn from its picture (redrawn where blocks went, on 19 % of
// the frames) against the board's mesh drawn every frame, the two builds run one after the other
// at each size (BRINDLEMOOR_BENCH_SIZE), fastest of 3; the machine was very busy (load 20 to
// 60), so the floors moved and the ratios are the figures to compare:
//   software 540x960     13.8 ms, floor 0.99: 14.3x  ->   8.9 ms, floor 1.01:  8.8x
//   software 720x1280    19.0 ms, floor 3.46:  5.7x  ->  14.0 ms, floor 3.29:  4.2x
//   software 1080x1920   45.8 ms, floor 11.5:  4.3x  ->  24.5 ms, floor 8.52:  3.0x
//   Mesa synced          2.2x / 2.6x / 2.3x          ->  2.3x / 2.1x / 1.9x
// A second pass (load 15 to 20): software 11.4 -> 8.2 ms, 26.5 -> 15.4 ms, 43.4 -> 32.1 ms (the
// floors 0.93 / 4.28 / 8.47 ms and 0.96 / 3.85 / 10.7 ms); Mesa synced, median ratio, 2.5x / 2.3x /
// 1.8x before, 2.2x / 2.0x / 1.8x after.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Renderer2D.h"

#include "GameHarness.h"
#include "ShippedLevels.h"

extern char** environ;

namespace {

using namespace Brindlemoor;
using Bench::Backend;
using Clock = std::chrono::steady_clock;

const bool ShortMode = std::getenv("BRINDLEMOOR_BENCH_SHORT") != nullptr;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// This thread's processor time in ms: on a machine shared with other work it tells what a frame
// costs better than the clock does (the software renderer draws on this thread alone).
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

const Bench::LevelChoice& Busiest() {
  static const Bench::LevelChoice choice = [] {
    Bench::LevelChoice c;
    const std::string bytes = Bench::ShippedBundleBytes();
    if (bytes.empty()) {
      c.Error = "levels bundle not built";
      return c;
    }
    const Core::ZipLevelStore store{std::string_view(bytes)};
    return Bench::BusiestShippedLevel(store, Bench::PressGap, ShortMode ? 2.0f : 30.0f);
  }();
  return choice;
}

// ---- the level mid-play, in this process ----

// The portrait 9:16 window of that width.
int PortraitHeight(int width) { return width * 16 / 9; }
std::string SizeLabel(int width) { return std::to_string(width) + "x" + std::to_string(PortraitHeight(width)); }

// Units parked before the timing starts; the sanitized smoke run settles for one.
int MidPlayParked() { return ShortMode ? 1 : 3; }

// The level started from the store and played until units are parked and workers out;
// an empty string when it got there, else why not.
std::string StartMidPlay(Bench::BenchGame& game, const Bench::LevelChoice& level) {
  if (!game.App->Ok()) return "renderer unavailable";
  if (!game.Ok()) return "the game did not start";
  game.Step();
  if (game.Session().CurrentGroupId() != level.Group || game.Session().CurrentLevelNumber() != level.Level) {
    return "the stored level was not started";
  }
  if (!game.PlayToMidLevel(MidPlayParked())) return "no units parked with workers out";
  return "";
}

// The level mid-play on a backend, its store folder beside it; null once the benchmark
// has been told why not.
struct MidPlayGame {
  Bench::TempFolder Store;
  std::unique_ptr<Bench::BenchGame> Game;
};
std::unique_ptr<MidPlayGame> OpenMidPlay(benchmark::State& state, const Bench::LevelChoice& level, Backend backend,
                                         int width = 540) {
  if (!level.Error.empty()) {
    state.SkipWithError(level.Error.c_str());
    return nullptr;
  }
  auto m = std::make_unique<MidPlayGame>();
  Bench::PrepareStore(m->Store.Path(), level.Group, level.Level);
  m->Game = std::make_unique<Bench::BenchGame>(m->Store.Path(), backend, width, PortraitHeight(width));
  if (const std::string why = StartMidPlay(*m->Game, level); !why.empty()) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  return m;
}

// The level started again, outside the timing, when it ended.
void RestartIfEnded(benchmark::State& state, Bench::BenchGame& game, const Bench::LevelChoice& level, int& restarts) {
  if (game.Playing()) return;
  state.PauseTiming();
  game.Boot->StartLevel(level.Group, level.Level);
  game.PlayToMidLevel(MidPlayParked());
  ++restarts;
  state.ResumeTiming();
}

int FrameIterations() { return ShortMode ? 2 : 600; }

void BM_GameFrame(benchmark::State& state) {
  const auto backend = static_cast<Backend>(state.range(0));
  const bool synced = state.range(1) != 0;
  const int width = static_cast<int>(state.range(2));
  const Bench::LevelChoice& level = Busiest();
  const std::unique_ptr<MidPlayGame> midPlay = OpenMidPlay(state, level, backend, width);
  if (!midPlay) return;
  Bench::BenchGame& game = *midPlay->Game;
  game.App->SetReadBackEveryFrame(synced);
  game.Step();

  double frameMs = 0, callbacksMs = 0, drawMs = 0, presentMs = 0, frameCpuMs = 0;
  int frame = 0, restarts = 0;
  const std::uint64_t compositionsBefore = Engine::Renderer2D::CompositionCount();
  int partCompositions = 0;
  for (auto _ : state) {
    RestartIfEnded(state, game, level, restarts);
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuMs();
    game.PlayFrame(frame++);
    frameCpuMs += ThreadCpuMs() - c0;
    frameMs += Ms(t0, Clock::now());
    const Engine::FrameTimings& t = game.App->LastFrameTimings();
    callbacksMs += t.CallbacksMs;
    drawMs += t.DrawMs;
    presentMs += t.PresentMs;
    partCompositions += Engine::Renderer2D::LastStats().PartCompositions;
  }
  const auto compositions = static_cast<double>(Engine::Renderer2D::CompositionCount() - compositionsBefore);
  const int parked = game.Parked(), workers = game.WorkersOut();
  const Engine::RenderStats stats = Engine::Renderer2D::LastStats();

  // The floor on the same renderer, as many frames, right after; not interleaved, since a GPU
  // driver's unfinished work would pass from one to the other.
  Bench::Floor floor(game.App->Renderer());
  floor.Frame(synced);
  const auto f0 = Clock::now();
  const double fc0 = ThreadCpuMs();
  for (int i = 0; i < frame; ++i) floor.Frame(synced);
  const double floorCpuMs = (ThreadCpuMs() - fc0) / std::max(frame, 1);
  const double floorMs = Ms(f0, Clock::now()) / std::max(frame, 1);

  const double n = std::max(frame, 1);
  state.counters["frame_ms"] = frameMs / n;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = floorMs > 0 ? frameMs / n / floorMs : 0.0;
  state.counters["fps"] = frameMs > 0 ? 1000.0 * n / frameMs : 0.0;
  // The same on this thread's processor time (meaningful for the software renderer only).
  state.counters["frame_cpu_ms"] = frameCpuMs / n;
  state.counters["floor_cpu_ms"] = floorCpuMs;
  state.counters["cpu_ratio"] = floorCpuMs > 0 ? frameCpuMs / n / floorCpuMs : 0.0;
  state.counters["callbacks_ms"] = callbacksMs / n;
  state.counters["draw_ms"] = drawMs / n;
  state.counters["present_ms"] = presentMs / n;
  state.counters["parked"] = parked;
  state.counters["workers"] = workers;
  state.counters["restarts"] = restarts;
  // What the last frame drew, for whoever makes it cheaper.
  state.counters["world_items"] = stats.WorldItems;
  state.counters["world_calls"] = stats.GeometryCalls;
  state.counters["exact_sprites"] = stats.ExactSprites;
  state.counters["ui_calls"] = stats.UiCalls;
  // How often the board's picture was made again (a block taken, a selection): its share of frames.
  state.counters["compositions"] = compositions / n;
  state.counters["part_compositions"] = partCompositions / n;
  state.SetLabel(game.App->RendererName() + ", " + SizeLabel(width) + ", " + level.Label());
}
BENCHMARK(BM_GameFrame)
    ->ArgNames({"backend", "synced", "width"})
    ->ArgsProduct({benchmark::CreateDenseRange(Bench::Software, Bench::LastBackend, 1), {0, 1}, {540, 720, 1080}})
    ->Iterations(FrameIterations())
    ->ComputeStatistics("min", Bench::Fastest)
    ->Unit(benchmark::kMillisecond);

// The time is the callbacks' alone; the counters give their spread over the frames.
void BM_GameCallbacks(benchmark::State& state) {
  const Bench::LevelChoice& level = Busiest();
  const std::unique_ptr<MidPlayGame> midPlay = OpenMidPlay(state, level, Bench::Software);
  if (!midPlay) return;
  Bench::BenchGame& game = *midPlay->Game;
  std::vector<double> ms;
  int frame = 0, restarts = 0;
  for (auto _ : state) {
    RestartIfEnded(state, game, level, restarts);
    game.PlayFrame(frame++);
    const double c = game.App->LastFrameTimings().CallbacksMs;
    ms.push_back(c);
    state.SetIterationTime(c / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["worst_ms"] = ms.back();
  }
  state.counters["restarts"] = restarts;
  state.SetLabel(level.Label());
}
BENCHMARK(BM_GameCallbacks)
    ->UseManualTime()
    ->Iterations(FrameIterations())
    ->ComputeStatistics("min", Bench::Fastest)
    ->Unit(benchmark::kMillisecond);

// ---- child processes ----

struct ChildRun {
  std::string Error;  // empty when it ran and exited with status 0
  double SpawnedAt = 0;  // the steady clock at the spawn, ms
  double Ms = 0;       // spawn to exit
  std::string Output;  // stdout and stderr
};

// The environment with the headless drivers named, whatever an earlier benchmark set.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("SDL_VIDEODRIVER=", 0) == 0 || v.rfind("SDL_AUDIODRIVER=", 0) == 0 || v.rfind("SDL_RENDER_DRIVER=", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.emplace_back("SDL_VIDEODRIVER=dummy");
  env.emplace_back("SDL_AUDIODRIVER=dummy");
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

ChildRun RunChild(std::vector<std::string> args) {
  ChildRun run;
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  int out[2];
  if (pipe(out) != 0) {
    run.Error = "no pipe";
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  run.SpawnedAt = std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    run.Error = "cannot start " + args[0] + ": " + std::strerror(spawned);
    return run;
  }
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.Output.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.Ms = Ms(t0, Clock::now());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.Error = args[0] + " failed (status " + std::to_string(status) + "): " + run.Output.substr(0, 400);
  }
  return run;
}

// "blocks_removed 12 presses 3 ..." -> the number after the word; -1 when it is not there.
double Field(const std::string& out, const std::string& word) {
  std::istringstream in(out);
  std::string w;
  double v = 0;
  while (in >> w) {
    if (w == word && in >> v) return v;
  }
  return -1;
}

// Spawn to the "first frame <steady clock ms>" line both programs print once the frame is shown.
double ToFirstFrame(const ChildRun& run) {
  const double shown = Field(run.Output, "frame");
  return shown < 0 ? std::numeric_limits<double>::quiet_NaN() : shown - run.SpawnedAt;
}

void BM_StartUp(benchmark::State& state) {
  const int runs = ShortMode ? 1 : 9;
  const int width = static_cast<int>(state.range(0));
  Bench::TempFolder data;
  const std::vector<std::string> game = {BRINDLEMOOR_GAME_EXE, "--headless", "--frames", "1", "--size", SizeLabel(width),
                                         "--data-dir", data.Path().string(), "--resources", BRINDLEMOOR_RESOURCE_DIR,
                                         "--time-first-frame"};
  for (auto _ : state) {
    const double inf = std::numeric_limits<double>::infinity();
    double bareMs = inf, gameMs = inf, bareExitMs = inf, gameExitMs = inf;
    // Side by side, so both see the same machine.
    for (int i = 0; i < runs; ++i) {
      const ChildRun b = RunChild({BRINDLEMOOR_BARE_EXE, SizeLabel(width)});
      const ChildRun g = RunChild(game);
      if (!b.Error.empty() || !g.Error.empty()) {
        state.SkipWithError((b.Error + g.Error).c_str());
        return;
      }
      if (std::isnan(ToFirstFrame(b)) || std::isnan(ToFirstFrame(g))) {
        state.SkipWithError(("no first frame reported: " + b.Output + g.Output).substr(0, 400).c_str());
        return;
      }
      bareMs = std::min(bareMs, ToFirstFrame(b));
      gameMs = std::min(gameMs, ToFirstFrame(g));
      bareExitMs = std::min(bareExitMs, b.Ms);
      gameExitMs = std::min(gameExitMs, g.Ms);
    }
    state.SetIterationTime(gameMs / 1000.0);
    state.counters["game_ms"] = gameMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = gameMs / bareMs;
    state.counters["game_exit_ms"] = gameExitMs;
    state.counters["bare_exit_ms"] = bareExitMs;
  }
  state.SetLabel(SizeLabel(width) + ", to the first frame, fastest of " + std::to_string(runs) + ", first level of a fresh store");
}
BENCHMARK(BM_StartUp)
    ->Arg(540)
    ->Arg(1080)
    ->UseManualTime()
    ->Iterations(1)
    ->ComputeStatistics("min", Bench::Fastest)
    ->Unit(benchmark::kMillisecond);

// A child's peak resident memory in MB, through the small program that reads it from wait4 (a
// child of this large process would carry this process's own high-water mark).
ChildRun RunMeasured(std::vector<std::string> args, double& peakMb) {
  args.insert(args.begin(), BRINDLEMOOR_PEAK_EXE);
  ChildRun run = RunChild(std::move(args));
  peakMb = Field(run.Output, "peak_kb") / 1024.0;
  return run;
}

void BM_PeakMemory(benchmark::State& state) {
  const auto backend = static_cast<Backend>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const Bench::LevelChoice& level = Busiest();
  if (!level.Error.empty()) {
    state.SkipWithError(level.Error.c_str());
    return;
  }
  const int frames = ShortMode ? 300 : 3600;  // the first blocks leave after about 200 frames
  for (auto _ : state) {
    double playMb = 0, bareMb = 0;
    const ChildRun play = RunMeasured({BRINDLEMOOR_PLAYER_EXE, std::to_string(level.Group), std::to_string(level.Level),
                                       std::to_string(frames), backend == Bench::Mesa ? "mesa" : "software",
                                       SizeLabel(width)},
                                      playMb);
    const ChildRun bare = RunMeasured({BRINDLEMOOR_BARE_EXE, SizeLabel(width)}, bareMb);
    if (!play.Error.empty() || !bare.Error.empty()) {
      state.SkipWithError((play.Error + bare.Error).c_str());
      return;
    }
    state.SetIterationTime(play.Ms / 1000.0);
    state.counters["peak_mb"] = playMb;
    state.counters["bare_peak_mb"] = bareMb;
    for (const char* field : {"blocks_removed", "presses", "parked_max", "workers_max", "restarts", "start_peak_mb", "tint_bakes",
                              "tint_cached"})
      state.counters[field] = Field(play.Output, field);
  }
  state.SetLabel(std::to_string(frames) + " frames at " + SizeLabel(width) + " of " + level.Label());
}
// At the largest window: the atlas scale follows the window, so that is where memory is most.
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({benchmark::CreateDenseRange(Bench::Software, Bench::LastBackend, 1), {1080}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
