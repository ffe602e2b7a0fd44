// Messages quote file names and lines from files: control bytes must not reach the terminal.
#include "engine/scene/Printable.h"

#include <gtest/gtest.h>

#include <string>

using namespace Brindlemoor::Engine;

TEST(EnginePrintable, ControlBytesAreWrittenAsEscapes) {
    EXPECT_EQ(Printable("plain ü text"), "plain ü text");
    EXPECT_EQ(Printable("a\x1b[31mb\x07\n\t\r\x7f"), "a\\x1b[31mb\\x07\\n\\t\\r\\x7f");
    EXPECT_EQ(Printable(std::string("nul\0end", 7)), "nul\\x00end");
}
