#pragma once
// An overlay canvas: drawn over the whole screen after the world, canvases in SortingOrder. Its
// object gets a RectTransform covering the canvas. Units: the canvas is scaled so that its width
// is ReferenceResolution.X units (match width, MatchWidthOrHeight 0) or its height the reference
// height (1), or between, as a log-weighted mix; y grows upward.
// Everything below it with a RectTransform is laid out by anchors; Images and Texts draw in
// hierarchy order (parents before children, siblings in order), the canvas drawing itself through
// the draw pass's painter (render/CanvasLayer.h).

#include "engine/render/CanvasLayer.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Engine {

class Canvas : public CanvasLayer {
public:
    int SortingOrder = 0;
    Vector2 ReferenceResolution{1080.0f, 1920.0f};
    float MatchWidthOrHeight = 0.0f;
    // Sprite texels per canvas unit at multiplier 1 (nine-slice borders divide by it).
    float ReferencePixelsPerUnit = 1.0f;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas in its own units (0, 0, width, height).
    Vector2 Size() const;

    void Awake() override;  // adds the RectTransform

    int LayerOrder() const override { return SortingOrder; }
    float LayerScale() const override { return ScaleFactor(); }
    // Draws the objects below it (CanvasDraw.cpp).
    void DrawLayer(UiPainter& painter) override;
};

}  // namespace Brindlemoor::Engine
