#pragma once
// A dynamic mesh in its object's local space: vertices, texture coordinates (v counted from the
// bottom, 0..1), vertex colours (empty = white) and 32-bit triangle indices. The texture comes
// from the renderer's material's MainTexture (none: vertex colours alone).

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <vector>

namespace Brindlemoor::Engine {

class Mesh {
public:
    std::vector<Vector3> Vertices;
    std::vector<Vector2> Uv;
    std::vector<Color> Colors;
    std::vector<std::uint32_t> Indices;

    void Clear() { Vertices.clear(); Uv.clear(); Colors.clear(); Indices.clear(); }
    // Index count is a multiple of 3, every index is in range, Uv and Colors are empty or match.
    bool IsValid() const;
};

class MeshRenderer : public Component {
public:
    Engine::Mesh* Mesh = nullptr;        // borrowed
    Engine::Material* Material = nullptr;  // borrowed; its MainTexture is drawn
    int SortingOrder = 0;

};

}  // namespace Brindlemoor::Engine
