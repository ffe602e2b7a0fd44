#pragma once

// The game's sound synthesiser: a short text description in, 16-bit mono PCM out.
// The description language is documented in resources/audio/README.md.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Brindlemoor::Sfx {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// One sounding note, every time in seconds. The gate is open for Hold seconds, then the
// envelope releases over Release seconds, so the voice sounds for Hold + Release.
struct Voice {
  Wave Shape = Wave::Sine;
  double Start = 0.0;
  double Hold = 0.0;
  double Attack = 0.002;
  double Decay = 0.0;
  double Sustain = 1.0;
  double Release = 0.005;
  double Pitch = 0.0;     // Hz; 0 only for plain white noise
  double EndPitch = 0.0;  // Hz reached when the gate closes (equal to Pitch for no glide)
  double Level = 0.5;
  double Duty = 0.5;
  double VibratoRate = 0.0;
  double VibratoDepth = 0.0;  // semitones
  double LowPass = 0.0;       // Hz, 0 for none
  double HighPass = 0.0;
  std::uint64_t Seed = 0;  // noise only
  int Line = 0;            // where the voice was written, for messages
};

struct Sound {
  int Rate = 44100;
  double Length = 0.0;  // seconds
  bool Loop = false;    // voices ringing past the end continue at the start
  bool Normalise = false;
  double PeakDb = 0.0;  // with Normalise, the peak is scaled to this level
  double Gain = 1.0;
  std::vector<Voice> Voices;

  std::int64_t SampleCount() const;
};

// A description that cannot be turned into sound. Line is 0 for faults of the whole sound
// (it would clip, say) rather than of one line.
class DescriptionError : public std::runtime_error {
 public:
  DescriptionError(int line, const std::string& message)
      : std::runtime_error(message), Line(line) {}
  int Line;
};

Sound ParseSound(const std::string& text);

// Samples in [-1, 1]; throws when a voice does not fit or the result would clip.
std::vector<double> Mix(const Sound& sound);
std::vector<std::int16_t> Quantise(const std::vector<double>& mix);
std::vector<std::int16_t> Render(const Sound& sound);

// A complete RIFF/WAVE file, 16-bit PCM mono.
std::string WavBytes(const std::vector<std::int16_t>& samples, int rate);

}  // namespace Brindlemoor::Sfx
