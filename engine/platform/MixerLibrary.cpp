/*
 * Binds the sound mixer's functions at run time with dlopen and dlsym and hands out one shared
 * table of them. LoadMixerInBackground may start the load on a thread; the first Mixer call takes
 * that result, or loads on the spot when none was started, and keeps it for later calls. One mutex
 * guards the pending future, the taken flag and the result, so a caller arriving while Mixer waits
 * for the load blocks until it ends.
 */
#include "engine/platform/MixerLibrary.h"

#include "engine/platform/StartupTrace.h"

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <string>
#include <system_error>

namespace Brindlemoor::Engine {

namespace {

struct Loaded {
    bool Ok = false;
    MixerLibrary Functions;
    std::string Why;
};

Loaded Load() {
    StartupSpan span("mixer library");
    Loaded out;
    // Kept open for the program's life: chunks and the device live in it.
    void* lib = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) lib = dlopen("libSDL2_mixer.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* e = dlerror();
        out.Why = std::string("the sound library could not be loaded: ") + (e != nullptr ? e : "not found");
        return out;
    }
    bool all = true;
    // Casts the symbol to the field's own pointer type. Only the first missing name is kept as the
    // reason, but the later lookups still run, so each field ends up either set or null.
    auto take = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        if (fn == nullptr && all) {
            all = false;
            out.Why = std::string("the sound library has no ") + name;
        }
    };
    MixerLibrary& m = out.Functions;
    take(m.OpenAudioDevice, "Mix_OpenAudioDevice");
    take(m.QuerySpec, "Mix_QuerySpec");
    take(m.CloseAudio, "Mix_CloseAudio");
    take(m.LoadWAV_RW, "Mix_LoadWAV_RW");
    take(m.FreeChunk, "Mix_FreeChunk");
    take(m.AllocateChannels, "Mix_AllocateChannels");
    take(m.ReserveChannels, "Mix_ReserveChannels");
    take(m.GroupChannels, "Mix_GroupChannels");
    take(m.GroupAvailable, "Mix_GroupAvailable");
    take(m.GroupOldest, "Mix_GroupOldest");
    take(m.PlayChannelTimed, "Mix_PlayChannelTimed");
    take(m.HaltChannel, "Mix_HaltChannel");
    take(m.Volume, "Mix_Volume");
    take(m.Playing, "Mix_Playing");
    take(m.GetChunk, "Mix_GetChunk");
    out.Ok = all;
    return out;
}

std::mutex g_lock;
// The opening under way; once taken, its result. Made on first use, so it goes (waiting for its
// thread) before anything made earlier.
std::future<Loaded>& Pending() {
    static std::future<Loaded> pending;
    return pending;
}
bool g_taken = false;
Loaded& Result() {
    static Loaded result;
    return result;
}

}  // namespace

void LoadMixerInBackground() {
    std::lock_guard<std::mutex> lock(g_lock);
    // The future is valid from its assignment until get(), and g_taken covers the time after, so a
    // repeated call cannot start a second load.
    if (g_taken || Pending().valid()) return;
    try {
        Pending() = std::async(std::launch::async, Load);
    } catch (const std::system_error&) {
        // No thread: opened on first use.
    }
}

const MixerLibrary* Mixer(const char** why) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_taken) {
        // get() empties the future, so it may run only once. A failed load is kept like a good one
        // and is not tried again.
        Result() = Pending().valid() ? Pending().get() : Load();
        g_taken = true;
    }
    // The text belongs to the static result, so the pointer outlives the lock; after a successful
    // load it points to an empty string.
    if (why != nullptr) *why = Result().Why.c_str();
    return Result().Ok ? &Result().Functions : nullptr;
}

}  // namespace Brindlemoor::Engine
