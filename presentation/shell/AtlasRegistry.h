#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Math.h"

namespace Brindlemoor::Presentation {

// The program's one source of sprites and sprite materials, by name. The sprite manifest says
// where in which atlas a sprite lies; names it lacks are single textures. The registry owns
// everything it makes for the life of the program; callers borrow.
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

  // The unlit material of every world sprite; the workers' tint material, or null.
  Engine::Material* UnlitSpriteMaterial() const { return _unlitSpriteMaterial.get(); }
  Engine::Material* AntTintMaterial() const { return _antTintMaterial.get(); }

  std::shared_ptr<Engine::Texture> GetAtlasTexture(const std::string& atlasName);
  // A copy of the unlit material showing that atlas (the board's mesh); kept even when the
  // atlas texture is missing, and then stays without texture.
  Engine::Material* GetAtlasUnlitMaterial(const std::string& atlasName);
  // Null when neither the manifest nor a single texture gives it.
  Engine::Sprite* GetSprite(const std::string& spriteName);
  // Nine-slice variant; border is left, bottom, right, top in texels.
  Engine::Sprite* GetSlicedSprite(const std::string& spriteName, Engine::Vector4 border);
  // The manifest rectangle in texture coordinates (0..1, origin at the atlas's lower-left),
  // without loading anything. False with (0, 0, 1, 1), 64, 64 and "" for an unknown name.
  bool TryGetUVRect(const std::string& spriteName, Engine::Rect& uvRect, float& widthPx, float& heightPx,
                    std::string& atlasName);

  const std::map<std::string, Entry>& Entries() const { return _entries; }
  // "name|l,b,r,t", each number with at most one decimal and no point when whole.
  static std::string SliceKey(const std::string& spriteName, Engine::Vector4 border);

private:
  std::map<std::string, Entry> _entries;
  std::map<std::string, std::shared_ptr<Engine::Texture>> _textures;
  std::map<std::string, std::unique_ptr<Engine::Sprite>> _sprites;
  std::map<std::string, std::unique_ptr<Engine::Sprite>> _slicedSprites;
  std::map<std::string, std::unique_ptr<Engine::Material>> _atlasMaterials;
  bool _initialized = false;
  std::unique_ptr<Engine::Material> _unlitSpriteMaterial;
  std::unique_ptr<Engine::Material> _antTintMaterial;
};

}  // namespace Brindlemoor::Presentation
