#pragma once
// Files that cost nothing on disk and everything to a careless reader: sparse files of
// gigabytes, PNG headers that claim huge pictures, pictures that decode to a size of our
// choosing, WAV files with the format fields of our choosing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Brindlemoor::Testing {

// Replaces `path` (a link to a shared file is removed first) with a sparse file of that size.
void WriteSparseFile(const std::string& path, std::uint64_t bytes);

// Signature, IHDR and IEND, no pixel data: all a reader needs to see before deciding.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height, int bitDepth = 1, int colourType = 0);
// A whole 1-bit grey picture of that size, all black, deflated: kilobytes for 4096x4096.
std::string BlankPng(std::uint32_t width, std::uint32_t height);

// A picture whose image data inflates to `inflatedBytes` zeros (black rows, then more zeros
// than the rows need), built from repeated deflated pieces: about a thousandth of that on disk.
std::string InflatingPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                         std::uint64_t inflatedBytes);

// A picture of these header fields whose image data is `rows` (filter bytes and packed pixels,
// as the format lays them out) deflated, with further chunks (type, data) before it.
std::string PngWithRows(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, const std::string& rows,
                        bool interlaced = false, const std::vector<std::pair<std::string, std::string>>& chunks = {});
// A header and image data of that many zero bytes in two IDAT chunks, for what is checked
// before anything is inflated.
std::string PngWithImageDataOf(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                               std::uint64_t imageDataBytes, bool interlaced = false);

// A PCM WAV of `dataBytes` bytes of silence with these format fields.
std::string PcmWav(std::uint32_t sampleRate, int channels, int bitsPerSample, std::uint32_t dataBytes);

}  // namespace Brindlemoor::Testing
