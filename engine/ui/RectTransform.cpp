/*
 * Lays out rectangles from anchors, pivots and scales. ComputePlacement recurses up through the
 * parent rectangles, stopping at a canvas, and returns the size, the pivot's position in canvas
 * units and the accumulated scale. LocalRect, CanvasRect and ScreenRect derive from it. Nothing is
 * cached, so a changed field takes effect on the next call, and each call costs a walk up the
 * hierarchy.
 */
#include "engine/ui/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

#include <utility>

namespace Brindlemoor::Engine {

namespace {
const RectTransform* ParentRect(const RectTransform& rt) {
    GameObject* p = rt.Owner() != nullptr ? rt.Owner()->Parent() : nullptr;
    // The search starts at the parent object; starting at this one would find rt itself and
    // recurse without end.
    return p != nullptr ? p->GetComponentInParent<RectTransform>() : nullptr;
}
}  // namespace

Canvas* RectTransform::OwnerCanvas() const { return Owner() != nullptr ? Owner()->GetComponentInParent<Canvas>() : nullptr; }

void RectTransform::Stretch() {
    AnchorMin = {0, 0};
    AnchorMax = {1, 1};
    AnchoredPosition = {0, 0};
    SizeDelta = {0, 0};
}

RectTransform::Placement RectTransform::ComputePlacement() const {
    Placement out;
    if (Owner() == nullptr) return out;
    if (const Canvas* canvas = Owner()->GetComponent<Canvas>()) {
        // The canvas's own rectangle is the whole canvas, whatever its fields say.
        out.Size = canvas->Size();
        // Placing the pivot here puts the canvas's lower-left corner at the origin.
        out.Offset[0] = out.Size.X * Pivot.X;
        out.Offset[1] = out.Size.Y * Pivot.Y;
        return out;
    }
    const RectTransform* parent = ParentRect(*this);
    Placement pp;
    Vector2 parentPivot{0.5f, 0.5f};
    if (parent != nullptr) {
        pp = parent->ComputePlacement();
        parentPivot = parent->Pivot;
    }
    const Vector2 ps = pp.Size;
    // The parent's lower-left corner relative to its pivot: for 1080x1920 and a centred pivot,
    // (-540, -960).
    const Vector2 pmin{-parentPivot.X * ps.X, -parentPivot.Y * ps.Y};
    const Vector2 amin{pmin.X + AnchorMin.X * ps.X, pmin.Y + AnchorMin.Y * ps.Y};
    const Vector2 amax{pmin.X + AnchorMax.X * ps.X, pmin.Y + AnchorMax.Y * ps.Y};
    // SizeDelta adds to the span between the anchors. In a parent 1080 wide, anchors 0 and 1 with
    // a delta of -40 give 1040; equal anchors leave just the delta.
    out.Size = {amax.X - amin.X + SizeDelta.X, amax.Y - amin.Y + SizeDelta.Y};
    const Vector2 pivotLocal{amin.X + (amax.X - amin.X) * Pivot.X + AnchoredPosition.X,
                             amin.Y + (amax.Y - amin.Y) * Pivot.Y + AnchoredPosition.Y};
    const Vector3 s = Owner()->LocalScale();
    // The position uses the parent's scale alone. This object's own scale goes into out.Scale,
    // where it affects its rectangle and its children.
    out.Offset[0] = pp.Offset[0] + pp.Scale[0] * pivotLocal.X;
    out.Offset[1] = pp.Offset[1] + pp.Scale[1] * pivotLocal.Y;
    out.Scale[0] = pp.Scale[0] * s.X;
    out.Scale[1] = pp.Scale[1] * s.Y;
    return out;
}

Rect RectTransform::LocalRect() const {
    const Vector2 size = ComputePlacement().Size;
    return {-Pivot.X * size.X, -Pivot.Y * size.Y, size.X, size.Y};
}

Rect RectTransform::CanvasRect() const {
    const Placement p = ComputePlacement();
    float x0 = p.Offset[0] + p.Scale[0] * (-Pivot.X * p.Size.X);
    float x1 = p.Offset[0] + p.Scale[0] * ((1.0f - Pivot.X) * p.Size.X);
    float y0 = p.Offset[1] + p.Scale[1] * (-Pivot.Y * p.Size.Y);
    float y1 = p.Offset[1] + p.Scale[1] * ((1.0f - Pivot.Y) * p.Size.Y);
    // With pivot 0.25, width 100 and scale -1 the edges land at +25 and -75 from the pivot;
    // swapping keeps the width positive.
    if (x1 < x0) std::swap(x0, x1);  // a negative scale mirrors
    if (y1 < y0) std::swap(y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectTransform::ScreenRect() const {
    const Rect r = CanvasRect();
    const Canvas* canvas = OwnerCanvas();
    const float s = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    // Pixels from the bottom-left of the screen, the same space as the points the EventSystem
    // tests.
    return {r.X * s, r.Y * s, r.Width * s, r.Height * s};
}

}  // namespace Brindlemoor::Engine
