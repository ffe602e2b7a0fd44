/*
 * Builds PNG and WAV files as byte strings, and sparse files on disk, with header fields taken
 * from the caller unchecked. The PNG makers share one pattern: signature, IHDR, any image data,
 * IEND, with Chunk adding the length and checksum that make each piece well formed. Image data
 * comes from zlib in one go, from plain zeros, or from raw deflate pieces joined by hand when the
 * inflated size is too large to hold in memory.
 */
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
// Low byte first, and only the lowest `bytes` bytes are kept: 0x1234 with 2 gives 34 12.
void Le(std::string& o, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The length counts the data alone, while the checksum covers type and data together. `type` must
// have at least four characters, since four are read whatever its length.
void Chunk(std::string& o, const char* type, const std::string& data) {
  Be32(o, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  o += body;
  Be32(o, Crc32(body));
}
// Makes the 13 bytes of the header: two sizes of 4, depth, colour type, two zeros for the
// compression and filter methods, and the interlace flag.
std::string Ihdr(std::uint32_t w, std::uint32_t h, int depth, int colour, bool interlaced = false) {
  std::string d;
  Be32(d, w);
  Be32(d, h);
  d.push_back(static_cast<char>(depth));
  d.push_back(static_cast<char>(colour));
  d += std::string(2, '\0');
  d.push_back(interlaced ? '\1' : '\0');
  return d;
}

}  // namespace

void WriteSparseFile(const std::string& path, std::uint64_t bytes) {
  std::error_code ec;
  // The error code swallows a failed removal, such as that of a missing file; resize_file below
  // throws if it fails.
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
  // Width is rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2, so a row is 3 bytes with
  // its filter byte. Zeros mean both "no filter" and black.
  const std::vector<Bytef> raw(row * height, 0);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Bytef> z(size);
  // `size` goes in as the room in z and comes back as the length written, which is all that IDAT
  // takes.
  if (compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, 1, 0));
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(z.data()), size));
  Chunk(png, "IEND", "");
  return png;
}

namespace {

// Raw deflate of `bytes` zeros from a fresh state, ended by a full flush (byte-aligned, no
// reference to anything before it, so copies of it may follow one another) or, last, finished.
std::string DeflatedZeros(std::size_t bytes, bool last) {
  z_stream z{};
  // Negative window bits give raw deflate without the zlib header and checksum; InflatingPng
  // writes those once around all the pieces.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate failed");
  std::vector<Bytef> in(bytes, 0);
  std::string out(deflateBound(&z, static_cast<uLong>(bytes)) + 64, '\0');
  z.next_in = in.data();
  z.avail_in = static_cast<uInt>(bytes);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  if (ret != (last ? Z_STREAM_END : Z_OK)) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::string InflatingPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                         std::uint64_t inflatedBytes) {
  constexpr std::size_t Piece = std::size_t{1} << 20;
  const std::string piece = DeflatedZeros(Piece, false);
  std::string z = "\x78\xDA";
  std::uint64_t left = inflatedBytes;
  // Stops while 1 to Piece bytes are left, so the finishing piece is never empty unless
  // inflatedBytes is 0. 2.5 MiB gives two repeated pieces and a last one of half a MiB.
  for (; left > Piece; left -= Piece) z += piece;
  z += DeflatedZeros(static_cast<std::size_t>(left), true);
  // Adler-32 of zeros: the low sum stays 1, the high one counts the bytes.
  Be32(z, static_cast<std::uint32_t>((inflatedBytes % 65521u) << 16 | 1u));
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, bitDepth, colourType));
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

std::string PngWithRows(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, const std::string& rows,
                        bool interlaced, const std::vector<std::pair<std::string, std::string>>& chunks) {
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<Bytef> z(size);
  if (compress2(z.data(), &size, reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 9) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, bitDepth, colourType, interlaced));
  // Further chunks go in the order given, ahead of the image data, where a palette has to stand.
  for (const auto& [type, data] : chunks) Chunk(png, type.c_str(), data);
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(z.data()), size));
  Chunk(png, "IEND", "");
  return png;
}

std::string PngWithImageDataOf(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                               std::uint64_t imageDataBytes, bool interlaced) {
  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", Ihdr(width, height, bitDepth, colourType, interlaced));
  // Split as encoders do, so the check must add the chunks up.
  const std::uint64_t half = imageDataBytes / 2;
  // The halves add up for odd sizes too: 5 bytes become 2 and 3.
  Chunk(png, "IDAT", std::string(half, '\0'));
  Chunk(png, "tEXt", "between");
  Chunk(png, "IDAT", std::string(imageDataBytes - half, '\0'));
  Chunk(png, "IEND", "");
  return png;
}

std::string PcmWav(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes) {
  const std::uint32_t block = static_cast<std::uint32_t>(channels * bitsPerSample / 8);
  std::string w = "RIFF";
  // 36 is what follows this field before the samples: "WAVE" 4, the format chunk 8 + 16, the data
  // chunk's header 8.
  Le(w, 36 + dataBytes, 4);
  w += "WAVEfmt ";
  Le(w, 16, 4);
  Le(w, 1, 2);  // PCM
  Le(w, static_cast<std::uint32_t>(channels), 2);
  Le(w, sampleRate, 4);
  // Bytes a second: 44100 Hz in 16-bit stereo has blocks of 4 bytes, so 176400.
  Le(w, sampleRate * block, 4);
  Le(w, block, 2);
  Le(w, static_cast<std::uint32_t>(bitsPerSample), 2);
  w += "data";
  Le(w, dataBytes, 4);
  // Samples of 8 bits are unsigned with silence at the middle, 0x80; wider ones are signed with
  // silence at 0.
  w += std::string(dataBytes, bitsPerSample == 8 ? '\x80' : '\0');
  return w;
}

}  // namespace Brindlemoor::Testing
