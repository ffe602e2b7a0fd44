#include "engine/platform/SdlThreads.h"

#include <SDL.h>

namespace Brindlemoor::Engine {

void PrepareSdlForThreads() {
    static bool done = false;
    if (done) return;
    done = true;
    // Fills the feature table (every SDL_Has* and SIMD allocation reads it).
    (void)SDL_SIMDGetAlignment();
    // Makes SDL choose its sample converters now, from the complete table.
    SDL_AudioCVT cvt;
    (void)SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 22050, AUDIO_S16SYS, 2, 44100);
}

}  // namespace Brindlemoor::Engine
