#pragma once

#include <exception>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Presentation {

// The program's one source of sprites and sprite materials, by name. The sprite manifest says
// where in which atlas a sprite lies; names it lacks are single textures. The registry owns
// everything it makes for the life of the program; callers borrow.
//
// The build draws the atlases at the design size and again smaller (Art/Scale75/, Art/Scale50/,
// each with a manifest of its own). The registry draws from the set nearest above the window's
// pixels per world unit, so that art is shrunk little or not at all each frame; a sprite keeps
// its design size in world units whichever set its texels come from.
class AtlasRegistry {
public:
  // One manifest entry: a rectangle in texels, y counted up from the atlas's bottom row.
  struct Entry {
    std::string Atlas;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    int AtlasW = 0;
    int AtlasH = 0;
  };

  AtlasRegistry();
  ~AtlasRegistry();
  AtlasRegistry(const AtlasRegistry&) = delete;
  AtlasRegistry& operator=(const AtlasRegistry&) = delete;

  // The shared registry, made on first use.
  static AtlasRegistry& Instance();
  // Drops the shared registry so the next Instance() starts afresh (tests that change the
  // resource root between cases).
  static void ResetInstance();

  // Materials and the manifest, once; later calls return at once, even after an error.
  void EnsureInitialized();

  // Start-up: the set UseScaleFor would choose for this many pixels per world unit starts
  // decoding the atlases its manifest names, and the design manifest and that set's are parsed
  // on threads of their own while the caller goes on; EnsureInitialized and UseScaleFor then take what they read
  // (waiting if need be) instead of reading them again. Does nothing once either has run.
  void BeginLoading(float pixelsPerUnit);
  // Single pictures (names outside the manifest) start decoding in the background.
  static void PrefetchStandalone(const std::vector<std::string>& spriteNames);

  // The fractions of the design size the build draws further sets at, smallest first.
  static constexpr float ScaledSets[] = {0.5f, 0.75f};
  // Chooses the set for this many screen pixels per world unit: the smallest at least that
  // large, else the design size; a set the build did not write (or wrote broken) is passed
  // over. Every sprite and material made so far is pointed at the new set in place, and the
  // old set's textures are let go. Starts decoding the set's atlases in the background, the
  // workers' only once DecodeDeferredAtlases has been called.
  void UseScaleFor(float pixelsPerUnit);
  // Tests and tools: draw from the set nearest this scale whatever the window (0: follow the
  // window). Outlives ResetInstance.
  static void ForceArtScale(float scale) { _forcedScale = scale; }
  // The fraction of the design size the art is drawn from now (1 until UseScaleFor).
  float ArtScale() const { return _scale; }
  // No worker is out before the first frame: their atlases (most of the art) decode after it.
  void DecodeDeferredAtlases();

  // The unlit material of every world sprite; the workers' tint material, or null.
  Engine::Material* UnlitSpriteMaterial() const { return _unlitSpriteMaterial.get(); }
  Engine::Material* AntTintMaterial() const { return _antTintMaterial.get(); }

  std::shared_ptr<Engine::Texture> GetAtlasTexture(const std::string& atlasName);
  // A copy of the unlit material showing that atlas (the board's mesh) of the set in use, or of
  // the design size; kept even when the atlas texture is missing, and then stays without texture.
  Engine::Material* GetAtlasUnlitMaterial(const std::string& atlasName, bool designSize = false);
  // Null when neither the manifest nor a single texture gives it.
  Engine::Sprite* GetSprite(const std::string& spriteName);
  // Nine-slice variant; border is left, bottom, right, top in texels.
  Engine::Sprite* GetSlicedSprite(const std::string& spriteName, Engine::Vector4 border);
  // The manifest rectangle in texture coordinates (0..1, origin at the atlas's lower-left),
  // without loading anything: in the set in use, or at the design size when asked or when the
  // set lacks the sprite (said once, and told in fromDesignSize). False with (0, 0, 1, 1), 64,
  // 64 and "" for an unknown name.
  bool TryGetUVRect(const std::string& spriteName, Engine::Rect& uvRect, float& widthPx, float& heightPx,
                    std::string& atlasName, bool designSize = false, bool* fromDesignSize = nullptr);

  const std::map<std::string, Entry>& Entries() const { return _entries; }
  // A manifest's text into entries (the reader the registry uses). plainFirst: try the quick
  // reader of the art tool's own layout before the general one; false for the general alone
  // (tests compare the two). True when the quick reader took the text.
  static bool ReadManifestText(const std::string& text, std::map<std::string, Entry>& entries, bool plainFirst);
  // The atlases a manifest names, sorted: from its text, found without parsing it (start-up
  // decodes them while the text is parsed), or from its entries. Only these are ever read.
  static std::vector<std::string> AtlasNamesIn(std::string_view text);
  static std::vector<std::string> AtlasNamesOf(const std::map<std::string, Entry>& entries);
  // "name|l,b,r,t", each number with at most one decimal and no point when whole.
  static std::string SliceKey(const std::string& spriteName, Engine::Vector4 border);

private:
  // A manifest read on another thread: what it held up to an error, and the error.
  struct ManifestRead {
    bool Found = false;
    std::map<std::string, Entry> Entries;
    std::exception_ptr Error;
  };
  static ManifestRead ReadManifestFile(const std::string& path);
  static ManifestRead ParseManifest(const std::string& path, std::optional<std::string> text);
  // Each failure is said once, whatever asks for it again.
  void WarnOnce(const std::string& key, const std::string& message);
  void WarnMissingFromSet(const std::string& spriteName);
  // An atlas by resource path; one not there is named once.
  std::shared_ptr<Engine::Texture> LoadAtlas(const std::string& path);
  // The set the window takes when the build wrote it (a broken one is passed over later).
  static float WantedScale(float pixelsPerUnit);

  // Where the sprite lies at the current scale: texture, rectangle, texels per world unit and
  // its world size; false when nothing gives it.
  bool Resolve(const std::string& spriteName, std::shared_ptr<Engine::Texture>& tex, Engine::Rect& rect, float& ppu,
               Engine::Vector2& unitSize);
  std::string AtlasFolder() const;
  void PrefetchCurrentSet(bool deferredToo);
  // folder: "Art/Atlases" or a set's; the workers' atlases too only when deferredToo. Only
  // atlases a manifest names are read: stray pictures in the folder never use the budget.
  static void PrefetchAtlases(const std::string& folder, const std::vector<std::string>& atlasNames, bool deferredToo);

  static inline float _forcedScale = 0.0f;
  std::map<std::string, Entry> _entries;
  // The manifest of the current smaller set; empty at the design size.
  std::map<std::string, Entry> _scaledEntries;
  float _scale = 1.0f;
  bool _scaleChosen = false;
  bool _deferredStarted = false;
  // The sprite and the border (in design texels) each sliced sprite was asked for.
  std::map<std::string, std::pair<std::string, Engine::Vector4>> _sliceSources;
  std::map<std::string, std::shared_ptr<Engine::Texture>> _textures;
  std::map<std::string, std::unique_ptr<Engine::Sprite>> _sprites;
  std::map<std::string, std::unique_ptr<Engine::Sprite>> _slicedSprites;
  std::map<std::string, std::unique_ptr<Engine::Material>> _atlasMaterials;
  bool _initialized = false;
  // Read by BeginLoading, not yet taken.
  std::future<ManifestRead> _designRead;
  std::future<ManifestRead> _setRead;
  float _setReadScale = 0.0f;
  // The atlas folder BeginLoading started decoding ("" when it has not), and its atlases.
  std::string _begunFolder;
  std::vector<std::string> _begunAtlases;
  std::set<std::string> _warned;
  std::unique_ptr<Engine::Material> _unlitSpriteMaterial;
  std::unique_ptr<Engine::Material> _antTintMaterial;
};

}  // namespace Brindlemoor::Presentation
