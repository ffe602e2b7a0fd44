#pragma once
// What a sound file must be before its bytes reach SDL's WAV loader. SDL trusts the header: it
// allocates what a chunk claims, and converting a sound to the device's rate takes memory in
// proportion to the rate ratio (a valid 8-bit WAV at 1 Hz overflows its sizes; a 2 MB one at
// 100 Hz becomes 1.3 GB). So the RIFF/WAVE header is read here first, and a sound whose format,
// sizes or decoded length are out of bounds is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Brindlemoor::Engine {

struct WavFormat {
    int FormatTag = 0;  // 1 PCM, 3 IEEE float (an extensible header's sub-format)
    int Channels = 0;
    int BitsPerSample = 0;
    int SampleRate = 0;
    int BlockAlign = 0;
    std::uint64_t DataBytes = 0;
    std::uint64_t Frames() const { return BlockAlign > 0 ? DataBytes / static_cast<std::uint64_t>(BlockAlign) : 0; }
};

// The format the mixer converts every sound to when it is decoded.
struct AudioDeviceFormat {
    int SampleRate = 44100;
    int Channels = 2;
    int BytesPerSample = 2;
};

// Rates SDL resamples from without trouble; common files run 8 to 192 kHz, ours are 44.1 kHz.
constexpr int WavMinSampleRate = 4000;
constexpr int WavMaxSampleRate = 192000;
// SDL converts up to 8 channels.
constexpr int WavMaxChannels = 8;
// The longest sound the game plays is its music, a 32 s loop; three times that is the most any
// sound may last once decoded (at a 48 kHz float stereo device that is 37 MB).
constexpr double MaxDecodedSeconds = 96.0;
// The most sound data a file may hold: 96 s of 48 kHz stereo 32-bit float is 37 MB (our music
// is 2.8 MB). The file, SDL's copy of it and its conversion buffer are each about this big.
constexpr std::uint64_t MaxWavDataBytes = 48ull << 20;

// Reads the header of a RIFF/WAVE file held in memory: the format chunk and the data chunk's
// size. nullopt, with the reason in `why`, for anything else: another kind of file, a format
// other than 8/16/24/32-bit PCM or 32-bit float, 0 or more than 8 channels, a rate outside
// WavMinSampleRate..WavMaxSampleRate, a chunk that claims more bytes than the file holds, or
// no sound data.
std::optional<WavFormat> ReadWavHeader(const std::uint8_t* bytes, std::size_t size, std::string& why);

// Bytes the sound takes once converted to the device's format (rounded up).
std::uint64_t DecodedBytes(const WavFormat& wav, const AudioDeviceFormat& device);
double DecodedSeconds(const WavFormat& wav);

// nullopt when the file may be handed to SDL for this device, else why it may not.
std::optional<std::string> RefuseWav(const std::uint8_t* bytes, std::size_t size, const AudioDeviceFormat& device);

}  // namespace Brindlemoor::Engine
