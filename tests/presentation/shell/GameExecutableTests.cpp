/*
 * Starts the built game as a child process in a scratch folder and judges it from outside, by exit
 * status, stderr and the files it leaves. The fixture clears the display variables for a run and
 * sends both output streams to files in that folder, which the tests read once the process has
 * ended. Without a built game the tests are skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/platform/KeyValueStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

// The game built beside these tests (the build tree keeps its resources next to app/).
std::string GamePath() {
  return (std::filesystem::path(Brindlemoor::Testing::BuiltResourcePath("")) / ".." / "app" / "brindlemoor")
      .lexically_normal()
      .string();
}

class GameExecutable : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::filesystem::exists(GamePath())) GTEST_SKIP() << "the game is not built: " << GamePath();
  }
  // Runs the game with a clean environment for the display; its exit status, stderr kept.
  int Run(const std::string& env, const std::string& args) {
    return dir.Run("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + env + " " +
                   ScratchFolder::Quote(GamePath()) + " " + args + " 2>err.txt >out.txt");
  }
  std::string Err() { return dir.ReadFile("err.txt"); }

  ScratchFolder dir;
};

TEST_F(GameExecutable, WithoutADisplayItAsksForHeadlessInOneLine) {
  EXPECT_EQ(Run("", ""), 2);
  const std::string err = Err();
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  // The first newline must be the last character. Empty output would pass here too, as size() - 1
  // wraps round to npos, but the search above already needs text.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(GameExecutable, BadOptionsExitWithStatusTwo) {
  for (const char* args : {"--headless --frames -3", "--headless --size 540", "--headless --fixed-dt abc",
                           "--headless --input missing.txt", "--fullscreen"}) {
    EXPECT_EQ(Run("", args), 2) << args;
    EXPECT_FALSE(Err().empty()) << args;
  }
}

TEST_F(GameExecutable, HeadlessRunWritesTheScreenshotAndTheFirstRunsProgress) {
  dir.WriteFile("taps.txt", "# frame, x, y\n2, 270, 800\n");
  ASSERT_EQ(Run("", "--headless --frames 5 --size 270x480 --seed 7 --data-dir data --input taps.txt "
                    "--screenshot shot.png"),
            0)
      << Err();
  const std::string png = dir.ReadFile("shot.png");
  // Guards the substr below, which throws if it starts past the end; the letters of a PNG
  // signature begin at byte 1.
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Engine::KeyValueStore store{std::filesystem::path(dir.PathOf("data"))};
  // With -1 as the default, a missing key fails the check.
  EXPECT_EQ(store.GetInt("kvr_save_ver", -1), 2);
  EXPECT_EQ(store.GetInt("kvr_group", -1), 11);
  EXPECT_EQ(store.GetInt("kvr_level", -1), 1);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
