/*
 * Lists and reads the entries of a zip archive held in memory, through libzip. The
 * ZipArchiveReader constructor opens the archive and collects each entry's name and size; Open
 * then hands out a ZipEntryStream for one index, which reads up to the declared size and checks
 * that the data ends there. Both classes own a libzip handle that Close releases once, and a
 * stream needs its archive open while it is read.
 */
#include "core/values/ZipArchiveReader.h"

#include <zip.h>

#include <algorithm>
#include <utility>

#include "core/values/Errors.h"

namespace Brindlemoor::Core {

namespace {

std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

}  // namespace

ZipEntryStream::ZipEntryStream(zip_file* file, std::string name, std::uint64_t length)
    : _file(file), _name(std::move(name)), _length(length), _remaining(length) {}

// Nulling the source's handle leaves one owner, so the entry is closed once; a moved-from stream
// reads as ended.
ZipEntryStream::ZipEntryStream(ZipEntryStream&& other) noexcept
    : _file(std::exchange(other._file, nullptr)),
      _name(std::move(other._name)),
      _length(other._length),
      _remaining(std::exchange(other._remaining, 0)) {}

ZipEntryStream& ZipEntryStream::operator=(ZipEntryStream&& other) noexcept {
  if (this != &other) {
    Close();
    _file = std::exchange(other._file, nullptr);
    _name = std::move(other._name);
    _length = other._length;
    _remaining = std::exchange(other._remaining, 0);
  }
  return *this;
}

ZipEntryStream::~ZipEntryStream() { Close(); }

void ZipEntryStream::Close() {
  if (_file != nullptr) {
    zip_fclose(_file);
    _file = nullptr;
  }
}

std::size_t ZipEntryStream::Read(std::uint8_t* buffer, std::size_t size) {
  // A zero size must return here, or the empty read further down would be reported as data ending
  // too early. A closed stream also reads as 0 bytes.
  if (_file == nullptr || size == 0) return 0;
  if (_remaining == 0) {
    // At the declared end the data must end too. libzip would inflate on to the real end
    // however far that is, and checks the checksum only there, which this read reaches.
    std::uint8_t probe = 0;
    const zip_int64_t extra = zip_fread(_file, &probe, 1);
    if (extra < 0) throw InvalidDataError("Cannot read zip entry '" + _name + "': " + ErrorText(zip_file_get_error(_file)));
    if (extra > 0) {
      throw InvalidDataError("Zip entry '" + _name + "' inflates past its declared size of " + std::to_string(_length) +
                             " bytes");
    }
    return 0;
  }
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, _remaining));
  const zip_int64_t got = zip_fread(_file, buffer, wanted);
  if (got < 0) {
    throw InvalidDataError("Cannot read zip entry '" + _name + "': " + ErrorText(zip_file_get_error(_file)));
  }
  if (got == 0) {
    throw InvalidDataError("Zip entry '" + _name + "' ends before its declared size of " + std::to_string(_length) +
                           " bytes");
  }
  _remaining -= static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

std::vector<std::uint8_t> ZipEntryStream::ReadToEnd() {
  // Reading stops at the declared length, so that is all the room it needs. Pages that an
  // overstated header leaves unfilled are never touched.
  std::vector<std::uint8_t> content;
  content.reserve(static_cast<std::size_t>(_remaining));
  constexpr std::size_t Chunk = 64 * 1024;
  for (;;) {
    const std::size_t used = content.size();
    // The lower bound of 1 keeps the last step from being empty, so that Read is entered with
    // nothing remaining and checks the end. With full reads, 100000 bytes take steps of 65536,
    // 34464 and 1.
    const std::size_t step = static_cast<std::size_t>(std::clamp<std::uint64_t>(_remaining, 1, Chunk));
    content.resize(used + step);
    const std::size_t got = Read(content.data() + used, step);
    // Cuts the buffer back to the bytes really read, since a read may return fewer than asked.
    content.resize(used + got);
    if (got == 0) break;
  }
  return content;
}

ZipArchiveReader::ZipArchiveReader(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads from it directly and does not free it.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    throw InvalidDataError("Level bundle is not a readable zip archive: " + text);
  }
  _archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (_archive == nullptr) {
    // Only a successful open takes over the source, so it is freed here on failure.
    zip_source_free(source);
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    throw InvalidDataError("Level bundle is not a readable zip archive: " + text);
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(_archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      const std::string text = ErrorText(zip_get_error(_archive));
      // The destructor does not run when a constructor throws, so the archive is closed by hand,
      // after its error text has been copied.
      Close();
      throw InvalidDataError("Level bundle has an unreadable entry: " + text);
    }
    _entries.push_back(Entry{stat.name, stat.size});
  }
}

ZipArchiveReader::~ZipArchiveReader() { Close(); }

void ZipArchiveReader::Close() {
  if (_archive != nullptr) {
    // Discarding frees the archive without trying to write anything back.
    zip_discard(_archive);
    _archive = nullptr;
  }
}

ZipEntryStream ZipArchiveReader::Open(std::size_t index) {
  // Entries stay listed after Close, so the handle is tested as well as the index.
  if (_archive == nullptr || index >= _entries.size()) {
    throw InvalidDataError("No zip entry at index " + std::to_string(index));
  }
  zip_file_t* file = zip_fopen_index(_archive, index, 0);
  if (file == nullptr) {
    throw InvalidDataError("Cannot open zip entry '" + _entries[index].Name +
                           "': " + ErrorText(zip_get_error(_archive)));
  }
  return ZipEntryStream(file, _entries[index].Name, _entries[index].Length);
}

}  // namespace Brindlemoor::Core
