#pragma once
// The workers' tint, baked on the CPU because SDL's renderers run no custom shaders:
//   c1  = mix(texel, softlight(texel, _SoftColor.rgb),  _SoftColor.a)
//   c2  = mix(c1,    softlight(c1,    _SoftColor2.rgb), _SoftColor2.a)
//   out = mix(c2,    c2 * _MulColor.rgb,                _MulColor.a)
// per channel, the alphas being the strengths; texel alpha is kept. The whole chain is a function
// of one byte, so it runs through one 256-entry table per channel, built once per colour triple.
// Each drawn body frame is baked per (texture, rectangle, colours, shown size) and cached; past
// the bounds the least recently used bake goes first (a 72x72 frame bakes in about 15 us, so
// misses are cheap). Untinted sprites shown at another size than their texels' are resized here
// too, through the same cache.
// A bake keeps only the renderer's copy once drawn.
//
// softlight(a, b) for a base a and blend b in 0..1:
//   b <= 0.5: a - (1 - 2b) a (1 - a)
//   b >  0.5: a + (2b - 1) (g(a) - a), g(a) = a <= 0.25 ? ((16a - 12) a + 4) a : sqrt(a)

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Brindlemoor::Engine {

class TintBaker {
public:
    static float SoftLight(float base, float blend);
    // Per channel R, G, B: out byte for each in byte.
    using Tables = std::array<std::array<std::uint8_t, 256>, 3>;
    static Tables BuildTables(Color soft, Color soft2, Color mul);

    // The sprite's rectangle tinted, as a texture of its own (rectangle size, or w x h texels:
    // resampled to the size it is shown at, so the renderer copies it unscaled); cached. With
    // no strength in any colour it is the rectangle as it is, only resized.
    static std::shared_ptr<Texture> Bake(const Sprite& sprite, Color soft, Color soft2, Color mul, int w = 0, int h = 0);
    // Uncached bake of a region (y from the top, SDL rows) into rgba; for the benchmark.
    static void BakeRegion(const Texture& source, int x, int yTop, int w, int h, const Tables& tables,
                           std::uint8_t* outRgba);

    static void SetCacheBound(std::size_t maxEntries);
    // Bytes of bakes kept at most (their renderer copies); the least recently used go first.
    static void SetCacheByteBound(std::size_t maxBytes);
    static std::size_t CacheSize();
    static std::size_t CacheMisses();  // bakes made since start (cache misses)
    static void ClearCache();
};

}  // namespace Brindlemoor::Engine
