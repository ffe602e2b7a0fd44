#pragma once
// Layout of a UI element inside its parent's rectangle (the nearest ancestor RectTransform; for
// the canvas's own object, the whole canvas). All values are canvas units, y up.
//   AnchorMin/AnchorMax: fractions of the parent's size ((0,0) its lower-left corner).
//   AnchoredPosition:    offset of the pivot from the anchors' reference point.
//   SizeDelta:           the size when the anchors coincide; else added to the anchors' span.
//   Pivot:               the element's own reference point, (0.5, 0.5) its centre.
// The object's local scale scales the element (and its children) about the pivot; its local
// position is not used for UI layout.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Engine {

class Canvas;

class RectTransform : public Component {
public:
    Vector2 AnchorMin{0.5f, 0.5f};
    Vector2 AnchorMax{0.5f, 0.5f};
    Vector2 AnchoredPosition{};
    Vector2 SizeDelta{100.0f, 100.0f};
    Vector2 Pivot{0.5f, 0.5f};

    // Own rectangle, unscaled, relative to the pivot: (-pivot * size, size).
    Rect LocalRect() const;
    // Rectangle in canvas units (after the scales up the chain).
    Rect CanvasRect() const;
    // Rectangle in screen pixels, origin bottom-left.
    Rect ScreenRect() const;
    Canvas* OwnerCanvas() const;

    // Fills the parent (anchors 0..1, no offset, no size delta).
    void Stretch();


    // Engine use: canvas-space scale and pivot translation of this element.
    struct Placement {
        float Scale[2] = {1.0f, 1.0f};
        float Offset[2] = {0.0f, 0.0f};  // canvas position of the pivot
        Vector2 Size{};
    };
    Placement ComputePlacement() const;
};

}  // namespace Brindlemoor::Engine
