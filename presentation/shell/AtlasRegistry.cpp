#include "presentation/shell/AtlasRegistry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"
#include "engine/platform/Resources.h"

namespace Brindlemoor::Presentation {

namespace {

constexpr const char* ManifestPath = "Art/sprite_manifest";
constexpr const char* AtlasFolderName = "Art/Atlases";
constexpr const char* AtlasFolder = "Art/Atlases/";
constexpr const char* StandaloneFolder = "Art/Standalone/";
constexpr const char* TintMaterialPath = "Materials/AntTintV2Mat";
// The shipped manifest is 420 KB of text; ten times that parses within about 110 MB.
constexpr std::uint64_t MaxManifestBytes = std::uint64_t{4} << 20;
// One texel per world unit: the art is drawn at the size the 1080-wide design shows it.
constexpr float PixelsPerUnit = 1.0f;
constexpr Engine::Vector2 CentrePivot{0.5f, 0.5f};

std::unique_ptr<AtlasRegistry>& SharedSlot() {
  static std::unique_ptr<AtlasRegistry> slot;
  return slot;
}

// The rectangle lies inside a texture of that size, and has an area. Wide arithmetic, so no
// hostile manifest can overflow its way inside.
bool RectFits(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t texW,
              std::int64_t texH) {
  return w > 0 && h > 0 && texW > 0 && texH > 0 && x >= 0 && y >= 0 && x + w <= texW && y + h <= texH;
}

bool EntryIsSound(const AtlasRegistry::Entry& e) { return RectFits(e.X, e.Y, e.W, e.H, e.AtlasW, e.AtlasH); }

// One border value: at most one decimal, half away from zero, no point when whole, always '.'.
std::string FormatBorderValue(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  // A float times ten is exact in a double, so the rounding sees the float's true value.
  const double tenths = std::round(static_cast<double>(f) * 10.0);
  char buf[64];
  if (std::fabs(tenths) >= 9.0e15) {
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(f));
    return buf;
  }
  const auto t = static_cast<long long>(tenths);
  const long long whole = t / 10;
  const long long digit = t % 10 < 0 ? -(t % 10) : t % 10;
  const bool negative = t < 0;
  if (digit == 0) {
    std::snprintf(buf, sizeof buf, "%lld", whole);
  } else {
    std::snprintf(buf, sizeof buf, "%s%lld.%lld", negative && whole == 0 ? "-" : "", whole, digit);
  }
  return buf;
}

}  // namespace

AtlasRegistry::AtlasRegistry() = default;
AtlasRegistry::~AtlasRegistry() = default;

AtlasRegistry& AtlasRegistry::Instance() {
  auto& slot = SharedSlot();
  if (!slot) slot = std::make_unique<AtlasRegistry>();
  return *slot;
}

void AtlasRegistry::ResetInstance() { SharedSlot().reset(); }

void AtlasRegistry::EnsureInitialized() {
  if (_initialized) return;
  // Set first: a broken manifest is reported once, never re-read on every lookup.
  _initialized = true;

  const Engine::Shader* tintShader = Engine::Shader::Find(Engine::Shader::AntTint);
  if (auto tintTemplate = Engine::Resources::LoadMaterial(TintMaterialPath)) {
    _antTintMaterial = std::make_unique<Engine::Material>(*tintTemplate);
  } else if (tintShader != nullptr) {
    _antTintMaterial = std::make_unique<Engine::Material>(*tintShader);
  }

  const Engine::Shader* unlit = Engine::Shader::Find(Engine::Shader::UnlitSprite);
  if (unlit == nullptr) unlit = Engine::Shader::Find(Engine::Shader::DefaultSprite);
  _unlitSpriteMaterial = unlit != nullptr ? std::make_unique<Engine::Material>(*unlit)
                                          : std::make_unique<Engine::Material>(Engine::Shader::UnlitSprite);

  // Decoding the atlases is most of start-up: every one starts in the background now, while the
  // manifest is read, smallest first, so the board's and the interface's are ready for the first
  // frame while the workers' large ones are still on their way.
  Engine::Resources::PrefetchTextures(Engine::Resources::List(AtlasFolderName, ".png"));

  const std::optional<std::string> text = Engine::Resources::LoadText(ManifestPath, MaxManifestBytes);
  if (!text) return;
  const Core::JsonValue root = Core::MiniJson::Parse(*text);
  const Core::JsonMap* members = Core::MiniJson::AsDict(root);
  if (members == nullptr) return;

  static constexpr const char* Keys[] = {"atlas", "x", "y", "w", "h", "aw", "ah"};
  for (const auto& [name, value] : *members) {
    const Core::JsonMap* obj = Core::MiniJson::AsDict(value);
    if (obj == nullptr) continue;
    const Core::JsonValue* found[7] = {};
    for (int i = 0; i < 7; ++i) {
      found[i] = obj->Find(Keys[i]);
      if (found[i] == nullptr) {
        throw Core::FormatError("Sprite manifest entry \"" + name + "\" has no \"" + Keys[i] + "\"");
      }
    }
    Entry e;
    e.Atlas = Core::MiniJson::AsString(found[0], "");
    e.X = Core::MiniJson::AsInt(found[1], 0);
    e.Y = Core::MiniJson::AsInt(found[2], 0);
    e.W = Core::MiniJson::AsInt(found[3], 0);
    e.H = Core::MiniJson::AsInt(found[4], 0);
    e.AtlasW = Core::MiniJson::AsInt(found[5], 0);
    e.AtlasH = Core::MiniJson::AsInt(found[6], 0);
    _entries[name] = std::move(e);
  }

}

std::shared_ptr<Engine::Texture> AtlasRegistry::GetAtlasTexture(const std::string& atlasName) {
  EnsureInitialized();
  if (auto it = _textures.find(atlasName); it != _textures.end() && it->second) return it->second;
  auto tex = Engine::Resources::LoadTexture(AtlasFolder + atlasName);
  // A miss is not remembered: the texture may appear later.
  if (tex) _textures[atlasName] = tex;
  return tex;
}

Engine::Material* AtlasRegistry::GetAtlasUnlitMaterial(const std::string& atlasName) {
  EnsureInitialized();
  if (auto it = _atlasMaterials.find(atlasName); it != _atlasMaterials.end() && it->second) return it->second.get();
  auto mat = std::make_unique<Engine::Material>(*_unlitSpriteMaterial);
  mat->MainTexture = GetAtlasTexture(atlasName);
  Engine::Material* raw = mat.get();
  _atlasMaterials[atlasName] = std::move(mat);
  return raw;
}

Engine::Sprite* AtlasRegistry::GetSprite(const std::string& spriteName) {
  if (spriteName.empty()) return nullptr;
  EnsureInitialized();
  if (auto it = _sprites.find(spriteName); it != _sprites.end() && it->second) return it->second.get();

  std::shared_ptr<Engine::Texture> tex;
  Engine::Rect rect;
  if (auto it = _entries.find(spriteName); it != _entries.end()) {
    const Entry& e = it->second;
    // A listed name always comes from its atlas; a broken rectangle gives nothing rather than
    // a sprite that reads outside the texture.
    if (!EntryIsSound(e)) return nullptr;
    tex = GetAtlasTexture(e.Atlas);
    if (!tex) return nullptr;
    if (!RectFits(e.X, e.Y, e.W, e.H, tex->Width(), tex->Height())) return nullptr;
    rect = Engine::Rect{static_cast<float>(e.X), static_cast<float>(e.Y), static_cast<float>(e.W),
                        static_cast<float>(e.H)};
  } else {
    tex = Engine::Resources::LoadTexture(StandaloneFolder + spriteName);
    if (!tex || tex->Width() <= 0 || tex->Height() <= 0) return nullptr;
    rect = Engine::Rect{0.0f, 0.0f, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())};
  }
  auto sprite = Engine::Sprite::Create(tex, rect, CentrePivot, PixelsPerUnit);
  sprite->Name = spriteName;
  Engine::Sprite* raw = sprite.get();
  _sprites[spriteName] = std::move(sprite);
  return raw;
}

std::string AtlasRegistry::SliceKey(const std::string& spriteName, Engine::Vector4 border) {
  return spriteName + "|" + FormatBorderValue(border.X) + "," + FormatBorderValue(border.Y) + "," +
         FormatBorderValue(border.Z) + "," + FormatBorderValue(border.W);
}

Engine::Sprite* AtlasRegistry::GetSlicedSprite(const std::string& spriteName, Engine::Vector4 border) {
  Engine::Sprite* base = GetSprite(spriteName);
  if (base == nullptr) return nullptr;
  const std::string key = SliceKey(spriteName, border);
  if (auto it = _slicedSprites.find(key); it != _slicedSprites.end() && it->second) return it->second.get();
  auto sprite = Engine::Sprite::Create(base->Texture, base->TextureRect, CentrePivot, PixelsPerUnit, border);
  sprite->Name = spriteName + "_sliced";
  Engine::Sprite* raw = sprite.get();
  _slicedSprites[key] = std::move(sprite);
  return raw;
}

bool AtlasRegistry::TryGetUVRect(const std::string& spriteName, Engine::Rect& uvRect, float& widthPx,
                                 float& heightPx, std::string& atlasName) {
  EnsureInitialized();
  auto it = _entries.find(spriteName);
  if (it == _entries.end() || !EntryIsSound(it->second)) {
    uvRect = Engine::Rect{0.0f, 0.0f, 1.0f, 1.0f};
    widthPx = 64.0f;
    heightPx = 64.0f;
    atlasName.clear();
    return false;
  }
  const Entry& e = it->second;
  const float iw = 1.0f / static_cast<float>(e.AtlasW);
  const float ih = 1.0f / static_cast<float>(e.AtlasH);
  uvRect = Engine::Rect{static_cast<float>(e.X) * iw, static_cast<float>(e.Y) * ih, static_cast<float>(e.W) * iw,
                        static_cast<float>(e.H) * ih};
  widthPx = static_cast<float>(e.W);
  heightPx = static_cast<float>(e.H);
  atlasName = e.Atlas;
  return true;
}

}  // namespace Brindlemoor::Presentation
