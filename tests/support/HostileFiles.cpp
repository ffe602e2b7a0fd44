#include "support/HostileFiles.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/PngWriter.h"

namespace Brindlemoor::Testing {

namespace {

void Be32(std::string& o, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) o.push_back(static_cast<char>((v >> s) & 0xFF));
}
void Le(std::string& o, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Chunk(std::string& o, const char* type, const std::string& data) {
  Be32(o, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  o += body;
  Be32(o, Crc32(body));
}
std::string Ihdr(std::uint32_t w, std::uint32_t h, int depth, int colour) {
  std::string d;
  Be32(d, w);
  Be32(d, h);
  d.push_back(static_cast<char>(depth));
  d.push_back(static_cast<char>(colour));
  d += std::string(3, '\0');
  return d;
}

}  // namespace

void WriteSparseFile(const std::string& path, std::uint64_t bytes) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  { std::ofstream(path, std::ios::binary); }
  std::filesystem::resize_file(path, bytes);
}

std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, bitDepth, colourType));
  Chunk(png, "IEND", "");
  return png;
}

std::string BlankPng(std::uint32_t width, std::uint32_t height) {
  // Each row: the filter byte, then a bit a pixel.
  const std::size_t row = 1 + (static_cast<std::size_t>(width) + 7) / 8;
  const std::vector<Bytef> raw(row * height, 0);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Bytef> z(size);
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, 1, 0));
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(z.data()), size));
  Chunk(png, "IEND", "");
  return png;
}

std::string PcmWav(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes) {
  const std::uint32_t block = static_cast<std::uint32_t>(channels * bitsPerSample / 8);
  std::string w = "RIFF";
  Le(w, 36 + dataBytes, 4);
  w += "WAVEfmt ";
  Le(w, 16, 4);
  Le(w, 1, 2);  // PCM
  Le(w, static_cast<std::uint32_t>(channels), 2);
  Le(w, sampleRate, 4);
  Le(w, sampleRate * block, 4);
  Le(w, block, 2);
  Le(w, static_cast<std::uint32_t>(bitsPerSample), 2);
  w += "data";
  Le(w, dataBytes, 4);
  w += std::string(dataBytes, bitsPerSample == 8 ? '\x80' : '\0');
  return w;
}

}  // namespace Brindlemoor::Testing
