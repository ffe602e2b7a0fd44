#pragma once
// What the draw pass asks of a layer drawn over the world (the UI's Canvas is one): the pass
// finds every active layer, draws them after the world in LayerOrder (equal orders in creation
// order) and hands each a painter that batches its quads. A layer draws itself, so render needs
// to know nothing of the UI's components.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace Brindlemoor::Engine {

// Positions are in the layer's units, y up from its bottom left corner.
class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual SDL_Renderer* Renderer() const = 0;
    // Screen pixels per layer unit.
    virtual float Scale() const = 0;
    // The quads that follow come from this texture (nullptr: flat colour).
    virtual void Use(SDL_Texture* texture) = 0;
    // One quad over `rect`, showing the texture window u0,v0..u1,v1 of a texW x texH texture,
    // tinted c; its edges land on whole pixels.
    virtual void AddRect(Rect rect, float u0, float v0, float u1, float v1, Color c, float texW, float texH) = 0;
    // Text textures the layer rasterised this frame (counted in the render stats).
    virtual void CountTextRenders(int count) = 0;
};

class CanvasLayer : public Component {
public:
    virtual int LayerOrder() const = 0;
    // Screen pixels per layer unit.
    virtual float LayerScale() const = 0;
    virtual void DrawLayer(UiPainter& painter) = 0;
};

}  // namespace Brindlemoor::Engine
