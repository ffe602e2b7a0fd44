#include "engine/render/TintBaker.h"

#include "engine/render/Renderer2D.h"
#include "engine/render/Resample.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <tuple>

namespace Brindlemoor::Engine {

namespace {

float Mix(float a, float b, float t) { return a + (b - a) * t; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

struct Key {
    // A bake keeps no memory copy once drawn, so it is good for one renderer only.
    std::uint64_t RendererEpoch;
    std::uint64_t TextureId;
    int X, Y, W, H;
    int OutW, OutH;
    std::uint32_t Colors[3];
    bool operator<(const Key& o) const {
        return std::tie(RendererEpoch, TextureId, X, Y, W, H, OutW, OutH, Colors[0], Colors[1], Colors[2]) <
               std::tie(o.RendererEpoch, o.TextureId, o.X, o.Y, o.W, o.H, o.OutW, o.OutH, o.Colors[0], o.Colors[1],
                        o.Colors[2]);
    }
};

// Channels 255, 128, 0, 255 pack to 0xFF8000FF. Colours with equal 8-bit channels give the same
// key and so share a bake.
std::uint32_t Pack(Color c) {
    return (std::uint32_t{c.R8()} << 24) | (std::uint32_t{c.G8()} << 16) | (std::uint32_t{c.B8()} << 8) | c.A8();
}

struct Cache {
    using Lru = std::list<std::pair<Key, std::shared_ptr<Texture>>>;
    Lru Order;  // front: most recently used
    std::map<Key, Lru::iterator> Index;
    // Every worker layer and every resized sprite passes through here: a few thousand pictures
    // of the size they are shown at, and no more than Bytes of them.
    std::size_t Bound = 4096;
    std::size_t ByteBound = std::size_t{32} << 20;
    std::size_t Bytes = 0;
    std::size_t Misses = 0;
    // Tables per colour triple: the few colours in use are looked up, not rebuilt per frame.
    std::map<std::array<std::uint32_t, 3>, TintBaker::Tables> TablesByColour;
};

constexpr std::size_t MaxTableSets = 64;

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::size_t BytesOf(const Key& k) { return static_cast<std::size_t>(k.OutW) * static_cast<std::size_t>(k.OutH) * 4; }

void Trim(Cache& c) {
    while (c.Order.size() > c.Bound || (c.Bytes > c.ByteBound && c.Order.size() > 1)) {
        c.Bytes -= BytesOf(c.Order.back().first);
        c.Index.erase(c.Order.back().first);
        c.Order.pop_back();
    }
}

}  // namespace

// Here a is the base and b the layer: b = 0.5 leaves a unchanged, lower darkens and higher
// lightens. For a = 0.5, b = 0 gives 0.25 and b = 1 gives about 0.707.
float TintBaker::SoftLight(float a, float b) {
    if (b <= 0.5f) return a - (1.0f - 2.0f * b) * a * (1.0f - a);
    // The two curves meet at a = 0.25, where both give 0.5, so there is no step between them.
    const float g = a <= 0.25f ? ((16.0f * a - 12.0f) * a + 4.0f) * a : std::sqrt(a);
    return a + (2.0f * b - 1.0f) * (g - a);
}

TintBaker::Tables TintBaker::BuildTables(Color soft, Color soft2, Color mul) {
    Tables t{};
    const float s1[3] = {soft.R, soft.G, soft.B};
    const float s2[3] = {soft2.R, soft2.G, soft2.B};
    const float m[3] = {mul.R, mul.G, mul.B};
    for (int ch = 0; ch < 3; ++ch) {
        for (int v = 0; v < 256; ++v) {
            const float a = static_cast<float>(v) / 255.0f;
            const float c1 = Mix(a, SoftLight(a, Clamp01(s1[ch])), Clamp01(soft.A));
            const float c2 = Mix(c1, SoftLight(c1, Clamp01(s2[ch])), Clamp01(soft2.A));
            const float out = Mix(c2, c2 * Clamp01(m[ch]), Clamp01(mul.A));
            t[static_cast<std::size_t>(ch)][static_cast<std::size_t>(v)] =
                static_cast<std::uint8_t>(Clamp01(out) * 255.0f + 0.5f);
        }
    }
    return t;
}

// Checks nothing itself: the rectangle must lie inside the source, and out must have room for w *
// h * 4 bytes.
void TintBaker::BakeRegion(const Texture& source, int x, int yTop, int w, int h, const Tables& tables,
                           std::uint8_t* out) {
    // One 32-bit load and store per texel (bytes R, G, B, A in memory order), tables widened to
    // words already in place, so a texel is three lookups and three ORs.
    std::uint32_t tr[256], tg[256], tb[256];
    constexpr bool little = std::endian::native == std::endian::little;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = tables[0][static_cast<std::size_t>(i)], g = tables[1][static_cast<std::size_t>(i)],
                            b = tables[2][static_cast<std::size_t>(i)];
        tr[i] = little ? r : r << 24;
        tg[i] = little ? g << 8 : g << 16;
        tb[i] = little ? b << 16 : b << 8;
    }
    // On a little-endian machine the bytes 10 20 30 FF (hex) load as 0xFF302010, with red lowest
    // and alpha on top; big-endian mirrors this.
    const std::uint32_t alphaMask = little ? 0xFF000000u : 0x000000FFu;
    const int rShift = little ? 0 : 24, gShift = little ? 8 : 16, bShift = little ? 16 : 8;
    // Pixels also pins the source's memory copy, so later bakes from the same atlas need not
    // decode the file again.
    const std::uint8_t* px = source.Pixels().data();
    const int sw = source.Width();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* in = px + (static_cast<std::size_t>(yTop + row) * sw + x) * 4;
        std::uint8_t* o = out + static_cast<std::size_t>(row) * w * 4;
        for (int i = 0; i < w; ++i) {
            std::uint32_t p;
            std::memcpy(&p, in + i * 4, 4);
            const std::uint32_t q = tr[(p >> rShift) & 0xFF] | tg[(p >> gShift) & 0xFF] | tb[(p >> bShift) & 0xFF] | (p & alphaMask);
            std::memcpy(o + i * 4, &q, 4);
        }
    }
}

std::shared_ptr<Texture> TintBaker::Bake(const Sprite& sprite, Color soft, Color soft2, Color mul, int outW, int outH) {
    if (!sprite.Texture) return nullptr;
    const Texture& tex = *sprite.Texture;
    // Clip the rectangle to the texture; convert bottom-up rows to top-down.
    const int x = static_cast<int>(std::lround(sprite.TextureRect.X));
    const int w = static_cast<int>(std::lround(sprite.TextureRect.Width));
    const int h = static_cast<int>(std::lround(sprite.TextureRect.Height));
    const int yTop = tex.Height() - static_cast<int>(std::lround(sprite.TextureRect.Y)) - h;
    if (w <= 0 || h <= 0 || x < 0 || yTop < 0 || x + w > tex.Width() || yTop + h > tex.Height()) return nullptr;
    if (outW <= 0 || outH <= 0) outW = w, outH = h;

    Cache& c = TheCache();
    const Key key{Renderer2D::RendererEpoch(), tex.Id(), x, yTop, w, h, outW, outH, {Pack(soft), Pack(soft2), Pack(mul)}};
    if (auto it = c.Index.find(key); it != c.Index.end()) {
        c.Order.splice(c.Order.begin(), c.Order, it->second);
        return it->second->second;
    }
    // A source whose pixels are gone for good bakes nothing.
    if (tex.Pixels().size() != static_cast<std::size_t>(tex.Width()) * static_cast<std::size_t>(tex.Height()) * 4) {
        return nullptr;
    }
    ++c.Misses;
    const std::array<std::uint32_t, 3> colours{key.Colors[0], key.Colors[1], key.Colors[2]};
    auto tables = c.TablesByColour.find(colours);
    if (tables == c.TablesByColour.end()) {
        if (c.TablesByColour.size() >= MaxTableSets) c.TablesByColour.clear();
        tables = c.TablesByColour.emplace(colours, BuildTables(soft, soft2, mul)).first;
    }
    std::shared_ptr<Texture> baked;
    const bool tinted = soft.A8() != 0 || soft2.A8() != 0 || mul.A8() != 0;
    if (outW == w && outH == h) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        BakeRegion(tex, x, yTop, w, h, tables->second, out.data());
        baked = Texture::FromPixels(w, h, std::move(out));
    } else {
        // Resized first, then tinted: the tint is a function of each texel alone.
        baked = ResampleRegion(tex, Rect{static_cast<float>(x), static_cast<float>(yTop), static_cast<float>(w),
                                         static_cast<float>(h)}, outW, outH);
        if (!baked) return nullptr;
        if (tinted) {
            // Into a texture of its own: reading the resized one marks its pixels as wanted on
            // the CPU, and a bake would then keep its memory copy for as long as it is cached.
            std::vector<std::uint8_t> out(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH) * 4);
            BakeRegion(*baked, 0, 0, outW, outH, tables->second, out.data());
            const bool opaque = baked->Opaque();
            baked = Texture::FromPixels(outW, outH, std::move(out));
            baked->SetOpaque(opaque);
        }
    }
    baked->DropPixelsAfterUpload();
    c.Order.emplace_front(key, baked);
    c.Index[key] = c.Order.begin();
    c.Bytes += BytesOf(key);
    Trim(c);
    return baked;
}

void TintBaker::SetCacheBound(std::size_t maxEntries) {
    Cache& c = TheCache();
    // At least one entry stays allowed, so the latest bake can be found again.
    c.Bound = maxEntries == 0 ? 1 : maxEntries;
    Trim(c);
}

void TintBaker::SetCacheByteBound(std::size_t maxBytes) {
    Cache& c = TheCache();
    c.ByteBound = maxBytes;
    Trim(c);
}

std::size_t TintBaker::CacheSize() { return TheCache().Order.size(); }
std::size_t TintBaker::CacheMisses() { return TheCache().Misses; }

void TintBaker::ClearCache() {
    Cache& c = TheCache();
    c.Order.clear();
    c.Index.clear();
    c.TablesByColour.clear();
    c.Bytes = 0;
}

}  // namespace Brindlemoor::Engine
