#pragma once
// Orthographic camera. OrthographicSize is half the visible height in world units; the visible
// width follows the screen's aspect. Position comes from the owner object (x, y). World y points
// up; screen points are pixels with the origin at the bottom-left (as Input gives them).

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Engine {

class Camera : public Component {
public:
    float OrthographicSize = 5.0f;
    Engine::Color BackgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    // Sprites whose camera-relative z lies outside [Near, Far] are not drawn. The camera looks
    // toward +z, so an object at the camera's z + 10 is in front of it.
    float NearClipPlane = -1000.0f;
    float FarClipPlane = 1000.0f;

    // First enabled camera on an active object of the current scene, or nullptr.
    static Camera* Main();

    // z of the result: world z is passed through (screen point's z is ignored on the way back).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // Screen size used for the conversion: Screen::Width/Height, or this override when set (tests).
    void SetViewportOverride(int width, int height) { _overrideW = width; _overrideH = height; }
    float PixelsPerUnit() const;
    int ViewportWidth() const;
    int ViewportHeight() const;


private:
    int _overrideW = 0;
    int _overrideH = 0;
};

}  // namespace Brindlemoor::Engine
