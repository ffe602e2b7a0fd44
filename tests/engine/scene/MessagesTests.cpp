// What the game writes to stderr quotes files and the command line: every line goes out with its
// control bytes escaped, whole, as one line.
#include "engine/scene/Messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace Brindlemoor::Engine;

namespace {

using namespace std::string_literals;

struct Shown {
    std::string Text;
    std::string Printed;
};

TEST(EngineMessages, ControlBytesDelAndNulAreShownEscapedAndNothingElseChanges) {
    const Shown cases[] = {
        {"plain ascii, punctuation: ~!@#$%^&*()[]{}", "plain ascii, punctuation: ~!@#$%^&*()[]{}"},
        {"UTF-8 kept: ü 黄色 🐜", "UTF-8 kept: ü 黄色 🐜"},
        {"a terminal colour \x1b[31mred\x1b[0m", "a terminal colour \\x1b[31mred\\x1b[0m"},
        {"a title \x1b]0;pwned\x07", "a title \\x1b]0;pwned\\x07"},
        {"line\nerror: fake", "line\\nerror: fake"},
        {"cr\rover", "cr\\rover"},
        {"tab\there", "tab\\there"},
        {"nul\0after"s, "nul\\x00after"},
        {"\0"s, "\\x00"},
        {"del\x7f", "del\\x7f"},
        {"\x01\x1f", "\\x01\\x1f"},
        // Already escaped text comes through unchanged, so escaping twice does no harm.
        {"\\x1b and \\n", "\\x1b and \\n"},
        {"", ""},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.Printed);
        EXPECT_EQ(Printable(c.Text), c.Printed);
        EXPECT_EQ(Printable(Printable(c.Text)), c.Printed);
    }
}

TEST(EngineMessages, AMessageIsOneWholeEscapedLine) {
    testing::internal::CaptureStderr();
    WriteMessage("error: bundle entry 'a\nerror: fake\0tail\x07'"s);
    Warn("sound \x1b[2Jx.wav refused"s);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "error: bundle entry 'a\\nerror: fake\\x00tail\\x07'\n"
                   "warning: sound \\x1b[2Jx.wav refused\n");
}

}  // namespace
