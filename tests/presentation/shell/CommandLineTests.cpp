/*
 * Feeds argument lists and script text to ParseCommandLine and ParsePressScript and checks the
 * results they return. Both results carry an Error text beside their data, so accepted input is
 * checked value by value and refused input by Ok() and the wording of the error. The tests keep
 * their input local and share no state, so their order does not matter. The last one ties the
 * largest window to the memory a texture may take.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/shell/CommandLine.h"

namespace Brindlemoor::Presentation {
namespace {

TEST(CommandLine, ReadsEveryOptionInBothForms) {
  // Values come both as the next argument and after an equals sign. The -7 starts with a dash and
  // must still be taken as the value of --seed, not as an option.
  const CommandLineResult r = ParseCommandLine({"--headless", "--frames", "120", "--fixed-dt=0.016", "--screenshot",
                                                "shot.png", "--size", "540x960", "--data-dir=/tmp/d", "--seed", "-7",
                                                "--input", "taps.txt", "--resources", "res", "--time-first-frame"});
  ASSERT_TRUE(r.Ok()) << r.Error;
  const CommandLineOptions& o = r.Options;
  EXPECT_TRUE(o.Headless);
  EXPECT_EQ(o.Frames, 120);
  EXPECT_FLOAT_EQ(*o.FixedDt, 0.016f);
  EXPECT_EQ(o.ScreenshotPath, "shot.png");
  EXPECT_EQ(o.Width, 540);
  EXPECT_EQ(o.Height, 960);
  EXPECT_EQ(o.DataDir, "/tmp/d");
  EXPECT_EQ(o.Seed, -7);
  EXPECT_EQ(o.InputPath, "taps.txt");
  EXPECT_EQ(o.ResourcesDir, "res");
  EXPECT_TRUE(o.TimeFirstFrame);
}

TEST(CommandLine, DefaultsWhenEmpty) {
  const CommandLineResult r = ParseCommandLine({});
  ASSERT_TRUE(r.Ok());
  EXPECT_FALSE(r.Options.Headless);
  // Without the option there is no value at all, rather than a 0, which would itself be refused as
  // a frame count.
  EXPECT_FALSE(r.Options.Frames.has_value());
  EXPECT_EQ(r.Options.Seed, 0);
  EXPECT_FALSE(r.Options.TimeFirstFrame);
}

TEST(CommandLine, BadValuesNameTheOption) {
  struct Case {
    std::vector<std::string> Args;
    const char* Mentions;
  };
  // Numbers must be read whole and in range: 12x has a tail, 0,016 must not pass as 0, and
  // 3000000000 is above the largest 32-bit int, 2147483647.
  const Case cases[] = {
      {{"--frames", "0"}, "--frames"},          {{"--frames", "12x"}, "--frames"},
      {{"--frames", "99999999999"}, "--frames"}, {{"--frames"}, "needs a value"},
      {{"--fixed-dt", "-0.1"}, "--fixed-dt"},   {{"--fixed-dt", "nan"}, "--fixed-dt"},
      {{"--fixed-dt", "0,016"}, "--fixed-dt"},  {{"--size", "540"}, "--size"},
      {{"--size", "0x960"}, "--size"},          {{"--size", "540x960x2"}, "--size"},
      {{"--size", "100000x10"}, "--size"},      {{"--seed", "3000000000"}, "--seed"},
      {{"--screenshot="}, "--screenshot"},      {{"--headless=yes"}, "--headless"},
      {{"--resources="}, "--resources"},        {{"--resources"}, "needs a value"},
      {{"--window"}, "unknown option"},         {{"shot.png"}, "unknown option"},
  };
  for (const Case& c : cases) {
    const CommandLineResult r = ParseCommandLine(c.Args);
    EXPECT_FALSE(r.Ok()) << c.Args[0];
    EXPECT_NE(r.Error.find(c.Mentions), std::string::npos) << r.Error;
    EXPECT_EQ(r.Error.find('\n'), std::string::npos) << "one line: " << r.Error;
  }
}

TEST(PressScript, ReadsLinesInFrameOrder) {
  // Commas, blanks, a comment, an empty line and a CRLF ending are mixed on purpose. Frames 30, 5,
  // 30 come out as 5, 30, 30.
  const PressScriptResult r = ParsePressScript("# frame, x, y\n30, 270, 800\n\n5 10.5 20\r\n30,1,2\n");
  ASSERT_TRUE(r.Ok()) << r.Error;
  ASSERT_EQ(r.Presses.size(), 3u);
  EXPECT_EQ(r.Presses[0].Frame, 5);
  EXPECT_FLOAT_EQ(r.Presses[0].X, 10.5f);
  EXPECT_EQ(r.Presses[1].Frame, 30);
  EXPECT_FLOAT_EQ(r.Presses[1].X, 270.0f);
  EXPECT_FLOAT_EQ(r.Presses[2].X, 1.0f);  // same frame keeps file order
}

TEST(PressScript, FirstBadLineIsNamed) {
  for (const char* text : {"1, 2\n", "x, 1, 2\n", "-1, 1, 2\n", "1, 2, inf\n", "1, 2, 3, 4\n"}) {
    const PressScriptResult r = ParsePressScript(std::string("0, 1, 1\n") + text);
    EXPECT_FALSE(r.Ok()) << text;
    EXPECT_EQ(r.Error.rfind("line 2:", 0), 0u) << r.Error;
    EXPECT_TRUE(r.Presses.empty());
  }
}

}  // namespace
}  // namespace Brindlemoor::Presentation

namespace Brindlemoor::Presentation {
namespace {

// A window is bounded by its pixels as well as its sides: its frame stays within what the
// pictures may take.
TEST(CommandLine, SizeIsRefusedPastTheMostPixelsAFrameMayHave) {
  struct Case {
    const char* Size;
    bool Ok;
  };
  // 16384x3072 is 50331648 pixels and passes; 7095x7095 is 50339025 and fails, though both its
  // sides are far shorter than 16384.
  const Case cases[] = {
      {"16384x3072", true}, {"3072x16384", true}, {"7094x7094", true}, {"7680x4320", true},
      {"16384x3073", false}, {"7095x7095", false}, {"16384x16384", false},
  };
  for (const Case& c : cases) {
    const CommandLineResult r = ParseCommandLine({"--size", c.Size});
    EXPECT_EQ(r.Ok(), c.Ok) << c.Size << ": " << r.Error;
  }
  const CommandLineResult r = ParseCommandLine({"--size", "16384x16384"});
  EXPECT_EQ(r.Error, "--size 16384x16384 is 268435456 pixels, above the limit of " + std::to_string(MaxWindowPixels) +
                         " (a frame within the memory the pictures may take)");
  EXPECT_EQ(MaxWindowPixels * 4, Engine::Texture::MaxLoadedBytes);
}

}  // namespace
}  // namespace Brindlemoor::Presentation
