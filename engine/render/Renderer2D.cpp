#include "engine/render/Renderer2D.h"

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CanvasLayer.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TintBaker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace Brindlemoor::Engine {

namespace {

RenderStats g_stats;
std::uint64_t g_epoch = 1;
std::uint64_t g_compositions = 0;

// SDL reads this array in place with a stride of sizeof(Vertex), so X and Y, and likewise U and V,
// must stay adjacent floats.
struct Vertex {
    float X, Y;
    SDL_Color C;
    float U, V;
};

// Collects triangles that share one texture and hands them to SDL in one call.
class Batcher {
public:
    explicit Batcher(SDL_Renderer* r) : _renderer(r) {}

    // An opaque picture drawn with full colour goes without blending: a plain copy.
    void Use(SDL_Texture* texture, int* counter, bool blend = true) {
        if (texture != _texture || counter != _counter || blend != _blend) Flush();
        _texture = texture;
        _counter = counter;
        _blend = blend;
    }
    std::uint32_t Base() const { return static_cast<std::uint32_t>(_vertices.size()); }
    void Add(const Vertex& v) { _vertices.push_back(v); }
    void Index(std::uint32_t i) { _indices.push_back(i); }
    void Quad(std::uint32_t base) {
        const std::uint32_t q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
        _indices.insert(_indices.end(), q, q + 6);
    }
    void Flush() {
        if (!_indices.empty()) {
            if (_texture != nullptr) SDL_SetTextureBlendMode(_texture, _blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_RenderGeometryRaw(_renderer, _texture, &_vertices[0].X, sizeof(Vertex), &_vertices[0].C, sizeof(Vertex),
                                  &_vertices[0].U, sizeof(Vertex), static_cast<int>(_vertices.size()), _indices.data(),
                                  static_cast<int>(_indices.size()), 4);
            if (_counter != nullptr) ++*_counter;
        }
        _vertices.clear();
        _indices.clear();
    }

private:
    SDL_Renderer* _renderer;
    SDL_Texture* _texture = nullptr;
    int* _counter = nullptr;
    bool _blend = true;
    std::vector<Vertex> _vertices;
    std::vector<std::uint32_t> _indices;
};

SDL_Color ToSdl(Color c) { return {c.R8(), c.G8(), c.B8(), c.A8()}; }

struct View {
    // These defaults serve a scene without a camera: the world origin sits at the centre once
    // HalfW and HalfH are set, one unit is one pixel, and practically no depth is cut off.
    float CamX = 0, CamY = 0, CamZ = 0, Ppu = 1, HalfW = 0, HalfH = 0;
    float Near = -1e30f, Far = 1e30f;
    // World -> SDL pixels (y down).
    void Map(float wx, float wy, float& sx, float& sy) const {
        // With the camera at the origin, 100 pixels per unit and an 800 by 600 screen, world (1,
        // 1) lands at (500, 200).
        sx = (wx - CamX) * Ppu + HalfW;
        sy = HalfH - (wy - CamY) * Ppu;
    }
};

// One entry of the draw list. The sort keys and the world transform are taken once while
// collecting, and IsMesh records which cast of What is valid.
struct Item {
    int Order;
    float Z;
    std::uint64_t Creation;
    Component* What;
    bool IsMesh;
    GameObject::WorldTransform World;
};

// SDL's software renderer copies a recognised rectangle through an integer source rectangle; a
// texture window that does not fall on whole texels (or is under one texel) comes out wrong
// there, so such quads must stay triangles.
bool WholeTexels(float u0, float v0, float u1, float v1, float texW, float texH) {
    // The tolerance of 0.01 texel absorbs float rounding. On a texture 64 wide, u = 0.25 is texel
    // 16 and passes, while u = 0.255 is 16.32 and fails.
    auto whole = [](float t) { return std::fabs(t - std::round(t)) < 0.01f; };
    const float x0 = u0 * texW, x1 = u1 * texW, y0 = v0 * texH, y1 = v1 * texH;
    return whole(x0) && whole(x1) && whole(y0) && whole(y1) && std::fabs(x1 - x0) >= 1.0f && std::fabs(y1 - y0) >= 1.0f;
}

// A sprite shown at exactly its texels' size is moved onto whole pixels, so that its corners
// are exactly its texels apart: SDL's software renderer then copies it unscaled (it truncates
// position and size separately, and a width a hair short of the texels' is a stretch). Only
// upright quads within slack pixels of the texels' size: float noise, or a resized picture's
// rounding.
bool SnapToTexels(Vertex* q, const GameObject::WorldTransform& world, float texelsW, float texelsH, float slack) {
    if (world.B != 0.0f || world.C != 0.0f) return false;
    const float texW = std::round(texelsW), texH = std::round(texelsH);
    if (texW < 1.0f || texH < 1.0f || std::fabs(texW - texelsW) > 0.01f || std::fabs(texH - texelsH) > 0.01f) return false;
    float x0 = q[0].X, x1 = q[0].X, y0 = q[0].Y, y1 = q[0].Y;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min(x0, q[k].X), x1 = std::max(x1, q[k].X);
        y0 = std::min(y0, q[k].Y), y1 = std::max(y1, q[k].Y);
    }
    if (std::fabs((x1 - x0) - texW) > slack || std::fabs((y1 - y0) - texH) > slack) return false;
    const float left = std::round(x0), top = std::round(y0);
    const float midX = (x0 + x1) * 0.5f, midY = (y0 + y1) * 0.5f;
    for (int k = 0; k < 4; ++k) {
        q[k].X = q[k].X < midX ? left : left + texW;
        q[k].Y = q[k].Y < midY ? top : top + texH;
    }
    return true;
}

// Sprites shown at another size than their texels' are resized once into a picture of the shown
// size (cached with the tint bakes) on renderers that scale on the CPU; past this size a sprite
// is left to the renderer.
constexpr float MaxResizedSide = 512.0f;

void DrawSprite(Batcher& b, const View& view, SpriteRenderer& sr, const GameObject::WorldTransform& world,
                SDL_Renderer* renderer, bool resizeOnCpu, std::vector<std::shared_ptr<Texture>>& keepAlive) {
    const Sprite& sp = *sr.Sprite;
    Texture* tex = sp.Texture.get();

    const Vector2 size = sp.WorldSize();
    const float x0 = -sp.Pivot.X * size.X, x1 = x0 + size.X;
    const float y0 = -sp.Pivot.Y * size.Y, y1 = y0 + size.Y;
    const Vector3 p00 = world.Apply({x0, y0, 0});
    const Vector3 p10 = world.Apply({x1, y0, 0});
    const Vector3 p11 = world.Apply({x1, y1, 0});
    const Vector3 p01 = world.Apply({x0, y1, 0});
    Vertex q[4];
    view.Map(p01.X, p01.Y, q[0].X, q[0].Y);
    view.Map(p11.X, p11.Y, q[1].X, q[1].Y);
    view.Map(p10.X, p10.Y, q[2].X, q[2].Y);
    view.Map(p00.X, p00.Y, q[3].X, q[3].Y);

    // The size on screen, for an upright quad; 0 when it is the texels' own or left to the renderer.
    int shownW = 0, shownH = 0;
    if (resizeOnCpu && world.B == 0.0f && world.C == 0.0f) {
        const float sw = std::fabs(q[1].X - q[0].X), sh = std::fabs(q[3].Y - q[0].Y);
        const bool asTexels = std::fabs(sw - sp.TextureRect.Width) <= 0.1f && std::fabs(sh - sp.TextureRect.Height) <= 0.1f;
        if (!asTexels && sw >= 1.0f && sh >= 1.0f && sw <= MaxResizedSide && sh <= MaxResizedSide) {
            shownW = static_cast<int>(std::lround(sw));
            shownH = static_cast<int>(std::lround(sh));
        }
    }

    float u0, u1, vTop, vBottom;
    const float tw = static_cast<float>(tex->Width());
    const float th = static_cast<float>(tex->Height());
    const bool tint = sr.Material != nullptr && sr.Material->IsTint();
    std::shared_ptr<Texture> baked;
    // A property nobody set has no effect (zero strength).
    const Color neutral{1, 1, 1, 0};
    if (tint) {
        baked = TintBaker::Bake(sp, sr.EffectiveColor("_SoftColor", neutral), sr.EffectiveColor("_SoftColor2", neutral),
                                sr.EffectiveColor("_MulColor", neutral), shownW, shownH);
    } else if (shownW > 0) {
        baked = TintBaker::Bake(sp, neutral, neutral, neutral, shownW, shownH);
    }
    if (baked) {
        keepAlive.push_back(baked);
        tex = baked.get();
        u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
    } else {
        u0 = sp.TextureRect.X / tw, u1 = (sp.TextureRect.X + sp.TextureRect.Width) / tw;
        vTop = (th - sp.TextureRect.Y - sp.TextureRect.Height) / th, vBottom = (th - sp.TextureRect.Y) / th;
    }
    if (sr.FlipX) std::swap(u0, u1);
    if (sr.FlipY) std::swap(vTop, vBottom);
    SDL_Texture* native = tex->Native(renderer);
    if (native == nullptr) return;
    const SDL_Color c = ToSdl(sr.Color);
    b.Use(native, &g_stats.GeometryCalls, !(tex->Opaque() && c.a == 255));
    const std::uint32_t base = b.Base();
    if (SnapToTexels(q, world, std::fabs(u1 - u0) * static_cast<float>(tex->Width()),
                     std::fabs(vBottom - vTop) * static_cast<float>(tex->Height()), shownW > 0 ? 0.51f : 0.1f)) {
        ++g_stats.ExactSprites;
    }
    q[0].U = u0, q[0].V = vTop, q[1].U = u1, q[1].V = vTop, q[2].U = u1, q[2].V = vBottom, q[3].U = u0, q[3].V = vBottom;
    // Top-left first lets the software renderer copy an upright sprite as a rectangle; a texture
    // window off the texel grid must not take that path.
    const int first = WholeTexels(u0, vTop, u1, vBottom, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())) ? 0 : 3;
    for (int k = 0; k < 4; ++k) {
        Vertex v = q[(first + k) % 4];
        v.C = c;
        b.Add(v);
    }
    b.Quad(base);
    ++g_stats.WorldItems;
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Two triangles that are exactly an axis-aligned rectangle on screen, with uniform colour and
// texture coordinates that follow the axes, become one quad in the order top-left, top-right,
// bottom-right, bottom-left: the order in which SDL's software renderer recognises a rectangle
// and copies it instead of rasterising two triangles (about 2.5x faster for board cells).
bool AddAsQuad(Batcher& b, const Vertex* v, const std::uint32_t* idx, float texW, float texH) {
    // Nothing goes into the batch until every test has passed, so on false the caller can still
    // add the plain triangles.
    std::uint32_t corners[4];
    int n = 0;
    // Gathers the distinct indices; a quad has exactly four, as 0, 1, 2, 0, 2, 3 does. Vertices
    // are compared by index, so triangles that repeat a position under another index are not
    // joined.
    for (int k = 0; k < 6; ++k) {
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || corners[j] == idx[k];
        if (!seen) {
            if (n == 4) return false;
            corners[n++] = idx[k];
        }
    }
    if (n != 4) return false;
    float x0 = v[corners[0]].X, x1 = x0, y0 = v[corners[0]].Y, y1 = y0;
    for (int j = 1; j < 4; ++j) {
        x0 = std::min(x0, v[corners[j]].X), x1 = std::max(x1, v[corners[j]].X);
        y0 = std::min(y0, v[corners[j]].Y), y1 = std::max(y1, v[corners[j]].Y);
    }
    // A rectangle without width or height is left to the triangle path.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    const Vertex* at[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};  // [right][bottom]
    for (int j = 0; j < 4; ++j) {
        const Vertex& c = v[corners[j]];
        // y grows downward here, so the larger y1 is the bottom edge.
        const bool right = c.X == x1, bottom = c.Y == y1;
        // The comparisons are exact, so even a slight rotation falls back to triangles. A corner
        // taken twice means another is missing; after four passes all of at is filled and can be
        // dereferenced below.
        if ((!right && c.X != x0) || (!bottom && c.Y != y0) || at[right][bottom] != nullptr) return false;
        at[right][bottom] = &c;
        if (!SameColor(c.C, v[corners[0]].C)) return false;
    }
    // The shared edge must be a diagonal, or the triangles overlap instead of tiling.
    int shared = 0;
    // Indices 0, 1, 2 and 0, 2, 3 share 0 and 2, which must differ in both x and y. Two triangles
    // sharing a side, as 0, 1, 2 and 0, 1, 3 may, cover part of the area twice.
    std::uint32_t s[2] = {0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int j = 3; j < 6; ++j) {
            if (idx[i] == idx[j] && shared < 2) s[shared++] = idx[i];
        }
    }
    if (shared != 2 || v[s[0]].X == v[s[1]].X || v[s[0]].Y == v[s[1]].Y) return false;
    const Vertex &tl = *at[0][0], &tr = *at[1][0], &br = *at[1][1], &bl = *at[0][1];
    // u must stay constant down each side and v along top and bottom; a turned or skewed picture
    // cannot be copied as a rectangle.
    if (tl.U != bl.U || tr.U != br.U || tl.V != tr.V || bl.V != br.V) return false;
    if (!WholeTexels(tl.U, tl.V, br.U, br.V, texW, texH)) return false;
    const std::uint32_t base = b.Base();
    b.Add(tl);
    b.Add(tr);
    b.Add(br);
    b.Add(bl);
    b.Quad(base);
    return true;
}

// The mesh's vertices in window pixels; false when there is nothing to draw. tex is the texture
// the triangles are drawn with (white when untextured), native its renderer copy (nullptr then).
bool MapMesh(const View& view, MeshRenderer& mr, const GameObject::WorldTransform& world, SDL_Renderer* renderer,
             std::vector<Vertex>& screen, Texture*& tex, SDL_Texture*& native) {
    const Mesh& m = *mr.Mesh;
    if (m.Indices.empty() || !m.IsValid()) return false;
    const bool flat = mr.Material == nullptr || !mr.Material->MainTexture;
    tex = flat ? Texture::White().get() : mr.Material->MainTexture.get();
    native = flat ? nullptr : tex->Native(renderer);  // untextured: a tinted white texture is the slow path
    if (!flat && native == nullptr) return false;
    const bool hasUv = !m.Uv.empty();
    const bool hasColor = !m.Colors.empty();
    screen.clear();
    screen.reserve(m.Vertices.size());
    for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
        const Vector3 p = m.Vertices[i];
        float sx, sy;
        view.Map(world.A * p.X + world.C * p.Y + world.Tx, world.B * p.X + world.D * p.Y + world.Ty, sx, sy);
        // Coordinates outside 0..1 would read past the texture in some SDL renderers.
        const Vector2 uv = hasUv ? m.Uv[i] : Vector2{0, 0};
        const float u = std::clamp(uv.X, 0.0f, 1.0f), vv = std::clamp(uv.Y, 0.0f, 1.0f);
        screen.push_back({sx, sy, hasColor ? ToSdl(m.Colors[i]) : SDL_Color{255, 255, 255, 255}, u, 1.0f - vv});
    }
    return true;
}

void EmitMesh(Batcher& b, const std::vector<Vertex>& screen, const std::vector<std::uint32_t>& indices, const Texture& tex) {
    const std::size_t n = indices.size();
    std::size_t i = 0;
    for (; i + 6 <= n; i += 6) {
        if (AddAsQuad(b, screen.data(), &indices[i], static_cast<float>(tex.Width()), static_cast<float>(tex.Height()))) continue;
        const std::uint32_t base = b.Base();
        for (int k = 0; k < 6; ++k) {
            b.Add(screen[indices[i + static_cast<std::size_t>(k)]]);
            b.Index(base + static_cast<std::uint32_t>(k));
        }
    }
    for (; i < n; ++i) {
        const std::uint32_t base = b.Base();
        b.Add(screen[indices[i]]);
        b.Index(base);
    }
}

void DrawMesh(Batcher& b, const View& view, MeshRenderer& mr, const GameObject::WorldTransform& world, SDL_Renderer* renderer) {
    static std::vector<Vertex> screen;
    Texture* tex = nullptr;
    SDL_Texture* native = nullptr;
    if (!MapMesh(view, mr, world, renderer, screen, tex, native)) return;
    b.Use(native, &g_stats.GeometryCalls);
    EmitMesh(b, screen, mr.Mesh->Indices, *tex);
    ++g_stats.WorldItems;
}

}  // namespace

// One piece of a mesh as drawn: six indices (two triangles, a quad) or a last lone triangle;
// its window-pixel bounds and a digest of its vertices as drawn.
struct MeshPiece {
    std::uint64_t Digest = 0;
    float X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// What a mesh's picture was made from: while all of it holds, the picture is still right.
struct MeshPicture {
    RenderTarget Target;
    const Mesh* FromMesh = nullptr;
    std::uint64_t MeshVersion = 0;
    std::uint64_t TextureId = 0;
    SDL_Texture* Native = nullptr;
    float View[6] = {};
    float World[6] = {};
    int OutputW = 0, OutputH = 0;
    bool Empty = true;  // nothing of the mesh on screen
    int X = 0, Y = 0;   // the picture's top-left in window pixels
    // The pieces the picture holds, in drawing order.
    std::vector<MeshPiece> Pieces;

    // Everything but the mesh's contents is as before.
    bool SamePlace(const MeshPicture& o) const {
        return FromMesh == o.FromMesh && TextureId == o.TextureId && Native == o.Native &&
               std::equal(View, View + 6, o.View) && std::equal(World, World + 6, o.World) && OutputW == o.OutputW &&
               OutputH == o.OutputH;
    }
    bool Matches(const MeshPicture& o) const { return SamePlace(o) && MeshVersion == o.MeshVersion; }
};

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

std::uint64_t Bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

void CutIntoPieces(const std::vector<Vertex>& screen, const std::vector<std::uint32_t>& indices, std::vector<MeshPiece>& out) {
    out.clear();
    const std::size_t n = indices.size();
    for (std::size_t i = 0; i < n;) {
        const std::size_t len = i + 6 <= n ? 6 : n - i;
        MeshPiece p;
        p.X0 = p.Y0 = std::numeric_limits<float>::max();
        p.X1 = p.Y1 = std::numeric_limits<float>::lowest();
        std::uint64_t h = len;
        for (std::size_t k = 0; k < len; ++k) {
            const Vertex& v = screen[indices[i + k]];
            h = Mix(h, Bits(v.X) | Bits(v.Y) << 32);
            h = Mix(h, Bits(v.U) | Bits(v.V) << 32);
            h = Mix(h, std::uint64_t(v.C.r) | std::uint64_t(v.C.g) << 8 | std::uint64_t(v.C.b) << 16 | std::uint64_t(v.C.a) << 24);
            p.X0 = std::min(p.X0, v.X), p.X1 = std::max(p.X1, v.X), p.Y0 = std::min(p.Y0, v.Y), p.Y1 = std::max(p.Y1, v.Y);
        }
        p.Digest = h;
        out.push_back(p);
        i += len;
    }
}

struct PieceRect {
    int X0, Y0, X1, Y1;  // X1, Y1 past the end
    int Area() const { return (X1 - X0) * (Y1 - Y0); }
};

// The pixels a piece may touch: its bounds on whole pixels and one more on each side, for the
// rounding of the renderers.
PieceRect Touched(const MeshPiece& p, int dx, int dy) {
    return {static_cast<int>(std::floor(p.X0)) - 1 - dx, static_cast<int>(std::floor(p.Y0)) - 1 - dy,
            static_cast<int>(std::ceil(p.X1)) + 1 - dx, static_cast<int>(std::ceil(p.Y1)) + 1 - dy};
}

bool Overlap(const PieceRect& a, const PieceRect& b) { return a.X0 < b.X1 && b.X0 < a.X1 && a.Y0 < b.Y1 && b.Y0 < a.Y1; }

PieceRect Union(const PieceRect& a, const PieceRect& b) {
    return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

// Parts of a picture drawn again at most; more changed parts than these make one of their bounds.
constexpr std::size_t MaxParts = 8;

// The picture-pixel rectangles that differ between the pieces the picture holds and the mesh's
// pieces now, or false when it must be drawn whole: the pieces both hold changed their order, or
// the changes cover too much of it.
bool ChangedParts(const std::vector<MeshPiece>& was, const std::vector<MeshPiece>& now, int picX, int picY, int picW,
                  int picH, std::vector<PieceRect>& parts) {
    parts.clear();
    std::unordered_map<std::uint64_t, int> count;
    count.reserve(was.size());
    for (const MeshPiece& p : was) ++count[p.Digest];
    std::vector<char> added(now.size(), 0);
    for (std::size_t i = 0; i < now.size(); ++i) {
        auto it = count.find(now[i].Digest);
        if (it != count.end() && it->second > 0) {
            --it->second;
        } else {
            added[i] = 1;
        }
    }
    // What is left in count was taken out; which of equal pieces went does not matter.
    std::vector<const MeshPiece*> changed;
    std::vector<std::uint64_t> keptWas;
    keptWas.reserve(was.size());
    for (const MeshPiece& p : was) {
        auto it = count.find(p.Digest);
        if (it->second > 0) {
            --it->second;
            changed.push_back(&p);
        } else {
            keptWas.push_back(p.Digest);
        }
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (added[i]) {
            changed.push_back(&now[i]);
        } else if (k >= keptWas.size() || keptWas[k++] != now[i].Digest) {
            return false;  // the same pieces in another order may overlap differently
        }
    }
    const PieceRect whole{0, 0, picW, picH};
    for (const MeshPiece* p : changed) {
        PieceRect r = Touched(*p, picX, picY);
        r = {std::max(r.X0, 0), std::max(r.Y0, 0), std::min(r.X1, picW), std::min(r.Y1, picH)};
        if (r.X1 <= r.X0 || r.Y1 <= r.Y0) continue;
        if (!Overlap(r, whole)) continue;
        // Neighbouring changes (a block and its shadow) become one part.
        bool merged = true;
        while (merged) {
            merged = false;
            for (std::size_t j = 0; j < parts.size(); ++j) {
                if (Overlap(parts[j], r)) {
                    r = Union(parts[j], r);
                    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
        parts.push_back(r);
    }
    if (parts.size() > MaxParts) {
        PieceRect all = parts[0];
        for (const PieceRect& r : parts) all = Union(all, r);
        parts.assign(1, all);
    }
    int area = 0;
    for (const PieceRect& r : parts) area += r.Area();
    // Past half the picture, drawing it whole is as cheap.
    return area * 2 <= picW * picH;
}

// A DrawAsPicture mesh: drawn into its picture when what it was made from changed or the picture
// was lost (only the parts that changed, when the rest stayed in place), then the picture is
// copied as one quad where the mesh would have been drawn.
void DrawMeshPicture(Batcher& b, const View& view, MeshRenderer& mr, const GameObject::WorldTransform& world,
                     SDL_Renderer* renderer) {
    const Mesh& m = *mr.Mesh;
    if (!mr.Picture) mr.Picture = std::make_shared<MeshPicture>();
    MeshPicture& pic = *mr.Picture;
    MeshPicture now;
    now.FromMesh = &m;
    now.MeshVersion = m.Version();
    const bool flat = mr.Material == nullptr || !mr.Material->MainTexture;
    Texture* tex = flat ? Texture::White().get() : mr.Material->MainTexture.get();
    now.TextureId = tex->Id();
    now.Native = flat ? nullptr : tex->Native(renderer);
    const float v[6] = {view.CamX, view.CamY, view.Ppu, view.HalfW, view.HalfH, 0};
    std::copy(v, v + 6, now.View);
    const float w[6] = {world.A, world.B, world.C, world.D, world.Tx, world.Ty};
    std::copy(w, w + 6, now.World);
    // What is drawn on: the window's viewport (all of the window unless the game was given a part).
    SDL_Rect viewport{0, 0, 0, 0};
    SDL_RenderGetViewport(renderer, &viewport);
    now.OutputW = viewport.w, now.OutputH = viewport.h;

    const bool held = !pic.Empty && pic.Target.HasContents(renderer);
    if (!pic.Matches(now) || (!pic.Empty && !held)) {
        static std::vector<Vertex> screen;
        static std::vector<MeshPiece> pieces;
        static std::vector<PieceRect> parts;
        SDL_Texture* native = nullptr;
        const bool samePlace = held && pic.SamePlace(now);
        pic.FromMesh = now.FromMesh, pic.MeshVersion = now.MeshVersion, pic.TextureId = now.TextureId;
        pic.Native = now.Native;
        std::copy(now.View, now.View + 6, pic.View);
        std::copy(now.World, now.World + 6, pic.World);
        pic.OutputW = now.OutputW, pic.OutputH = now.OutputH;
        if (!MapMesh(view, mr, world, renderer, screen, tex, native)) {
            pic.Empty = true;
            pic.Pieces.clear();
            return;
        }
        CutIntoPieces(screen, m.Indices, pieces);
        // The mesh's bounds on screen, on whole pixels, and only what the window shows.
        float x0 = screen[0].X, x1 = x0, y0 = screen[0].Y, y1 = y0;
        for (const Vertex& s : screen) {
            x0 = std::min(x0, s.X), x1 = std::max(x1, s.X), y0 = std::min(y0, s.Y), y1 = std::max(y1, s.Y);
        }
        const int left = std::max(0, static_cast<int>(std::floor(x0)));
        const int top = std::max(0, static_cast<int>(std::floor(y0)));
        const int right = std::min(now.OutputW, static_cast<int>(std::ceil(x1)));
        const int bottom = std::min(now.OutputH, static_cast<int>(std::ceil(y1)));
        if (right <= left || bottom <= top) {
            pic.Empty = true;
            pic.Pieces.clear();
            return;
        }
        b.Flush();  // what is queued goes to the window first
        const int picW = pic.Target.Width(), picH = pic.Target.Height();
        // Within the picture as it stands, only the pieces that came or went are drawn again,
        // with every piece that touches them, in order.
        bool done = false;
        if (samePlace && left >= pic.X && top >= pic.Y && right <= pic.X + picW && bottom <= pic.Y + picH &&
            ChangedParts(pic.Pieces, pieces, pic.X, pic.Y, picW, picH, parts)) {
            done = true;
            for (const PieceRect& part : parts) {
                // Drawn from the corner of everything that touches the part, so that nothing
                // drawn has negative coordinates.
                PieceRect reach = part;
                for (const MeshPiece& p : pieces) {
                    const PieceRect t = Touched(p, pic.X, pic.Y);
                    if (Overlap(t, part)) reach = Union(reach, t);
                }
                const int ox = std::max(0, reach.X0), oy = std::max(0, reach.Y0);
                if (!pic.Target.BeginPart(renderer, ox, oy, part.X0, part.Y0, part.X1 - part.X0, part.Y1 - part.Y0)) {
                    done = false;
                    break;
                }
                Batcher into(renderer);
                into.Use(native, nullptr);
                const float dx = static_cast<float>(pic.X + ox), dy = static_cast<float>(pic.Y + oy);
                // The touching pieces as a mesh of their own, with their vertices shared as in
                // the whole one (a quad must stay a quad for the software renderer).
                static std::vector<Vertex> moved;
                static std::vector<std::uint32_t> idx;
                moved.clear();
                idx.clear();
                std::size_t at = 0;
                for (const MeshPiece& p : pieces) {
                    const std::size_t len = std::min<std::size_t>(6, m.Indices.size() - at);
                    if (Overlap(Touched(p, pic.X, pic.Y), part)) {
                        const auto first = static_cast<std::uint32_t>(moved.size());
                        std::uint32_t seen[6];
                        std::size_t nSeen = 0;
                        for (std::size_t k = 0; k < len; ++k) {
                            const std::uint32_t orig = m.Indices[at + k];
                            std::size_t j = 0;
                            while (j < nSeen && seen[j] != orig) ++j;
                            if (j == nSeen) {
                                seen[nSeen++] = orig;
                                Vertex vv = screen[orig];
                                vv.X -= dx, vv.Y -= dy;
                                moved.push_back(vv);
                            }
                            idx.push_back(first + static_cast<std::uint32_t>(j));
                        }
                    }
                    at += len;
                }
                EmitMesh(into, moved, idx, *tex);
                into.Flush();
                pic.Target.End();
                if (!pic.Target.HasContents(renderer)) {
                    done = false;
                    break;
                }
            }
            if (done) ++g_stats.PartCompositions;
        }
        if (!done) {
            // A window that got smaller lets a larger picture go.
            if (pic.Target.TextureWidth() > now.OutputW || pic.Target.TextureHeight() > now.OutputH) pic.Target.Release();
            if (!pic.Target.Begin(renderer, right - left, bottom - top)) {
                // No picture on this renderer: draw the mesh itself.
                pic.Empty = false;
                pic.Pieces.clear();
                DrawMesh(b, view, mr, world, renderer);
                return;
            }
            for (Vertex& s : screen) s.X -= static_cast<float>(left), s.Y -= static_cast<float>(top);
            Batcher into(renderer);
            into.Use(native, nullptr);
            EmitMesh(into, screen, m.Indices, *tex);
            into.Flush();
            pic.Target.End();
            pic.X = left, pic.Y = top;
        }
        pic.Pieces.swap(pieces);
        pic.Empty = false;
        ++g_stats.Compositions;
        ++g_compositions;
    }
    if (pic.Empty) return;
    SDL_Texture* shown = pic.Target.Shown();
    if (shown == nullptr) {
        DrawMesh(b, view, mr, world, renderer);
        return;
    }
    b.Use(shown, &g_stats.GeometryCalls);
    const float tw = static_cast<float>(pic.Target.TextureWidth()), th = static_cast<float>(pic.Target.TextureHeight());
    const float x0 = static_cast<float>(pic.X), y0 = static_cast<float>(pic.Y);
    const float x1 = x0 + static_cast<float>(pic.Target.Width()), y1 = y0 + static_cast<float>(pic.Target.Height());
    const float u1 = static_cast<float>(pic.Target.Width()) / tw, v1 = static_cast<float>(pic.Target.Height()) / th;
    const SDL_Color white{255, 255, 255, 255};
    const std::uint32_t base = b.Base();
    b.Add({x0, y0, white, 0, 0});
    b.Add({x1, y0, white, u1, 0});
    b.Add({x1, y1, white, u1, v1});
    b.Add({x0, y1, white, 0, v1});
    b.Quad(base);
    ++g_stats.WorldItems;
}

void DrawWorld(Scene& scene, SDL_Renderer* renderer, Batcher& b) {
    const Camera* cam = scene.FindFirst<Camera>(true);
    const int w = Screen::Width(), h = Screen::Height();
    View view;
    view.HalfW = static_cast<float>(w) * 0.5f;
    view.HalfH = static_cast<float>(h) * 0.5f;
    if (cam != nullptr) {
        const Vector3 eye = cam->Owner()->WorldPosition();
        view.CamX = eye.X, view.CamY = eye.Y, view.CamZ = eye.Z;
        view.Ppu = cam->PixelsPerUnit();
        view.Near = cam->NearClipPlane, view.Far = cam->FarClipPlane;
    }
    static std::vector<Item> items;
    items.clear();
    for (Component* c : scene.Components()) {
        if (c->Destroyed() || !c->Enabled) continue;
        if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
            if (sr->Sprite == nullptr || !sr->Sprite->Texture || !c->IsActiveAndEnabled()) continue;
            const auto world = sr->Owner()->GetWorldTransform();
            const float z = world.Tz;
            if (z - view.CamZ < view.Near || z - view.CamZ > view.Far) continue;
            items.push_back({sr->SortingOrder, z, c->CreationIndex(), c, false, world});
        } else if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
            if (mr->Mesh == nullptr || !c->IsActiveAndEnabled()) continue;
            const auto world = mr->Owner()->GetWorldTransform();
            const float z = world.Tz;
            if (z - view.CamZ < view.Near || z - view.CamZ > view.Far) continue;
            items.push_back({mr->SortingOrder, z, c->CreationIndex(), c, true, world});
        }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& x) {
        if (a.Order != x.Order) return a.Order < x.Order;
        if (a.Z != x.Z) return a.Z > x.Z;  // farther first
        return a.Creation < x.Creation;
    });
    // GPU renderers scale for free and batch better without a picture per sprite.
    SDL_RendererInfo info{};
    const bool resizeOnCpu = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    std::vector<std::shared_ptr<Texture>> keepAlive;
    for (const Item& it : items) {
        if (it.IsMesh) {
            auto& mr = *static_cast<MeshRenderer*>(it.What);
            if (mr.DrawAsPicture) {
                DrawMeshPicture(b, view, mr, it.World, renderer);
            } else {
                DrawMesh(b, view, mr, it.World, renderer);
            }
        } else {
            DrawSprite(b, view, *static_cast<SpriteRenderer*>(it.What), it.World, renderer, resizeOnCpu, keepAlive);
        }
    }
    b.Flush();
}

// ---- Layers over the world ----

class BatchPainter final : public UiPainter {
public:
    BatchPainter(SDL_Renderer* renderer, Batcher& b, float scale, float height)
        : _renderer(renderer), _b(b), _scale(scale), _height(height) {}

    SDL_Renderer* Renderer() const override { return _renderer; }
    float Scale() const override { return _scale; }
    void Use(SDL_Texture* texture) override { _b.Use(texture, &g_stats.UiCalls); }
    void AddRect(Rect rect, float u0, float v0, float u1, float v1, Color color, float texW, float texH) override {
        // Whole pixels: the software renderer rounds each quad on its own, so neighbouring quads of a
        // nine-slice with fractional edges would leave a seam between them.
        const SDL_Color c = ToSdl(color);
        const float x0 = std::round(rect.X * _scale), x1 = std::round(rect.XMax() * _scale);
        const float yTop = std::round(_height - rect.YMax() * _scale);
        const float yBottom = std::round(_height - rect.Y * _scale);
        const Vertex q[4] = {{x0, yTop, c, u0, v0}, {x1, yTop, c, u1, v0}, {x1, yBottom, c, u1, v1}, {x0, yBottom, c, u0, v1}};
        const int first = WholeTexels(u0, v0, u1, v1, texW, texH) ? 0 : 3;  // see WholeTexels
        const std::uint32_t base = _b.Base();
        for (int k = 0; k < 4; ++k) _b.Add(q[(first + k) % 4]);
        _b.Quad(base);
    }
    void CountTextRenders(int count) override { g_stats.TextRenders += count; }

private:
    SDL_Renderer* _renderer;
    Batcher& _b;
    float _scale;   // screen pixels per layer unit
    float _height;  // screen height in pixels
};

void DrawLayers(Scene& scene, SDL_Renderer* renderer, Batcher& b) {
    auto layers = scene.FindAll<CanvasLayer>(true);
    std::stable_sort(layers.begin(), layers.end(),
                     [](const CanvasLayer* x, const CanvasLayer* y) { return x->LayerOrder() < y->LayerOrder(); });
    for (CanvasLayer* layer : layers) {
        BatchPainter painter(renderer, b, layer->LayerScale(), static_cast<float>(Screen::Height()));
        layer->DrawLayer(painter);
    }
    b.Flush();
}

}  // namespace

void Renderer2D::DrawScene(Scene& scene, SDL_Renderer* renderer) {
    g_stats = {};
    if (renderer == nullptr) return;
    const Camera* cam = scene.FindFirst<Camera>(true);
    const Color bg = cam != nullptr ? cam->BackgroundColor : Color::Black();
    SDL_SetRenderDrawColor(renderer, bg.R8(), bg.G8(), bg.B8(), 255);
    SDL_RenderClear(renderer);  // the whole output, so the bands beside a column show the background colour
    // The world and the canvases draw into the game's screen; a column of a landscape window
    // gets its own viewport, clipped so nothing spills onto the bands.
    const PixelRect column = Screen::Column();
    const bool banded = column.X != 0 || column.Y != 0 || column.Width != Screen::OutputWidth() ||
                        column.Height != Screen::OutputHeight();
    if (banded) {
        const SDL_Rect viewport{column.X, column.Y, column.Width, column.Height};
        const SDL_Rect clip{0, 0, column.Width, column.Height};  // relative to the viewport
        SDL_RenderSetViewport(renderer, &viewport);
        SDL_RenderSetClipRect(renderer, &clip);
    }
    Batcher b(renderer);
    DrawWorld(scene, renderer, b);
    DrawLayers(scene, renderer, b);
    if (banded) {
        // Screenshots and messages drawn after this see the whole window again.
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_RenderSetViewport(renderer, nullptr);
    }
}

const RenderStats& Renderer2D::LastStats() { return g_stats; }
std::uint64_t Renderer2D::CompositionCount() { return g_compositions; }
const RenderTarget* Renderer2D::PictureOf(const MeshRenderer& renderer) {
    return renderer.Picture ? &renderer.Picture->Target : nullptr;
}
std::uint64_t Renderer2D::RendererEpoch() { return g_epoch; }
void Renderer2D::BumpRendererEpoch() { ++g_epoch; }

}  // namespace Brindlemoor::Engine
