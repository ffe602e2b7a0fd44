#pragma once
// A material names a shader and holds a main texture and named colour properties. Copying a
// material makes a new, independent material.
//
// Shaders: SDL has no custom shaders, so a shader here is a name the draw pass knows:
//   "unlit sprite"           texels times the renderer's colour
//   "default sprite"         the same (fallback name)
//   "Brindlemoor/AntTintV2"  the workers' tint: _SoftColor and _SoftColor2 (soft light), then
//                            _MulColor (multiply), baked per colour triple (see TintBaker.h);
//                            each alpha is a strength, and a property nobody set has none

#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Brindlemoor::Engine {

class Shader {
public:
    static constexpr const char* UnlitSprite = "unlit sprite";
    static constexpr const char* DefaultSprite = "default sprite";
    static constexpr const char* AntTint = "Brindlemoor/AntTintV2";

    // nullptr when the engine has no shader of that name.
    static const Shader* Find(const std::string& name);
    // A stable id per property name (the same name always gives the same id).
    static int PropertyToID(const std::string& name);
    static const std::string& PropertyName(int id);
    const std::string& Name() const { return _name; }

    explicit Shader(std::string name) : _name(std::move(name)) {}

private:
    std::string _name;
};

class Material {
public:
    Material() : Material(Shader::UnlitSprite) {}
    explicit Material(std::string shaderName) : _shaderName(std::move(shaderName)) {}
    explicit Material(const Shader& shader) : _shaderName(shader.Name()) {}

    const std::string& ShaderName() const { return _shaderName; }
    void SetShaderName(std::string name) { _shaderName = std::move(name); }
    bool IsTint() const { return _shaderName == Shader::AntTint; }

    std::shared_ptr<Texture> MainTexture;

    void SetColor(const std::string& name, Color c);
    // The property's colour, or opaque white when the material has none of that name.
    Color GetColor(const std::string& name) const;
    bool HasColor(const std::string& name) const { return _colors.count(name) != 0; }
    const std::map<std::string, Color>& Colors() const { return _colors; }

    // Bumped on every change, so caches can tell a material changed.
    std::uint64_t Version() const { return _version; }

    // Reads the engine's material text format:
    //   shader Brindlemoor/AntTintV2
    //   color _SoftColor 1 0.5 0.25 1
    // Blank lines and lines starting with '#' are skipped; nullopt on any other malformed line.
    static std::optional<Material> Parse(const std::string& text);

private:
    std::string _shaderName;
    std::map<std::string, Color> _colors;
    std::uint64_t _version = 0;
};

// Per-renderer colour overrides on a shared material (the workers share one tint material and
// each body carries its own three colours). A renderer's block wins over its material.
class MaterialPropertyBlock {
public:
    void SetColor(int propertyId, Color c);
    void SetColor(const std::string& name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    bool HasColor(int propertyId) const { return _colors.count(propertyId) != 0; }
    // The colour, or opaque white when the block has none.
    Color GetColor(int propertyId) const;
    void Clear() { _colors.clear(); ++_version; }
    bool IsEmpty() const { return _colors.empty(); }
    std::uint64_t Version() const { return _version; }

private:
    std::map<int, Color> _colors;
    std::uint64_t _version = 0;
};

}  // namespace Brindlemoor::Engine
