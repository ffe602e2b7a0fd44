/*
 * Renders a Sound into samples and packs them as a WAV file. Mix checks that each voice fits, has
 * RenderVoice add it to one shared buffer of doubles, and scales the sum once at the end, since
 * the peak depends on how the voices overlap. Quantise then rounds to 16 bits and WavBytes puts
 * the header in front. Oscillator, filter and random state belong to a single voice, so voices
 * affect each other just through the sum, and the same Sound gives the same noise each time.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Brindlemoor::Sfx {
namespace {

constexpr double TwoPi = 6.283185307179586;

// PCG32: small, fast and the same on every platform, unlike the standard distributions.
class Random {
 public:
  // The second step matters: Next makes its result from the state before the step and drops low
  // bits, so without it neighbouring seeds would begin with nearly the same value.
  explicit Random(std::uint64_t seed) : _state(0) {
    Next();
    _state += seed;
    Next();
  }
  std::uint32_t Next() {
    const std::uint64_t old = _state;
    _state = old * 6364136223846793005ull + 1442695040888963407ull;
    const std::uint32_t shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const std::uint32_t rot = static_cast<std::uint32_t>(old >> 59u);
    // A rotation to the right. The mask keeps the left shift at 0 when rot is 0, as shifting a
    // 32-bit value by 32 is undefined.
    return (shifted >> rot) | (shifted << ((32 - rot) & 31));
  }
  // Maps 0 to -1 and the largest value to just below 1.
  double Bipolar() { return Next() / 2147483648.0 - 1.0; }

 private:
  std::uint64_t _state;
};

// Softens the corners of square and saw waves so high notes do not alias into hiss.
double PolyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double Envelope(const Voice& v, double t) {
  auto gated = [&](double u) {
    // With an attack of 0 this test fails for all u from 0 up, so there is no division by zero;
    // the decay test works the same way.
    if (u < v.Attack) return u / v.Attack;
    const double d = u - v.Attack;
    if (d < v.Decay) {
      // Falls fast, then levels out: with decay 0.2 and sustain 0.5, x is 0.5 after 0.1 s and the
      // level is 0.5 + 0.5 * 0.25 = 0.625.
      const double x = 1.0 - d / v.Decay;
      return v.Sustain + (1.0 - v.Sustain) * x * x;
    }
    return v.Sustain;
  };
  if (t < v.Hold) return gated(t);
  if (v.Release <= 0.0) return 0.0;
  const double x = 1.0 - (t - v.Hold) / v.Release;
  // The release starts from the level reached when the gate closed, so a note shorter than its
  // attack does not jump. With attack 0.1 and hold 0.05 it fades from 0.5, and is at 0.125 halfway
  // through.
  return x <= 0.0 ? 0.0 : gated(v.Hold) * x * x;
}

// Two one-pole stages: gentle enough to keep the character, steep enough to tame noise.
struct Filter {
  double A = 0.0, Y1 = 0.0, Y2 = 0.0;
  // The share of the gap to the input closed per sample, from 0 towards 1. A cutoff of 1000 Hz at
  // 44100 gives about 0.133.
  void Set(double cutoff, int rate) { A = 1.0 - std::exp(-TwoPi * cutoff / rate); }
  double LowPass(double x) {
    Y1 += A * (x - Y1);
    Y2 += A * (Y1 - Y2);
    return Y2;
  }
};

void RenderVoice(const Voice& v, int rate, std::vector<double>& out, std::int64_t start, std::int64_t count) {
  Random random(v.Seed);
  Filter low, high;
  if (v.LowPass > 0) low.Set(v.LowPass, rate);
  if (v.HighPass > 0) high.Set(v.HighPass, rate);
  const std::int64_t total = static_cast<std::int64_t>(out.size());
  const double ratio = v.EndPitch / v.Pitch;
  double phase = 0.0;
  double held = random.Bipolar();
  for (std::int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    double frequency = v.Pitch;
    // The glide is even in semitones: from 220 to 880 Hz it passes 440 halfway. The cap holds the
    // end pitch through the release, and the Pitch test keeps plain noise away from a ratio that
    // has no meaning for it.
    if (v.Pitch > 0 && ratio != 1.0) frequency *= std::pow(ratio, std::min(t / v.Hold, 1.0));
    if (v.VibratoDepth > 0 && v.VibratoRate > 0)
      frequency *= std::pow(2.0, v.VibratoDepth * std::sin(TwoPi * v.VibratoRate * t) / 12.0);
    // At most half a cycle per sample, which PolyBlep needs and which lets a single subtraction
    // bring the phase back below 1.
    const double step = std::min(frequency / rate, 0.5);
    double x = 0.0;
    switch (v.Shape) {
      case Wave::Sine: x = std::sin(TwoPi * phase); break;
      case Wave::Square:
        // Less the mean of a narrow pulse, so the mix carries no offset.
        x = (phase < v.Duty ? 1.0 : -1.0) + PolyBlep(phase, step) - PolyBlep(std::fmod(phase + 1.0 - v.Duty, 1.0), step) -
            (2.0 * v.Duty - 1.0);
        break;
      case Wave::Triangle:
        x = phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
        break;
      case Wave::Saw: x = 2.0 * phase - 1.0 - PolyBlep(phase, step); break;
      case Wave::Noise:
        // Without a pitch every sample is fresh; with one, values are held for a period.
        if (v.Pitch <= 0) held = random.Bipolar();
        x = held;
        break;
    }
    // The phase is summed step by step, so glides and vibrato change the pitch without a jump in
    // the wave.
    phase += step;
    if (phase >= 1.0) {
      phase -= 1.0;
      if (v.Shape == Wave::Noise) held = random.Bipolar();
    }
    if (v.LowPass > 0) x = low.LowPass(x);
    // The highpass is the input less its own lowpassed copy, which is why both filters use the
    // same method.
    if (v.HighPass > 0) x -= high.LowPass(x);
    // Wraps the tail of a loop to its start. Outside loops Mix has trimmed count, so nothing
    // wraps.
    const std::int64_t at = (start + i) % total;
    out[static_cast<std::size_t>(at)] += x * v.Level * Envelope(v, t);
  }
}

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", s);
  return text;
}

// Lowest byte first, whatever the machine's byte order: 44100 is 0xAC44 and is written as 44 AC 00
// 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::int64_t Sound::SampleCount() const { return std::llround(Length * Rate); }

std::vector<double> Mix(const Sound& sound) {
  const std::int64_t total = sound.SampleCount();
  if (total <= 0) throw DescriptionError(0, "the sound is shorter than one sample");
  std::vector<double> out(static_cast<std::size_t>(total), 0.0);
  // Half a sample, so a tone meant to end exactly with the sound is not refused over rounding.
  const double tolerance = 0.5 / sound.Rate;
  for (const Voice& v : sound.Voices) {
    const double end = v.Start + v.Hold + v.Release;
    if (!sound.Loop && end > sound.Length + tolerance)
      throw DescriptionError(v.Line, "the tone ends at " + Seconds(end) + ", after the end of the sound at " + Seconds(sound.Length));
    if (sound.Loop && v.Start >= sound.Length)
      throw DescriptionError(v.Line, "the tone starts at " + Seconds(v.Start) + ", past the end of the loop at " + Seconds(sound.Length));
    if (sound.Loop && v.Hold + v.Release > sound.Length)
      throw DescriptionError(v.Line, "the tone is longer than the loop");
    const std::int64_t start = std::llround(v.Start * sound.Rate);
    std::int64_t count = std::llround((v.Hold + v.Release) * sound.Rate);
    // Start and count are rounded separately and can together run one sample past the end.
    if (!sound.Loop) count = std::min(count, total - start);
    RenderVoice(v, sound.Rate, out, start, count);
  }
  double peak = 0.0;
  for (double x : out) peak = std::max(peak, std::fabs(x));
  double scale = sound.Gain;
  if (sound.Normalise) {
    if (peak <= 0.0) throw DescriptionError(0, "the sound is silent, so it cannot be scaled to a peak");
    // Gain still applies on top: a peak of -6 dB with gain 1.5 ends at about 0.501 * 1.5 = 0.752.
    scale *= std::pow(10.0, sound.PeakDb / 20.0) / peak;
  }
  for (double& x : out) x *= scale;
  const double loudest = peak * scale;
  if (loudest > 32767.0 / 32768.0) {
    char text[96];
    std::snprintf(text, sizeof text, "the sound would clip: its peak is %.2f dB above full scale", 20.0 * std::log10(loudest));
    throw DescriptionError(0, text);
  }
  return out;
}

// Full scale is 32767 both ways, so -32768 does not occur and the wave stays symmetric. Values
// outside [-1, 1] are held to that range.
std::vector<std::int16_t> Quantise(const std::vector<double>& mix) {
  std::vector<std::int16_t> samples(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i)
    samples[i] = static_cast<std::int16_t>(std::clamp<long>(std::lround(mix[i] * 32767.0), -32767, 32767));
  return samples;
}

std::vector<std::int16_t> Render(const Sound& sound) { return Quantise(Mix(sound)); }

std::string WavBytes(const std::vector<std::int16_t>& samples, int rate) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from one
  // 16-bit channel and must change with it.
  PutLe(out, static_cast<std::uint32_t>(rate) * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (std::int16_t s : samples) PutLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace Brindlemoor::Sfx
