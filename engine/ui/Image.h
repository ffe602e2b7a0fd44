#pragma once
// A rectangle on a canvas: its sprite (or a flat Color when there is none) drawn
//   Simple: stretched over the rectangle (PreserveAspect: fitted inside it, centred);
//   Sliced: nine-sliced by the sprite's border, borders at texels / (ReferencePixelsPerUnit *
//           PixelsPerUnitMultiplier) canvas units, shrunk in proportion when they overlap.
// RaycastTarget: whether the element takes pointer hits (EventSystem, Button).

#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

#include <vector>

namespace Brindlemoor::Engine {

enum class ImageType { Simple, Sliced };

class Image : public Component {
public:
    Engine::Sprite* Sprite = nullptr;  // borrowed
    Engine::Color Color{1, 1, 1, 1};
    ImageType Type = ImageType::Simple;
    bool PreserveAspect = false;
    float PixelsPerUnitMultiplier = 1.0f;
    bool RaycastTarget = true;

    // The quads this image draws, in canvas units: destination rect and source rect (texels, y
    // from the texture's top). Exposed for tests of the nine-slice geometry.
    struct Quad {
        Rect Destination;  // canvas units, y up
        Rect Source;       // texels, y down (SDL)
    };
    std::vector<Quad> BuildQuads(Rect canvasRect, float referencePixelsPerUnit = 1.0f) const;

};

}  // namespace Brindlemoor::Engine
