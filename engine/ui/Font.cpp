/*
 * Turns a family name or a pair of file paths into SDL2_ttf faces. FromOs resolves a regular and a
 * bold file through fontconfig and keeps the resulting Font in a registry for the whole process;
 * FromFiles skips both steps and gives the Font to the caller. Neither opens a file: Face does
 * that on the first request for a size and weight. Both libraries start on first use, and
 * PrepareInBackground can start fontconfig earlier on its own thread.
 */
#include "engine/ui/Font.h"

#include "engine/platform/StartupTrace.h"
#include "engine/scene/Messages.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace Brindlemoor::Engine {

namespace {

// The registry owns its fonts until static destruction. Callers of FromOs hold raw pointers, which
// stay valid as the map grows because each Font is a separate heap object.
std::map<std::string, std::unique_ptr<Font>>& Registry() {
    static std::map<std::string, std::unique_ptr<Font>> fonts;
    return fonts;
}

bool EnsureTtf() {
    // Never quit: faces kept by fonts would outlive the library otherwise.
    static bool ok = TTF_WasInit() > 0 || TTF_Init() == 0;
    return ok;
}

bool EnsureFontconfig() {
    // A function-local static is initialised once, and other threads wait for it meanwhile. A
    // failed start is remembered too and not retried.
    static const bool ok = [] {
        StartupSpan span("fontconfig");
        if (FcInit() == FcFalse) return false;
        std::atexit([] { FcFini(); });  // its configuration would otherwise outlive us as a leak
        return true;
    }();
    return ok;
}

// The thread PrepareInBackground started, until joined; joined at the latest when the program
// ends, however it ends (a thread destroyed unjoined would end it with std::terminate).
struct PreparingThread {
    std::thread Thread;
    ~PreparingThread() {
        if (Thread.joinable()) Thread.join();
    }
};
std::mutex g_preparingLock;
PreparingThread g_preparing;

std::string Match(const std::string& pattern) {
    if (!EnsureFontconfig()) return "";
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (pat == nullptr) return "";
    // The configuration's rules and then the defaults have to be applied before FcFontMatch;
    // aliases from one family to another take effect here.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::string file;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
            // The path belongs to the match pattern, so it is copied before FcPatternDestroy frees
            // it.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    std::error_code ec;
    // An empty path, or one whose file is no longer on disk, gives "", which makes Resolve try its
    // fallback family.
    return std::filesystem::is_regular_file(file, ec) ? file : "";
}

}  // namespace

std::string Font::Resolve(const std::string& familyName, bool bold) {
    std::string file = Match(familyName + (bold ? ":weight=bold" : ""));
    if (file.empty()) file = Match(std::string("DejaVu Sans") + (bold ? ":weight=bold" : ""));
    return file;
}

void Font::PrepareInBackground() {
    std::lock_guard<std::mutex> lock(g_preparingLock);
    // A thread that has finished but is not yet joined is still joinable, so repeated calls do not
    // start another.
    if (g_preparing.Thread.joinable()) return;
    try {
        g_preparing.Thread = std::thread([] {
            pthread_setname_np(pthread_self(), "bm-fonts");
            // The same once-only start as any first use: a use meanwhile waits for this one.
            EnsureFontconfig();
        });
    } catch (const std::system_error&) {
        // No thread: fontconfig starts on first use, as without this call.
    }
}

void Font::FinishPreparing() {
    std::lock_guard<std::mutex> lock(g_preparingLock);
    if (g_preparing.Thread.joinable()) g_preparing.Thread.join();
}

Font::Font(std::string regular, std::string bold, int size)
    : _regular(std::move(regular)), _bold(std::move(bold)), _size(size) {}

Font::~Font() {
    for (auto& [key, face] : _faces) {
        if (face != nullptr) TTF_CloseFont(face);
    }
}

Font* Font::BuiltIn() { return FromOs("Liberation Sans", 32); }

Font* Font::FromOs(const std::string& familyName, int size) {
    const std::string key = familyName + "#" + std::to_string(size);
    auto& reg = Registry();
    if (auto it = reg.find(key); it != reg.end()) return it->second.get();
    std::string regular = Resolve(familyName, false);
    std::string bold = Resolve(familyName, true);
    if (regular.empty() && bold.empty()) return nullptr;
    // If just one style resolved, it serves for both, so a Font made here has two non-empty paths.
    if (regular.empty()) regular = bold;
    if (bold.empty()) bold = regular;
    auto font = std::unique_ptr<Font>(new Font(std::move(regular), std::move(bold), size));
    Font* raw = font.get();
    reg.emplace(key, std::move(font));
    return raw;
}

std::unique_ptr<Font> Font::FromFiles(std::string regularPath, std::string boldPath, int size) {
    if (boldPath.empty()) boldPath = regularPath;
    return std::unique_ptr<Font>(new Font(std::move(regularPath), std::move(boldPath), size));
}

TTF_Font* Font::Face(int pixelSize, bool bold) {
    // Clamped before the key is made, so sizes 0 and -3 share the entry of size 1.
    if (pixelSize < 1) pixelSize = 1;
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = _faces.find(key); it != _faces.end()) return it->second;
    TTF_Font* face = nullptr;
    if (EnsureTtf()) {
        StartupSpan span("open face " + std::to_string(pixelSize));
        face = TTF_OpenFont((bold ? _bold : _regular).c_str(), pixelSize);
        if (face == nullptr) Warn("font " + (bold ? _bold : _regular) + " could not be opened: " + TTF_GetError());
    }
    // A failed open is stored as nullptr as well: the warning appears once per size and weight,
    // and the destructor has to skip null entries.
    _faces.emplace(key, face);
    return face;
}

}  // namespace Brindlemoor::Engine
