#include "engine/render/PngDecode.h"

#include <SDL.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

// Chunks the decoder skips without reading them: everything ancillary but tRNS, which gives
// palette and key-colour pictures their alpha. Gamma and colour profiles were never applied, and
// the text chunks are compressed: they would be inflated for nothing.
constexpr png_byte SkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int SkippedChunkCount = static_cast<int>(sizeof SkippedChunks / 5);
// What libpng may allocate for one chunk it keeps (a palette is 768 bytes).
constexpr png_alloc_size_t MaxChunkAllocation = 64 * 1024;

struct Reader {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t At = 0;
    std::uint32_t Height = 0;
    bool Interlaced = false;
    // Set when the decoder asked for more after the last row.
    bool RowsDone = false;
    char Error[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->Error, sizeof r->Error, "%s", message != nullptr ? message : "undecodable");
    png_longjmp(png, 1);
}

// The decoder's own warnings (a damaged ancillary chunk) change nothing we show.
void OnWarning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // After the last row libpng reads on to the end of the deflate stream to check it, which is
    // where a hostile file keeps its gigabytes: every row is in, so the reading stops here.
    const bool done = r->Interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= r->Height;
    if (done) {
        r->RowsDone = true;
        png_longjmp(png, 1);
    }
    if (n > r->Size - r->At) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, r->Data + r->At, n);
    r->At += n;
}

// Everything that may be longjmp'd over lives in the caller; only libpng's state changes here.
bool Decode(png_structp png, png_infop info, png_bytep* rows, std::uint32_t width) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, SkippedChunks, SkippedChunkCount);
    png_set_chunk_malloc_max(png, MaxChunkAllocation);
    png_read_info(png, info);
    const png_byte colour = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (keyed) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !keyed) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) png_error(png, "rows of another size than RGBA");
    png_read_image(png, rows);
    return true;
}

}  // namespace

SDL_Surface* DecodePngRgba(std::span<const std::uint8_t> bytes, const PngHeader& header, std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(header.Width), static_cast<int>(header.Height),
                                                          32, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr || surface->pitch != surface->w * 4) {
        if (surface != nullptr) SDL_FreeSurface(surface);
        error = "no memory for its pixels";
        return nullptr;
    }
    std::vector<png_bytep> rows(header.Height);
    for (std::uint32_t y = 0; y < header.Height; ++y) {
        rows[y] = static_cast<png_bytep>(surface->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
    }
    Reader reader;
    reader.Data = bytes.data();
    reader.Size = bytes.size();
    reader.Height = header.Height;
    reader.Interlaced = header.Interlaced;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        SDL_FreeSurface(surface);
        error = "no memory for the decoder";
        return nullptr;
    }
    png_set_read_fn(png, &reader, ReadData);
    const bool read = Decode(png, info, rows.data(), header.Width);
    png_destroy_read_struct(&png, &info, nullptr);
    if (read || reader.RowsDone) return surface;
    SDL_FreeSurface(surface);
    error = reader.Error[0] != '\0' ? reader.Error : "undecodable";
    return nullptr;
}

}  // namespace Brindlemoor::Engine
