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

    // Bytes the decoded picture takes as RGBA.
    std::uint64_t RgbaBytes() const { return std::uint64_t{Width} * Height * 4; }

    // nullopt with a reason in `error` for bytes that are no PNG or whose header is malformed
    // (zero or over 2^31-1 sides, unknown bit depth or colour type, bad compression, filter or
    // interlace method).
    static std::optional<PngHeader> Read(std::span<const std::uint8_t> bytes, std::string& error);

    // Read, and each side at most maxSide; the reason names the size and the limit.
    static std::optional<PngHeader> Check(std::span<const std::uint8_t> bytes, std::uint32_t maxSide,
                                          std::string& error);
};

}  // namespace Brindlemoor::Engine
