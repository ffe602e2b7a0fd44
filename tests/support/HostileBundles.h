#pragma once

// Zip archives made byte by byte, so tests can lie in their headers: entries that inflate to
// gigabytes from a few megabytes, sizes and checksums that do not match the data.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Brindlemoor::Testing {

struct RawZipEntry {
  std::string Name;
  bool Deflated = true;      // else stored
  std::string Data;          // as it lies in the archive
  std::uint32_t Crc = 0;     // as the headers say
  std::uint64_t Length = 0;  // uncompressed, as the headers say (below 4 GiB)
};

// A deflated text: `head`, then `unit` repeated to fill `mebibytes` MiB, then `tail`. Made in
// milliseconds whatever its size, because the middle is one compressed block repeated.
// `unit` must divide 1 MiB evenly. Crc and Length are the true ones.
RawZipEntry DeflatedRepeat(std::string name, std::string_view head, std::string_view unit,
                           std::uint64_t mebibytes, std::string_view tail = {});
// A small entry, deflated or stored, with the true checksum and length.
RawZipEntry TrueEntry(std::string name, std::string_view text, bool deflated = true);

// A zip archive of the entries, in order, with one central directory.
std::string RawZip(const std::vector<RawZipEntry>& entries);

}  // namespace Brindlemoor::Testing
