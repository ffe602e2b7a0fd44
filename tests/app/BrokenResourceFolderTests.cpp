// The game started on a resource folder with one thing broken at a time. Missing art draws
// nothing and missing sound is silent, so those play on; a broken manifest or level bundle
// stops start-up with its message and a headless run then exits non-zero. Never a crash
// (a signal or a sanitizer report) and never a hang.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <system_error>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

namespace fs = std::filesystem;

fs::path BuiltResources() { return fs::path(BuiltResourcePath("")).lexically_normal(); }
fs::path BuiltGame() { return (BuiltResources() / ".." / "app" / "brindlemoor").lexically_normal(); }

// Files in the copy are hard links to the build's own: every break removes the link first and
// writes a new file, so the build's resources are never changed.
void Replace(const fs::path& file, const std::string& bytes) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Truncate(const fs::path& file) {
  const std::string bytes = Read(file);
  Replace(file, bytes.substr(0, bytes.size() / 3));
}

struct Case {
  const char* Name;
  std::function<void(const fs::path& res)> Break;
  // Empty: the game plays on (exit 0). Otherwise it exits non-zero and stderr holds this.
  const char* Message;
  const char* Env = "";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

const fs::path Manifest = "Art/sprite_manifest.json";
const fs::path Bundle = "Levels/levels_bundle.bytes";

const Case Cases[] = {
    {"intact", [](const fs::path&) {}, ""},
    {"manifest_missing", [](const fs::path& r) { fs::remove(r / Manifest); }, ""},
    {"manifest_not_json", [](const fs::path& r) { Replace(r / Manifest, "{\"a\": {\"atlas\": [1, 2"); },
     "Art/sprite_manifest.json: Expected ',' or ']' in array at 21"},
    {"manifest_entry_without_ah",
     [](const fs::path& r) {
       Replace(r / Manifest, "{\"a\": {\"atlas\": \"atlas_ui\", \"x\": 0, \"y\": 0, \"w\": 4, \"h\": 4, \"aw\": 8}}");
     },
     "Art/sprite_manifest.json: Sprite manifest entry \"a\" has no \"ah\""},
    {"atlas_missing", [](const fs::path& r) { fs::remove(r / "Art/Atlases/atlas_board.png"); }, ""},
    {"atlas_truncated", [](const fs::path& r) { Truncate(r / "Art/Atlases/atlas_ui.png"); }, ""},
    {"atlas_not_png", [](const fs::path& r) { Replace(r / "Art/Atlases/atlas_units.png", "not a picture"); }, ""},
    {"every_atlas_truncated",
     [](const fs::path& r) {
       for (const auto& e : fs::directory_iterator(r / "Art/Atlases")) Truncate(e.path());
     },
     ""},
    {"tint_material_missing",
     [](const fs::path& r) {
       fs::remove(r / "Materials/AntTintV2Mat.mat");
       fs::remove(r / "Materials/AntTintV2Mat.json");
     },
     ""},
    {"music_missing", [](const fs::path& r) { fs::remove(r / "Audio/bgm_ingame.wav"); }, ""},
    {"clip_not_wav", [](const fs::path& r) { Replace(r / "Audio/sfx_ui_click.wav", "RIFF\x10\0\0\0WAVEjunk"); }, ""},
    {"music_truncated", [](const fs::path& r) { Truncate(r / "Audio/bgm_ingame.wav"); }, ""},
    // The game's text uses the system's fonts: a fontconfig that knows none stands for a missing font.
    {"no_font",
     [](const fs::path& r) { Replace(r / ".." / "fonts.conf", "<?xml version=\"1.0\"?><fontconfig></fontconfig>\n"); },
     "", "FONTCONFIG_FILE=fonts.conf"},
    {"bundle_missing", [](const fs::path& r) { fs::remove(r / Bundle); },
     "Missing Resources/Levels/levels_bundle.bytes"},
    {"bundle_truncated", [](const fs::path& r) { Truncate(r / Bundle); }, "Levels/levels_bundle.bytes: Level bundle is not a readable zip archive"},
    {"bundle_empty", [](const fs::path& r) { Replace(r / Bundle, ""); }, "Levels/levels_bundle.bytes: zipBytes is empty"},
    {"palette_not_json", [](const fs::path& r) { Replace(r / "Config/palette.json", "{\"colors\": [1,"); }, "Config/palette.json: Unterminated array"},
    {"standalone_folder_missing", [](const fs::path& r) { fs::remove_all(r / "Art/Standalone"); }, ""},
};

class BrokenResourceFolder : public ::testing::TestWithParam<Case> {
protected:
  void SetUp() override {
    if (!fs::exists(BuiltGame()) || !fs::exists(BuiltResources() / Bundle)) {
      GTEST_SKIP() << "the game or its resources are not built: " << BuiltGame();
    }
  }
  ScratchFolder dir;
};

TEST_P(BrokenResourceFolder, PlaysOnOrStopsWithItsMessageNeverCrashesNorHangs) {
  const Case& c = GetParam();
  // A linked copy of the game with a resource folder of its own, named on the command line.
  const fs::path root = dir.PathOf("game");
  const fs::path res = root / "resources";
  fs::create_directories(root);
  std::error_code ec;
  fs::copy(BuiltResources(), res, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
  if (ec) fs::copy(BuiltResources(), res, fs::copy_options::recursive);
  fs::create_hard_link(BuiltGame(), root / "brindlemoor", ec);
  if (ec) fs::copy_file(BuiltGame(), root / "brindlemoor");
  c.Break(res);
  // A few taps over the board and the buttons, so the views and the sounds are asked for.
  dir.WriteFile("taps.txt", "5, 135, 240\n10, 135, 400\n15, 40, 40\n20, 230, 450\n25, 135, 300\n");

  const std::string command = "cd game && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(c.Env) +
                              " timeout -s KILL 120 ./brindlemoor --headless --frames 30 --size 270x480 --seed 3 "
                              "--resources resources --data-dir data --input ../taps.txt 2>../err.txt >../out.txt";
  const int status = std::system(("cd " + ScratchFolder::Quote(dir.Path()) + " && " + command).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const int code = WEXITSTATUS(status);
  const std::string err = dir.ReadFile("err.txt");
  ASSERT_NE(code, 124) << "hung\n" << err;
  ASSERT_LT(code, 128) << "killed by signal " << code - 128 << "\n" << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("runtime error:"), std::string::npos) << err;
  if (*c.Message == '\0') {
    EXPECT_EQ(code, 0) << err;
  } else {
    EXPECT_NE(code, 0) << err;
    EXPECT_NE(err.find(c.Message), std::string::npos) << "expected \"" << c.Message << "\" in:\n" << err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenResourceFolder, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace Brindlemoor::Testing
