// The --input file as the game reads it: what is wrong is named, with the line, and the run
// stops before any window opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

std::string Game() {
  return (std::filesystem::path(BuiltResourcePath("")) / ".." / "app" / "brindlemoor").lexically_normal().string();
}

TEST(GameInputFile, BadFilesStopTheRunWithStatusTwoAndSayWhy) {
  if (!std::filesystem::exists(Game())) GTEST_SKIP() << "the game is not built";
  ScratchFolder dir;
  dir.WriteFile("bad_line.txt", "# frame, x, y\n0, 10, 10\n\n4, 10\n");
  dir.WriteFile("far_tap.txt", "0, 10, 10\n1, 1e30, 10\n");
  dir.MakeFolder("a_folder");
  struct Case {
    const char* File;
    const char* Says;
  };
  for (const Case c : {Case{"bad_line.txt", "bad_line.txt: line 4: "}, Case{"far_tap.txt", "far_tap.txt: line 2: "},
                       Case{"a_folder", "cannot read 'a_folder'"}, Case{"/dev/zero", "cannot read '/dev/zero'"},
                       Case{"missing.txt", "cannot read 'missing.txt'"}}) {
    // /dev/zero has no end, so a reader that waits for one would hang. The KILL after 60 seconds
    // turns such a hang into a status other than 2.
    const int code = dir.Run("env -u DISPLAY timeout -s KILL 60 " + ScratchFolder::Quote(Game()) +
                             " --headless --frames 3 --data-dir data --input " + c.File + " 2>err.txt");
    const std::string err = dir.ReadFile("err.txt");
    EXPECT_EQ(code, 2) << c.File << ": " << err;
    EXPECT_NE(err.find(c.Says), std::string::npos) << err;
    // Empty output would pass here too, since find gives npos and size() - 1 wraps to the same
    // value. The check before this one rules that out.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

}  // namespace
}  // namespace Brindlemoor::Testing
