#pragma once
// A rectangle cut from a texture. TextureRect is in texels with Y counted from the texture's
// BOTTOM edge (the atlas manifest's convention); the engine converts to SDL's top-down rows.
// Pivot is normalised (0.5, 0.5 = centre). Border is left, bottom, right, top in texels.

#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

#include <memory>
#include <string>

namespace Brindlemoor::Engine {

class Sprite {
public:
    static std::unique_ptr<Sprite> Create(std::shared_ptr<Engine::Texture> texture, Rect textureRect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});

    std::shared_ptr<Engine::Texture> Texture;
    Rect TextureRect{};
    Vector2 Pivot{0.5f, 0.5f};
    float PixelsPerUnit = 100.0f;
    Vector4 Border{};
    std::string Name;
    // The size in world units when it is not texels / PixelsPerUnit: art drawn at a fraction of
    // its size keeps the size it was drawn for, though its texels were rounded. Zero: none.
    Vector2 UnitSize{};

    // Size in world units (UnitSize when given, else texels / PixelsPerUnit).
    Vector2 WorldSize() const {
        if (UnitSize.X > 0.0f && UnitSize.Y > 0.0f) return UnitSize;
        return {TextureRect.Width / PixelsPerUnit, TextureRect.Height / PixelsPerUnit};
    }
    bool HasBorder() const { return Border.X > 0 || Border.Y > 0 || Border.Z > 0 || Border.W > 0; }
    // Texture coordinates 0..1 of the rectangle, v counted from the bottom.
    Rect UvRect() const;
};

}  // namespace Brindlemoor::Engine
