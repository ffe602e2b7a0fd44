#pragma once
// Small files the tests write themselves: the zip and PNG checksum, and RGBA pictures as PNG
// with stored deflate blocks (no compressor needed, and every decoder reads them).

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Brindlemoor::Testing {

// CRC-32 as zip and PNG use it.
inline std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : bytes) crc = table[(crc ^ ch) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// w x h RGBA pixels, rows top to bottom.
inline std::string EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba) {
  auto be32 = [](std::string& o, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  auto chunk = [&](std::string& o, const char* type, const std::string& data) {
    be32(o, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    o += body;
    be32(o, Crc32(body));
  };

  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back('\0');  // no filter
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * w * 4,
               static_cast<std::size_t>(w) * 4);
  }
  std::string z = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521u;
    b = (b + a) % 65521u;
  }
  std::size_t pos = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? '\x01' : '\x00');
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, pos, n);
    pos += n;
  } while (pos < raw.size());
  be32(z, (b << 16) | a);

  std::string ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

// width x height pixels, all of one RGBA colour.
inline std::string SolidPng(int width, int height, std::uint32_t rgba = 0xFF8040FFu) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i)
    for (int s = 24; s >= 0; s -= 8) pixels.push_back(static_cast<std::uint8_t>((rgba >> s) & 0xFF));
  return EncodePng(width, height, pixels);
}

}  // namespace Brindlemoor::Testing
