/*
 * Converts between screen pixels and canvas units, from the current screen size on each call. On a
 * 540x960 screen with the default 1080x1920 reference the scale is 0.5, and Size() gives 1080x1920
 * units.
 */
#include "engine/ui/Canvas.h"

#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace Brindlemoor::Engine {

void Canvas::Awake() {
    if (Owner()->GetComponent<RectTransform>() == nullptr) Owner()->AddComponent<RectTransform>();
}

float Canvas::ScaleFactor() const {
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    // A scale of 1 for empty sizes keeps Size() from dividing by zero.
    if (w <= 0.0f || h <= 0.0f || ReferenceResolution.X <= 0.0f || ReferenceResolution.Y <= 0.0f) return 1.0f;
    if (MatchWidthOrHeight <= 0.0f) return w / ReferenceResolution.X;
    if (MatchWidthOrHeight >= 1.0f) return h / ReferenceResolution.Y;
    // Between the two, mixed in log space so that doubling either side weighs the same.
    const float lw = std::log2(w / ReferenceResolution.X);
    const float lh = std::log2(h / ReferenceResolution.Y);
    // With ratios 2 and 0.5 and a match of 0.5, the logs 1 and -1 mix to 0, a scale of 1; a plain
    // average would give 1.25.
    return std::exp2(lw + (lh - lw) * MatchWidthOrHeight);
}

Vector2 Canvas::Size() const {
    const float s = ScaleFactor();
    return {static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
}

}  // namespace Brindlemoor::Engine
