// How a canvas draws itself through the painter the draw pass hands it (render/CanvasLayer.h):
// its objects in hierarchy order, each object's Image and then its Text.

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

// A pressed button's graphic is drawn darker while the press lasts.
constexpr float PressedTint = 0.78f;

bool ShownPressed(const Image& img) {
    const Button* b = img.Owner()->GetComponentInParent<Button>();
    if (b == nullptr || !b->IsPressed()) return false;
    const Image* target = b->TargetGraphic != nullptr ? b->TargetGraphic : b->Owner()->GetComponent<Image>();
    return target == &img;
}

void DrawImage(UiPainter& ui, float refPpu, const Image& img, const RectTransform& rt) {
    const Rect r = rt.CanvasRect();
    const auto quads = img.BuildQuads(r, refPpu);
    if (quads.empty()) return;
    const bool flat = img.Sprite == nullptr || !img.Sprite->Texture;
    // Flat colour goes untextured: a tinted white texture is the software renderer's slow path
    // (a full-screen dimmer costs 3x as much that way).
    Texture* tex = flat ? Texture::White().get() : img.Sprite->Texture.get();
    SDL_Texture* native = flat ? nullptr : tex->Native(ui.Renderer());
    if (!flat && native == nullptr) return;
    ui.Use(native);
    Color shown = img.Color;
    if (ShownPressed(img)) shown = {shown.R * PressedTint, shown.G * PressedTint, shown.B * PressedTint, shown.A};
    const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
    for (const auto& q : quads) {
        if (flat) {
            ui.AddRect(q.Destination, 0, 0, 1, 1, shown, 1, 1);
        } else {
            ui.AddRect(q.Destination, q.Source.X / tw, q.Source.Y / th, q.Source.XMax() / tw, q.Source.YMax() / th, shown, tw, th);
        }
    }
}

void DrawText(UiPainter& ui, Text& text, const RectTransform& rt) {
    const RectTransform::Placement p = rt.ComputePlacement();
    const Rect r = rt.CanvasRect();
    const float sx = std::fabs(p.Scale[0]), sy = std::fabs(p.Scale[1]);
    if (sx <= 0.0f || sy <= 0.0f) return;
    const float scale = ui.Scale();

    // Layers back to front: each effect, in the order added, copies what is there so far and puts
    // the copies behind it. Offsets in device pixels, y down.
    struct Layer {
        float Dx, Dy;  // canvas units, y up
        Color C;
    };
    std::vector<Layer> layers{{0, 0, text.Color}};
    for (Component* c : text.Owner()->GetComponents<Component>()) {
        if (!c->Enabled) continue;
        Color ec;
        Vector2 d;
        bool useAlpha = true;
        std::vector<Vector2> offsets;
        if (auto* ol = dynamic_cast<Outline*>(c)) {
            ec = ol->EffectColor, d = ol->EffectDistance, useAlpha = ol->UseGraphicAlpha;
            offsets = {{d.X, d.Y}, {d.X, -d.Y}, {-d.X, d.Y}, {-d.X, -d.Y}};
        } else if (auto* sh = dynamic_cast<Shadow*>(c)) {
            ec = sh->EffectColor, d = sh->EffectDistance, useAlpha = sh->UseGraphicAlpha;
            offsets = {{d.X, d.Y}};
        } else {
            continue;
        }
        std::vector<Layer> next;
        for (Vector2 off : offsets) {
            for (const Layer& l : layers) {
                Color cc = ec;
                if (useAlpha) cc.A *= l.C.A;
                next.push_back({l.Dx + off.X, l.Dy + off.Y, cc});
            }
        }
        next.insert(next.end(), layers.begin(), layers.end());
        layers = std::move(next);
    }
    std::vector<TextLayer> px;
    px.reserve(layers.size());
    for (const Layer& l : layers) {
        px.push_back({static_cast<int>(std::lround(l.Dx * scale)), static_cast<int>(std::lround(-l.Dy * scale)),
                      l.C.R8(), l.C.G8(), l.C.B8(), l.C.A8()});
    }

    int wpx = 0, hpx = 0, gx = 0, gy = 0;
    const int before = text.RenderCount();
    SDL_Texture* tex = text.Prepare(ui.Renderer(), scale, p.Size.X * scale, px, wpx, hpx, gx, gy);
    ui.CountTextRenders(text.RenderCount() - before);
    if (tex == nullptr || wpx <= 0 || hpx <= 0) return;
    // The glyph block's size in canvas units as drawn.
    const Vector2 glyphs = text.RenderedSize();
    const float w = glyphs.X * sx, h = glyphs.Y * sy;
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
    // Pixel-aligned so that unscaled glyphs stay crisp.
    x = std::round(x * scale) / scale;
    y = std::round(y * scale) / scale;
    // The texture's padding around the glyphs, in canvas units as drawn.
    const float padLeft = static_cast<float>(gx) / scale * sx;
    const float padTop = static_cast<float>(gy) / scale * sy;
    const float tw = static_cast<float>(wpx) / scale * sx, th = static_cast<float>(hpx) / scale * sy;
    ui.Use(tex);
    ui.AddRect({x - padLeft, y + h + padTop - th, tw, th}, 0, 0, 1, 1, Color::White(), static_cast<float>(wpx),
               static_cast<float>(hpx));
}

void WalkUi(UiPainter& ui, float refPpu, GameObject* o) {
    if (!o->ActiveSelf() || o->Destroyed()) return;
    if (const RectTransform* rt = o->GetComponent<RectTransform>()) {
        if (const Image* img = o->GetComponent<Image>(); img != nullptr && img->Enabled) DrawImage(ui, refPpu, *img, *rt);
        if (Text* txt = o->GetComponent<Text>(); txt != nullptr && txt->Enabled) DrawText(ui, *txt, *rt);
    }
    for (int i = 0; i < o->ChildCount(); ++i) WalkUi(ui, refPpu, o->GetChild(i));
}

}  // namespace

void Canvas::DrawLayer(UiPainter& painter) { WalkUi(painter, ReferencePixelsPerUnit, Owner()); }

}  // namespace Brindlemoor::Engine
