#pragma once
// A dynamic mesh in its object's local space: vertices, texture coordinates (v counted from the
// bottom, 0..1), vertex colours (empty = white) and 32-bit triangle indices. The texture comes
// from the renderer's material's MainTexture (none: vertex colours alone).
//
// A mesh renderer with DrawAsPicture set is drawn once into a picture at the window's pixels
// (RenderTarget.h) and that picture is copied each frame, at the mesh's place in the sorting
// order. When the mesh changes (whoever refills it calls MarkChanged, or Clear) only the places
// where quads came or went are drawn again; the whole picture is, when its texture, its object's
// placement, the camera or the window size changed, or the renderer lost the picture.

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Brindlemoor::Engine {

class Mesh {
public:
    std::vector<Vector3> Vertices;
    std::vector<Vector2> Uv;
    std::vector<Color> Colors;
    std::vector<std::uint32_t> Indices;

    void Clear() { Vertices.clear(); Uv.clear(); Colors.clear(); Indices.clear(); MarkChanged(); }
    // Index count is a multiple of 3, every index is in range, Uv and Colors are empty or match.
    bool IsValid() const;
    // Says the contents changed, so a picture made of them is made again.
    void MarkChanged() { ++_version; }
    std::uint64_t Version() const { return _version; }

private:
    std::uint64_t _version = 0;
};

// Engine use: a mesh renderer's picture and what it was made from (Renderer2D.cpp).
struct MeshPicture;

class MeshRenderer : public Component {
public:
    Engine::Mesh* Mesh = nullptr;        // borrowed
    Engine::Material* Material = nullptr;  // borrowed; its MainTexture is drawn
    int SortingOrder = 0;
    bool DrawAsPicture = false;

    // Engine use: the picture of a DrawAsPicture renderer.
    std::shared_ptr<MeshPicture> Picture;
};

}  // namespace Brindlemoor::Engine
