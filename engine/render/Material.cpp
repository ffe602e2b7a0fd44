/*
 * Resolves shader names, numbers property names, parses material text and stores colours. A
 * Material keys its colours by name and a MaterialPropertyBlock by the id from PropertyToID, and
 * each SetColor raises a version that caches can compare. Parse fills a fresh Material through its
 * ordinary setters.
 */
#include "engine/render/Material.h"

#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

const std::vector<Shader>& KnownShaders() {
    // Find hands out pointers into this vector, so it must not change once built.
    static const std::vector<Shader> shaders{Shader(Shader::UnlitSprite), Shader(Shader::DefaultSprite),
                                             Shader(Shader::AntTint)};
    return shaders;
}

// Two directions of one mapping: Names[id] is the name that ByName maps to id, so both grow
// together.
struct PropertyIds {
    std::unordered_map<std::string, int> ByName;
    std::vector<std::string> Names;
};

PropertyIds& Ids() {
    static PropertyIds ids;
    return ids;
}

}  // namespace

const Shader* Shader::Find(const std::string& name) {
    for (const Shader& s : KnownShaders()) {
        if (s.Name() == name) return &s;
    }
    return nullptr;
}

int Shader::PropertyToID(const std::string& name) {
    auto& ids = Ids();
    auto it = ids.ByName.find(name);
    if (it != ids.ByName.end()) return it->second;
    // The first name asked for gets 0, the next 1. Nothing is removed, so an id holds for the
    // whole run, but it depends on the order of first use and is no value to store.
    const int id = static_cast<int>(ids.Names.size());
    ids.ByName.emplace(name, id);
    ids.Names.push_back(name);
    return id;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    const auto& names = Ids().Names;
    return (id >= 0 && id < static_cast<int>(names.size())) ? names[static_cast<std::size_t>(id)] : none;
}

void Material::SetColor(const std::string& name, Color c) {
    _colors[name] = c;
    ++_version;
}

Color Material::GetColor(const std::string& name) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? Color::White() : it->second;
}

std::optional<Material> Material::Parse(const std::string& text) {
    Material m;
    bool haveShader = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        std::string kind;
        words >> kind;
        if (kind == "shader") {
            std::string name;
            // Takes the rest of the line because names may contain spaces: a plain >> would cut
            // "unlit sprite" to "unlit".
            std::getline(words >> std::ws, name);
            if (name.empty()) return std::nullopt;
            m.SetShaderName(name);
            haveShader = true;
        } else if (kind == "color") {
            std::string prop;
            words >> prop;
            // Alpha starts at 1, so "color _MulColor 1 0.5 0.25" is opaque.
            float v[4] = {0, 0, 0, 1};
            int n = 0;
            std::string token;
            while (n < 4 && words >> token) {
                char* end = nullptr;
                v[n] = std::strtof(token.c_str(), &end);  // C locale: the program never sets another
                // The whole token must be a number: "0.5x" stops at the x and rejects the text.
                if (end == token.c_str() || *end != '\0') return std::nullopt;
                ++n;
            }
            std::string extra;
            // Needs three or four numbers; a fifth lands in extra and fails the parse.
            if (prop.empty() || n < 3 || (words >> extra)) return std::nullopt;
            m.SetColor(prop, {v[0], v[1], v[2], v[3]});
        } else {
            return std::nullopt;
        }
    }
    // Colours alone, or an empty text, make no material.
    if (!haveShader) return std::nullopt;
    return m;
}

void MaterialPropertyBlock::SetColor(int propertyId, Color c) {
    _colors[propertyId] = c;
    ++_version;
}

Color MaterialPropertyBlock::GetColor(int propertyId) const {
    auto it = _colors.find(propertyId);
    return it == _colors.end() ? Color::White() : it->second;
}

}  // namespace Brindlemoor::Engine
