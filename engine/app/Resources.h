#pragma once
// Resources by path WITHOUT extension below one root folder ("Config/palette" finds
// "<root>/Config/palette.json" or ".txt"). A missing resource is nullopt/nullptr, never an error.
// Extensions tried, in order:
//   text      .json .txt .bytes (and no extension)
//   bytes     .bytes .bin .zip (and no extension)
//   texture   .png
//   audio     .wav .ogg
//   material  .mat  (see Material::Parse)
//   font      .ttf .otf
// Textures, clips and materials are cached by path; a miss is not cached, but a picture that
// was there and could not be decoded is remembered (and reported once), not decoded again.
// Every file is read through ReadBoundedFile: a file that is not a regular one or is above the
// limit for its kind is reported in one line and then counts as missing.

#include "engine/platform/Audio.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Brindlemoor::Engine {

class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // Limits on what a resource file may hold, each far above what the shipped files need.
    // Text resources are the configuration JSON (palette 2.5 KB, art values 1.1 KB); a caller
    // that reads larger texts (the sprite manifest) gives its own limit.
    static constexpr std::uint64_t MaxTextBytes = std::uint64_t{256} << 10;
    // Byte resources: the level bundle gives its own; this is for any other.
    static constexpr std::uint64_t MaxBytes = std::uint64_t{16} << 20;
    // Sound files (the longest shipped, the music, is 2.8 MB).
    static constexpr std::uint64_t MaxSoundFileBytes = std::uint64_t{16} << 20;
    // Material files (the shipped one is 29 bytes).
    static constexpr std::uint64_t MaxMaterialBytes = std::uint64_t{64} << 10;

    static std::optional<std::string> LoadText(const std::string& path, std::uint64_t maxBytes = MaxTextBytes);
    static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& path, std::uint64_t maxBytes = MaxBytes);
    // The file LoadText (LoadBytes) reads for a path, below the root and with its extension
    // ("Config/palette" gives "Config/palette.json"), for naming it in messages; the path itself
    // when there is none.
    static std::string TextFileName(const std::string& path);
    static std::string BytesFileName(const std::string& path);
    static std::shared_ptr<Texture> LoadTexture(const std::string& path);
    // Starts decoding these textures on background threads, smallest file first, so that a
    // later LoadTexture finds them ready or waits for that one alone. Unknown paths are skipped.
    static void PrefetchTextures(const std::vector<std::string>& paths);
    // Drops a texture from the cache (decoded, or still on its way), so its memory goes once
    // nobody else holds it; the next LoadTexture reads the file again.
    static void ForgetTexture(const std::string& path);
    // The resource paths (without extension, sorted) of the files with this extension directly
    // in a folder below the root; empty when there is no such folder.
    static std::vector<std::string> List(const std::string& folder, const std::string& extension);
    static std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);
    // The shared loaded material; copy it (Material is copyable) before changing it.
    static std::shared_ptr<const Material> LoadMaterial(const std::string& path);

    // A font file below the root (kept for the program's life), or nullptr. Operating-system
    // fonts by family name: Font::FromOs.
    static Font* LoadFont(const std::string& path, int size = 32);

    // The file a path resolves to for the given extensions, if any: the first candidate that is
    // there and is no folder (anything else is refused when read, with a message).
    static std::optional<std::filesystem::path> Find(const std::string& path, const std::vector<std::string>& extensions);
    static void ClearCache();
    // Waits for the background decoders to finish (the cache stays as it is).
    static void JoinDecoders();
};

}  // namespace Brindlemoor::Engine
