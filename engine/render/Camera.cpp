/*
 * Converts between world units and screen pixels around the owner's position, which lands in the
 * middle of the viewport. Both directions use PixelsPerUnit, so each undoes the other.
 */
#include "engine/render/Camera.h"

#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace Brindlemoor::Engine {

Camera* Camera::Main() {
    Scene* scene = Scene::Current();
    return scene == nullptr ? nullptr : scene->FindFirst<Camera>(true);
}

int Camera::ViewportWidth() const { return _overrideW > 0 ? _overrideW : Screen::Width(); }
int Camera::ViewportHeight() const { return _overrideH > 0 ? _overrideH : Screen::Height(); }

float Camera::PixelsPerUnit() const {
    const float size = OrthographicSize > 0.0f ? OrthographicSize : 1e-6f;
    // The size is half the height: 1080 pixels at size 5 give 108 pixels per unit. The tiny
    // stand-by above keeps a zero or negative size from dividing by zero.
    return static_cast<float>(ViewportHeight()) / (2.0f * size);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 eye = Owner() != nullptr ? Owner()->WorldPosition() : Vector3{};
    const float ppu = PixelsPerUnit();
    return {(world.X - eye.X) * ppu + ViewportWidth() * 0.5f, (world.Y - eye.Y) * ppu + ViewportHeight() * 0.5f,
            world.Z - eye.Z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector3 eye = Owner() != nullptr ? Owner()->WorldPosition() : Vector3{};
    const float ppu = PixelsPerUnit();
    // screen.Z counts as distance from the eye, the reverse of world.Z - eye.Z in
    // WorldToScreenPoint.
    return {(screen.X - ViewportWidth() * 0.5f) / ppu + eye.X, (screen.Y - ViewportHeight() * 0.5f) / ppu + eye.Y,
            eye.Z + screen.Z};
}

}  // namespace Brindlemoor::Engine
