#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct zip;
struct zip_file;

namespace Brindlemoor::Core {

class ZipArchiveReader;

// One open entry of an archive; closed when it goes out of scope, also after a failed read.
class ZipEntryStream {
 public:
  ZipEntryStream(ZipEntryStream&& other) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&& other) noexcept;
  ZipEntryStream(const ZipEntryStream&) = delete;
  ZipEntryStream& operator=(const ZipEntryStream&) = delete;
  ~ZipEntryStream();

  // Up to `size` bytes into `buffer`; 0 at the end. Never more than the entry's declared
  // uncompressed length in all: data that goes on past it, ends short of it or fails its
  // checksum throws InvalidDataError naming the entry.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  // Everything that is left.
  std::vector<std::uint8_t> ReadToEnd();
  void Close();

 private:
  friend class ZipArchiveReader;
  ZipEntryStream(zip_file* file, std::string name, std::uint64_t length);
  zip_file* _file = nullptr;
  std::string _name;
  std::uint64_t _length = 0;     // declared
  std::uint64_t _remaining = 0;  // of the declared length
};

// Read-only zip archive over bytes in memory. The bytes must outlive the reader.
// Entries are listed in the order of the archive's central directory; names are the stored
// bytes, unchanged. Anything that is not a readable archive raises InvalidDataError.
class ZipArchiveReader {
 public:
  struct Entry {
    std::string Name;
    std::uint64_t Length = 0;  // uncompressed
  };

  explicit ZipArchiveReader(std::span<const std::uint8_t> bytes);
  ZipArchiveReader(const ZipArchiveReader&) = delete;
  ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;
  ~ZipArchiveReader();

  const std::vector<Entry>& Entries() const { return _entries; }
  ZipEntryStream Open(std::size_t index);
  void Close();

 private:
  zip* _archive = nullptr;
  std::vector<Entry> _entries;
};

}  // namespace Brindlemoor::Core
