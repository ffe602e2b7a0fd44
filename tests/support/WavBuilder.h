#pragma once
// Small RIFF/WAVE files made in code, honest or lying, for the sound-file tests and fuzz seeds.

#include <cstdint>
#include <optional>
#include <string>

namespace Brindlemoor::Testing {

struct WavRecipe {
    int FormatTag = 1;
    int Channels = 1;
    int SampleRate = 44100;
    int Bits = 16;
    std::optional<int> BlockAlign;            // else channels * bits / 8
    std::uint32_t DataBytes = 4410;           // bytes of samples actually written
    std::optional<std::uint32_t> DataClaim;   // the data chunk's size field, else DataBytes
    std::optional<std::uint32_t> FormatClaim; // the format chunk's size field, else its length
    std::optional<std::uint32_t> RiffClaim;   // the RIFF size field, else the true size
    std::string ChunksBefore;                 // whole chunks put between the format and the data
    bool Extensible = false;                  // a 40-byte extensible format chunk around FormatTag
    std::size_t CutTo = std::string::npos;    // truncate the file to this many bytes
};

inline std::string Le32(std::uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string Le16(std::uint32_t v) { return {char(v), char(v >> 8)}; }

inline std::string MakeWav(const WavRecipe& r) {
    const int align = r.BlockAlign.value_or(r.Channels * (r.Bits / 8));
    std::string fmt = Le16(r.Extensible ? 0xFFFE : static_cast<std::uint32_t>(r.FormatTag)) + Le16(r.Channels) +
                      Le32(static_cast<std::uint32_t>(r.SampleRate)) +
                      Le32(static_cast<std::uint32_t>(r.SampleRate) * static_cast<std::uint32_t>(align)) + Le16(align) +
                      Le16(r.Bits);
    if (r.Extensible) {
        fmt += Le16(22) + Le16(r.Bits) + Le32(0) + Le16(r.FormatTag) +
               std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string data(r.DataBytes, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i / 64) % 2 ? 0x30 : 0xD0);
    std::string body = "WAVE" + std::string("fmt ") + Le32(r.FormatClaim.value_or(static_cast<std::uint32_t>(fmt.size()))) +
                       fmt + r.ChunksBefore + "data" + Le32(r.DataClaim.value_or(r.DataBytes)) + data;
    if (r.DataBytes & 1u) body += '\0';
    std::string file = "RIFF" + Le32(r.RiffClaim.value_or(static_cast<std::uint32_t>(body.size()))) + body;
    if (r.CutTo < file.size()) file.resize(r.CutTo);
    return file;
}

}  // namespace Brindlemoor::Testing
