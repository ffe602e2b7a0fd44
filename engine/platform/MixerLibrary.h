#pragma once
// The sound mixer library, opened at run time on a thread of its own: it and what it pulls in
// (some twenty libraries) take about as long to load as the rest of the program, and start-up
// need not wait for them before the first sound. Only Audio.cpp calls it.

#include <SDL.h>
#include <SDL_mixer.h>

namespace Brindlemoor::Engine {

struct MixerLibrary {
    int (*OpenAudioDevice)(int, Uint16, int, int, const char*, int) = nullptr;
    int (*QuerySpec)(int*, Uint16*, int*) = nullptr;
    void (*CloseAudio)() = nullptr;
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int) = nullptr;
    void (*FreeChunk)(Mix_Chunk*) = nullptr;
    int (*AllocateChannels)(int) = nullptr;
    int (*ReserveChannels)(int) = nullptr;
    int (*GroupChannels)(int, int, int) = nullptr;
    int (*GroupAvailable)(int) = nullptr;
    int (*GroupOldest)(int) = nullptr;
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int) = nullptr;
    int (*HaltChannel)(int) = nullptr;
    int (*Volume)(int, int) = nullptr;
    int (*Playing)(int) = nullptr;
    Mix_Chunk* (*GetChunk)(int) = nullptr;
};

// Starts opening the library on another thread (once; later calls do nothing).
void LoadMixerInBackground();
// The library's functions, waiting for the opening if need be (it starts here when nobody
// started it); nullptr when it or one of them is missing, with the reason in `why`.
const MixerLibrary* Mixer(const char** why = nullptr);

}  // namespace Brindlemoor::Engine
