#pragma once

namespace Brindlemoor::Engine {

// SDL fills its table of CPU features on first use, without a lock, by clearing it and then
// setting one feature after another. A thread that asks while another fills it sees features
// missing; SDL's audio converters, chosen from that table, then stay unset and a sound fails
// with "No conversion from source format to float available" (about one start in ten, when
// the music was decoded while the texture decoders started). Call this on the main thread
// before starting any thread that calls SDL; it is cheap and may be called again.
void PrepareSdlForThreads();

}  // namespace Brindlemoor::Engine
