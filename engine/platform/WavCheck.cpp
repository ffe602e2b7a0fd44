/*
 * Decides from a WAV file's header whether its sound may be used, without reading the samples.
 * RefuseWav calls ReadWavHeader, which walks the chunks up to the sound data and has ReadFormat
 * check the format on the way; the limits on size and duration come after. The two results read in
 * opposite ways: nullopt from ReadWavHeader is a failure explained in why, while nullopt from
 * RefuseWav means the sound is accepted.
 */
#include "engine/platform/WavCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Brindlemoor::Engine {

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    // Built byte by byte, so it works at unaligned addresses and on either byte order. The casts
    // come before the shifts because a top byte of 0x80 or more would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
int U16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// The tail shared by every sub-format GUID of an extensible header.
constexpr std::uint8_t GuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool ReadFormat(const std::uint8_t* p, std::uint32_t length, WavFormat& f, std::string& why) {
    if (length < 16) {
        why = "format chunk too short";
        return false;
    }
    f.FormatTag = U16(p);
    f.Channels = U16(p + 2);
    // Clamped before the cast, so a rate above the int range cannot turn negative.
    f.SampleRate = static_cast<int>(std::min<std::uint32_t>(U32(p + 4), 0x7FFFFFFF));
    f.BlockAlign = U16(p + 12);
    f.BitsPerSample = U16(p + 14);
    if (f.FormatTag == 0xFFFE) {  // extensible: the real format is in its sub-format GUID
        // The extension starts at offset 18 and must hold 22 bytes, which makes 40 in all; the
        // GUID read below fills offsets 24 to 39.
        if (length < 40 || U16(p + 16) < 22) {
            why = "extensible format chunk too short";
            return false;
        }
        if (std::memcmp(p + 26, GuidTail, sizeof GuidTail) != 0) {
            why = "unknown extensible sub-format";
            return false;
        }
        // The GUID's first two bytes hold the plain format tag. Storing it here lets the checks
        // below treat both kinds of header alike.
        f.FormatTag = U16(p + 24);
    }
    if (f.FormatTag == 1) {
        if (f.BitsPerSample != 8 && f.BitsPerSample != 16 && f.BitsPerSample != 24 && f.BitsPerSample != 32) {
            why = std::to_string(f.BitsPerSample) + "-bit PCM (8, 16, 24 and 32 are taken)";
            return false;
        }
    } else if (f.FormatTag == 3) {
        if (f.BitsPerSample != 32) {
            why = std::to_string(f.BitsPerSample) + "-bit float (32 is taken)";
            return false;
        }
    } else {
        why = "format " + std::to_string(f.FormatTag) + " (only PCM and float are taken)";
        return false;
    }
    if (f.Channels < 1 || f.Channels > WavMaxChannels) {
        why = std::to_string(f.Channels) + " channels (1 to " + std::to_string(WavMaxChannels) + " are taken)";
        return false;
    }
    if (f.SampleRate < WavMinSampleRate || f.SampleRate > WavMaxSampleRate) {
        why = std::to_string(f.SampleRate) + " Hz (" + std::to_string(WavMinSampleRate) + " to " +
              std::to_string(WavMaxSampleRate) + " Hz are taken)";
        return false;
    }
    // 16-bit stereo must give 2 * (16 / 8) = 4 bytes. The division is exact because only multiples
    // of 8 bits get this far.
    if (f.BlockAlign != f.Channels * (f.BitsPerSample / 8)) {
        why = "block size " + std::to_string(f.BlockAlign) + " does not match its channels and bits";
        return false;
    }
    return true;
}

}  // namespace

std::optional<WavFormat> ReadWavHeader(const std::uint8_t* bytes, std::size_t size, std::string& why) {
    // The size is tested first, so the comparisons never read past a short buffer.
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        why = "not a RIFF/WAVE file";
        return std::nullopt;
    }
    // Chunks are walked within the file, whatever the RIFF size says; SDL reads each chunk it
    // meets up to the data chunk whole, so every one of those must lie inside the file.
    WavFormat f;
    bool haveFormat = false;
    std::size_t pos = 12;
    // A tail too short for a chunk header is ignored. The condition also keeps the subtraction for
    // left from wrapping below zero.
    while (pos + 8 <= size) {
        const std::uint8_t* head = bytes + pos;
        const std::uint32_t length = U32(head + 4);
        const std::size_t left = size - pos - 8;
        // This has to come before ReadFormat, which relies on length bytes really being there.
        if (length > left) {
            why = "a chunk claims " + std::to_string(length) + " bytes where the file holds " + std::to_string(left);
            return std::nullopt;
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (haveFormat) {
                why = "two format chunks";
                return std::nullopt;
            }
            if (!ReadFormat(head + 8, length, f, why)) return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The walk ends at the data chunk, so a format chunk placed after it would never be
            // seen.
            if (!haveFormat) {
                why = "sound data before its format";
                return std::nullopt;
            }
            f.DataBytes = length;
            if (f.Frames() == 0) {
                why = "no sound data";
                return std::nullopt;
            }
            return f;
        }
        // Chunks are padded to an even length and the pad byte is not counted: a 5-byte chunk
        // advances 8 + 5 + 1 = 14. If the file ends without the pad, pos lands one past size and
        // the loop stops.
        pos += 8 + static_cast<std::size_t>(length) + (length & 1u);
    }
    why = haveFormat ? "no sound data" : "no format chunk";
    return std::nullopt;
}

double DecodedSeconds(const WavFormat& wav) {
    return wav.SampleRate > 0 ? static_cast<double>(wav.Frames()) / wav.SampleRate : 0.0;
}

std::uint64_t DecodedBytes(const WavFormat& wav, const AudioDeviceFormat& device) {
    if (wav.SampleRate <= 0) return 0;
    // Frames below 2^32 and rates below 2^31: the product fits in 64 bits.
    const std::uint64_t rate = static_cast<std::uint64_t>(wav.SampleRate);
    // Rounded up, so a partial last frame counts whole: 1000 frames from 44100 to 48000 Hz are
    // 1088.4, taken as 1089. In 16-bit stereo that makes 1089 * 2 * 2 = 4356 bytes.
    const std::uint64_t frames = (wav.Frames() * static_cast<std::uint64_t>(device.SampleRate) + rate - 1) / rate;
    return frames * static_cast<std::uint64_t>(device.Channels) * static_cast<std::uint64_t>(device.BytesPerSample);
}

std::optional<std::string> RefuseWav(const std::uint8_t* bytes, std::size_t size, const AudioDeviceFormat& device) {
    std::string why;
    const auto wav = ReadWavHeader(bytes, size, why);
    if (!wav) return why;
    // Both limits are needed: a high rate with many channels makes a short sound large, and a low
    // rate makes a small file long.
    if (wav->DataBytes > MaxWavDataBytes) {
        // The shift rounds down to whole MiB, so a sound just over the limit can be reported with
        // the same number as the limit.
        return "it holds " + std::to_string(wav->DataBytes >> 20) + " MiB of sound, more than the " +
               std::to_string(MaxWavDataBytes >> 20) + " MiB a sound may hold";
    }
    const double seconds = DecodedSeconds(*wav);
    // A sound of exactly the limit passes. The device format only feeds the decoded size in the
    // message; it does not affect the decision.
    if (seconds > MaxDecodedSeconds) {
        char text[160];
        std::snprintf(text, sizeof text, "it lasts %.1f s (%.1f MB decoded), more than the %.0f s a sound may last",
                      seconds, static_cast<double>(DecodedBytes(*wav, device)) / 1e6, MaxDecodedSeconds);
        return std::string(text);
    }
    return std::nullopt;
}

}  // namespace Brindlemoor::Engine
