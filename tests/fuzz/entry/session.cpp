/*
 * Hands each input from libFuzzer to the session target's body.
 */
#include "fuzz/targets/SessionTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return Brindlemoor::Fuzz::FuzzSession(data, size);
}
