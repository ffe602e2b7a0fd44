// The sound synthesiser: its description language, what it refuses, and the game's sounds
// as the build leaves them in the resource root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SoundSynth.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Sfx {
namespace {

using Testing::BuiltResourcePath;
using Testing::ReadFileBytes;
using Testing::ScratchFolder;

// The fault a description is refused for: its line and the message.
struct Refusal {
  // Stays at -1 when nothing was refused, which keeps it apart from 0, the line given for faults
  // that belong to the whole description.
  int Line = -1;
  std::string Message;
};

// Goes through both parsing and rendering, so a fault raised by either stage is caught. A
// description that is accepted gives line -1 and an empty message, which matches no row of the
// fault table. Other exception types pass through and fail the test.
Refusal RefusalOf(const std::string& text) {
  try {
    Render(ParseSound(text));
  } catch (const DescriptionError& error) {
    return {error.Line, error.what()};
  }
  return {};
}

struct Wav {
  // Set only at the end of ReadWav, so any early return there leaves it false.
  bool Valid = false;
  int Rate = 0;
  std::vector<std::int16_t> Samples;
  // Meaningful only when Valid is true, because that guarantees a rate above zero to divide by.
  double Seconds() const { return static_cast<double>(Samples.size()) / Rate; }
};

// Reads a little-endian number by starting at its highest byte: 44 AC 00 00 becomes 0xAC44, which
// is 44100. The cast to unsigned char matters where char is signed, as a byte such as 0xAC would
// otherwise be sign-extended over the higher bits. There is no bounds check, so the caller must
// know that the bytes exist.
std::uint32_t Le(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Only the plain layout the tool writes: RIFF, a 16-byte fmt chunk, then data.
Wav ReadWav(const std::string& bytes) {
  Wav wav;
  // The size test comes first: 44 bytes cover the whole header, so the fixed offsets read below
  // are inside the string.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0) return wav;
  // The RIFF size leaves out its own first 8 bytes, so it must be the file size less 8.
  if (Le(bytes, 4, 4) != bytes.size() - 8 || Le(bytes, 16, 4) != 16) return wav;
  if (Le(bytes, 20, 2) != 1 || Le(bytes, 22, 2) != 1 || Le(bytes, 34, 2) != 16) return wav;  // PCM, mono, 16-bit
  wav.Rate = static_cast<int>(Le(bytes, 24, 4));
  // With one 16-bit channel a frame is 2 bytes, so 22050 Hz must state 44100 bytes per second.
  if (Le(bytes, 28, 4) != static_cast<std::uint32_t>(wav.Rate) * 2 || Le(bytes, 32, 2) != 2) return wav;
  // The data must fill the rest of the file exactly, which refuses both a cut file and extra
  // chunks after the samples.
  if (bytes.compare(36, 4, "data") != 0 || Le(bytes, 40, 4) != bytes.size() - 44) return wav;
  // The cast to a signed 16-bit value restores the sign: FF FF is read as 65535 and becomes -1.
  for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.Samples.push_back(static_cast<std::int16_t>(Le(bytes, at, 2)));
  wav.Valid = wav.Rate > 0;
  return wav;
}

// Largest distance from zero in the half-open range from..to. The end is cut to the sample count,
// so the default means up to the last sample, and an empty range gives 0. Widening to int lets
// -32768 count as 32768, which 16 bits could not hold.
int Peak(const std::vector<std::int16_t>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  int peak = 0;
  for (std::size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}

TEST(SoundDescription, RefusesFaultsNamingTheLine) {
  struct Case {
    const char* Text;
    int Line;
    const char* Message;
  };
  // Lines count from 1, blank and comment lines included. Some rows rest on arithmetic: a loop of
  // 0.1234567 s at 44100 Hz is about 5444.44 samples, so it is not a whole number. A tone at 0.3
  // held for 0.2 with a release of 0.1 ends at 0.6, after a length of 0.5. Two equal tones at
  // level 1 add up to twice full scale.
  const Case cases[] = {
      {"length 1\nbeep sine at 0 for 0.1 pitch A4", 2, "unknown statement 'beep'"},
      {"length 1\n\ntone sinus at 0 for 0.1 pitch A4", 3, "'sinus' is neither a wave nor an instrument"},
      {"length 1\ntone sine at 0 for 0.1 pitch H4", 2, "'H4' is neither a note"},
      {"length 1\ntone sine at 0 for 0.1 pitch 30000", 2, "outside 10 Hz to 20 kHz"},
      {"length 1\ntone sine for 0.1 pitch A4", 2, "needs a start ('at')"},
      {"length 1\ntone sine at 0 pitch A4", 2, "needs a length ('for')"},
      {"length 1\ntone sine at 0 for 0.1", 2, "needs a pitch"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4 level", 2, "'level' needs a value"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4 level 1.5", 2, "must be from 0 to 1"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4 at 0.2", 2, "'at' given twice"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4 wobble 3", 2, "unknown setting 'wobble'"},
      {"length 1\ntone sine at 0,5 for 0.1 pitch A4", 2, "'0,5' is not a number"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4 to C5 bend 2", 2, "not both"},
      {"length 1\ntone sine at 1b for 0.1 pitch A4", 2, "no tempo"},
      {"length 1\ninstrument bass triangle level 0.4\ninstrument bass sine", 3, "already defined"},
      {"length 1\nnotes sine at 0 step 0.1: - A4", 2, "there is none before it"},
      {"length 1\nnotes sine at 0 step 0.1 A4 B4", 2, "needs ':'"},
      {"length 1\nnotes sine at 0: A4 B4", 2, "a 'step'"},
      {"length 1\nnotes sine at 0 step 0.1: x", 2, "has none"},
      {"length 1\ntone sine at 0 for 0.1 pitch A4: B4", 2, "only 'notes'"},
      {"length 1\nlength 2\ntone sine at 0 for 0.1 pitch A4", 2, "already given on line 1"},
      {"rate 44100\nloop 0.1234567\ntone sine at 0 for 0.1 pitch A4", 2, "whole number of samples"},
      {"tone sine at 0 for 0.1 pitch A4", 0, "no length"},
      {"length 1", 0, "no tones"},
      {"length 0.5\n# fine\ntone sine at 0.3 for 0.2 pitch A4 release 0.1", 3, "after the end of the sound"},
      {"loop 0.5\ntone sine at 0.5 for 0.1 pitch A4", 2, "past the end of the loop"},
      {"length 1\ntone sine at 0 for 0.5 pitch A4 level 1\ntone sine at 0 for 0.5 pitch A4 level 1", 0, "would clip"},
  };
  for (const Case& c : cases) {
    const Refusal refusal = RefusalOf(c.Text);
    EXPECT_EQ(refusal.Line, c.Line) << c.Text;
    // Only a fragment is compared, so the rest of the wording may change without breaking the
    // test.
    EXPECT_NE(refusal.Message.find(c.Message), std::string::npos) << c.Text << "\n  gave: " << refusal.Message;
  }
}

TEST(SoundDescription, NotesTiesChordsAndRepeatsBecomeVoices) {
  // A sharp is a note, not the start of a comment; '#' after a space is.
  const Sound sound = ParseSound(
      "tempo 120\nlength 6b\n"
      "notes sine at 1b step 0.5b gate 0.5 times 2 every 2b: F#4 - . C4+E4  # a comment\n");
  struct Expected { double Start, Hold, Pitch; };
  // F#4 lies three semitones below A4, hence 440 * 2^(-3/12), about 369.99 Hz.
  const double fSharp = 440.0 * std::pow(2.0, -3.0 / 12.0), c4 = 261.6255653, e4 = 329.6275569;
  // Beats of 0.5 s, steps of 0.25 s cut to half by the gate: F#4 held two steps, a rest, then
  // the chord; the whole again 1 s later.
  const Expected expected[] = {{0.5, 0.25, fSharp}, {1.25, 0.125, c4}, {1.25, 0.125, e4},
                               {1.5, 0.25, fSharp}, {2.25, 0.125, c4}, {2.25, 0.125, e4}};
  // Must stop the test on a mismatch, because the loop indexes the expected table by the voice
  // count. A chord counts as one voice per note and a rest as none, so three voices played twice
  // make six.
  ASSERT_EQ(sound.Voices.size(), std::size(expected));
  for (std::size_t i = 0; i < sound.Voices.size(); ++i) {
    EXPECT_DOUBLE_EQ(sound.Voices[i].Start, expected[i].Start) << i;
    EXPECT_DOUBLE_EQ(sound.Voices[i].Hold, expected[i].Hold) << i;
    EXPECT_NEAR(sound.Voices[i].Pitch, expected[i].Pitch, 1e-6) << i;
  }
}

// Settings come from the instrument unless the tone line gives its own. The first tone takes all
// of them from the instrument; the second replaces level and pitch but keeps the bend.
TEST(SoundDescription, LineSettingsOverrideTheInstrument) {
  const Sound sound = ParseSound(
      "length 1\ninstrument kick sine pitch 150 bend -12 level 0.3 release 0.1\n"
      "tone kick at 0 for 0.1\ntone kick at 0.5 for 0.1 level 0.6 pitch 100\n");
  ASSERT_EQ(sound.Voices.size(), 2u);
  EXPECT_DOUBLE_EQ(sound.Voices[0].Level, 0.3);
  // A bend of -12 semitones is an octave down, so 150 Hz ends at 75 Hz.
  EXPECT_DOUBLE_EQ(sound.Voices[0].EndPitch, 75.0);
  EXPECT_DOUBLE_EQ(sound.Voices[0].Release, 0.1);
  EXPECT_DOUBLE_EQ(sound.Voices[1].Level, 0.6);
  // The bend is worked out from the line's own pitch, 100 to 50 Hz. An end pitch fixed when the
  // instrument was defined would still be 75.
  EXPECT_DOUBLE_EQ(sound.Voices[1].EndPitch, 50.0);
}

// Zero crossings going up, over the whole signal, give its frequency.
double Frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate) {
  // Counts steps from below zero to zero or above. The loop starts one past the range start
  // because it looks back one sample.
  int rising = 0;
  for (std::size_t i = from + 1; i < to; ++i) rising += s[i - 1] < 0 && s[i] >= 0;
  // One crossing more or less moves the result by rate / (to - from): 1 Hz over 44100 samples at
  // 44100 Hz, but 10 Hz over 800 samples at 8000 Hz. The tolerances of the callers have to allow
  // for that.
  return rising * static_cast<double>(rate) / (to - from);
}

TEST(SoundSynth, PitchesGlidesAndPeakAreRight) {
  {
    const std::vector<std::int16_t> a4 = Render(ParseSound("length 1\ntone sine at 0 for 0.99 pitch A4 level 0.5"));
    ASSERT_EQ(a4.size(), 44100u);
    EXPECT_NEAR(Frequency(a4, 0, 44100, 44100), 440.0, 2.0);
    EXPECT_NEAR(Peak(a4), 0.5 * 32767, 40);
  }
  {
    // A glide ends on its target and stays there once the gate has closed.
    const std::vector<std::int16_t> glide =
        Render(ParseSound("rate 8000\nlength 2\ntone square at 0 for 1 pitch 100 to 400 release 0.9 level 0.4"));
    // This window runs from 0.125 to 0.225 s. A glide rising by equal ratios averages about 127 Hz
    // there, while a straight line from 100 to 400 Hz would pass through 137.5 to 167.5 Hz and
    // fail, so the check also fixes the shape of the glide.
    EXPECT_NEAR(Frequency(glide, 1000, 1800, 8000), 115.0, 15.0);
    // From 1.0 to 1.5 s the gate is closed and only the release sounds, which is why the release
    // is made as long as 0.9 s.
    EXPECT_NEAR(Frequency(glide, 8000, 12000, 8000), 400.0, 5.0);
  }
  {
    // Normalising to a peak gives that peak whatever the levels were.
    const std::vector<std::int16_t> loud = Render(ParseSound(
        "length 0.5\npeak -6\ntone saw at 0 for 0.3 pitch 200 level 1\ntone square at 0 for 0.3 pitch 300 level 1"));
    // -6 dB is a factor of about 0.501, so the peak should be near 16422 even though the two tones
    // at level 1 could together pass full scale.
    EXPECT_NEAR(Peak(loud), 32767 * std::pow(10.0, -6.0 / 20.0), 3);
  }
}

TEST(SoundSynth, SameDescriptionSameSamplesAndTheSeedChangesTheNoise) {
  const std::string text = "length 0.3\nseed 5\ntone noise at 0 for 0.2 lowpass 3000 level 0.5\n"
                           "tone noise pitch 2000 at 0.05 for 0.1 level 0.3\n";
  const std::vector<std::int16_t> first = Render(ParseSound(text));
  EXPECT_EQ(Render(ParseSound(text)), first);
  std::string reseeded = text;
  // Replaces six characters with six, so the seed is the only difference between the two
  // descriptions.
  reseeded.replace(reseeded.find("seed 5"), 6, "seed 6");
  EXPECT_NE(Render(ParseSound(reseeded)), first);
  // Two noise voices of one file are not the same stream.
  const std::vector<std::int16_t> pair = Render(ParseSound("length 0.1\ntone noise at 0 for 0.05 level 0.4\ntone noise at 0.05 for 0.04 level 0.4"));
  // The second voice starts 0.05 s in, which is 2205 samples at 44100 Hz, so 500 and 2705 are the
  // same place within their voices. The 1000 samples compared end at 3705, before the second
  // tone's hold ends at 3969.
  EXPECT_FALSE(std::equal(pair.begin() + 500, pair.begin() + 1500, pair.begin() + 2705));
}

TEST(SoundSynth, ALoopCarriesRingingNotesOverTheSeam) {
  // A note started before the end of a loop continues at its start exactly as it would have
  // sounded in a longer file, so repeating the loop has no step at the seam.
  const std::vector<double> looped =
      Mix(ParseSound("rate 8000\nloop 1\ntone triangle at 0.9 for 0.2 pitch 330 vibrato 5 0.5 release 0.1 lowpass 2000 level 0.6"));
  const std::vector<double> longer =
      Mix(ParseSound("rate 8000\nlength 2\ntone triangle at 0.9 for 0.2 pitch 330 vibrato 5 0.5 release 0.1 lowpass 2000 level 0.6"));
  ASSERT_EQ(looped.size(), 8000u);
  // The note sounds from 0.9 s to 1.2 s with its release. The part after 1 s must be added to the
  // start of the loop, so sample i is the sum of samples i and i + 8000 of the longer file.
  for (std::size_t i = 0; i < 8000; ++i) ASSERT_DOUBLE_EQ(looped[i], longer[i] + longer[i + 8000]) << i;
  // Sample 100 is just after the seam, where only the carried tail can sound. Without this check
  // two silent mixes would pass.
  EXPECT_GT(std::fabs(looped[100]), 0.01);
}

TEST(SoundSynth, WavFileHoldsTheSamples) {
  // Negative values and both extremes show up a wrong sign or byte order in the round trip.
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32767, 1234};
  const Wav wav = ReadWav(WavBytes(samples, 22050));
  ASSERT_TRUE(wav.Valid);
  EXPECT_EQ(wav.Rate, 22050);
  EXPECT_EQ(wav.Samples, samples);
}

TEST(SfxTool, RefusesABrokenDescriptionWithFileAndLineAndKeepsTheOldFile) {
  ScratchFolder scratch;
  scratch.WriteFile("beep.sound", "length 0.2\ntone sine at 0 for 0.1 pitch A4\n");
  const std::string tool = ScratchFolder::Quote(BRINDLEMOOR_SFX_TOOL);
  ASSERT_EQ(scratch.Run(tool + " out beep.sound"), 0);
  const std::string good = scratch.ReadFile("out/beep.wav");
  // Without this the final comparison could pass on a file that never was a proper sound.
  ASSERT_TRUE(ReadWav(good).Valid);

  scratch.WriteFile("beep.sound", "length 0.2\n\ntone sine at 0 for 0.1 pitch Q4\n");
  EXPECT_NE(scratch.Run(tool + " out beep.sound 2> err.txt"), 0);
  EXPECT_NE(scratch.ReadFile("err.txt").find("beep.sound:3: 'Q4' is neither a note"), std::string::npos)
      << scratch.ReadFile("err.txt");
  // The output must be byte for byte the earlier one: a failed run may neither empty nor partly
  // overwrite it.
  EXPECT_EQ(scratch.ReadFile("out/beep.wav"), good);
}

// What the build leaves under Audio/.
const char* const EffectKeys[] = {
    "sfx_pixel_pickup", "sfx_train_load",   "sfx_pig_move",      "sfx_pig_place",  "sfx_key_match",
    "sfx_locked_shake", "sfx_prop_grab",    "sfx_prop_shuffle",  "sfx_prop_superpig", "sfx_prop_tray",
    "sfx_train_arrive", "sfx_ui_popup",     "sfx_win",           "sfx_unlock",     "sfx_ui_switch",
    "sfx_ui_click",     "sfx_ui_btn"};

// Reads what the build produced, so the resource root must be built before these tests run.
Wav BuiltSound(const std::string& key) { return ReadWav(ReadFileBytes(BuiltResourcePath(std::string("Audio/") + key + ".wav"))); }

TEST(BuiltSounds, EveryEffectIsShortCleanAndAudible) {
  for (const char* key : EffectKeys) {
    SCOPED_TRACE(key);
    const Wav wav = BuiltSound(key);
    ASSERT_TRUE(wav.Valid) << "missing or malformed";
    EXPECT_EQ(wav.Rate, 44100);
    EXPECT_LT(wav.Seconds(), std::string(key) == "sfx_pixel_pickup" ? 0.15 : 1.0);
    const int peak = Peak(wav.Samples);
    EXPECT_LT(peak, 29500) << "closer than 0.9 dB to full scale";
    EXPECT_GT(peak, 3000) << "too quiet to hear over the music";
    // Starts from silence and dies away, so neither end clicks.
    EXPECT_LT(std::abs(int(wav.Samples.front())), 300);
    // The last 20 samples are under half a millisecond at 44100 Hz.
    EXPECT_LT(Peak(wav.Samples, wav.Samples.size() - 20), 100);
  }
}

TEST(BuiltSounds, MusicLoopsForHalfAMinuteWithoutAStepAtTheSeam) {
  const Wav wav = BuiltSound("bgm_ingame");
  ASSERT_TRUE(wav.Valid);
  EXPECT_GE(wav.Seconds(), 30.0);
  EXPECT_LT(Peak(wav.Samples), 29500);
  EXPECT_GT(Peak(wav.Samples), 8000);
  // Across the seam the wave moves no more than it does between neighbouring samples near it.
  const std::vector<std::int16_t>& s = wav.Samples;
  // At 44100 Hz, 441 samples are 10 ms at either end of the loop.
  const std::size_t n = s.size(), near = 441;
  int local = 0;
  // Finds the largest step between neighbours in both stretches. The seam itself, from the last
  // sample to the first, is not among them, so it can be judged against the result.
  for (std::size_t i = 1; i < near; ++i) {
    local = std::max(local, std::abs(s[i] - s[i - 1]));
    local = std::max(local, std::abs(s[n - i] - s[n - i - 1]));
  }
  EXPECT_LE(std::abs(s[0] - s[n - 1]), local);
  // The mix has no offset, so the seam does not thump on the speaker.
  double sum = 0;
  // Summed as a double because 30 s at 44100 Hz is over 1.3 million samples, whose sum could pass
  // the range of a 32-bit integer.
  for (std::int16_t x : s) sum += x;
  EXPECT_LT(std::fabs(sum / n), 50.0);
}

// Renders the descriptions again and compares whole files. This relies on rendering being
// repeatable, noise included, and fails when a description or the synthesiser has changed since
// the resources were built.
TEST(BuiltSounds, FilesAreWhatTheirDescriptionsGive) {
  for (const char* key : {"sfx_pixel_pickup", "sfx_prop_shuffle", "bgm_ingame"}) {
    SCOPED_TRACE(key);
    const std::string text = ReadFileBytes(std::string(BRINDLEMOOR_AUDIO_SOURCE) + "/" + key + ".sound");
    // An empty description is reported here rather than as a parse fault.
    ASSERT_FALSE(text.empty());
    const Sound sound = ParseSound(text);
    EXPECT_EQ(WavBytes(Render(sound), sound.Rate), ReadFileBytes(BuiltResourcePath(std::string("Audio/") + key + ".wav")));
  }
}

}  // namespace
}  // namespace Brindlemoor::Sfx
