#include "engine/app/Resources.h"

#include "engine/platform/BoundedFile.h"
#include "engine/platform/SdlThreads.h"
#include "engine/platform/StartupTrace.h"
#include "engine/scene/Messages.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include <SDL.h>
#include <pthread.h>

namespace Brindlemoor::Engine {

namespace {

struct State {
    std::filesystem::path Root{"resources"};
    std::map<std::string, std::shared_ptr<Texture>> Textures;
    // Pictures found but refused or undecodable: never decoded again.
    std::set<std::string> Failed;
    // Textures being decoded in the background (with the reason of a failure), and the threads.
    std::map<std::string, std::shared_future<std::pair<std::shared_ptr<Texture>, std::string>>> Pending;
    std::vector<std::thread> Decoders;
    std::map<std::string, std::shared_ptr<AudioClip>> Clips;
    std::map<std::string, std::shared_ptr<const Material>> Materials;
    // Fonts are handed out as plain pointers, so they stay even when the cache is cleared.
    std::map<std::string, std::unique_ptr<Font>> Fonts;

    void JoinDecoders() {
        for (auto& t : Decoders) t.join();
        Decoders.clear();
    }
    ~State() { JoinDecoders(); }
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
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file, std::uint64_t maxBytes,
                                                  std::string_view what) {
    return ReadBoundedFileOrWarn(file, maxBytes, what);
}

const std::vector<std::string> TextExtensions = {".json", ".txt", ".bytes", ""};
const std::vector<std::string> BytesExtensions = {".bytes", ".bin", ".zip", ""};

std::string FileName(const std::string& path, const std::vector<std::string>& extensions) {
    const auto file = Resources::Find(path, extensions);
    return file ? file->lexically_relative(Resources::Root()).generic_string() : path;
}

// A picture that was there and failed: decoded once, reported once.
std::shared_ptr<Texture> NoteFailure(const std::string& path, const std::string& error) {
    if (S().Failed.insert(path).second) Warn(error);
    return nullptr;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    S().Root = std::move(root);
    ClearCache();
}

const std::filesystem::path& Resources::Root() { return S().Root; }

std::optional<std::filesystem::path> Resources::Find(const std::string& path, const std::vector<std::string>& extensions) {
    if (!SafeRelative(path)) return std::nullopt;
    std::error_code ec;
    for (const auto& ext : extensions) {
        std::filesystem::path candidate = S().Root / (path + ext);
        const auto status = std::filesystem::status(candidate, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path, std::uint64_t maxBytes) {
    auto file = Find(path, TextExtensions);
    if (!file) return std::nullopt;
    auto bytes = ReadFile(*file, maxBytes, "a text resource");
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // byte-order mark
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& path, std::uint64_t maxBytes) {
    auto file = Find(path, BytesExtensions);
    if (!file) return std::nullopt;
    return ReadFile(*file, maxBytes, "a byte resource");
}

std::string Resources::TextFileName(const std::string& path) { return FileName(path, TextExtensions); }
std::string Resources::BytesFileName(const std::string& path) { return FileName(path, BytesExtensions); }

std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
    auto& cache = S().Textures;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (S().Failed.count(path) != 0) return nullptr;
    if (auto it = S().Pending.find(path); it != S().Pending.end()) {
        StartupSpan wait("wait for " + path);
        auto [texture, error] = it->second.get();
        S().Pending.erase(it);
        if (!texture) return NoteFailure(path, error);
        cache.emplace(path, texture);
        return texture;
    }
    auto file = Find(path, {".png"});
    if (!file) return nullptr;
    std::string error;
    StartupSpan load("load " + path);
    auto texture = Texture::Load(*file, &error);
    if (!texture) return NoteFailure(path, error);
    cache.emplace(path, texture);
    return texture;
}

void Resources::ForgetTexture(const std::string& path) {
    S().Textures.erase(path);
    // A decode under way finishes on its thread; its result then goes with the last holder.
    S().Pending.erase(path);
}

std::vector<std::string> Resources::List(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    if (!SafeRelative(folder)) return found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(S().Root / folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        // Whatever is not a folder is listed; the read refuses what is no regular file, and says so.
        if (p.extension() != extension || it->is_directory(ec)) continue;
        found.push_back(folder + "/" + p.stem().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

void Resources::PrefetchTextures(const std::vector<std::string>& paths) {
    State& st = S();
    struct Job {
        std::filesystem::path File;
        std::promise<std::pair<std::shared_ptr<Texture>, std::string>> Done;
    };
    // Smallest file first: many small pictures are ready while a large one is still decoding.
    std::vector<std::tuple<std::uintmax_t, std::string, std::filesystem::path>> todo;
    for (const auto& path : paths) {
        if (st.Textures.count(path) != 0 || st.Pending.count(path) != 0 || st.Failed.count(path) != 0) continue;
        auto file = Find(path, {".png"});
        if (!file) continue;
        std::error_code ec;
        // Only a regular file has a size to sort by; anything else is refused at once when read.
        const auto status = std::filesystem::status(*file, ec);
        const std::uintmax_t size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(*file, ec) : 0;
        todo.emplace_back(ec ? 0 : size, path, *file);
    }
    std::stable_sort(todo.begin(), todo.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    auto jobs = std::make_shared<std::vector<Job>>(todo.size());
    for (std::size_t i = 0; i < todo.size(); ++i) {
        (*jobs)[i].File = std::get<2>(todo[i]);
        st.Pending.emplace(std::get<1>(todo[i]), (*jobs)[i].Done.get_future().share());
    }
    if (jobs->empty()) return;
    PrepareSdlForThreads();
    Texture::PrepareLoading();
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>(jobs->size(), cores);
    auto drain = [jobs, next] {
        for (std::size_t i; (i = next->fetch_add(1)) < jobs->size();) {
            Job& job = (*jobs)[i];
            try {
                std::string error;
                StartupSpan span("decode " + job.File.filename().string());
                std::shared_ptr<Texture> texture = Texture::Load(job.File, &error);
                job.Done.set_value({std::move(texture), std::move(error)});
            } catch (...) {
                job.Done.set_value({nullptr, Printable(job.File.string()) + ": could not be decoded"});
            }
        }
    };
    std::size_t started = 0;
    try {
        for (; started < threads; ++started) {
            st.Decoders.emplace_back([drain] {
                pthread_setname_np(pthread_self(), "bm-decode");
                drain();
                // SDL keeps an error message per thread; one of its own would free it on exit.
                SDL_TLSCleanup();
            });
        }
    } catch (const std::system_error&) {
        // No thread to be had: whatever no thread will take is decoded here and now, so no
        // later LoadTexture waits for ever.
        if (started == 0) drain();
    }
}

std::shared_ptr<AudioClip> Resources::LoadAudioClip(const std::string& path) {
    auto& cache = S().Clips;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Find(path, {".wav", ".ogg"});
    if (!file) return nullptr;
    // Read when it is first played on a device (headless runs never read it), and let go once
    // decoded.
    const auto slash = path.rfind('/');
    auto clip = AudioClip::FromFile(slash == std::string::npos ? path : path.substr(slash + 1), *file,
                                    path + file->extension().string(), MaxSoundFileBytes);
    cache.emplace(path, clip);
    return clip;
}

std::shared_ptr<const Material> Resources::LoadMaterial(const std::string& path) {
    auto& cache = S().Materials;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = Find(path, {".mat"});
    if (!file) return nullptr;
    auto bytes = ReadFile(*file, MaxMaterialBytes, "a material");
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
    const std::string key = file->string() + "#" + std::to_string(size);
    auto& fonts = S().Fonts;
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
    auto font = Font::FromFiles(file->string(), "", size);
    Font* raw = font.get();
    fonts.emplace(key, std::move(font));
    return raw;
}

void Resources::JoinDecoders() { S().JoinDecoders(); }

void Resources::ClearCache() {
    S().JoinDecoders();
    S().Pending.clear();
    S().Textures.clear();
    S().Failed.clear();
    S().Clips.clear();
    S().Materials.clear();
}

}  // namespace Brindlemoor::Engine
