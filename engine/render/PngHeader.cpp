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

int Channels(std::uint8_t colourType) {
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;  // grey, palette
    }
}

// Deflate's worst case over its input, for any encoder (zlib's bound for any of its settings,
// deflateBound's general case): literals in fixed-code blocks take 9 bits for 8 (an eighth
// over), block headers and stored-block lengths at most a further 64th, then a final block's 5
// bytes. Stored blocks alone (5 bytes a 65,535) stay well inside it.
constexpr std::uint64_t DeflateWorstCase(std::uint64_t n) { return n + ((n + 7) >> 3) + ((n + 63) >> 6) + 5; }
// The zlib stream's own 2-byte header and 4-byte check.
constexpr std::uint64_t ZlibWrapperBytes = 6;
// Encoders that flush between rows or passes add a few bytes each; a small picture whose rows
// take only tens of bytes may well have more of those than data. For scale: the shipped
// pictures' image data is 0.8 to 14 % of their rows' bytes (the 24 PNGs the build writes).
constexpr std::uint64_t FlushAllowanceBytes = 1024;

}  // namespace

std::uint64_t PngHeader::RowBytes() const {
    const std::uint64_t bitsPerPixel = std::uint64_t{BitDepth} * static_cast<std::uint64_t>(Channels(ColourType));
    auto rows = [&](std::uint64_t w, std::uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * bitsPerPixel + 7) / 8); };
    if (!Interlaced) return rows(Width, Height);
    // Adam7: each pass's first column and row, and its steps.
    static constexpr std::uint64_t X0[] = {0, 4, 0, 2, 0, 1, 0}, Dx[] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr std::uint64_t Y0[] = {0, 0, 4, 0, 2, 0, 1}, Dy[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const std::uint64_t w = Width > X0[p] ? (Width - X0[p] + Dx[p] - 1) / Dx[p] : 0;
        const std::uint64_t h = Height > Y0[p] ? (Height - Y0[p] + Dy[p] - 1) / Dy[p] : 0;
        total += rows(w, h);
    }
    return total;
}

std::uint64_t PngHeader::MaxImageDataBytes(std::uint64_t rowBytes) {
    return DeflateWorstCase(rowBytes) + ZlibWrapperBytes + FlushAllowanceBytes;
}

bool PngHeader::CheckImageData(std::span<const std::uint8_t> bytes, std::string& error) const {
    const std::uint64_t limit = MaxImageDataBytes(RowBytes());
    std::uint64_t imageData = 0;
    // Each chunk: length, type, data, CRC. A chunk running past the end is the decoder's to refuse.
    for (std::size_t at = HeaderBytes + 4; at + 8 <= bytes.size();) {
        const std::uint64_t length = BigEndian32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') imageData += length;
        if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D') break;
        if (length > bytes.size()) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    if (imageData > limit) {
        error = std::to_string(imageData) + " bytes of image data, more than a " + std::to_string(Width) + "x" +
                std::to_string(Height) + " picture can take (" + std::to_string(limit) + ")";
        return false;
    }
    return true;
}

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
    h.Interlaced = data[12] == 1;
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
