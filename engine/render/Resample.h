#pragma once
// A picture drawn once at the size it is shown, so that it is copied rather than stretched every
// frame: a region of a texture resampled to w x h texels, bilinear like the renderers' own
// linear filtering (so the look does not change), in premultiplied alpha so transparent texels
// lend no colour to their neighbours.

#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Brindlemoor::Engine {

// region: x, y, width, height in texels with y from the TOP row (it may start or end between
// texels). Samples beyond the region repeat its edge texels. nullptr when the source has no pixels or
// the size is not positive. The result is marked opaque when every texel of it is.
std::shared_ptr<Texture> ResampleRegion(const Texture& source, Rect region, int w, int h);
// The same from a picture's pixels (sw x sh, RGBA, rows from the top): touches no texture, so it
// may run on another thread while the pixels stay alive and unchanged.
std::shared_ptr<Texture> ResamplePixels(std::span<const std::uint8_t> pixels, int sw, int sh, Rect region, int w, int h);

}  // namespace Brindlemoor::Engine
