// The game on a settings folder it cannot write: it says so once and plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

TEST(GameDataFolder, AReadOnlyFolderGivesOneWarningAndTheGamePlaysOn) {
  const std::string game =
      (std::filesystem::path(BuiltResourcePath("")) / ".." / "app" / "brindlemoor").lexically_normal().string();
  if (!std::filesystem::exists(game)) GTEST_SKIP() << "the game is not built";
  // Root writes anywhere, so as root the game runs as nobody.
  std::string asUser;
  if (::geteuid() == 0) {
    // A non-zero status means the shell found no setpriv. Running as root instead would prove
    // nothing, so the test is skipped.
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv to leave root";
    asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  ScratchFolder dir;
  dir.MakeFolder("data");
  // In a root run, uid 65534 does not own these folders. The outer one is opened to everybody so
  // that it can reach data, which it may list and enter but not write to.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
  std::filesystem::permissions(dir.PathOf("data"), std::filesystem::perms(0555));
  const int code = dir.Run("env -u DISPLAY " + asUser + "timeout -s KILL 120 " + ScratchFolder::Quote(game) +
                           " --headless --frames 30 --data-dir data 2>err.txt");
  // The mode is put back before the first check, so no result leaves the folder read-only.
  std::filesystem::permissions(dir.PathOf("data"), std::filesystem::perms(0755));
  const std::string err = dir.ReadFile("err.txt");
  EXPECT_EQ(code, 0) << err;
  // One newline after 30 frames shows that the warning does not come back with each frame.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("settings could not be saved"), std::string::npos) << err;
  // A failed save must not leave an empty or partial file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.PathOf("data")));
}

}  // namespace
}  // namespace Brindlemoor::Testing
