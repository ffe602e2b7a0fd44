#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"
#include "engine/app/Resources.h"
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/ScratchRoot.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Fuzz {

// Any text as "Art/sprite_manifest": the registry either reads its entries or stops with a
// FormatError, and what it holds then is exactly what the manifest's rules give. The answer is
// worked out beside it from the JSON tree, so a wrong entry, a lost one or the wrong error fails.
inline int FuzzSpriteManifest(const std::uint8_t* data, std::size_t size) {
  const std::string text(AsText(data, size));
  ScratchRoot::Clear();
  ScratchRoot::Write("Art/sprite_manifest.json", text);
  Engine::Resources::SetRoot(ScratchRoot::Path());
  Engine::Resources::ClearCache();

  // What the reading should give, from the text as the text loader hands it over (without a
  // byte-order mark).
  const std::string_view json =
      text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? std::string_view(text).substr(3) : text;
  static constexpr const char* Keys[] = {"atlas", "x", "y", "w", "h", "aw", "ah"};
  std::map<std::string, Presentation::AtlasRegistry::Entry> expected;
  std::string expectedError;
  bool parses = true;
  try {
    const Core::JsonValue root = Core::MiniJson::Parse(json);
    if (const Core::JsonMap* members = Core::MiniJson::AsDict(root)) {
      for (const auto& [name, value] : *members) {
        const Core::JsonMap* obj = Core::MiniJson::AsDict(value);
        if (obj == nullptr) continue;
        const char* missing = nullptr;
        for (const char* key : Keys) {
          if (obj->Find(key) == nullptr) {
            missing = key;
            break;
          }
        }
        if (missing != nullptr) {
          expectedError = "Art/sprite_manifest.json: Sprite manifest entry \"" + name + "\" has no \"" + missing + "\"";
          break;
        }
        Presentation::AtlasRegistry::Entry e;
        e.Atlas = Core::MiniJson::AsString(obj->Find("atlas"), "");
        e.X = Core::MiniJson::AsInt(obj->Find("x"), 0);
        e.Y = Core::MiniJson::AsInt(obj->Find("y"), 0);
        e.W = Core::MiniJson::AsInt(obj->Find("w"), 0);
        e.H = Core::MiniJson::AsInt(obj->Find("h"), 0);
        e.AtlasW = Core::MiniJson::AsInt(obj->Find("aw"), 0);
        e.AtlasH = Core::MiniJson::AsInt(obj->Find("ah"), 0);
        expected[name] = e;
      }
    }
  } catch (const Core::FormatError&) {
    parses = false;
  }

  Presentation::AtlasRegistry reg;
  std::string error;
  bool threw = false;
  try {
    reg.EnsureInitialized();
  } catch (const Core::FormatError& e) {
    threw = true;
    error = e.what();
  }
  FuzzCheck(reg.UnlitSpriteMaterial() != nullptr, "the unlit material exists even after an error");
  if (!parses) {
    FuzzCheck(threw && reg.Entries().empty(), "malformed JSON stops the reading with no entries");
    return 0;
  }
  FuzzCheck(threw == !expectedError.empty(), "an error exactly when an entry lacks a key");
  // An exception's text is a C string: a NUL a name may hold is spelt out.
  expectedError = Core::NulShown(expectedError);
  if (threw && error != expectedError) {
    throw FuzzInvariantError("the error names the entry and its first missing key: got " + error + ", expected " +
                             expectedError);
  }
  FuzzCheck(reg.Entries().size() == expected.size(), "the entries read before any error, no more");
  // Once started, the reading is never repeated, not even after an error.
  reg.EnsureInitialized();

  for (const auto& [name, want] : expected) {
    const auto it = reg.Entries().find(name);
    FuzzCheck(it != reg.Entries().end(), "an entry of the manifest is kept");
    const auto& got = it->second;
    FuzzCheck(got.Atlas == want.Atlas && got.X == want.X && got.Y == want.Y && got.W == want.W &&
                  got.H == want.H && got.AtlasW == want.AtlasW && got.AtlasH == want.AtlasH,
              "an entry holds the manifest's values");
    Engine::Rect uv;
    float w = 0.0f, h = 0.0f;
    std::string atlas;
    if (reg.TryGetUVRect(name, uv, w, h, atlas)) {
      FuzzCheck(std::isfinite(uv.X) && std::isfinite(uv.Y) && std::isfinite(uv.Width) && std::isfinite(uv.Height),
                "an accepted rectangle has finite texture coordinates");
      FuzzCheck(uv.X >= 0.0f && uv.Y >= 0.0f && uv.X + uv.Width <= 1.0001f && uv.Y + uv.Height <= 1.0001f,
                "an accepted rectangle lies inside its atlas");
      FuzzCheck(atlas == want.Atlas, "the rectangle names its atlas");
    } else {
      FuzzCheck(uv.X == 0.0f && uv.Y == 0.0f && uv.Width == 1.0f && uv.Height == 1.0f && w == 64.0f &&
                    h == 64.0f && atlas.empty(),
                "a refused rectangle gives the defaults");
    }
    // No atlas exists in the scratch root: every listed sprite is missing art, never a crash.
    FuzzCheck(reg.GetSprite(name) == nullptr || name.empty(), "no sprite without its atlas");
  }
  Engine::Resources::ClearCache();
  return 0;
}

}  // namespace Brindlemoor::Fuzz
