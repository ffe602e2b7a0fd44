#include "engine/render/PngHeader.h"

#include <array>

namespace Brindlemoor::Engine {

namespace {

constexpr std::array<std::uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then length, type and the 13 data bytes of IHDR.
constexpr std::size_t HeaderBytes = 8 + 4 + 4 + 13;
constexpr std::uint32_t MaxPngSide = 0x7FFFFFFFu;

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The bit depths the format allows for each colour type.
bool DepthFits(std::uint8_t colourType, std::uint8_t depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

}  // namespace

std::optional<PngHeader> PngHeader::Read(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.size() < HeaderBytes) {
        error = "too short for a PNG header";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < Signature.size(); ++i) {
        if (bytes[i] != Signature[i]) {
            error = "not a PNG file";
            return std::nullopt;
        }
    }
    const std::uint8_t* ihdr = bytes.data() + 8;
    if (BigEndian32(ihdr) != 13 || ihdr[4] != 'I' || ihdr[5] != 'H' || ihdr[6] != 'D' || ihdr[7] != 'R') {
        error = "PNG without an IHDR header first";
        return std::nullopt;
    }
    const std::uint8_t* data = ihdr + 8;
    PngHeader h;
    h.Width = BigEndian32(data);
    h.Height = BigEndian32(data + 4);
    h.BitDepth = data[8];
    h.ColourType = data[9];
    if (h.Width == 0 || h.Height == 0 || h.Width > MaxPngSide || h.Height > MaxPngSide) {
        error = "PNG header with a size of " + std::to_string(h.Width) + "x" + std::to_string(h.Height);
        return std::nullopt;
    }
    if (!DepthFits(h.ColourType, h.BitDepth) || data[10] != 0 || data[11] != 0 || data[12] > 1) {
        error = "PNG header with an unknown pixel format";
        return std::nullopt;
    }
    return h;
}

std::optional<PngHeader> PngHeader::Check(std::span<const std::uint8_t> bytes, std::uint32_t maxSide,
                                          std::string& error) {
    std::optional<PngHeader> h = Read(bytes, error);
    if (h && (h->Width > maxSide || h->Height > maxSide)) {
        error = "PNG of " + std::to_string(h->Width) + "x" + std::to_string(h->Height) + " pixels, above the limit of " +
                std::to_string(maxSide) + "x" + std::to_string(maxSide);
        return std::nullopt;
    }
    return h;
}

}  // namespace Brindlemoor::Engine
