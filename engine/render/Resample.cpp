#include "engine/render/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

// For one output coordinate: the two source indices and the weight of the second.
struct Tap {
    int I0, I1;
    float T;
};

// Samples stay inside the region's texels (its edge repeats, as a stretch of that rectangle alone
// would), so a sprite never takes colour from its neighbour in the atlas.
std::vector<Tap> Taps(float start, float length, int out, int size) {
    std::vector<Tap> taps(static_cast<std::size_t>(out));
    const int first = std::clamp(static_cast<int>(std::floor(start)), 0, size - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(start + length)) - 1, first, size - 1);
    const float step = length / static_cast<float>(out);
    for (int i = 0; i < out; ++i) {
        // Texel centres: output texel i samples the source at its own centre.
        const float c = start + (static_cast<float>(i) + 0.5f) * step - 0.5f;
        const float f = std::floor(c);
        const int i0 = static_cast<int>(f);
        taps[static_cast<std::size_t>(i)] = {std::clamp(i0, first, last), std::clamp(i0 + 1, first, last), c - f};
    }
    return taps;
}

}  // namespace

std::shared_ptr<Texture> ResampleRegion(const Texture& source, Rect region, int w, int h) {
    const int sw = source.Width(), sh = source.Height();
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return nullptr;
    const auto px = source.Pixels();
    if (px.size() != static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4) return nullptr;
    const std::vector<Tap> xs = Taps(region.X, region.Width, w, sw);
    const std::vector<Tap> ys = Taps(region.Y, region.Height, h, sh);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    bool opaque = true;
    auto texel = [&](int x, int y, float p[4]) {
        const std::uint8_t* t = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)) * 4];
        const float a = t[3] / 255.0f;
        p[0] = t[0] * a, p[1] = t[1] * a, p[2] = t[2] * a, p[3] = t[3];
    };
    for (int j = 0; j < h; ++j) {
        const Tap ty = ys[static_cast<std::size_t>(j)];
        for (int i = 0; i < w; ++i) {
            const Tap tx = xs[static_cast<std::size_t>(i)];
            float a[4], b[4], c[4], d[4], r[4];
            texel(tx.I0, ty.I0, a);
            texel(tx.I1, ty.I0, b);
            texel(tx.I0, ty.I1, c);
            texel(tx.I1, ty.I1, d);
            for (int k = 0; k < 4; ++k) {
                const float top = a[k] + (b[k] - a[k]) * tx.T;
                const float bottom = c[k] + (d[k] - c[k]) * tx.T;
                r[k] = top + (bottom - top) * ty.T;
            }
            std::uint8_t* o = &out[(static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(i)) * 4];
            const float alpha = std::clamp(r[3], 0.0f, 255.0f);
            const float unpremultiply = alpha > 0.0f ? 255.0f / alpha : 0.0f;
            for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::clamp(r[k] * unpremultiply, 0.0f, 255.0f) + 0.5f);
            o[3] = static_cast<std::uint8_t>(alpha + 0.5f);
            opaque = opaque && o[3] == 255;
        }
    }
    auto texture = Texture::FromPixels(w, h, std::move(out));
    if (texture) texture->SetOpaque(opaque);
    return texture;
}

}  // namespace Brindlemoor::Engine
