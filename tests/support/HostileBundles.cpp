/*
 * Builds zip archives in memory field by field. Entries come from two makers: one compresses or
 * stores a short text in one go, the other makes a huge text cheaply by repeating a compressed
 * block and combining checksums. RawZip then lays the entries out and copies the checksum and
 * uncompressed length each one carries into its headers without comparing them to the data, so a
 * caller may change those fields in between.
 */
#include "support/HostileBundles.h"

#include <zlib.h>

#include <stdexcept>

namespace Brindlemoor::Testing {
namespace {

// Passing the CRC of the bytes before as `start` continues it: Crc(b, Crc(a)) is the CRC of a
// followed by b.
std::uint32_t Crc(std::string_view bytes, std::uint32_t start = 0) {
  // crc32 with a null buffer answers its initial value, not `start`.
  if (bytes.empty()) return start;
  return static_cast<std::uint32_t>(crc32(start, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Raw deflate, as zip stores it: no zlib header or trailer.
class Deflater {
 public:
  Deflater() {
    // The negative window size selects raw deflate; 15 bits give a window of 32 KiB.
    if (deflateInit2(&_stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
  }
  ~Deflater() { deflateEnd(&_stream); }
  // The stream keeps its window between calls, so the pieces returned form one deflate stream when
  // joined in order. A completely filled buffer may mean more output is waiting, hence another
  // round.
  std::string Push(std::string_view input, int flush) {
    std::string out;
    _stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    _stream.avail_in = static_cast<uInt>(input.size());
    char buffer[65536];
    do {
      _stream.next_out = reinterpret_cast<Bytef*>(buffer);
      _stream.avail_out = sizeof buffer;
      // Z_BUF_ERROR is let through: it only means that the last round had nothing left to write.
      if (deflate(&_stream, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate");
      out.append(buffer, sizeof buffer - _stream.avail_out);
    } while (_stream.avail_out == 0 || _stream.avail_in > 0);
    return out;
  }

 private:
  z_stream _stream{};
};

// Lowest byte first, as zip wants: 0x04034b50 in 4 bytes becomes 50 4B 03 04. Higher bytes are
// dropped.
void Put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

RawZipEntry DeflatedRepeat(std::string name, std::string_view head, std::string_view unit, std::uint64_t mebibytes,
                           std::string_view tail) {
  constexpr std::size_t Chunk = 1 << 20;
  // A 3-byte unit is refused, since 1048576 % 3 is 1 and the pattern would break at each chunk
  // border. Zero would make `mebibytes - 1` below wrap around.
  if (unit.empty() || Chunk % unit.size() != 0 || mebibytes == 0) throw std::invalid_argument("DeflatedRepeat");
  std::string chunk;
  while (chunk.size() < Chunk) chunk += unit;
  // After a sync flush the output is byte-aligned, and a block made of the chunk only refers
  // back to the same pattern, so it is valid after any earlier copy of itself.
  Deflater deflater;
  RawZipEntry entry;
  entry.Name = std::move(name);
  // The chunk is far longer than the window, so `head` is out of reach by the time the second
  // chunk is compressed.
  entry.Data = deflater.Push(std::string(head) + chunk, Z_SYNC_FLUSH);
  const std::string block = deflater.Push(chunk, Z_SYNC_FLUSH);
  entry.Data.reserve(entry.Data.size() + block.size() * (mebibytes - 1) + 64);
  // The first push already holds one chunk, so 3 MiB take two copies of the block.
  for (std::uint64_t i = 1; i < mebibytes; ++i) entry.Data += block;
  // The window ends in the same pattern however many copies were added, so back references from
  // the tail stay valid, even for 1 MiB, where the block is not used.
  entry.Data += deflater.Push(tail, Z_FINISH);

  const std::uint32_t chunkCrc = Crc(chunk);
  std::uint32_t crc = Crc(chunk, Crc(head));
  // Combining needs only the two checksums and the length, so the middle is never read again.
  for (std::uint64_t i = 1; i < mebibytes; ++i) crc = static_cast<std::uint32_t>(crc32_combine(crc, chunkCrc, Chunk));
  entry.Crc = Crc(tail, crc);
  entry.Length = head.size() + mebibytes * Chunk + tail.size();
  return entry;
}

RawZipEntry TrueEntry(std::string name, std::string_view text, bool deflated) {
  RawZipEntry entry;
  entry.Name = std::move(name);
  entry.Deflated = deflated;
  entry.Data = deflated ? Deflater().Push(text, Z_FINISH) : std::string(text);
  entry.Crc = Crc(text);
  entry.Length = text.size();
  return entry;
}

std::string RawZip(const std::vector<RawZipEntry>& entries) {
  std::string out, directory;
  for (const RawZipEntry& e : entries) {
    if (e.Length > 0xFFFFFFFFull || e.Data.size() > 0xFFFFFFFFull) throw std::invalid_argument("RawZip: needs zip64");
    // Taken before the local header is written, because the directory points at the header, not
    // the data. A first entry with a 1-byte name and 5 data bytes puts the second at 30 + 1 + 5 =
    // 36.
    const std::uint64_t offset = out.size();
    const int method = e.Deflated ? 8 : 0;
    // Local header: version 2.0, UTF-8 names, a fixed time.
    Put(out, 0x04034b50, 4); Put(out, 20, 2); Put(out, 0x800, 2); Put(out, method, 2);
    Put(out, 0, 2); Put(out, 0x21, 2); Put(out, e.Crc, 4); Put(out, e.Data.size(), 4); Put(out, e.Length, 4);
    Put(out, e.Name.size(), 2); Put(out, 0, 2);
    out += e.Name;
    out += e.Data;
    Put(directory, 0x02014b50, 4); Put(directory, 20, 2); Put(directory, 20, 2); Put(directory, 0x800, 2);
    Put(directory, method, 2); Put(directory, 0, 2); Put(directory, 0x21, 2); Put(directory, e.Crc, 4);
    Put(directory, e.Data.size(), 4); Put(directory, e.Length, 4); Put(directory, e.Name.size(), 2);
    Put(directory, 0, 2); Put(directory, 0, 2); Put(directory, 0, 2); Put(directory, 0, 2); Put(directory, 0, 4);
    Put(directory, offset, 4);
    directory += e.Name;
  }
  const std::uint64_t directoryOffset = out.size();
  out += directory;
  Put(out, 0x06054b50, 4); Put(out, 0, 2); Put(out, 0, 2); Put(out, entries.size(), 2); Put(out, entries.size(), 2);
  Put(out, directory.size(), 4); Put(out, directoryOffset, 4); Put(out, 0, 2);
  return out;
}

}  // namespace Brindlemoor::Testing
