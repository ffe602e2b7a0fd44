/*
 * Converts bytes in UTF-8, UTF-16 or UTF-32 to UTF-8. Decode looks at the leading mark, strips it
 * and hands the rest to one decoder; text without a mark goes to DecodeUtf8. The decoders share no
 * state and build their own output string, writing through AppendCodePoint except where UTF-8
 * input is already well formed and is copied as it stands.
 */
#include "core/values/TextDecoder.h"

#include <cstddef>
#include <initializer_list>

namespace Brindlemoor::Core {

namespace {

constexpr char32_t ReplacementChar = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string out;
  // A two-byte unit grows to at most three UTF-8 bytes and a four-byte surrogate pair stays at
  // four, so this is enough apart from an odd last byte.
  out.reserve(bytes.size() * 3 / 2);
  const std::size_t units = bytes.size() / 2;
  auto unitAt = [&](std::size_t i) -> char32_t {
    const std::uint8_t a = bytes[2 * i];
    const std::uint8_t b = bytes[2 * i + 1];
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unitAt(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unitAt(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits above the 0x10000 offset: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = U+1F600.
        TextDecoder::AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone surrogate is replaced; an unpaired high one does not swallow what follows.
    TextDecoder::AppendCodePoint(out, IsSurrogate(u) ? ReplacementChar : u);
  }
  // A byte left over after the last full unit is a cut-off character and yields one replacement.
  if (bytes.size() % 2 != 0) TextDecoder::AppendCodePoint(out, ReplacementChar);
  return out;
}

std::string DecodeUtf32(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 4;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint8_t* p = bytes.data() + 4 * i;
    const std::uint32_t c = bigEndian
        ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
        : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    const bool valid = c <= 0x10FFFF && !IsSurrogate(static_cast<char32_t>(c));
    TextDecoder::AppendCodePoint(out, valid ? static_cast<char32_t>(c) : ReplacementChar);
  }
  if (bytes.size() % 4 != 0) TextDecoder::AppendCodePoint(out, ReplacementChar);
  return out;
}

// The size check comes first, so inputs shorter than the mark, including empty ones, simply do not
// match.
bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
  if (bytes.size() < mark.size()) return false;
  std::size_t i = 0;
  for (const std::uint8_t b : mark) {
    if (bytes[i++] != b) return false;
  }
  return true;
}

}  // namespace

// Expects a valid code point, which the decoders ensure by substituting U+FFFD first; surrogates
// are not tested here. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give
// E2 82 AC.
void TextDecoder::AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string TextDecoder::DecodeUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b0 = bytes[i];
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    // Expected length and the allowed range of the second byte (excludes overlong forms,
    // surrogates and code points past U+10FFFF).
    std::size_t length = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII; like stray
    // continuation bytes they keep length at 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    if (length == 0) {
      AppendCodePoint(out, ReplacementChar);
      ++i;
      continue;
    }
    // Counts the bytes that fit so far and is also how far i moves. For E2 82 41 it stops at 2, so
    // one U+FFFD replaces E2 82 and 41 is then decoded afresh as 'A'.
    std::size_t taken = 1;
    bool complete = true;
    while (taken < length) {
      if (i + taken >= n) {
        complete = false;
        break;
      }
      const std::uint8_t b = bytes[i + taken];
      // Only the second byte has a range that depends on the lead; E0 80 fails here because 0x80
      // is below 0xA0.
      const std::uint8_t low = taken == 1 ? lo : 0x80;
      const std::uint8_t high = taken == 1 ? hi : 0xBF;
      if (b < low || b > high) {
        complete = false;
        break;
      }
      ++taken;
    }
    if (complete) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
    } else {
      AppendCodePoint(out, ReplacementChar);
    }
    i += taken;
  }
  return out;
}

std::string TextDecoder::Decode(std::span<const std::uint8_t> bytes) {
  // UTF-32 LE must be tested before UTF-16 LE: its mark starts with the same two bytes.
  if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return DecodeUtf32(bytes.subspan(4), false);
  if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return DecodeUtf32(bytes.subspan(4), true);
  if (StartsWith(bytes, {0xFF, 0xFE})) return DecodeUtf16(bytes.subspan(2), false);
  if (StartsWith(bytes, {0xFE, 0xFF})) return DecodeUtf16(bytes.subspan(2), true);
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return DecodeUtf8(bytes.subspan(3));
  return DecodeUtf8(bytes);
}

std::string TextDecoder::Decode(std::string_view bytes) {
  return Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace Brindlemoor::Core
