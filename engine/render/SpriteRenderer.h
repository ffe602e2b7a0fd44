#pragma once
// Draws a sprite at its object's world placement. No sprite (nullptr) draws nothing. Color
// multiplies the texels. Material nullptr means "unlit sprite"; a tint material is baked.
// Sorting: one layer, by SortingOrder, then z farther first (larger z), then creation order.
// Sprite and Material are borrowed: their owner keeps them alive.

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Engine {

class SpriteRenderer : public Component {
public:
    Engine::Sprite* Sprite = nullptr;
    Engine::Color Color{1, 1, 1, 1};
    Engine::Material* Material = nullptr;
    int SortingOrder = 0;
    bool FlipX = false;
    bool FlipY = false;

    // Copies the block in (as the renderer's own overrides); an empty block removes them.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { _block = block; ++_blockVersion; }
    void GetPropertyBlock(MaterialPropertyBlock& out) const { out = _block; }
    const MaterialPropertyBlock& PropertyBlock() const { return _block; }
    std::uint64_t PropertyBlockVersion() const { return _blockVersion; }
    // The colour a property has for this renderer: its block's, else its material's, else fallback.
    Engine::Color EffectiveColor(const std::string& name, Engine::Color fallback = {1, 1, 1, 1}) const;


private:
    MaterialPropertyBlock _block;
    std::uint64_t _blockVersion = 0;
};

}  // namespace Brindlemoor::Engine
