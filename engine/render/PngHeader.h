#pragma once
// The size a PNG file says it has, read from its header before any decoder sees it: the
// signature, then the IHDR chunk, which the format puts first. A picture too large to decode
// within the game's memory is refused here, so nothing in the file can make the decoder
// allocate without bound.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Brindlemoor::Engine {

struct PngHeader {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint8_t BitDepth = 0;
    std::uint8_t ColourType = 0;
    bool Interlaced = false;

    // Bytes the decoded picture takes as RGBA.
    std::uint64_t RgbaBytes() const { return std::uint64_t{Width} * Height * 4; }

    // Bytes of filtered rows the image data must inflate to: a filter byte and the packed
    // pixels of each row, of each of the seven passes when interlaced.
    std::uint64_t RowBytes() const;
    // The most image data (IDAT bytes) a deflate encoder can write for that many bytes of rows.
    static std::uint64_t MaxImageDataBytes(std::uint64_t rowBytes);

    // nullopt with a reason in `error` for bytes that are no PNG or whose header is malformed
    // (zero or over 2^31-1 sides, unknown bit depth or colour type, bad compression, filter or
    // interlace method).
    static std::optional<PngHeader> Read(std::span<const std::uint8_t> bytes, std::string& error);

    // Read, and each side at most maxSide; the reason names the size and the limit.
    static std::optional<PngHeader> Check(std::span<const std::uint8_t> bytes, std::uint32_t maxSide,
                                          std::string& error);

    // The chunks after the header, walked without inflating anything: false with a reason when
    // the image data (all IDAT chunks together) is longer than MaxImageDataBytes(RowBytes()),
    // so no picture the check passes costs more to inflate than its size says.
    bool CheckImageData(std::span<const std::uint8_t> bytes, std::string& error) const;
};

}  // namespace Brindlemoor::Engine
