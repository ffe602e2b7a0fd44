/*
 * Passes each libFuzzer input to the WAV header target's body.
 */
#include "fuzz/targets/WavHeaderTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return Brindlemoor::Fuzz::FuzzWavHeader(data, size);
}
