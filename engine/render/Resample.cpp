/*
 * Scales a rectangle of RGBA pixels to w x h by blending four source texels into each output
 * texel. The horizontal and vertical sample positions are worked out once, as one table per axis,
 * and are then only read. A scan of the sampled area picks between an integer path for opaque
 * pixels and a floating-point path that weights colour by alpha. Both paths hand their row loop to
 * a helper that may split it over threads; this works without locks because each range writes its
 * own rows of an output buffer sized beforehand.
 */
#include "engine/render/Resample.h"

#include "engine/platform/LargePages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

// For one output coordinate: the two source indices and the weight of the second.
struct Tap {
    // Both indices are already clamped, so they can address the source directly. T lies between 0
    // and 1; the first index has weight 1 - T.
    int I0, I1;
    float T;
};

// Samples stay inside the region's texels (its edge repeats, as a stretch of that rectangle alone
// would), so a sprite never takes colour from its neighbour in the atlas.
std::vector<Tap> Taps(float start, float length, int out, int size) {
    std::vector<Tap> taps(static_cast<std::size_t>(out));
    const int first = std::clamp(static_cast<int>(std::floor(start)), 0, size - 1);
    // A texel the region only partly covers still counts: start 2.5 and length 3 end at 5.5,
    // giving first 2 and last 5.
    const int last = std::clamp(static_cast<int>(std::ceil(start + length)) - 1, first, size - 1);
    const float step = length / static_cast<float>(out);
    for (int i = 0; i < out; ++i) {
        // Texel centres: output texel i samples the source at its own centre.
        const float c = start + (static_cast<float>(i) + 0.5f) * step - 0.5f;
        const float f = std::floor(c);
        const int i0 = static_cast<int>(f);
        // T comes from the unclamped position. Stretching 2 texels to 4 from start 0 puts c at
        // -0.25 for i = 0: both indices clamp to 0, so the weight of 0.75 blends texel 0 with
        // itself and the edge repeats.
        taps[static_cast<std::size_t>(i)] = {std::clamp(i0, first, last), std::clamp(i0 + 1, first, last), c - f};
    }
    return taps;
}

// A screen-sized picture (the background, made once per size at start-up) is shared among a few
// threads by rows; each row depends on the source alone, so the result is the same.
constexpr std::size_t ParallelFromPixels = std::size_t{1} << 17;
// Counts the calling thread, so at most three helpers are started.
constexpr unsigned MaxRowThreads = 4;

template <class RowRange>
void ForRows(int w, int h, RowRange rows) {
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned parts = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) >= ParallelFromPixels
                               ? std::min({MaxRowThreads, cores, static_cast<unsigned>(h)})
                               : 1u;
    std::vector<std::thread> helpers;
    int done = 0;  // rows [0, done) are someone's
    // Rounded up so that the parts cover every row: 1001 rows in 4 parts give a step of 251, three
    // helpers take 753 and the caller the last 248.
    const int step = (h + static_cast<int>(parts) - 1) / static_cast<int>(parts);
    try {
        for (unsigned p = 1; p < parts; ++p) {
            const int from = done, to = std::min(h, done + step);
            helpers.emplace_back([=] { rows(from, to); });
            // Advanced only once the thread exists; if starting it throws, its rows still lie in
            // [done, h) and the caller draws them.
            done = to;
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked: this one takes the rest.
    }
    rows(done, h);
    // The row functions refer to the caller's local tables and buffers, so no helper may outlive
    // this call.
    for (std::thread& t : helpers) t.join();
}

}  // namespace

std::shared_ptr<Texture> ResampleRegion(const Texture& source, Rect region, int w, int h) {
    if (w <= 0 || h <= 0 || source.Width() <= 0 || source.Height() <= 0) return nullptr;
    return ResamplePixels(source.Pixels(), source.Width(), source.Height(), region, w, h);
}

std::shared_ptr<Texture> ResamplePixels(std::span<const std::uint8_t> px, int sw, int sh, Rect region, int w, int h) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return nullptr;
    // The indexing below relies on exactly four bytes per texel with no padding between rows.
    if (px.size() != static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4) return nullptr;
    const std::vector<Tap> xs = Taps(region.X, region.Width, w, sw);
    const std::vector<Tap> ys = Taps(region.Y, region.Height, h, sh);
    std::vector<std::uint8_t> out;
    ResizeInLargePages(out, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // An opaque region (a background) needs no premultiplying: 8-bit weights in integers, as the
    // renderers' own linear stretch does, several times faster than the general path.
    bool regionOpaque = true;
    // Taps ascend along each axis, so the first I0 and the last I1 bound everything sampled.
    // Texels outside those bounds have no say, and one that is not opaque inside them selects the
    // general path.
    for (int y = ys.front().I0; y <= ys.back().I1 && regionOpaque; ++y) {
        const std::uint8_t* row = &px[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) * 4];
        for (int x = xs.front().I0; x <= xs.back().I1; ++x) {
            if (row[x * 4 + 3] != 255) {
                regionOpaque = false;
                break;
            }
        }
    }
    if (regionOpaque) {
        std::vector<std::uint32_t> wx(xs.size());
        // Weights run from 0 to 256 inclusive, so a pair always sums to 256 and a flat colour
        // comes through unchanged.
        for (std::size_t i = 0; i < xs.size(); ++i) wx[i] = static_cast<std::uint32_t>(std::lround(xs[i].T * 256.0f));
        ForRows(w, h, [&](int rowFrom, int rowTo) {
            for (int j = rowFrom; j < rowTo; ++j) {
                const Tap ty = ys[static_cast<std::size_t>(j)];
                const std::uint32_t wy = static_cast<std::uint32_t>(std::lround(ty.T * 256.0f));
                const std::uint8_t* r0 = &px[static_cast<std::size_t>(ty.I0) * static_cast<std::size_t>(sw) * 4];
                const std::uint8_t* r1 = &px[static_cast<std::size_t>(ty.I1) * static_cast<std::size_t>(sw) * 4];
                std::uint8_t* o = &out[static_cast<std::size_t>(j) * static_cast<std::size_t>(w) * 4];
                for (int i = 0; i < w; ++i, o += 4) {
                    const Tap& tx = xs[static_cast<std::size_t>(i)];
                    const std::uint32_t b = wx[static_cast<std::size_t>(i)], a = 256 - b;
                    const std::uint8_t *p00 = r0 + tx.I0 * 4, *p01 = r0 + tx.I1 * 4, *p10 = r1 + tx.I0 * 4, *p11 = r1 + tx.I1 * 4;
                    for (int k = 0; k < 3; ++k) {
                        const std::uint32_t top = p00[k] * a + p01[k] * b, bottom = p10[k] * a + p11[k] * b;
                        // The two weightings scale by 65536 in all; adding half of that rounds to
                        // nearest. Midway between 0 and 255 across, with wy 0: (32640 * 256 +
                        // 32768) >> 16 = 128. The largest sum, 255 * 65536 + 32768, fits in 32
                        // bits.
                        o[k] = static_cast<std::uint8_t>((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16);
                    }
                    o[3] = 255;
                }
            }
        });
        auto texture = Texture::FromPixels(w, h, std::move(out));
        if (texture) texture->SetOpaque(true);
        return texture;
    }
    std::atomic<bool> opaque{true};
    // Colour is scaled by alpha while alpha itself stays in 0..255, so the blend below can treat
    // all four channels alike.
    auto texel = [&](int x, int y, float p[4]) {
        const std::uint8_t* t = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)) * 4];
        const float a = t[3] / 255.0f;
        p[0] = t[0] * a, p[1] = t[1] * a, p[2] = t[2] * a, p[3] = t[3];
    };
    ForRows(w, h, [&](int rowFrom, int rowTo) {
        bool rowsOpaque = true;
        for (int j = rowFrom; j < rowTo; ++j) {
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
                // Undoes the alpha scaling, with 0 avoiding a division by zero where all is
                // transparent. Halfway between opaque red and fully transparent green, red and
                // alpha are both 127.5; the factor 2 restores red to 255, and green adds nothing.
                const float unpremultiply = alpha > 0.0f ? 255.0f / alpha : 0.0f;
                for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::clamp(r[k] * unpremultiply, 0.0f, 255.0f) + 0.5f);
                o[3] = static_cast<std::uint8_t>(alpha + 0.5f);
                rowsOpaque = rowsOpaque && o[3] == 255;
            }
        }
        // Ranges only ever store false, so the order in which threads finish does not matter.
        if (!rowsOpaque) opaque = false;
    });
    auto texture = Texture::FromPixels(w, h, std::move(out));
    if (texture) texture->SetOpaque(opaque.load());
    return texture;
}

}  // namespace Brindlemoor::Engine
