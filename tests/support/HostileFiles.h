#pragma once
// Files that cost nothing on disk and everything to a careless reader: sparse files of
// gigabytes, PNG headers that claim huge pictures, pictures that decode to a size of our
// choosing, WAV files with the format fields of our choosing.

#include <cstdint>
#include <string>

namespace Brindlemoor::Testing {

// Replaces `path` (a link to a shared file is removed first) with a sparse file of that size.
void WriteSparseFile(const std::string& path, std::uint64_t bytes);

// Signature, IHDR and IEND, no pixel data: all a reader needs to see before deciding.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth = 1, int colourType = 0);
// A whole 1-bit grey picture of that size, all black, deflated: kilobytes for 4096x4096.
std::string BlankPng(std::uint32_t width, std::uint32_t height);

// A PCM WAV of `dataBytes` bytes of silence with these format fields.
std::string PcmWav(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes);

}  // namespace Brindlemoor::Testing
