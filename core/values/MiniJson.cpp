/*
 * Parses JSON text into JsonValue trees and converts the values leniently to plain C++ types.
 * Parse runs a recursive-descent Parser that moves one byte position through the text and throws
 * FormatError at the first thing it cannot read. The As functions work on the finished tree and
 * return the caller's default, or null for containers, when a value does not convert. Numbers go
 * through from_chars and to_chars, which ignore the locale, and the helpers around them settle
 * signs, blanks and out-of-range results.
 */
#include "core/values/MiniJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/values/Errors.h"

namespace Brindlemoor::Core {

namespace {

// Lenient UTF-8 decoding: a malformed byte counts as one character (U+FFFD).
struct Decoded {
  // Length is the number of bytes to advance. It is at least 1 even for malformed input, so loops
  // that step by it come to an end.
  char32_t CodePoint;
  std::size_t Length;
};

// Needs i < t.size(). The lead byte supplies the top bits and each continuation byte adds six: E2
// 82 AC starts as 2, becomes 0x82, then 0x20AC, with length 3.
Decoded DecodeAt(std::string_view t, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(t[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  // A sequence cut off by the end of the text counts as one bad byte; the bytes after it are then
  // decoded on their own.
  if (i + len > t.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(t[i + k]);
    if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Surrogates and values past
  // U+10FFFF are not characters either.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, 1};
  return {cp, len};
}

std::size_t Utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Writes the shortest form and does not check for surrogates, so ParseString replaces unpaired
// ones with U+FFFD before calling.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The white space that number parsing in the data tools' runtime accepts around a number.
bool IsAsciiNumberSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimAsciiSpace(std::string_view s) {
  while (!s.empty() && IsAsciiNumberSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiNumberSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars reports both overflow and underflow as out of range; tell them apart by the
// decimal magnitude of the text (sign, digits, optional point and exponent).
template <typename F>
F OutOfRangeValue(std::string_view s) {
  // Expects text that from_chars has already matched as a number and found out of range; no syntax
  // is checked here.
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // Counts the decimal places of the first nonzero digit relative to the point. "123e400" gives 3
  // + 400 = 403 and becomes infinity; "0.001e-400" gives -2 - 400 = -402 and becomes zero.
  std::int64_t magnitude = 0;
  bool seenNonZero = false;
  while (i < s.size() && IsDigit(s[i])) {
    if (s[i] != '0') seenNonZero = true;
    if (seenNonZero) ++magnitude;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    // Leading zeros of the fraction lower the magnitude while no other digit came first.
    while (i < s.size() && IsDigit(s[i])) {
      if (!seenNonZero) {
        if (s[i] == '0') --magnitude; else seenNonZero = true;
      }
      ++i;
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) expNegative = s[i++] == '-';
    std::int64_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) {
      // Digits stop counting once the exponent reaches 1000000000, so a very long exponent cannot
      // overflow the 64-bit sum.
      if (exp < 1000000000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    magnitude += expNegative ? -exp : exp;
  }
  // Comparing with 0 is enough because out-of-range values lie far from magnitude 0 on either
  // side.
  const F value = magnitude > 0 ? std::numeric_limits<F>::infinity() : F(0);
  return negative ? -value : value;
}

// Each Parse method starts with _pos on the first character of its construct and leaves it just
// past the last one. The callers rely on this to look for a comma, colon or closing bracket next.
class Parser {
 public:
  explicit Parser(std::string_view text) : _text(text) {}

  // Only the first value is read; text after it is not examined.
  JsonValue ParseRoot() { return ParseValue(0); }

 private:
  bool AtEnd() const { return _pos >= _text.size(); }
  char Current() const { return _text[_pos]; }

  // Byte offset to the position the messages report: UTF-16 code units.
  std::size_t Utf16Position(std::size_t bytePos) const {
    // Rescans from the start of the text, a cost paid only when an error is reported. A two-byte é
    // counts as one unit, a four-byte emoji as two.
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytePos && i < _text.size();) {
      const Decoded d = DecodeAt(_text, i);
      units += Utf16Units(d.CodePoint);
      i += d.Length;
    }
    return units;
  }

  // Marked noreturn because ParseValue and ParseWord end in this call without returning a value.
  [[noreturn]] void Fail(const std::string& prefix, std::size_t bytePos,
                         const std::string& suffix = "") const {
    throw FormatError(prefix + std::to_string(Utf16Position(bytePos)) + suffix);
  }

  // U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
  // U+202F, U+205F, U+3000. The byte-order mark is not white space.
  void SkipWhitespace() {
    const std::size_t n = _text.size();
    while (_pos < n) {
      const auto b0 = static_cast<unsigned char>(_text[_pos]);
      if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) {
        ++_pos;
        continue;
      }
      // None of the multi-byte spaces starts with a byte below 0xC2.
      if (b0 < 0xC2) return;
      // Bytes past the end read as 0, which matches no pattern, so a truncated sequence is left
      // for the caller to handle.
      const auto b1 = _pos + 1 < n ? static_cast<unsigned char>(_text[_pos + 1]) : 0;
      if (b0 == 0xC2) {
        if (b1 == 0x85 || b1 == 0xA0) {
          _pos += 2;
          continue;
        }
        return;
      }
      const auto b2 = _pos + 2 < n ? static_cast<unsigned char>(_text[_pos + 2]) : 0;
      const bool space = (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) ||
                         (b0 == 0xE2 && b1 == 0x80 &&
                          ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) ||
                         (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) ||
                         (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80);
      if (!space) return;
      _pos += 3;
    }
  }

  JsonValue ParseValue(int depth) {
    SkipWhitespace();
    // Blank text is therefore null. Inside a container the missing value also reads as null, but
    // the container then fails on its missing separator or bracket.
    if (AtEnd()) return JsonValue();
    const char c = Current();
    switch (c) {
      case '"':
        return JsonValue(ParseString());
      case '[':
        return ParseArray(depth);
      case '{':
        return ParseObject(depth);
      case 't':
        return ParseWord("true", JsonValue(true));
      case 'f':
        return ParseWord("false", JsonValue(false));
      case 'n':
        return ParseWord("null", JsonValue());
      default:
        break;
    }
    if (c == '-' || IsDigit(c)) return ParseNumber();
    // Decodes the whole character so that the message does not show a lone byte of a longer
    // sequence.
    const Decoded d = DecodeAt(_text, _pos);
    std::string ch;
    AppendUtf8(ch, d.CodePoint);
    Fail("Unexpected char '" + ch + "' at ", _pos);
  }

  // The word is compared exactly; what follows it is not looked at.
  JsonValue ParseWord(std::string_view word, JsonValue value) {
    if (_text.size() - _pos >= word.size() && _text.substr(_pos, word.size()) == word) {
      _pos += word.size();
      return value;
    }
    // After a match such as "truex", the x is left for the caller: an object or array rejects it
    // as a missing separator.
    Fail("Invalid token at ", _pos);
  }

  // The root has depth 0, so MaxDepth nested containers are accepted and one more is refused. This
  // bounds the recursion through ParseValue.
  void CheckDepth(int depth) const {
    if (depth >= MiniJson::MaxDepth) {
      Fail("Nesting deeper than " + std::to_string(MiniJson::MaxDepth) + " at ", _pos);
    }
  }

  JsonValue ParseObject(int depth) {
    CheckDepth(depth);
    JsonMap map;
    for (;;) {
      ++_pos;  // past '{' or ','
      SkipWhitespace();
      if (AtEnd()) throw FormatError("Unterminated object");
      // This test also runs after a comma, so {"a":1,} is accepted and gives one member.
      if (Current() == '}') {
        ++_pos;
        return JsonValue(std::move(map));
      }
      std::string key = ParseString();
      SkipWhitespace();
      if (AtEnd() || Current() != ':') Fail("Expected ':' at ", _pos);
      ++_pos;
      // Set gives a repeated key its last value at its first position.
      map.Set(std::move(key), ParseValue(depth + 1));
      SkipWhitespace();
      if (!AtEnd() && Current() == ',') continue;
      if (!AtEnd() && Current() == '}') {
        ++_pos;
        return JsonValue(std::move(map));
      }
      Fail("Expected ',' or '}' in object at ", _pos);
    }
  }

  // Same loop as ParseObject without keys: [1,] gives one item, and [] closes on the first pass.
  JsonValue ParseArray(int depth) {
    CheckDepth(depth);
    JsonList list;
    for (;;) {
      ++_pos;  // past '[' or ','
      SkipWhitespace();
      if (AtEnd()) throw FormatError("Unterminated array");
      if (Current() == ']') {
        ++_pos;
        return JsonValue(std::move(list));
      }
      list.push_back(ParseValue(depth + 1));
      SkipWhitespace();
      if (!AtEnd() && Current() == ',') continue;
      if (!AtEnd() && Current() == ']') {
        ++_pos;
        return JsonValue(std::move(list));
      }
      Fail("Expected ',' or ']' in array at ", _pos);
    }
  }

  // Also reads object keys, hence the check for the opening quote. Unescaped bytes, including line
  // breaks and malformed UTF-8, are copied unchanged.
  std::string ParseString() {
    if (AtEnd() || Current() != '"') Fail("Expected '\"' at ", _pos);
    ++_pos;
    std::string out;
    char16_t pendingHigh = 0;  // a \u high surrogate waiting for its low half
    // Must run before anything else is appended, so that the replacement for an unpaired high half
    // lands in its proper place.
    auto flushPending = [&] {
      if (pendingHigh != 0) {
        AppendUtf8(out, 0xFFFD);
        pendingHigh = 0;
      }
    };
    const std::size_t n = _text.size();
    for (;;) {
      // Copy the run of plain bytes at once; '"' and '\' never occur inside a UTF-8 sequence.
      std::size_t runEnd = _pos;
      while (runEnd < n && _text[runEnd] != '"' && _text[runEnd] != '\\') ++runEnd;
      if (runEnd > _pos) {
        flushPending();
        out.append(_text.data() + _pos, runEnd - _pos);
        _pos = runEnd;
      }
      if (AtEnd()) throw FormatError("Unterminated string");
      if (Current() == '"') {
        ++_pos;
        flushPending();
        return out;
      }
      // Backslash.
      ++_pos;
      if (AtEnd()) throw FormatError("Unterminated escape");
      const char e = Current();
      if (e == 'u') {
        ++_pos;
        const char16_t unit = ReadUnicodeEscape();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // A second high half in a row turns the first one into U+FFFD and waits in its place.
          flushPending();
          pendingHigh = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          if (pendingHigh != 0) {
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh = 0;
          } else {
            AppendUtf8(out, 0xFFFD);
          }
        } else {
          flushPending();
          AppendUtf8(out, unit);
        }
        continue;
      }
      flushPending();
      switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: {
          // '"', '/', '\' and every undefined escape stand for themselves.
          const Decoded d = DecodeAt(_text, _pos);
          out.append(_text.data() + _pos, d.Length);
          // The character may be several bytes long, so it is stepped over here and the continue
          // skips the single-byte step below.
          _pos += d.Length;
          continue;
        }
      }
      ++_pos;
    }
  }

  // Four code units of hexadecimal after "\u"; blanks before or after the digits are allowed.
  char16_t ReadUnicodeEscape() {
    const std::size_t start = _pos;
    std::size_t end = _pos;
    std::size_t units = 0;
    // Counts UTF-16 units rather than bytes, so a non-ASCII character is taken whole and then
    // rejected as a non-digit.
    while (units < 4 && end < _text.size()) {
      const Decoded d = DecodeAt(_text, end);
      units += Utf16Units(d.CodePoint);
      end += d.Length;
    }
    if (units < 4) throw FormatError("Invalid unicode escape");
    const std::string_view digits = TrimAsciiSpace(_text.substr(start, end - start));
    std::uint32_t value = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Every remaining character must be a hexadecimal digit; from_chars alone would stop quietly
    // at the first one that is not.
    if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) {
      Fail("Invalid hexadecimal digits in unicode escape at ", start);
    }
    _pos = end;
    return static_cast<char16_t>(value);
  }

  // Marks out the number's extent loosely and leaves the verdict to from_chars. "007" reads as 7,
  // while "-" and "1e" fail because the conversion does not consume the whole text.
  JsonValue ParseNumber() {
    const std::size_t start = _pos;
    const std::size_t n = _text.size();
    if (_text[_pos] == '-') ++_pos;
    while (_pos < n && IsDigit(_text[_pos])) ++_pos;
    bool isDouble = false;
    if (_pos < n && _text[_pos] == '.') {
      ++_pos;
      while (_pos < n && IsDigit(_text[_pos])) ++_pos;
      // The notation decides the kind, so 1.0 and 1e2 are doubles although their values are whole.
      isDouble = true;
    }
    if (_pos < n && (_text[_pos] == 'e' || _text[_pos] == 'E')) {
      ++_pos;
      if (_pos < n && (_text[_pos] == '+' || _text[_pos] == '-')) ++_pos;
      while (_pos < n && IsDigit(_text[_pos])) ++_pos;
      isDouble = true;
    }
    const char* first = _text.data() + start;
    const char* last = _text.data() + _pos;
    if (!isDouble) {
      std::int64_t i = 0;
      const auto res = std::from_chars(first, last, i);
      // An integer beyond 64 bits falls through and is read as a double: 9223372036854775808 is
      // one past the largest.
      if (res.ec == std::errc() && res.ptr == last) return JsonValue(i);
    }
    double d = 0.0;
    const auto res = std::from_chars(first, last, d, std::chars_format::general);
    if (res.ptr != last || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range)) {
      Fail("Invalid number '" + std::string(first, last) + "' at ", start);
    }
    if (res.ec == std::errc::result_out_of_range) {
      // from_chars leaves d untouched when out of range, so the value must be set here: 1e999
      // becomes infinity, 1e-999 becomes zero.
      d = OutOfRangeValue<double>(std::string_view(first, static_cast<std::size_t>(last - first)));
    }
    return JsonValue(d);
  }

  // A view, so the caller's text must outlive the parser. The values returned own their strings.
  std::string_view _text;
  std::size_t _pos = 0;
};

std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits easily in the buffer.
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, res.ptr);
}

// Clamps before casting, because casting an out-of-range double is undefined. Truncation explains
// the uneven limits: -2147483648.5 still becomes -2147483648, so only -2147483649 and below need
// the clamp.
std::int32_t DoubleToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (d <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::trunc(d));
}

// Nearest float, with the overflow to infinity that IEEE rounding gives (a plain cast of an
// out-of-range double is undefined).
float DoubleToFloat(double d) {
  if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
  constexpr double maxFloat = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two rounds up to infinity.
  constexpr double overflow = maxFloat + 0x1p103;
  // Values just above the largest float that round down to it are settled here as well, without a
  // cast.
  if (std::fabs(d) > maxFloat) {
    const float big = std::fabs(d) >= overflow ? std::numeric_limits<float>::infinity()
                                               : std::numeric_limits<float>::max();
    return d < 0 ? -big : big;
  }
  return static_cast<float>(d);
}

// Optional blanks, one optional sign, decimal digits only.
bool TryReadInt(std::string_view s, std::int32_t& result) {
  s = TrimAsciiSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Rejects an empty string, a lone sign, a second sign and a blank after the sign, as in "- 5".
  if (s.empty() || !IsDigit(s.front())) return false;
  std::uint64_t magnitude = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  if (negative) {
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // result is written only on success.
    if (magnitude > 2147483648ull) return false;
    result = static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  } else {
    if (magnitude > 2147483647ull) return false;
    result = static_cast<std::int32_t>(magnitude);
  }
  return true;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Optional blanks, sign, decimal point and exponent; no group separators.
bool TryReadFloat(std::string_view s, float& result) {
  s = TrimAsciiSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    // The sign is removed first because from_chars accepts no leading plus; it is put back at the
    // end, so "-0" keeps its sign.
    s.remove_prefix(1);
  }
  if (EqualsIgnoreAsciiCase(s, "infinity")) {
    result = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  if (EqualsIgnoreAsciiCase(s, "nan")) {
    result = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  // Keeps from_chars from seeing spellings it would accept itself, such as "inf" or a second
  // minus.
  if (s.empty() || !(IsDigit(s.front()) || s.front() == '.')) return false;
  float f = 0.0f;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), f, std::chars_format::general);
  if (res.ptr != s.data() + s.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // s has no sign left here, so this gives plain infinity or zero: "-1e50" becomes negative
    // infinity only in the last step.
    f = OutOfRangeValue<float>(s);
  } else if (res.ec != std::errc()) {
    return false;
  }
  result = negative ? -f : f;
  return true;
}

}  // namespace

JsonValue MiniJson::Parse(std::string_view text) {
  if (text.empty()) return JsonValue();
  Parser parser(text);
  return parser.ParseRoot();
}

JsonValue MiniJson::Parse(const char* text) {
  // Building a string_view from a null pointer is undefined, so null is treated like empty text.
  if (text == nullptr) return JsonValue();
  return Parse(std::string_view(text));
}

// The result points into v and lasts only as long as that value does; null covers both a missing
// value and another kind.
const JsonMap* MiniJson::AsDict(const JsonValue* v) { return v ? v->GetMap() : nullptr; }

const JsonList* MiniJson::AsList(const JsonValue* v) { return v ? v->GetList() : nullptr; }

std::string MiniJson::AsString(const JsonValue* v, const std::string& d) {
  if (v == nullptr) return d;
  switch (v->GetKind()) {
    case JsonValue::Kind::Null: return d;
    case JsonValue::Kind::Bool: return *v->GetBool() ? "True" : "False";
    case JsonValue::Kind::Int: return std::to_string(*v->GetInt());
    case JsonValue::Kind::Double: return FormatDouble(*v->GetDouble());
    case JsonValue::Kind::String: return *v->GetString();
    // Containers give a fixed marker, not their JSON text.
    case JsonValue::Kind::Map: return "[object]";
    case JsonValue::Kind::List: return "[array]";
  }
  return d;
}

// Integers wrap while doubles clamp: 4294967297 gives 1, but 4294967297.0 gives 2147483647. A
// string must be a whole number in range, so "12.5" gives d.
std::int32_t MiniJson::AsInt(const JsonValue* v, std::int32_t d) {
  if (v == nullptr) return d;
  switch (v->GetKind()) {
    case JsonValue::Kind::Bool: return *v->GetBool() ? 1 : 0;
    // Low 32 bits, two's complement.
    case JsonValue::Kind::Int: return static_cast<std::int32_t>(static_cast<std::uint32_t>(*v->GetInt()));
    case JsonValue::Kind::Double: return DoubleToInt(*v->GetDouble());
    case JsonValue::Kind::String: {
      std::int32_t r = 0;
      return TryReadInt(*v->GetString(), r) ? r : d;
    }
    default: return d;
  }
}

float MiniJson::AsFloat(const JsonValue* v, float d) {
  if (v == nullptr) return d;
  switch (v->GetKind()) {
    case JsonValue::Kind::Int: return static_cast<float>(*v->GetInt());
    case JsonValue::Kind::Double: return DoubleToFloat(*v->GetDouble());
    case JsonValue::Kind::String: {
      float r = 0.0f;
      return TryReadFloat(*v->GetString(), r) ? r : d;
    }
    default: return d;  // null, booleans, maps and lists
  }
}

bool MiniJson::AsBool(const JsonValue* v, bool d) {
  if (v == nullptr || v->IsNull()) return d;
  if (const bool* b = v->GetBool()) return *b;
  // Goes through AsInt, so 0.5 truncates to false and "2" is true. Text that is no integer, even
  // "true", and containers give d.
  return AsInt(v, d ? 1 : 0) != 0;
}

}  // namespace Brindlemoor::Core
