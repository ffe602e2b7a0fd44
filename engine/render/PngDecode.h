#pragma once
// A checked PNG decoded to bytes R, G, B, A, rows packed tight. The decoder stops once the rows
// its header promises are in: whatever image data follows (a stream that would inflate to
// gigabytes past the last row) is never inflated, so the time it takes follows the header's size.
// Ancillary chunks are skipped unread: text, colour profiles and the rest are not shown, and a
// compressed one is never inflated.

#include <cstdint>
#include <span>
#include <string>

#include "engine/render/PngHeader.h"

struct SDL_Surface;

namespace Brindlemoor::Engine {

// An ABGR8888 surface (bytes R, G, B, A) of the header's size, or nullptr with the decoder's
// reason in `error`. `bytes` is the whole file, its header already read into `header`.
SDL_Surface* DecodePngRgba(std::span<const std::uint8_t> bytes, const PngHeader& header, std::string& error);

}  // namespace Brindlemoor::Engine
