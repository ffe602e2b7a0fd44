/*
 * Builds sprites, maps their texel rectangles to texture coordinates, picks a renderer's property
 * colour and checks mesh arrays for consistency.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Mesh.h"
#include "engine/render/SpriteRenderer.h"

namespace Brindlemoor::Engine {

std::unique_ptr<Sprite> Sprite::Create(std::shared_ptr<Engine::Texture> texture, Rect textureRect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_unique<Sprite>();
    s->Texture = std::move(texture);
    s->TextureRect = textureRect;
    s->Pivot = pivot;
    // Zero, negative and NaN scales become 1, so WorldSize starts with a divisor it can use.
    s->PixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 1.0f;
    s->Border = border;
    return s;
}

Rect Sprite::UvRect() const {
    if (!Texture || Texture->Width() == 0 || Texture->Height() == 0) return {};
    const float iw = 1.0f / static_cast<float>(Texture->Width());
    const float ih = 1.0f / static_cast<float>(Texture->Height());
    // On a 200x100 texture the rectangle (50, 20, 100, 40) becomes (0.25, 0.2, 0.5, 0.4).
    return {TextureRect.X * iw, TextureRect.Y * ih, TextureRect.Width * iw, TextureRect.Height * ih};
}

Color SpriteRenderer::EffectiveColor(const std::string& name, Engine::Color fallback) const {
    const int id = Shader::PropertyToID(name);
    if (_block.HasColor(id)) return _block.GetColor(id);
    if (Material != nullptr && Material->HasColor(name)) return Material->GetColor(name);
    return fallback;
}

bool Mesh::IsValid() const {
    // Indices come in whole triangles, and an empty mesh passes. Uv and Colors are optional but
    // need one entry per vertex when present.
    if (Indices.size() % 3 != 0) return false;
    if (!Uv.empty() && Uv.size() != Vertices.size()) return false;
    if (!Colors.empty() && Colors.size() != Vertices.size()) return false;
    for (std::uint32_t i : Indices) {
        if (i >= Vertices.size()) return false;
    }
    return true;
}

}  // namespace Brindlemoor::Engine
