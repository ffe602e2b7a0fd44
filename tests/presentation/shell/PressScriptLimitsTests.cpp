#include <gtest/gtest.h>

#include <string>

#include "presentation/shell/CommandLine.h"

namespace Brindlemoor::Presentation {
namespace {

// Taps outside any window the game can open are refused by line; those on its edges are kept.
TEST(PressScript, CoordinatesOutsideAnyWindowAreRefusedByLine) {
  struct Case {
    const char* Line;
    bool Ok;
  };
  const Case cases[] = {
      {"3, 0, 0", true},          {"3, 16384, 16384", true}, {"3, 1e30, 5", false}, {"3, 5, 3.5e38", false},
      {"3, -1, 5", false},        {"3, 5, -0.5", false},     {"3, 16385, 5", false}, {"3, nan, 5", false},
      {"2147483648, 1, 1", false},
  };
  for (const Case& c : cases) {
    const PressScriptResult r = ParsePressScript(std::string("# taps\n") + c.Line + "\n");
    EXPECT_EQ(r.Ok(), c.Ok) << c.Line << ": " << r.Error;
    if (!c.Ok) {
      EXPECT_EQ(r.Error.rfind("line 2: ", 0), 0u) << r.Error;
    }
  }
}

TEST(PressScript, AHugeBadLineIsCutShortInTheMessage) {
  const std::string line = "1, 2, " + std::string(100000, '9') + "x";
  const PressScriptResult r = ParsePressScript(line);
  ASSERT_FALSE(r.Ok());
  EXPECT_EQ(r.Error.rfind("line 1: ", 0), 0u);
  EXPECT_LT(r.Error.size(), 200u) << r.Error;
  // A cut never splits a character: "é" is two bytes, and the cut falls inside them.
  const std::string wide = "1, 2, 3 " + std::string(71, 'a') + "\xC3\xA9" + std::string(20, 'b');
  const PressScriptResult w = ParsePressScript(wide);
  ASSERT_FALSE(w.Ok());
  EXPECT_EQ(w.Error.find("\xC3'"), std::string::npos) << w.Error;
  EXPECT_NE(w.Error.find("a...'"), std::string::npos) << w.Error;
}

}  // namespace
}  // namespace Brindlemoor::Presentation
