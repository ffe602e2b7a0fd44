#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Brindlemoor::Core {

// Turns the raw bytes of a bundle entry into UTF-8 text. UTF-8 unless a leading byte-order
// mark says UTF-16 or UTF-32 (either byte order); the mark is dropped, and every malformed
// sequence becomes U+FFFD, so the result is always valid UTF-8.
class TextDecoder {
 public:
  static std::string Decode(std::span<const std::uint8_t> bytes);
  static std::string Decode(std::string_view bytes);

  // UTF-8 without mark detection; each maximal ill-formed subpart becomes one U+FFFD.
  static std::string DecodeUtf8(std::span<const std::uint8_t> bytes);

  static void AppendCodePoint(std::string& out, char32_t codePoint);
};

}  // namespace Brindlemoor::Core
