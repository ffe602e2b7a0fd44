#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/WavCheck.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

// Any bytes as a sound file: the header check reads only inside them and, when it takes a
// file, what it says holds (a format SDL converts, a rate in range, data inside the file, a
// length under the cap). A taken file then goes through SDL's own loader and conversion to the
// mixer's format without a device, as the mixer does, and converts to about the size foreseen.
inline int FuzzWavHeader(const std::uint8_t* data, std::size_t size) {
  const Engine::AudioDeviceFormat device{44100, 2, 2};
  std::string why;
  const auto wav = Engine::ReadWavHeader(data, size, why);
  const auto refused = Engine::RefuseWav(data, size, device);
  if (!wav) {
    FuzzCheck(!why.empty(), "a refusal says why");
    FuzzCheck(refused.has_value(), "a header not read is refused");
    return 0;
  }
  FuzzCheck(wav->FormatTag == 1 || wav->FormatTag == 3, "only PCM and float are taken");
  FuzzCheck(wav->Channels >= 1 && wav->Channels <= Engine::WavMaxChannels, "channels in range");
  FuzzCheck(wav->SampleRate >= Engine::WavMinSampleRate && wav->SampleRate <= Engine::WavMaxSampleRate,
            "rate in range");
  FuzzCheck(wav->BlockAlign == wav->Channels * wav->BitsPerSample / 8, "block size matches");
  FuzzCheck(size >= 20 && wav->DataBytes <= size - 20, "the data lies inside the file");
  FuzzCheck(wav->Frames() >= 1, "at least one frame");
  if (refused) {
    FuzzCheck(Engine::DecodedSeconds(*wav) > Engine::MaxDecodedSeconds || wav->DataBytes > Engine::MaxWavDataBytes,
              "a read header is refused only for its length");
    return 0;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_AudioSpec loaded{};
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(rw, 1, &loaded, &buffer, &length) == nullptr) return 0;  // a clean failure is fine
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, loaded.format, loaded.channels, loaded.freq, AUDIO_S16SYS, 2, device.SampleRate) >= 0) {
    cvt.len = static_cast<int>(length);
    cvt.buf = static_cast<Uint8*>(SDL_malloc(static_cast<std::size_t>(cvt.len) * static_cast<std::size_t>(cvt.len_mult)));
    if (cvt.buf != nullptr) {
      SDL_memcpy(cvt.buf, buffer, length);
      if (SDL_ConvertAudio(&cvt) == 0) {
        const double foreseen = static_cast<double>(Engine::DecodedBytes(*wav, device));
        FuzzCheck(static_cast<double>(cvt.len_cvt) <= foreseen * 1.01 + 256, "decodes to no more than foreseen");
      }
      SDL_free(cvt.buf);
    }
  }
  SDL_FreeWAV(buffer);
  return 0;
}

}  // namespace Brindlemoor::Fuzz
