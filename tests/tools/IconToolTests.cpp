// The desktop icon: the art tool draws the shipped template at every size asked, as PNGs of
// exactly that size in the folders desktops look in, and refuses sizes and templates it
// cannot honour without writing anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Atlas {
namespace {

using Testing::ReadFileBytes;
using Testing::ScratchFolder;

// Width and height come straight from the PNG header, so the test needs no decoder. The signature
// takes 8 bytes and the IHDR length and type another 8, which puts the width at offset 16 and the
// height at 20. Anything that is not a PNG gives {0, 0}, which matches no expected size.
std::pair<int, int> PngSize(const std::string& bytes) {
  // The second number ends at byte 23, hence at least 24 bytes. The comparison starts at 1 because
  // byte 0 of the signature is not a letter.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](size_t at) {
    // Without the unsigned casts a byte of 0x80, as in a width of 128, could be sign-extended and
    // spoil the sum. The bytes 00 00 01 00 give 256.
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be(16), be(20)};
}

// Returns the tool's exit code and leaves its messages in err.txt, which each run overwrites. Only
// the tool's path is quoted here, so callers quote any path inside args themselves.
int RunTool(const ScratchFolder& dir, const std::string& args) {
  // Leak detection is off so that a leak report cannot turn a successful run into a non-zero exit
  // code.
  return dir.Run(std::string("ASAN_OPTIONS=detect_leaks=0 ") + ScratchFolder::Quote(BRINDLEMOOR_ATLAS_TOOL) + " " +
                 args + " 2>err.txt >out.txt");
}

TEST(IconTool, DrawsTheShippedIconAtEverySizeIntoTheIconTheme) {
  ScratchFolder dir;
  const std::string svg = std::string(BRINDLEMOOR_SOURCE_DIR) + "/resources/art/icon/brindlemoor.svg";
  ASSERT_EQ(RunTool(dir, "--icon " + ScratchFolder::Quote(svg) + " --icon-sizes 64,128,256 --icon-out icons"), 0)
      << dir.ReadFile("err.txt");
  for (int n : {64, 128, 256}) {
    // The picture takes its name from the template, brindlemoor.svg giving brindlemoor.png, under
    // one folder for each size.
    const std::string file = dir.PathOf("icons/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/brindlemoor.png");
    const std::string png = ReadFileBytes(file);
    EXPECT_EQ(PngSize(png), std::make_pair(n, n)) << file;
    // Colour type 6: the rounded corners need an alpha channel.
    ASSERT_GE(png.size(), 26u);
    // Byte 24 holds the bit depth and byte 25 the colour type, which is why 26 bytes are asserted
    // first.
    EXPECT_EQ(static_cast<int>(png[25]), 6) << file;
  }
}

TEST(IconTool, DrawsTheWindowIconAsOneFileAndTheBuildShipsIt) {
  ScratchFolder dir;
  const std::string svg = std::string(BRINDLEMOOR_SOURCE_DIR) + "/resources/art/icon/brindlemoor.svg";
  ASSERT_EQ(RunTool(dir, "--icon " + ScratchFolder::Quote(svg) + " --icon-sizes 128 --icon-file Art/Icon/window.png"), 0)
      << dir.ReadFile("err.txt");
  const std::string png = ReadFileBytes(dir.PathOf("Art/Icon/window.png"));
  EXPECT_EQ(PngSize(png), std::make_pair(128, 128));
  // The built resources carry the same picture, where the game looks for its window icon.
  EXPECT_EQ(ReadFileBytes(std::string(BRINDLEMOOR_RESOURCE_DIR) + "/Art/Icon/brindlemoor.png"), png);
  // One file takes one size.
  EXPECT_EQ(RunTool(dir, "--icon " + ScratchFolder::Quote(svg) + " --icon-sizes 64,128 --icon-file two.png"), 1);
  // err.txt now belongs to the second run, the one that was refused.
  EXPECT_NE(dir.ReadFile("err.txt").find("one icon size"), std::string::npos) << dir.ReadFile("err.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("two.png")));
}

TEST(IconTool, RefusesWhatItCannotDrawAndWritesNothing) {
  struct Case {
    const char* Svg;
    const char* Sizes;
    const char* Mentions;
  };
  // Three bad size lists come first, then an unclosed element and an unfinished placeholder. In
  // the first and third rows a valid 64 precedes the bad entry, so the whole list must be checked
  // before anything is drawn.
  const Case cases[] = {
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w}}\" height=\"{{h}}\"/>", "64,x", "icon sizes"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w}}\" height=\"{{h}}\"/>", "8", "icon sizes"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w}}\" height=\"{{h}}\"/>", "64,,128", "icon sizes"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w}}\" height=\"{{h}}\"><rect></svg>", "64", "at 64x64"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w + }}\" height=\"{{h}}\"/>", "64", "at 64x64"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's output from being taken for another's.
    ScratchFolder dir;
    dir.WriteFile("bad.svg", c.Svg);
    EXPECT_EQ(RunTool(dir, "--icon bad.svg --icon-sizes " + std::string(c.Sizes) + " --icon-out icons"), 1) << c.Sizes;
    const std::string err = dir.ReadFile("err.txt");
    EXPECT_NE(err.find(c.Mentions), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("icons/64x64/apps/bad.png"))) << c.Svg;
  }
}

}  // namespace
}  // namespace Brindlemoor::Atlas
