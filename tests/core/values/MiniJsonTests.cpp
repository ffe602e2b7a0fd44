/*
 * Pins down the behaviour of MiniJson in two stages: Parse turns text into a JsonValue tree, and
 * the As functions convert single values leniently, with a fallback for what does not fit. Typed
 * getters hand out pointers that are null when the value is of another kind, so tests assert the
 * kind or pointer first where a failure would otherwise lead to a null dereference. Syntax errors
 * are compared word for word, including a zero-based position, so a reworded message breaks these
 * tests. The parser accepts more than strict JSON, and the tests fix how much more.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {
namespace {

using Kind = JsonValue::Kind;

// The marker for success lets accepted and refused texts be compared the same way. The parsed
// value is dropped, so this shows just whether the text was accepted.
std::string ErrorOf(const std::string& text) {
  try {
    MiniJson::Parse(text);
  } catch (const FormatError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(MiniJsonTests, EmptyAndBlankTextsGiveNull) {
  // The cast gives the null pointer the type of a C string, so that form of Parse is the one
  // tested.
  EXPECT_TRUE(MiniJson::Parse(static_cast<const char*>(nullptr)).IsNull());
  EXPECT_TRUE(MiniJson::Parse("").IsNull());
  EXPECT_TRUE(MiniJson::Parse("  \r\n\t  ").IsNull());
}

TEST(MiniJsonTests, EveryUnicodeSpaceIsSkippedButNotTheByteOrderMark) {
  const char* spaces[] = {"\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00A0", "\u1680",
                          "\u2000", "\u2005", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
                          "\u3000"};
  for (const char* s : spaces) {
    // Puts the space into each gap, before the first bracket and after the last one too, so
    // skipping is tested around brackets, numbers and the comma.
    const std::string text = std::string(s) + "[" + s + "1" + s + "," + s + "2" + s + "]" + s;
    const JsonValue v = MiniJson::Parse(text);
    ASSERT_NE(v.GetList(), nullptr) << "space U+" << s;
    EXPECT_EQ(v.GetList()->size(), 2u);
  }
  // Neighbours of the set are not white space.
  EXPECT_EQ(ErrorOf("\u200B1"), "Unexpected char '\u200B' at 0");
  EXPECT_EQ(ErrorOf("\u00851\u3000"), "<no error>");
  EXPECT_EQ(ErrorOf("\xEF\xBB\xBF{}"), "Unexpected char '\uFEFF' at 0");
}

// what() ends at a NUL: one quoted from the text is spelt out, so the message stays whole.
TEST(MiniJsonTests, ANulQuotedInAnErrorIsSpeltOutAndTheMessageGoesOn) {
  // The explicit length keeps the NUL and the bracket after it; built from the bare literal, the
  // string would end at the NUL. The expected text holds a backslash, an x and two zeros, not a
  // NUL.
  EXPECT_EQ(ErrorOf(std::string("[1, \0]", 6)), "Unexpected char '\\x00' at 4");
  const std::string path("group11/lev\0el_001.json", 23);
  EXPECT_STREQ(MissingResourceError("Level entry missing in bundle: " + path).what(),
               "Level entry missing in bundle: group11/lev\\x00el_001.json");
}

TEST(MiniJsonTests, ObjectsKeepFirstOrderAndLastValue) {
  // The repeated "b" keeps its first place but takes its later value, and the comma before the
  // closing brace is allowed.
  const JsonValue v = MiniJson::Parse(R"({"b":1,"a":1,"b":2,"c":null,})");
  const JsonMap* m = v.GetMap();
  ASSERT_NE(m, nullptr);
  std::vector<std::string> keys;
  for (const auto& [k, value] : *m) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(*m->Find("b")->GetInt(), 2);
  // A member that is null is still found, as a pointer to a null value. Just a missing key gives a
  // null pointer, so callers can tell the two apart.
  ASSERT_NE(m->Find("c"), nullptr);
  EXPECT_TRUE(m->Find("c")->IsNull());
  EXPECT_EQ(m->Find("B"), nullptr);  // ordinal, case-sensitive
}

TEST(MiniJsonTests, LargeObjectsFindEveryKeyAfterRepeats) {
  // Past the size where a map switches to an index; repeats must still replace in place.
  std::string text = "{";
  for (int i = 0; i < 200; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Repeats the keys 0, 7, 14 and so on up to 196 with the value -1. The size must stay 200, since
  // a repeat replaces and does not append.
  for (int i = 0; i < 200; i += 7) text += "\"k" + std::to_string(i) + "\":-1,";
  text += "}";
  const JsonValue v = MiniJson::Parse(text);
  const JsonMap* m = v.GetMap();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->size(), 200u);
  for (int i = 0; i < 200; ++i) {
    const JsonValue* found = m->Find("k" + std::to_string(i));
    ASSERT_NE(found, nullptr) << i;
    EXPECT_EQ(*found->GetInt(), i % 7 == 0 ? -1 : i);
  }
  // Looks up a late key in a copy as well, because a copied map must still find its entries and
  // keep their order.
  const JsonMap copy = *m;
  EXPECT_EQ(*copy.Find("k199")->GetInt(), 199);
  EXPECT_EQ(copy.begin()->first, "k0");
}

TEST(MiniJsonTests, ArraysTrailingCommasAndEmptyContainers) {
  const JsonValue list = MiniJson::Parse("[1,2,]");
  ASSERT_NE(list.GetList(), nullptr);
  ASSERT_EQ(list.GetList()->size(), 2u);
  EXPECT_EQ(*(*list.GetList())[1].GetInt(), 2);
  EXPECT_TRUE(MiniJson::Parse("[]").GetList()->empty());
  EXPECT_TRUE(MiniJson::Parse("{}").GetMap()->empty());
  EXPECT_EQ(MiniJson::Parse(R"({"a":1,})").GetMap()->size(), 1u);
}

TEST(MiniJsonTests, LiteralWordsAndTrailingText) {
  // The word is matched and reading stops there. Text after the first complete value is not looked
  // at, which also covers the braces and words after the list below.
  EXPECT_EQ(*MiniJson::Parse("trueX").GetBool(), true);
  EXPECT_EQ(*MiniJson::Parse("false").GetBool(), false);
  EXPECT_TRUE(MiniJson::Parse("nullify").IsNull());
  EXPECT_EQ(*MiniJson::Parse("[1] and then } anything").GetList()->at(0).GetInt(), 1);
}

TEST(MiniJsonTests, ErrorMessagesAndPositions) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  // Positions point at the offending character after blanks are skipped: in {"a" 1} the 1 is at 5.
  // A bad word is reported at its start, so [fals] gives 1. When the text ends where a member's
  // value should be, it is the object that complains about the missing comma or brace, at 5. In
  // the emoji row the emoji takes 2 and 3, the quote 4 and the blank 5, which puts the 1 at 6.
  const Case cases[] = {
      {"[1,,2]", "Unexpected char ',' at 3"},
      {"[,1]", "Unexpected char ',' at 1"},
      {"[1 2]", "Expected ',' or ']' in array at 3"},
      {R"({"a" 1})", "Expected ':' at 5"},
      {"{a:1}", "Expected '\"' at 1"},
      {R"({"a":1 "b":2})", "Expected ',' or '}' in object at 7"},
      {"{", "Unterminated object"},
      {R"({"a":1,)", "Unterminated object"},
      {"[", "Unterminated array"},
      {"[1,", "Unterminated array"},
      {R"({"a":)", "Expected ',' or '}' in object at 5"},
      {"[1", "Expected ',' or ']' in array at 2"},
      {R"({"a")", "Expected ':' at 4"},
      {"tru", "Invalid token at 0"},
      {"nul", "Invalid token at 0"},
      {"[fals]", "Invalid token at 1"},
      {"True", "Unexpected char 'T' at 0"},
      {"+1", "Unexpected char '+' at 0"},
      {".5", "Unexpected char '.' at 0"},
      {"\"abc", "Unterminated string"},
      {"\"ab\\", "Unterminated escape"},
      {"\"\\u41\"", "Invalid unicode escape"},
      {"\"\\u41", "Invalid unicode escape"},
      // Positions count UTF-16 code units: a Chinese character is one, an emoji two.
      {"{\"中文\":1 \"b\":2}", "Expected ',' or '}' in object at 8"},
      {"[\"\xF0\x9F\x98\x80\" 1]", "Expected ',' or ']' in array at 6"},
      {"\u3000\u3000x", "Unexpected char 'x' at 2"},
      {"[中]", "Unexpected char '中' at 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.Text), c.Message) << c.Text;
}

TEST(MiniJsonTests, NumberConversionFailuresAreFormatErrors) {
  for (const char* text : {"-", "-e5", "1e", "1e+", "[-]", "\"\\uZZZZ\"", "\"\\u    \"", "\"\\u-001\""}) {
    EXPECT_THROW(MiniJson::Parse(text), FormatError) << text;
  }
}

TEST(MiniJsonTests, Numbers) {
  struct IntCase {
    const char* Text;
    std::int64_t Value;
  };
  // Digits without a point or exponent give an Int as long as they fit 64 bits. Leading zeros are
  // allowed, and -0 becomes a plain 0.
  const IntCase ints[] = {
      {"12", 12},
      {"007", 7},
      {"-0", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
  };
  for (const IntCase& c : ints) {
    const JsonValue v = MiniJson::Parse(c.Text);
    // Fixes the kind as well as the value, since 12 and 12.0 would compare equal as numbers.
    ASSERT_EQ(v.GetKind(), Kind::Int) << c.Text;
    EXPECT_EQ(*v.GetInt(), c.Value) << c.Text;
  }
  struct DoubleCase {
    const char* Text;
    double Value;
  };
  // A point or an exponent makes a Double even for whole values. 9223372036854775808 is one more
  // than the largest 64-bit integer, so it turns into a Double instead of wrapping. Too large an
  // exponent gives infinity and too small a one gives 0, neither an error. -.5 is accepted
  // although .5 without a sign is refused above.
  const DoubleCase doubles[] = {
      {"12.0", 12.0},
      {"1.", 1.0},
      {"1e2", 100.0},
      {"1E+2", 100.0},
      {"25e-1", 2.5},
      {"-.5", -0.5},
      {"9223372036854775808", 9223372036854775808.0},
      {"0.1", 0.1},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e-400", 0.0},
      {"0.000e-999", 0.0},
  };
  for (const DoubleCase& c : doubles) {
    const JsonValue v = MiniJson::Parse(c.Text);
    ASSERT_EQ(v.GetKind(), Kind::Double) << c.Text;
    EXPECT_EQ(*v.GetDouble(), c.Value) << c.Text;
  }
}

TEST(MiniJsonTests, StringsAndEscapes) {
  struct Case {
    const char* Text;
    const char* Value;
  };
  // An unknown escape gives the escaped character itself: \q is q, and a backslash before a
  // Chinese character just vanishes. A raw line break inside a string is accepted too.
  const Case cases[] = {
      {R"("\u0041\q\/")", "Aq/"},
      {R"("\"\\\b\f\n\r\t")", "\"\\\b\f\n\r\t"},
      {"\"line\nbreak\"", "line\nbreak"},
      {R"("\u4E2D\u6587")", "中文"},
      {R"("\u 41 ")", "A"},  // blanks inside the four digits are tolerated
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {R"("\uD83Dx")", "\uFFFDx"},                // a lone half cannot be UTF-8
      {R"("\uDE00")", "\uFFFD"},
      {"\"中文\\中\"", "中文中"},
      {R"("")", ""},
  };
  for (const Case& c : cases) {
    const JsonValue v = MiniJson::Parse(c.Text);
    ASSERT_NE(v.GetString(), nullptr) << c.Text;
    EXPECT_EQ(*v.GetString(), c.Value) << c.Text;
  }
}

TEST(MiniJsonTests, NestingBeyondTheLimitIsRefusedWithItsPosition) {
  // The constant drives the lengths, but the messages below spell out 512, so a change of MaxDepth
  // needs both changed.
  const int limit = MiniJson::MaxDepth;
  const std::string ok = std::string(limit, '[') + std::string(limit, ']');
  EXPECT_NO_THROW(MiniJson::Parse(ok));
  const std::string deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
  // Positions start at 0, so the bracket at 512 is the 513th, the first one too deep.
  EXPECT_EQ(ErrorOf(deep), "Nesting deeper than 512 at 512");
  std::string objects;
  // Each level adds five characters, which puts the refused brace at 512 * 5 = 2560. The objects
  // are left unclosed, as the depth error must come before the end of the text is reached.
  for (int i = 0; i <= limit; ++i) objects += "{\"a\":";
  EXPECT_EQ(ErrorOf(objects), "Nesting deeper than 512 at " + std::to_string(limit * 5));
  // Far deeper than any stack would take: still just an error.
  EXPECT_THROW(MiniJson::Parse(std::string(1000000, '[')), FormatError);
}

TEST(MiniJsonTests, AsIntConversions) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
  struct Case {
    JsonValue V;
    // Chosen to differ from what a successful conversion in the same row would give, so a result
    // equal to it means that the value was refused.
    std::int32_t Default;
    std::int32_t Expected;
  };
  // The kinds treat overflow differently. Integers keep their low 32 bits: 4294967297 is 2^32 + 1
  // and gives 1, and 2147483648 wraps to the minimum. Doubles drop the fraction and stop at the
  // nearest end of the range, with NaN giving 0. Text must be a whole decimal integer within
  // range, with blanks around it and one sign allowed; otherwise the default is returned.
  const Case cases[] = {
      {JsonValue(), 9, 9},
      {JsonValue(true), 9, 1},
      {JsonValue(false), 9, 0},
      {JsonValue(std::int64_t{4294967297}), 9, 1},
      {JsonValue(std::int64_t{2147483648}), 9, Min},
      {JsonValue(std::int64_t{-1}), 9, -1},
      {JsonValue(std::int32_t{-7}), 9, -7},
      {JsonValue(-2.9), 9, -2},
      {JsonValue(2.9), 9, 2},
      {JsonValue(nan), 9, 0},
      {JsonValue(1e10), 9, Max},
      {JsonValue(-1e10), 9, Min},
      {JsonValue(inf), 9, Max},
      {JsonValue(-inf), 9, Min},
      {JsonValue(2147483647.5), 9, Max},
      {JsonValue(-2147483648.9), 9, Min},
      {JsonValue(" 42 "), 9, 42},
      {JsonValue("+7"), 9, 7},
      {JsonValue("-2147483648"), 9, Min},
      {JsonValue("2147483648"), 9, 9},
      {JsonValue("99999999999999999999999"), 9, 9},
      {JsonValue("4.0"), 7, 7},
      {JsonValue("1e3"), 7, 7},
      {JsonValue("1,000"), 7, 7},
      {JsonValue("0x10"), 7, 7},
      {JsonValue("- 5"), 7, 7},
      {JsonValue("--5"), 7, 7},
      {JsonValue(""), 7, 7},
      {JsonValue("  "), 7, 7},
      {JsonValue(JsonMap()), 7, 7},
      {JsonValue(JsonList()), 7, 7},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Reports the index, because several rows hold blank or empty text that could not be told
    // apart in a message.
    EXPECT_EQ(MiniJson::AsInt(cases[i].V, cases[i].Default), cases[i].Expected) << "case " << i;
  }
  EXPECT_EQ(MiniJson::AsInt(nullptr, 3), 3);
}

TEST(MiniJsonTests, AsFloatConversions) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    JsonValue V;
    float Expected;
  };
  // Unlike AsInt, text may have a fraction or an exponent, and text too large for a float gives
  // infinity and not the default. 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to
  // 16777216. An unfinished number such as "1e" gives the default.
  const Case cases[] = {
      {JsonValue(), 5.0f},
      {JsonValue(true), 5.0f},  // booleans do not convert to floats
      {JsonValue("1e3"), 1000.0f},
      {JsonValue(" -1.5 "), -1.5f},
      {JsonValue("+.25"), 0.25f},
      {JsonValue("70"), 70.0f},
      {JsonValue("abc"), 5.0f},
      {JsonValue("1,5"), 5.0f},
      {JsonValue("1e"), 5.0f},
      {JsonValue("."), 5.0f},
      {JsonValue("1e99"), inf},
      {JsonValue(std::int64_t{16777217}), 16777216.0f},
      {JsonValue(0.1), 0.1f},
      {JsonValue(1e300), inf},
      {JsonValue(-1e300), -inf},
      {JsonValue(1.5f), 1.5f},
      {JsonValue(JsonList()), 5.0f},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(MiniJson::AsFloat(cases[i].V, 5.0f), cases[i].Expected) << "case " << i;
  }
  // NaN passes through, where AsInt turns it into 0. It needs isnan, since NaN is not equal even
  // to itself.
  EXPECT_TRUE(std::isnan(MiniJson::AsFloat(JsonValue(std::numeric_limits<double>::quiet_NaN()), 5.0f)));
  EXPECT_EQ(MiniJson::AsFloat(nullptr, 2.0f), 2.0f);
}

TEST(MiniJsonTests, AsBoolAndAsStringConversions) {
  EXPECT_FALSE(MiniJson::AsBool(JsonValue("0"), true));
  // The same text with both defaults shows that unreadable text yields the default and not a fixed
  // answer.
  EXPECT_TRUE(MiniJson::AsBool(JsonValue("abc"), true));
  EXPECT_FALSE(MiniJson::AsBool(JsonValue("abc"), false));
  // The value goes to an integer first: 0.4 loses its fraction and counts as 0.
  EXPECT_FALSE(MiniJson::AsBool(JsonValue(0.4), true));
  EXPECT_TRUE(MiniJson::AsBool(JsonValue(std::int64_t{4294967296 + 2}), false));
  EXPECT_FALSE(MiniJson::AsBool(JsonValue(std::int64_t{4294967296}), true));  // low 32 bits are 0
  EXPECT_FALSE(MiniJson::AsBool(JsonValue(false), true));
  EXPECT_TRUE(MiniJson::AsBool(JsonValue(), true));
  EXPECT_TRUE(MiniJson::AsBool(JsonValue(JsonMap()), true));

  EXPECT_EQ(MiniJson::AsString(JsonValue(), "d"), "d");
  EXPECT_EQ(MiniJson::AsString(nullptr, "d"), "d");
  // Booleans become capitalised words, not the lower-case JSON spelling.
  EXPECT_EQ(MiniJson::AsString(JsonValue(true), "d"), "True");
  EXPECT_EQ(MiniJson::AsString(JsonValue(false), "d"), "False");
  EXPECT_EQ(MiniJson::AsString(JsonValue(std::int64_t{-5}), "d"), "-5");
  EXPECT_EQ(MiniJson::AsString(JsonValue(1.5), "d"), "1.5");
  EXPECT_EQ(MiniJson::AsString(JsonValue("普通"), "d"), "普通");
}

TEST(MiniJsonTests, DictAndListAccessors) {
  const JsonValue v = MiniJson::Parse(R"({"list":[1],"map":{},"n":null})");
  const JsonMap* m = MiniJson::AsDict(v);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MiniJson::AsList(v), nullptr);
  EXPECT_NE(MiniJson::AsList(m->Find("list")), nullptr);
  EXPECT_EQ(MiniJson::AsDict(m->Find("list")), nullptr);
  EXPECT_NE(MiniJson::AsDict(m->Find("map")), nullptr);
  EXPECT_EQ(MiniJson::AsDict(m->Find("n")), nullptr);
  // A null pointer is accepted and passed on, so the result of Find can go straight in without a
  // check for a missing key.
  EXPECT_EQ(MiniJson::AsList(m->Find("missing")), nullptr);
}

}  // namespace
}  // namespace Brindlemoor::Core
