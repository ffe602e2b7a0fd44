/*
 * Feeds raw bytes to TextDecoder::Decode and compares the UTF-8 that comes back. One parameterized
 * test serves two tables: the first covers how a leading byte order mark selects the encoding, the
 * second how broken UTF-8 is replaced. Malformed input never fails the call in these cases; it
 * yields replacement characters.
 */
#include "core/values/TextDecoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace Brindlemoor::Core {
namespace {

struct DecodeCase {
  const char* Label;
  std::string Bytes;
  std::string Expected;  // UTF-8
};

// GoogleTest finds this through the argument's namespace, so a failing case prints its label, not
// raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.Label; }

// U+FFFD, the replacement character, in UTF-8.
const std::string Fffd = "\xEF\xBF\xBD";

class TextDecoderTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TextDecoderTable, DecodesToUtf8) {
  const DecodeCase& c = GetParam();
  EXPECT_EQ(TextDecoder::Decode(c.Bytes), c.Expected) << c.Label;
}

using namespace std::string_literals;

// The s suffix keeps embedded NULs, which a plain literal would end at. Literals are split after a
// mark so that a following letter such as a is not read as another hex digit. In the little-endian
// pair, 3D D8 00 DE gives D83D DE00, which is U+1F600.
INSTANTIATE_TEST_SUITE_P(
    Marks, TextDecoderTable,
    ::testing::Values(
        DecodeCase{"empty", "", ""},
        DecodeCase{"plain UTF-8 with Chinese", "{\"\xE5\x85\xB3\":1}", "{\"\xE5\x85\xB3\":1}"},
        DecodeCase{"UTF-8 mark dropped", "\xEF\xBB\xBF{}", "{}"},
        DecodeCase{"UTF-8 mark alone", "\xEF\xBB\xBF", ""},
        DecodeCase{"mark later in the text is kept", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
        DecodeCase{"UTF-16 LE", "\xFF\xFE" "a\0-N"s, "a\xE4\xB8\xAD"},
        DecodeCase{"UTF-16 BE", "\xFE\xFF" "\0aN-"s, "a\xE4\xB8\xAD"},
        DecodeCase{"UTF-16 LE surrogate pair", "\xFF\xFE" "=\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        DecodeCase{"UTF-16 lone high surrogate before a letter", "\xFF\xFE" "=\xD8" "a\0"s, Fffd + "a"},
        DecodeCase{"UTF-16 lone low surrogate", "\xFE\xFF" "\xDE\x00"s, Fffd},
        DecodeCase{"UTF-16 odd trailing byte", "\xFF\xFE" "a\0b"s, "a" + Fffd},
        DecodeCase{"UTF-32 LE wins over UTF-16 LE", "\xFF\xFE\0\0" "a\0\0\0"s, "a"},
        DecodeCase{"UTF-32 BE", "\0\0\xFE\xFF" "\0\x01\xF6\x00"s, "\xF0\x9F\x98\x80"},
        DecodeCase{"UTF-32 beyond U+10FFFF", "\xFF\xFE\0\0" "\0\0\x11\0"s, Fffd},
        DecodeCase{"UTF-32 short tail", "\xFF\xFE\0\0" "a\0\0\0b\0"s, "a" + Fffd}));

// A cut but so far valid prefix costs one replacement: E4 B8 at the end gives one. A byte that
// cannot continue its lead costs one each: 80 may not follow E0, so E0 80 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    MalformedUtf8, TextDecoderTable,
    ::testing::Values(
        DecodeCase{"lone continuation byte", "a\x80z", "a" + Fffd + "z"},
        DecodeCase{"byte that starts nothing", "\xFF", Fffd},
        DecodeCase{"overlong two-byte form", "\xC0\xAF", Fffd + Fffd},
        DecodeCase{"overlong three-byte form", "\xE0\x80\x80", Fffd + Fffd + Fffd},
        DecodeCase{"encoded surrogate", "\xED\xA0\x80", Fffd + Fffd + Fffd},
        DecodeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd},
        DecodeCase{"sequence cut by the end", "a\xE4\xB8", "a" + Fffd},
        DecodeCase{"sequence cut by ASCII", "\xE4\xB8" "a", Fffd + "a"},
        DecodeCase{"four-byte character intact", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        DecodeCase{"NUL kept", "a\0b"s, "a\0b"s}));

}  // namespace
}  // namespace Brindlemoor::Core
