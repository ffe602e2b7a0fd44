/*
 * Runs the built game as a child process and judges it from outside, by its exit status, running
 * time, peak memory and what it wrote to stderr. The fixture copies the built resources into a
 * scratch folder for each test, so a music file can be replaced without touching the build.
 * RunGame prepares the arguments and environment, waits for the child and returns what it
 * measured.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"
#include "support/WavBuilder.h"

extern char** environ;

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::MakeWav;
using Brindlemoor::Testing::ScratchFolder;
using Brindlemoor::Testing::WavRecipe;

std::string GamePath() {
  // The ".." is folded in the text alone, without asking the disk, so a path comes back even when
  // nothing is there; SetUp checks for the file.
  return (std::filesystem::path(Brindlemoor::Testing::BuiltResourcePath("")) / ".." / "app" / "brindlemoor")
      .lexically_normal()
      .string();
}

struct Finished {
  // It stays -1 as well when the program could not be started.
  int Status = -1;         // exit status, or -1 when killed
  double Seconds = 0.0;
  long PeakKilobytes = 0;  // resident
  std::string Err;
};

// The game in a window on the dummy video driver (sounds are decoded only with a window), with
// no sound hardware it could reach, killed after `limitSeconds`.
Finished RunGame(const ScratchFolder& dir, const std::string& resources, double limitSeconds) {
  const std::string err = dir.PathOf("err.txt");
  std::vector<std::string> args = {GamePath(), "--frames", "20", "--fixed-dt", "0.016", "--size", "270x480",
                                   "--data-dir", dir.PathOf("data"), "--resources", resources};
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=alsa", "ALSA_CARD=98",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  // Inherited variables that could compete with the ones set above are left out, so no name
  // appears twice. The display variables are dropped without a replacement.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("SDL_", 0) == 0 ||
        v.rfind("ALSA_", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0)
      continue;
    env.push_back(v);
  }
  // These pointers lead into the strings of args and env, so neither vector may change between
  // here and the spawn.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  // The file is truncated on every run, so a test that runs the game several times reads only the
  // latest messages.
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  Finished f;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return f;
  int status = 0;
  rusage usage{};
  // Polling instead of a blocking wait lets the time limit be enforced. After the kill the loop
  // still goes round until wait4 has collected the child, which also fills in the usage of this
  // one child.
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limitSeconds) {
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  f.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  f.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  f.PeakKilobytes = usage.ru_maxrss;
  f.Err = dir.ReadFile("err.txt");
  return f;
}

std::size_t Lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

class GameSoundFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The skip leaves SetUp at once, so nothing is copied and the test body does not run.
    if (!std::filesystem::exists(GamePath())) GTEST_SKIP() << "the game is not built: " << GamePath();
    std::filesystem::copy(Brindlemoor::Testing::BuiltResourcePath(""), dir.PathOf("resources"),
                          std::filesystem::copy_options::recursive);
  }
  ScratchFolder dir;
};

constexpr const char* NoDeviceWarning = "warning: no sound device (";

TEST_F(GameSoundFiles, WithoutASoundDeviceTheGameSaysSoInOneLineAndNothingElse) {
  const Finished f = RunGame(dir, dir.PathOf("resources"), 60.0);
  EXPECT_EQ(f.Status, 0) << f.Err;
  EXPECT_EQ(Lines(f.Err), 1u) << f.Err;
  EXPECT_EQ(f.Err.rfind(NoDeviceWarning, 0), 0u) << f.Err;
}

// A hostile music file ends in one warning naming it, the game plays on silent, quickly and
// without the memory the file asks for.
TEST_F(GameSoundFiles, AHostileMusicFileIsRefusedInOneLineAndTheGamePlaysOn) {
  // The untouched run has to come first: the loop below overwrites the music file, and its peak is
  // the measure for the others.
  const Finished honest = RunGame(dir, dir.PathOf("resources"), 60.0);
  ASSERT_EQ(honest.Status, 0) << honest.Err;
  struct Case {
    const char* Name;
    WavRecipe Recipe;
    const char* Reason;
  };
  std::vector<Case> cases;
  {
    // A small file can stand for a very long sound: 24000 one-byte samples at 1 Hz last 24000
    // seconds in mono, over six hours.
    WavRecipe r;
    r.Bits = 8;
    r.SampleRate = 1;
    r.DataBytes = 24000;
    cases.push_back({"8-bit at 1 Hz", r, "1 Hz"});
  }
  {
    WavRecipe r;
    r.SampleRate = 100;
    r.DataBytes = 2000000;
    cases.push_back({"2 MB at 100 Hz", r, "100 Hz"});
  }
  {
    // Even in stereo, 2000000 one-byte samples at 4000 Hz last 250 seconds, well past the 96 s the
    // refusal has to mention.
    WavRecipe r;
    r.Bits = 8;
    r.SampleRate = 4000;
    r.DataBytes = 2000000;
    cases.push_back({"2 MB 8-bit at 4 kHz", r, "96 s"});
  }
  {
    WavRecipe r;
    r.DataClaim = 0xFFFFFFF0u;
    cases.push_back({"data claims 4 GiB", r, "claims"});
  }
  {
    // Here the header is left as it was and the file is shortened, yet the same word is expected
    // as for the inflated claim.
    WavRecipe r;
    r.DataBytes = 200000;
    r.CutTo = 5000;
    cases.push_back({"cut short", r, "claims"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    dir.WriteFile("resources/Audio/bgm_ingame.wav", MakeWav(c.Recipe));
    const Finished f = RunGame(dir, dir.PathOf("resources"), 30.0);
    EXPECT_EQ(f.Status, 0) << f.Err;
    EXPECT_LT(f.Seconds, 10.0);
    // Beside the game's own footprint in the same build, the file costs next to nothing.
    EXPECT_LT(f.PeakKilobytes, honest.PeakKilobytes + 100 * 1024) << honest.PeakKilobytes;
    // The device warning, then the file's.
    ASSERT_EQ(Lines(f.Err), 2u) << f.Err;
    // With exactly two lines, the text after the first line end is the second warning.
    const std::string refusal = f.Err.substr(f.Err.find('\n') + 1);
    EXPECT_NE(refusal.find("warning: sound Audio/bgm_ingame.wav refused: "), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(c.Reason), std::string::npos) << refusal;
  }
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
