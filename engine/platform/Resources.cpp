/*
 * Turns resource names into files under one root folder and loads them as text, bytes, textures,
 * clips, materials or fonts. Each loader goes through Find, which refuses names that leave the
 * root and tries the caller's extensions in order. Textures, clips and materials are cached by
 * name, fonts by file and size, all in one static State. Nothing here locks that state, so calls
 * from several threads need ordering from outside.
 */
#include "engine/platform/Resources.h"

#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

namespace Brindlemoor::Engine {

namespace {

struct State {
    // Relative, so until SetRoot is called it is resolved against the working directory.
    std::filesystem::path Root{"resources"};
    std::map<std::string, std::shared_ptr<Texture>> Textures;
    std::map<std::string, std::shared_ptr<AudioClip>> Clips;
    std::map<std::string, std::shared_ptr<const Material>> Materials;
    // Fonts are handed out as plain pointers, so they stay even when the cache is cleared.
    std::map<std::string, std::unique_ptr<Font>> Fonts;
};

State& S() {
    static State s;
    return s;
}

// A path that climbs out of the root or is absolute is no resource.
bool SafeRelative(const std::string& path) {
    if (path.empty()) return false;
    const std::filesystem::path p(path);
    if (p.is_absolute() || p.has_root_name()) return false;
    // Whole parts are compared: "a..b" passes, while "a/../b" is refused even though it would stay
    // inside the root.
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

// An empty file gives an empty vector, which callers can tell from the nullopt of a file that did
// not open.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    S().Root = std::move(root);
    // The cached names are relative to the root, so entries from the old root would otherwise
    // answer for the new one. Fonts are keyed by the file found and can stay.
    ClearCache();
}

const std::filesystem::path& Resources::Root() { return S().Root; }

std::optional<std::filesystem::path> Resources::Find(const std::string& path, const std::vector<std::string>& extensions) {
    if (!SafeRelative(path)) return std::nullopt;
    std::error_code ec;
    for (const auto& ext : extensions) {
        // The extension is appended, not substituted: "a/b.v2" with ".png" is looked for as
        // "a/b.v2.png". The first regular file wins, so the order of the list is the precedence.
        std::filesystem::path candidate = S().Root / (path + ext);
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto file = Find(path, {".json", ".txt", ".bytes", ""});
    if (!file) return std::nullopt;
    auto bytes = ReadFile(*file);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // byte-order mark
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& path) {
    auto file = Find(path, {".bytes", ".bin", ".zip", ""});
    if (!file) return std::nullopt;
    return ReadFile(*file);
}

std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
    auto& cache = S().Textures;
    // A hit skips the disk, so a file changed since its first load goes unnoticed until
    // ClearCache.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Find(path, {".png"});
    if (!file) return nullptr;
    auto texture = Texture::Load(*file);
    // A failed load is not cached, so the next call tries the file again.
    if (texture) cache.emplace(path, texture);
    return texture;
}

std::shared_ptr<AudioClip> Resources::LoadAudioClip(const std::string& path) {
    auto& cache = S().Clips;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Find(path, {".wav", ".ogg"});
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes || bytes->empty()) return nullptr;
    const auto slash = path.rfind('/');
    // The clip is given the last part of the path as its name ("sounds/ui/tap" gives "tap") and
    // takes over the bytes still in the file's own format.
    auto clip = std::make_shared<AudioClip>(slash == std::string::npos ? path : path.substr(slash + 1), std::move(*bytes));
    cache.emplace(path, clip);
    return clip;
}

std::shared_ptr<const Material> Resources::LoadMaterial(const std::string& path) {
    auto& cache = S().Materials;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Find(path, {".mat"});
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes) return nullptr;
    auto parsed = Material::Parse(std::string(bytes->begin(), bytes->end()));
    if (!parsed) return nullptr;
    auto material = std::make_shared<const Material>(std::move(*parsed));
    cache.emplace(path, material);
    return material;
}

Font* Resources::LoadFont(const std::string& path, int size) {
    auto file = Find(path, {".ttf", ".otf"});
    if (!file) return nullptr;
    // The file is found before the cache is searched because it is part of the key: "x.ttf#24" and
    // "x.ttf#32" are separate fonts.
    const std::string key = file->string() + "#" + std::to_string(size);
    auto& fonts = S().Fonts;
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    auto font = Font::FromFiles(file->string(), "", size);
    // Taken before the move empties the unique_ptr; the map then owns the font, whose address does
    // not change.
    Font* raw = font.get();
    fonts.emplace(key, std::move(font));
    return raw;
}

// Drops only the cache's share: an object a caller still holds lives on, and loading its name
// again makes a second one.
void Resources::ClearCache() {
    S().Textures.clear();
    S().Clips.clear();
    S().Materials.clear();
}

}  // namespace Brindlemoor::Engine
