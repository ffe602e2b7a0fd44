#include "engine/render/Renderer2D.h"

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TintBaker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Brindlemoor::Engine {

namespace {

RenderStats g_stats;
std::uint64_t g_epoch = 1;

struct Vertex {
    float X, Y;
    SDL_Color C;
    float U, V;
};

// Collects triangles that share one texture and hands them to SDL in one call.
class Batcher {
public:
    explicit Batcher(SDL_Renderer* r) : _renderer(r) {}

    void Use(SDL_Texture* texture, int* counter) {
        if (texture != _texture || counter != _counter) Flush();
        _texture = texture;
        _counter = counter;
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
    std::vector<Vertex> _vertices;
    std::vector<std::uint32_t> _indices;
};

SDL_Color ToSdl(Color c) { return {c.R8(), c.G8(), c.B8(), c.A8()}; }

struct View {
    float CamX = 0, CamY = 0, CamZ = 0, Ppu = 1, HalfW = 0, HalfH = 0;
    float Near = -1e30f, Far = 1e30f;
    // World -> SDL pixels (y down).
    void Map(float wx, float wy, float& sx, float& sy) const {
        sx = (wx - CamX) * Ppu + HalfW;
        sy = HalfH - (wy - CamY) * Ppu;
    }
};

struct Item {
    int Order;
    float Z;
    std::uint64_t Creation;
    Component* What;
    bool IsMesh;
    GameObject::WorldTransform World;
};

void DrawSprite(Batcher& b, const View& view, SpriteRenderer& sr, const GameObject::WorldTransform& world,
                SDL_Renderer* renderer, std::vector<std::shared_ptr<Texture>>& keepAlive) {
    const Sprite& sp = *sr.Sprite;
    Texture* tex = sp.Texture.get();
    float u0, u1, vTop, vBottom;
    const float tw = static_cast<float>(tex->Width());
    const float th = static_cast<float>(tex->Height());
    if (sr.Material != nullptr && sr.Material->IsTint()) {
        // A property nobody set has no effect (zero strength).
        const Color neutral{1, 1, 1, 0};
        auto baked = TintBaker::Bake(sp, sr.EffectiveColor("_SoftColor", neutral), sr.EffectiveColor("_SoftColor2", neutral),
                                     sr.EffectiveColor("_MulColor", neutral));
        if (baked) {
            keepAlive.push_back(baked);
            tex = baked.get();
            u0 = 0, u1 = 1, vTop = 0, vBottom = 1;
        } else {
            u0 = sp.TextureRect.X / tw, u1 = (sp.TextureRect.X + sp.TextureRect.Width) / tw;
            vTop = (th - sp.TextureRect.Y - sp.TextureRect.Height) / th, vBottom = (th - sp.TextureRect.Y) / th;
        }
    } else {
        u0 = sp.TextureRect.X / tw, u1 = (sp.TextureRect.X + sp.TextureRect.Width) / tw;
        vTop = (th - sp.TextureRect.Y - sp.TextureRect.Height) / th, vBottom = (th - sp.TextureRect.Y) / th;
    }
    if (sr.FlipX) std::swap(u0, u1);
    if (sr.FlipY) std::swap(vTop, vBottom);
    SDL_Texture* native = tex->Native(renderer);
    if (native == nullptr) return;
    b.Use(native, &g_stats.GeometryCalls);

    const Vector2 size = sp.WorldSize();
    const float x0 = -sp.Pivot.X * size.X, x1 = x0 + size.X;
    const float y0 = -sp.Pivot.Y * size.Y, y1 = y0 + size.Y;
    const Vector3 p00 = world.Apply({x0, y0, 0});
    const Vector3 p10 = world.Apply({x1, y0, 0});
    const Vector3 p11 = world.Apply({x1, y1, 0});
    const Vector3 p01 = world.Apply({x0, y1, 0});
    const SDL_Color c = ToSdl(sr.Color);
    const std::uint32_t base = b.Base();
    float sx, sy;
    view.Map(p01.X, p01.Y, sx, sy);
    b.Add({sx, sy, c, u0, vTop});
    view.Map(p11.X, p11.Y, sx, sy);
    b.Add({sx, sy, c, u1, vTop});
    view.Map(p10.X, p10.Y, sx, sy);
    b.Add({sx, sy, c, u1, vBottom});
    view.Map(p00.X, p00.Y, sx, sy);
    b.Add({sx, sy, c, u0, vBottom});
    b.Quad(base);
    ++g_stats.WorldItems;
}

void DrawMesh(Batcher& b, const View& view, MeshRenderer& mr, const GameObject::WorldTransform& world, SDL_Renderer* renderer) {
    const Mesh& m = *mr.Mesh;
    if (m.Indices.empty() || !m.IsValid()) return;
    Texture* tex = (mr.Material != nullptr && mr.Material->MainTexture) ? mr.Material->MainTexture.get() : Texture::White().get();
    SDL_Texture* native = tex->Native(renderer);
    if (native == nullptr) return;
    b.Use(native, &g_stats.GeometryCalls);
    const std::uint32_t base = b.Base();
    const bool hasUv = !m.Uv.empty();
    const bool hasColor = !m.Colors.empty();
    for (std::size_t i = 0; i < m.Vertices.size(); ++i) {
        const Vector3 v = m.Vertices[i];
        const float wx = world.A * v.X + world.C * v.Y + world.Tx;
        const float wy = world.B * v.X + world.D * v.Y + world.Ty;
        float sx, sy;
        view.Map(wx, wy, sx, sy);
        // Coordinates outside 0..1 would read past the texture in some SDL renderers.
        const Vector2 uv = hasUv ? m.Uv[i] : Vector2{0, 0};
        const float u = std::clamp(uv.X, 0.0f, 1.0f), vv = std::clamp(uv.Y, 0.0f, 1.0f);
        b.Add({sx, sy, hasColor ? ToSdl(m.Colors[i]) : SDL_Color{255, 255, 255, 255}, u, 1.0f - vv});
    }
    for (std::uint32_t idx : m.Indices) b.Index(base + idx);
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
    std::vector<std::shared_ptr<Texture>> keepAlive;
    for (const Item& it : items) {
        if (it.IsMesh) {
            DrawMesh(b, view, *static_cast<MeshRenderer*>(it.What), it.World, renderer);
        } else {
            DrawSprite(b, view, *static_cast<SpriteRenderer*>(it.What), it.World, renderer, keepAlive);
        }
    }
    b.Flush();
}

// ---- UI ----

struct UiContext {
    SDL_Renderer* Renderer;
    Batcher* B;
    float Scale;   // screen pixels per canvas unit
    float Height;  // screen height in pixels
    float RefPpu;
};

void AddRect(Batcher& b, const UiContext& ui, Rect canvasRect, float u0, float v0, float u1, float v1, SDL_Color c) {
    const float x0 = canvasRect.X * ui.Scale, x1 = canvasRect.XMax() * ui.Scale;
    const float yTop = ui.Height - canvasRect.YMax() * ui.Scale, yBottom = ui.Height - canvasRect.Y * ui.Scale;
    const std::uint32_t base = b.Base();
    b.Add({x0, yTop, c, u0, v0});
    b.Add({x1, yTop, c, u1, v0});
    b.Add({x1, yBottom, c, u1, v1});
    b.Add({x0, yBottom, c, u0, v1});
    b.Quad(base);
}

void DrawImage(const UiContext& ui, const Image& img, const RectTransform& rt) {
    const Rect r = rt.CanvasRect();
    const auto quads = img.BuildQuads(r, ui.RefPpu);
    if (quads.empty()) return;
    const bool flat = img.Sprite == nullptr || !img.Sprite->Texture;
    Texture* tex = flat ? Texture::White().get() : img.Sprite->Texture.get();
    SDL_Texture* native = tex->Native(ui.Renderer);
    if (native == nullptr) return;
    ui.B->Use(native, &g_stats.UiCalls);
    const SDL_Color c = ToSdl(img.Color);
    const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
    for (const auto& q : quads) {
        if (flat) {
            AddRect(*ui.B, ui, q.Destination, 0, 0, 1, 1, c);
        } else {
            AddRect(*ui.B, ui, q.Destination, q.Source.X / tw, q.Source.Y / th, q.Source.XMax() / tw, q.Source.YMax() / th, c);
        }
    }
}

struct Copy {
    float Dx, Dy;  // canvas units, y up
    Color C;
};

void DrawText(const UiContext& ui, Text& text, const RectTransform& rt) {
    const RectTransform::Placement p = rt.ComputePlacement();
    const Rect r = rt.CanvasRect();
    const float sx = std::fabs(p.Scale[0]), sy = std::fabs(p.Scale[1]);
    if (sx <= 0.0f || sy <= 0.0f) return;
    int wpx = 0, hpx = 0;
    const int before = text.RenderCount();
    SDL_Texture* tex = text.Prepare(ui.Renderer, ui.Scale, p.Size.X * ui.Scale, wpx, hpx);
    g_stats.TextRenders += text.RenderCount() - before;
    if (tex == nullptr || wpx <= 0 || hpx <= 0) return;
    // Size in canvas units as drawn.
    const float w = static_cast<float>(wpx) / ui.Scale * sx;
    const float h = static_cast<float>(hpx) / ui.Scale * sy;
    float x = r.X, y = r.Y;
    switch (text.Alignment) {
        case TextAnchor::UpperLeft: case TextAnchor::MiddleLeft: case TextAnchor::LowerLeft: x = r.X; break;
        case TextAnchor::UpperCenter: case TextAnchor::MiddleCenter: case TextAnchor::LowerCenter: x = r.X + (r.Width - w) * 0.5f; break;
        default: x = r.XMax() - w; break;
    }
    switch (text.Alignment) {
        case TextAnchor::UpperLeft: case TextAnchor::UpperCenter: case TextAnchor::UpperRight: y = r.YMax() - h; break;
        case TextAnchor::MiddleLeft: case TextAnchor::MiddleCenter: case TextAnchor::MiddleRight: y = r.Y + (r.Height - h) * 0.5f; break;
        default: y = r.Y; break;
    }
    // Pixel-align the main copy so glyphs stay crisp.
    x = std::round(x * ui.Scale) / ui.Scale;
    y = std::round(y * ui.Scale) / ui.Scale;

    // Effects in the order they were added; each copies what is there so far and puts it behind.
    std::vector<Copy> copies{{0, 0, text.Color}};
    for (Component* c : text.Owner()->GetComponents<Component>()) {
        if (!c->Enabled || (dynamic_cast<Outline*>(c) == nullptr && dynamic_cast<Shadow*>(c) == nullptr)) continue;
        Color ec;
        Vector2 d;
        bool useAlpha;
        std::vector<Vector2> offsets;
        if (auto* ol = dynamic_cast<Outline*>(c)) {
            ec = ol->EffectColor, d = ol->EffectDistance, useAlpha = ol->UseGraphicAlpha;
            offsets = {{d.X, d.Y}, {d.X, -d.Y}, {-d.X, d.Y}, {-d.X, -d.Y}};
        } else {
            auto* sh = static_cast<Shadow*>(c);
            ec = sh->EffectColor, d = sh->EffectDistance, useAlpha = sh->UseGraphicAlpha;
            offsets = {{d.X, d.Y}};
        }
        std::vector<Copy> next;
        for (Vector2 off : offsets) {
            for (const Copy& cp : copies) {
                Color cc = ec;
                if (useAlpha) cc.A *= cp.C.A;
                next.push_back({cp.Dx + off.X * sx, cp.Dy + off.Y * sy, cc});
            }
        }
        next.insert(next.end(), copies.begin(), copies.end());
        copies = std::move(next);
    }
    ui.B->Use(tex, &g_stats.UiCalls);
    for (const Copy& cp : copies) AddRect(*ui.B, ui, {x + cp.Dx, y + cp.Dy, w, h}, 0, 0, 1, 1, ToSdl(cp.C));
}

void WalkUi(const UiContext& ui, GameObject* o) {
    if (!o->ActiveSelf() || o->Destroyed()) return;
    if (const RectTransform* rt = o->GetComponent<RectTransform>()) {
        if (const Image* img = o->GetComponent<Image>(); img != nullptr && img->Enabled) DrawImage(ui, *img, *rt);
        if (Text* txt = o->GetComponent<Text>(); txt != nullptr && txt->Enabled) DrawText(ui, *txt, *rt);
    }
    for (int i = 0; i < o->ChildCount(); ++i) WalkUi(ui, o->GetChild(i));
}

void DrawCanvases(Scene& scene, SDL_Renderer* renderer, Batcher& b) {
    auto canvases = scene.FindAll<Canvas>(true);
    std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* x, Canvas* y) { return x->SortingOrder < y->SortingOrder; });
    for (Canvas* canvas : canvases) {
        UiContext ui{renderer, &b, canvas->ScaleFactor(), static_cast<float>(Screen::Height()), canvas->ReferencePixelsPerUnit};
        WalkUi(ui, canvas->Owner());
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
    SDL_RenderClear(renderer);
    Batcher b(renderer);
    DrawWorld(scene, renderer, b);
    DrawCanvases(scene, renderer, b);
}

const RenderStats& Renderer2D::LastStats() { return g_stats; }
std::uint64_t Renderer2D::RendererEpoch() { return g_epoch; }
void Renderer2D::BumpRendererEpoch() { ++g_epoch; }

}  // namespace Brindlemoor::Engine
