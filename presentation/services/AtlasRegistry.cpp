#include "presentation/services/AtlasRegistry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>
#include <system_error>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"
#include "engine/app/Resources.h"
#include "engine/platform/StartupTrace.h"
#include "engine/scene/Messages.h"
#include "presentation/services/ResourceErrors.h"

namespace Brindlemoor::Presentation {

namespace {

constexpr const char* ManifestPath = "Art/sprite_manifest";
constexpr const char* DesignAtlasFolder = "Art/Atlases/";
constexpr const char* StandaloneFolder = "Art/Standalone/";
constexpr const char* TintMaterialPath = "Materials/AntTintV2Mat";
// The shipped manifest is 420 KB of text; ten times that parses within about 110 MB.
constexpr std::uint64_t MaxManifestBytes = std::uint64_t{4} << 20;
// One texel per world unit: the art is drawn at the size the 1080-wide design shows it.
constexpr float PixelsPerUnit = 1.0f;
// The workers' atlases (body, skin, highlight): not needed until a worker walks out.
constexpr const char* DeferredAtlasPrefix = "atlas_ant_";
// A window a hair over a set's scale (float noise) still takes that set.
constexpr float ScaleSlack = 1.0001f;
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

// "0.75".
std::string FormatScale(float scale) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(scale));
  return buf;
}

// "Art/Scale75/" for 0.75.
std::string ScaledSetFolder(float scale) {
  return "Art/Scale" + std::to_string(static_cast<int>(std::lround(scale * 100.0f))) + "/";
}

// The manifest as the art tool writes it, read without building a JSON tree (a tree of the
// 3,400 entries takes several times as long, and start-up waits for it): one object of objects,
// each with exactly the seven keys once, the atlas a string without escapes, the numbers plain
// integers of up to nine digits, white space ASCII. Anything else returns false with `entries`
// untouched, and the general reader then takes the text, so what is read never differs.
class PlainManifestReader {
public:
  explicit PlainManifestReader(std::string_view text) : _t(text) {}

  bool Read(std::map<std::string, AtlasRegistry::Entry>& entries) {
    std::vector<std::pair<std::string, AtlasRegistry::Entry>> read;
    Blank();
    if (!Take('{')) return false;
    Blank();
    if (Take('}')) return Commit(read, entries);
    for (;;) {
      std::string_view name;
      if (!String(name)) return false;
      Blank();
      if (!Take(':')) return false;
      Blank();
      AtlasRegistry::Entry e;
      if (!Member(e)) return false;
      read.emplace_back(std::string(name), std::move(e));
      Blank();
      if (Take(',')) {
        Blank();
        continue;
      }
      // What follows the closing brace is not read, as by the general reader.
      if (Take('}')) return Commit(read, entries);
      return false;
    }
  }

private:
  static bool Commit(std::vector<std::pair<std::string, AtlasRegistry::Entry>>& read,
                     std::map<std::string, AtlasRegistry::Entry>& entries) {
    // In order, so a name given twice keeps its later entry.
    for (auto& [name, e] : read) entries[std::move(name)] = std::move(e);
    return true;
  }

  bool Member(AtlasRegistry::Entry& e) {
    static constexpr std::string_view Keys[] = {"atlas", "x", "y", "w", "h", "aw", "ah"};
    if (!Take('{')) return false;
    unsigned seen = 0;
    for (;;) {
      Blank();
      std::string_view key;
      if (!String(key)) return false;
      int k = 0;
      while (k < 7 && Keys[k] != key) ++k;
      if (k == 7 || (seen & (1u << k)) != 0) return false;
      seen |= 1u << k;
      Blank();
      if (!Take(':')) return false;
      Blank();
      if (k == 0) {
        std::string_view atlas;
        if (!String(atlas)) return false;
        e.Atlas = std::string(atlas);
      } else {
        int v = 0;
        if (!Integer(v)) return false;
        int* fields[] = {nullptr, &e.X, &e.Y, &e.W, &e.H, &e.AtlasW, &e.AtlasH};
        *fields[k] = v;
      }
      Blank();
      if (Take(',')) continue;
      return Take('}') && seen == 0x7Fu;
    }
  }

  bool String(std::string_view& out) {
    if (!Take('"')) return false;
    const std::size_t start = _p;
    while (_p < _t.size() && _t[_p] != '"') {
      if (_t[_p] == '\\') return false;
      ++_p;
    }
    if (_p >= _t.size()) return false;
    out = _t.substr(start, _p - start);
    ++_p;
    return true;
  }

  bool Integer(int& out) {
    bool negative = Take('-');
    const std::size_t start = _p;
    int v = 0;
    while (_p < _t.size() && _t[_p] >= '0' && _t[_p] <= '9') {
      if (_p - start == 9) return false;  // ten digits or more: the general reader's
      v = v * 10 + (_t[_p++] - '0');
    }
    const std::size_t digits = _p - start;
    if (digits == 0 || (digits > 1 && _t[start] == '0')) return false;
    if (_p < _t.size() && (_t[_p] == '.' || _t[_p] == 'e' || _t[_p] == 'E')) return false;
    out = negative ? -v : v;
    return true;
  }

  bool Take(char c) {
    if (_p < _t.size() && _t[_p] == c) {
      ++_p;
      return true;
    }
    return false;
  }

  void Blank() {
    while (_p < _t.size() && (_t[_p] == ' ' || (_t[_p] >= '\t' && _t[_p] <= '\r'))) ++_p;
  }

  std::string_view _t;
  std::size_t _p = 0;
};

}  // namespace

std::vector<std::string> AtlasRegistry::AtlasNamesIn(std::string_view text) {
  // Every "atlas": "name" pair, read without parsing the rest: start-up decodes these while the
  // text is parsed on another thread. A name the parse later does not take is only decoded early.
  std::set<std::string> names;
  static constexpr std::string_view Key = "\"atlas\"";
  for (std::size_t at = text.find(Key); at != std::string_view::npos; at = text.find(Key, at)) {
    at += Key.size();
    while (at < text.size() && (text[at] == ' ' || text[at] == ':' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    if (at >= text.size() || text[at] != '"') continue;
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) break;
    if (end > at + 1) names.emplace(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> AtlasRegistry::AtlasNamesOf(const std::map<std::string, Entry>& entries) {
  std::set<std::string> names;
  for (const auto& [name, e] : entries) {
    if (!e.Atlas.empty()) names.insert(e.Atlas);
  }
  return {names.begin(), names.end()};
}

void AtlasRegistry::WarnOnce(const std::string& key, const std::string& message) {
  if (_warned.insert(key).second) Engine::Warn(message);
}

bool AtlasRegistry::ReadManifestText(const std::string& text, std::map<std::string, Entry>& entries, bool plainFirst) {
  Engine::StartupSpan span("manifest " + std::to_string(text.size()));
  if (plainFirst && PlainManifestReader(text).Read(entries)) return true;
  const Core::JsonValue root = Core::MiniJson::Parse(text);
  const Core::JsonMap* members = Core::MiniJson::AsDict(root);
  if (members == nullptr) return false;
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
    entries[name] = std::move(e);
  }
  return false;
}

namespace {

// Reads a manifest's members into entries, in order; an object without one of the seven keys
// stops the reading with a format error naming the file, the entries before it kept.
void ReadManifest(const std::string& path, const std::string& text, std::map<std::string, AtlasRegistry::Entry>& entries) {
  ReadNamingFile(Engine::Resources::TextFileName(path), [&] { AtlasRegistry::ReadManifestText(text, entries, true); });
}

Engine::Vector4 ScaledBorder(Engine::Vector4 border, float ppu) {
  if (ppu == 1.0f) return border;
  // Whole texels, so the nine slices are copied rather than drawn as triangles.
  return {std::round(border.X * ppu), std::round(border.Y * ppu), std::round(border.Z * ppu), std::round(border.W * ppu)};
}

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

AtlasRegistry::ManifestRead AtlasRegistry::ReadManifestFile(const std::string& path) {
  return ParseManifest(path, Engine::Resources::LoadText(path, MaxManifestBytes));
}

AtlasRegistry::ManifestRead AtlasRegistry::ParseManifest(const std::string& path, std::optional<std::string> text) {
  ManifestRead read;
  if (!text) return read;
  read.Found = true;
  try {
    ReadManifest(path, *text, read.Entries);
  } catch (...) {
    read.Error = std::current_exception();
  }
  return read;
}

float AtlasRegistry::WantedScale(float pixelsPerUnit) {
  if (_forcedScale > 0.0f) pixelsPerUnit = _forcedScale;
  for (float set : ScaledSets) {
    if (pixelsPerUnit <= set * ScaleSlack && Engine::Resources::Find(ScaledSetFolder(set) + "sprite_manifest", {".json"})) {
      return set;
    }
  }
  return 1.0f;
}

void AtlasRegistry::BeginLoading(float pixelsPerUnit) {
  if (_initialized || _scaleChosen || _designRead.valid()) return;
  const float wanted = WantedScale(pixelsPerUnit);
  std::string folder = wanted < 1.0f ? ScaledSetFolder(wanted) + "Atlases" : std::string(DesignAtlasFolder);
  if (folder.back() == '/') folder.pop_back();
  // The set's manifest is read here (a quick file read) for the atlases it names, which start
  // decoding at once; only those are read, whatever else lies in the folder.
  std::string setPath = wanted < 1.0f ? ScaledSetFolder(wanted) + "sprite_manifest" : std::string(ManifestPath);
  std::optional<std::string> setText = Engine::Resources::LoadText(setPath, MaxManifestBytes);
  _begunAtlases = setText ? AtlasNamesIn(*setText) : std::vector<std::string>{};
  PrefetchAtlases(folder, _begunAtlases, _deferredStarted);
  _begunFolder = folder;
  // The two manifests are about 420 KB of text each, the longest single piece of start-up.
  try {
    if (wanted < 1.0f) {
      _designRead = std::async(std::launch::async, ReadManifestFile, std::string(ManifestPath));
      _setRead = std::async(std::launch::async, ParseManifest, std::move(setPath), std::move(setText));
      _setReadScale = wanted;
    } else {
      _designRead = std::async(std::launch::async, ParseManifest, std::move(setPath), std::move(setText));
    }
  } catch (const std::system_error&) {
    // No thread to be had: the manifests are read when first needed, as without this call.
  }
}

void AtlasRegistry::PrefetchStandalone(const std::vector<std::string>& spriteNames) {
  std::vector<std::string> paths;
  for (const std::string& name : spriteNames) paths.push_back(StandaloneFolder + name);
  Engine::Resources::PrefetchTextures(paths);
}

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

  ManifestRead read = _designRead.valid() ? _designRead.get() : ReadManifestFile(ManifestPath);
  _entries = std::move(read.Entries);
  // A manifest that is there but refused was named by the read; one not there is named here.
  if (!read.Found && !Engine::Resources::Find(ManifestPath, {".json", ".txt", ".bytes", ""})) {
    WarnOnce(ManifestPath, std::string(ManifestPath) + ".json is missing: no sprite from the atlases is drawn");
  }
  if (read.Error) std::rethrow_exception(read.Error);
}

std::string AtlasRegistry::AtlasFolder() const {
  return _scale < 1.0f ? ScaledSetFolder(_scale) + "Atlases/" : std::string(DesignAtlasFolder);
}

void AtlasRegistry::PrefetchCurrentSet(bool deferredToo) {
  std::string folder = AtlasFolder();
  folder.pop_back();
  PrefetchAtlases(folder, AtlasNamesOf(_scale < 1.0f ? _scaledEntries : _entries), deferredToo);
}

void AtlasRegistry::PrefetchAtlases(const std::string& folder, const std::vector<std::string>& atlasNames, bool deferredToo) {
  // Decoding the atlases is most of start-up: they decode in the background, smallest first,
  // while the level is set up.
  std::vector<std::string> now;
  for (const std::string& name : atlasNames) {
    if (deferredToo || name.rfind(DeferredAtlasPrefix, 0) != 0) now.push_back(folder + "/" + name);
  }
  Engine::Resources::PrefetchTextures(now);
}

void AtlasRegistry::UseScaleFor(float pixelsPerUnit) {
  // The set this window takes, when the build wrote it.
  const float wanted = WantedScale(pixelsPerUnit);
  if (_forcedScale > 0.0f) pixelsPerUnit = _forcedScale;
  if (_scaleChosen && wanted == _scale) return;
  EnsureInitialized();
  float chosen = 1.0f;
  std::map<std::string, Entry> entries;
  for (float set : ScaledSets) {
    if (!(pixelsPerUnit <= set * ScaleSlack)) continue;
    if (_scaleChosen && set == _scale) return;
    // Read by BeginLoading, or now.
    ManifestRead read = _setRead.valid() && set == _setReadScale
                            ? _setRead.get()
                            : ReadManifestFile(ScaledSetFolder(set) + "sprite_manifest");
    if (!read.Found) {
      // Atlases without their manifest: the set is passed over, and that is said.
      const std::string manifest = ScaledSetFolder(set) + "sprite_manifest";
      if (!Engine::Resources::Find(manifest, {".json", ".txt", ".bytes", ""}) &&
          !Engine::Resources::List(ScaledSetFolder(set) + "Atlases", ".png").empty()) {
        WarnOnce(manifest, manifest + ".json is missing: the art drawn at " + FormatScale(set) + " is not used");
      }
      continue;
    }
    try {
      if (read.Error) std::rethrow_exception(read.Error);
      if (read.Entries.empty()) continue;
      entries = std::move(read.Entries);
    } catch (const std::exception& e) {
      char scale[32];
      std::snprintf(scale, sizeof scale, "%g", static_cast<double>(set));
      Engine::WriteMessage(std::string("brindlemoor: the art drawn at ") + scale + " is not used: " + e.what());
      continue;
    }
    chosen = set;
    break;
  }
  if (_scaleChosen && chosen == _scale) return;

  // The window came out another size than it was opened at: the set begun early is not used.
  std::string chosenFolder = chosen < 1.0f ? ScaledSetFolder(chosen) + "Atlases" : std::string(DesignAtlasFolder);
  if (chosenFolder.back() == '/') chosenFolder.pop_back();
  if (!_begunFolder.empty() && _begunFolder != chosenFolder) {
    for (const std::string& name : _begunAtlases) Engine::Resources::ForgetTexture(_begunFolder + "/" + name);
  }
  _begunFolder.clear();
  _begunAtlases.clear();

  // The old set's atlases go once the sprites below let go of them.
  for (const auto& [atlasName, tex] : _textures) Engine::Resources::ForgetTexture(AtlasFolder() + atlasName);
  _textures.clear();
  _scale = chosen;
  _scaledEntries = std::move(entries);
  _scaleChosen = true;

  for (auto& [name, sprite] : _sprites) {
    if (!sprite) continue;
    std::shared_ptr<Engine::Texture> tex;
    Engine::Rect rect;
    float ppu = PixelsPerUnit;
    Engine::Vector2 unitSize;
    // A sprite the new set cannot give keeps the picture it had.
    if (!Resolve(name, tex, rect, ppu, unitSize)) continue;
    sprite->Texture = tex;
    sprite->TextureRect = rect;
    sprite->PixelsPerUnit = ppu;
    sprite->UnitSize = unitSize;
  }
  for (auto& [key, sliced] : _slicedSprites) {
    if (!sliced) continue;
    const auto& [baseName, border] = _sliceSources[key];
    auto base = _sprites.find(baseName);
    if (base == _sprites.end() || !base->second) continue;
    const Engine::Sprite& b = *base->second;
    sliced->Texture = b.Texture;
    sliced->TextureRect = b.TextureRect;
    sliced->PixelsPerUnit = b.PixelsPerUnit;
    sliced->UnitSize = b.UnitSize;
    sliced->Border = ScaledBorder(border, b.PixelsPerUnit);
  }
  // The new set's own materials (made when it was in use before) take its texture again; the
  // other sets' keep theirs for the meshes built from them.
  const std::string folder = AtlasFolder();
  for (auto& [key, material] : _atlasMaterials) {
    if (!material || !material->MainTexture || key.rfind(folder, 0) != 0) continue;
    material->MainTexture = GetAtlasTexture(key.substr(folder.size()));
  }
  PrefetchCurrentSet(_deferredStarted);
}

void AtlasRegistry::DecodeDeferredAtlases() {
  if (_deferredStarted) return;
  _deferredStarted = true;
  if (_scaleChosen) PrefetchCurrentSet(true);
}

std::shared_ptr<Engine::Texture> AtlasRegistry::GetAtlasTexture(const std::string& atlasName) {
  EnsureInitialized();
  if (auto it = _textures.find(atlasName); it != _textures.end() && it->second) return it->second;
  auto tex = LoadAtlas(AtlasFolder() + atlasName);
  // A miss is not remembered: the texture may appear later.
  if (tex) _textures[atlasName] = tex;
  return tex;
}

std::shared_ptr<Engine::Texture> AtlasRegistry::LoadAtlas(const std::string& path) {
  auto tex = Engine::Resources::LoadTexture(path);
  // One that is there and failed was named when it failed; one not there is named here.
  if (!tex && !Engine::Resources::Find(path, {".png"})) {
    WarnOnce(path, path + ".png is missing: the sprites a manifest puts in it " +
                       (path.rfind(DesignAtlasFolder, 0) == 0 ? std::string("are not drawn") : std::string("are drawn from the design size")));
  }
  return tex;
}

Engine::Material* AtlasRegistry::GetAtlasUnlitMaterial(const std::string& atlasName, bool designSize) {
  EnsureInitialized();
  // One material per atlas of each set: a mesh built from one set's texture coordinates keeps
  // drawing that set's texture until it is built again (the views are, when the window changes).
  const bool design = designSize || _scale >= 1.0f;
  const std::string key = (design ? std::string(DesignAtlasFolder) : AtlasFolder()) + atlasName;
  if (auto it = _atlasMaterials.find(key); it != _atlasMaterials.end() && it->second) return it->second.get();
  auto mat = std::make_unique<Engine::Material>(*_unlitSpriteMaterial);
  mat->MainTexture = design && _scale < 1.0f ? LoadAtlas(key) : GetAtlasTexture(atlasName);
  Engine::Material* raw = mat.get();
  _atlasMaterials[key] = std::move(mat);
  return raw;
}

Engine::Sprite* AtlasRegistry::GetSprite(const std::string& spriteName) {
  if (spriteName.empty()) return nullptr;
  EnsureInitialized();
  if (auto it = _sprites.find(spriteName); it != _sprites.end() && it->second) return it->second.get();

  std::shared_ptr<Engine::Texture> tex;
  Engine::Rect rect;
  float ppu = PixelsPerUnit;
  Engine::Vector2 unitSize;
  if (!Resolve(spriteName, tex, rect, ppu, unitSize)) return nullptr;
  auto sprite = Engine::Sprite::Create(tex, rect, CentrePivot, ppu);
  sprite->UnitSize = unitSize;
  sprite->Name = spriteName;
  Engine::Sprite* raw = sprite.get();
  _sprites[spriteName] = std::move(sprite);
  return raw;
}

bool AtlasRegistry::Resolve(const std::string& spriteName, std::shared_ptr<Engine::Texture>& tex, Engine::Rect& rect,
                            float& ppu, Engine::Vector2& unitSize) {
  auto toRect = [](const Entry& e) {
    return Engine::Rect{static_cast<float>(e.X), static_cast<float>(e.Y), static_cast<float>(e.W), static_cast<float>(e.H)};
  };
  if (auto it = _entries.find(spriteName); it != _entries.end()) {
    const Entry& e = it->second;
    // A listed name always comes from its atlas; a broken rectangle gives nothing rather than
    // a sprite that reads outside the texture.
    if (!EntryIsSound(e)) return false;
    if (auto scaled = _scaledEntries.find(spriteName); scaled != _scaledEntries.end() && EntryIsSound(scaled->second)) {
      const Entry& se = scaled->second;
      tex = GetAtlasTexture(se.Atlas);
      if (tex && RectFits(se.X, se.Y, se.W, se.H, tex->Width(), tex->Height())) {
        rect = toRect(se);
        ppu = _scale;
        unitSize = Engine::Vector2{static_cast<float>(e.W), static_cast<float>(e.H)};
        return true;
      }
    } else if (_scale < 1.0f) {
      WarnMissingFromSet(spriteName);
    }
    // The design size: the set in use has no such sprite, or none is in use.
    tex = _scale < 1.0f ? LoadAtlas(DesignAtlasFolder + e.Atlas) : GetAtlasTexture(e.Atlas);
    if (!tex) return false;
    if (!RectFits(e.X, e.Y, e.W, e.H, tex->Width(), tex->Height())) return false;
    rect = toRect(e);
    ppu = PixelsPerUnit;
    unitSize = {};
    return true;
  }
  tex = Engine::Resources::LoadTexture(StandaloneFolder + spriteName);
  if (!tex || tex->Width() <= 0 || tex->Height() <= 0) return false;
  rect = Engine::Rect{0.0f, 0.0f, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())};
  ppu = PixelsPerUnit;
  unitSize = {};
  return true;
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
  auto sprite =
      Engine::Sprite::Create(base->Texture, base->TextureRect, CentrePivot, base->PixelsPerUnit, ScaledBorder(border, base->PixelsPerUnit));
  sprite->UnitSize = base->UnitSize;
  sprite->Name = spriteName + "_sliced";
  _sliceSources[key] = {spriteName, border};
  Engine::Sprite* raw = sprite.get();
  _slicedSprites[key] = std::move(sprite);
  return raw;
}

void AtlasRegistry::WarnMissingFromSet(const std::string& spriteName) {
  const std::string manifest = ScaledSetFolder(_scale) + "sprite_manifest.json";
  WarnOnce(manifest + "|" + spriteName, "the art drawn at " + FormatScale(_scale) + " (" + manifest + ") has no sprite '" +
                                            spriteName + "': it is drawn from the design size");
}

bool AtlasRegistry::TryGetUVRect(const std::string& spriteName, Engine::Rect& uvRect, float& widthPx,
                                 float& heightPx, std::string& atlasName, bool designSize, bool* fromDesignSize) {
  EnsureInitialized();
  if (fromDesignSize != nullptr) *fromDesignSize = false;
  auto it = _entries.find(spriteName);
  if (it == _entries.end() || !EntryIsSound(it->second)) {
    uvRect = Engine::Rect{0.0f, 0.0f, 1.0f, 1.0f};
    widthPx = 64.0f;
    heightPx = 64.0f;
    atlasName.clear();
    return false;
  }
  // The size is the design's whichever set the texture coordinates are in.
  widthPx = static_cast<float>(it->second.W);
  heightPx = static_cast<float>(it->second.H);
  const Entry* e = &it->second;
  if (!designSize && _scale < 1.0f) {
    const auto scaled = _scaledEntries.find(spriteName);
    if (scaled != _scaledEntries.end() && EntryIsSound(scaled->second)) {
      e = &scaled->second;
    } else {
      WarnMissingFromSet(spriteName);
      if (fromDesignSize != nullptr) *fromDesignSize = true;
    }
  }
  const float iw = 1.0f / static_cast<float>(e->AtlasW);
  const float ih = 1.0f / static_cast<float>(e->AtlasH);
  uvRect = Engine::Rect{static_cast<float>(e->X) * iw, static_cast<float>(e->Y) * ih, static_cast<float>(e->W) * iw,
                        static_cast<float>(e->H) * ih};
  atlasName = e->Atlas;
  return true;
}

}  // namespace Brindlemoor::Presentation
