/*
 * Reads a sound description line by line and builds the Sound that Mix later renders. Each line is
 * split into words, the first picks the statement, and the rest become either one number or a
 * Settings record. Tone and note lines fill their gaps from a wave or instrument, then expand
 * repeats and chords into single Voices. State carries downwards: an instrument or tempo must
 * stand above its first use, and a seed affects the voices made after it. Bad input throws
 * DescriptionError with the current line number, so no partial Sound is returned.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "SoundSynth.h"

namespace Brindlemoor::Sfx {
namespace {

[[noreturn]] void Fail(int line, const std::string& message) { throw DescriptionError(line, message); }

// Carriage returns count as whitespace here, so a file with Windows line endings parses the same,
// and a line holding just one counts as blank.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Plain decimal numbers only, so a description reads the same in every locale.
std::optional<double> ToNumber(const std::string& text) {
  double value = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading plus sign, so it is stepped over first.
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  // The end check refuses trailing characters, as in "12x". The finite check is needed because
  // from_chars also reads "inf" and "nan".
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "A4" is 440 Hz; sharps with '#', flats with 'b'; octaves from -1 to 9.
std::optional<double> NoteFrequency(const std::string& text) {
  // Semitones above C, because octave numbers change at C and not at A: A4 lies 9 semitones above
  // C4.
  static const int Semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return std::nullopt;
  int semitone = Semitones[text[0] - 'A'];
  std::size_t pos = 1;
  if (text[pos] == '#') { ++semitone; ++pos; }
  else if (text[pos] == 'b') { --semitone; ++pos; }
  // With no octave, as in "A#", this is empty and the text is refused below. The nullopt is not an
  // error yet: Frequency goes on to try the text as a plain number.
  std::string octaveText = text.substr(pos);
  int octave = 0;
  auto [end, error] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
  if (octaveText.empty() || error != std::errc() || end != octaveText.data() + octaveText.size()) return std::nullopt;
  if (octave < -1 || octave > 9) return std::nullopt;
  // MIDI numbering, where C4 is 60 and A4 is 69. Bb3 gives 12 * 4 + 11 - 1 = 58, which is 11
  // semitones below A4, or about 233.08 Hz. A flat on C makes the semitone -1, which correctly
  // lands on the B of the octave below.
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// What one line says about a voice; unset fields come from the instrument or the defaults.
struct Settings {
  std::optional<Wave> Shape;
  std::optional<double> At, For, Pitch, To, Bend, Level, Attack, Decay, Sustain, Release, Duty;
  std::optional<double> VibratoRate, VibratoDepth, LowPass, HighPass, Step, Gate, Every;
  std::optional<int> Times;

  // Values already set win, so the line's own settings must be read first and the base filled in
  // afterwards. A field added to Settings must be added here too, or instruments would silently
  // lose it.
  void Fill(const Settings& base) {
    auto take = [](auto& mine, const auto& theirs) { if (!mine) mine = theirs; };
    take(Shape, base.Shape); take(At, base.At); take(For, base.For); take(Pitch, base.Pitch);
    take(To, base.To); take(Bend, base.Bend); take(Level, base.Level); take(Attack, base.Attack);
    take(Decay, base.Decay); take(Sustain, base.Sustain); take(Release, base.Release);
    take(Duty, base.Duty); take(VibratoRate, base.VibratoRate); take(VibratoDepth, base.VibratoDepth);
    take(LowPass, base.LowPass); take(HighPass, base.HighPass); take(Step, base.Step);
    take(Gate, base.Gate); take(Every, base.Every); take(Times, base.Times);
  }
};

std::optional<Wave> WaveNamed(const std::string& name) {
  if (name == "sine") return Wave::Sine;
  if (name == "square") return Wave::Square;
  if (name == "triangle") return Wave::Triangle;
  if (name == "saw") return Wave::Saw;
  if (name == "noise") return Wave::Noise;
  return std::nullopt;
}

class Parser {
 public:
  // Good for one call per Parser, since the finished Sound is moved out and the counters are not
  // reset.
  Sound Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++_line;
      // A comment starts with '#' at the start of a word, so sharps like F#4 stay notes.
      std::size_t hash = 0;
      while ((hash = raw.find('#', hash)) != std::string::npos && hash > 0 && !std::isspace(static_cast<unsigned char>(raw[hash - 1]))) ++hash;
      // A '#' in the first column also starts a comment, because the search stops at position 0.
      // Text cut here is gone before the colon is looked for, so a ':' in a comment has no effect.
      std::string content = hash == std::string::npos ? raw : raw.substr(0, hash);
      ParseLine(content);
    }
    if (!_lengthLine) Fail(0, "no length: give 'length T' or 'loop T'");
    if (_sound.Voices.empty()) Fail(0, "the sound has no tones");
    return std::move(_sound);
  }

 private:
  void ParseLine(const std::string& content) {
    std::string head = content, sequence;
    // Splits at the first colon. A second one stays in the sequence and is refused there as part
    // of a bad note.
    const std::size_t colon = content.find(':');
    if (colon != std::string::npos) {
      head = content.substr(0, colon);
      sequence = content.substr(colon + 1);
    }
    std::vector<std::string> words = SplitWords(head);
    if (words.empty()) {
      if (colon != std::string::npos) Fail(_line, "':' without a statement");
      return;
    }
    const std::string& keyword = words[0];
    if (keyword != "notes" && colon != std::string::npos) Fail(_line, "only 'notes' takes a ':' sequence");
    if (keyword == "rate") {
      OnlyOnce("rate");
      // MakeVoice compares filter cutoffs with half the rate as it builds each voice, so a rate
      // changed afterwards would leave earlier voices checked against the wrong limit.
      if (!_sound.Voices.empty() || _tempo) Fail(_line, "'rate' must come before tempo and tones");
      const double rate = Argument(words, "rate");
      if (rate != std::floor(rate) || rate < 8000 || rate > 96000) Fail(_line, "rate must be a whole number from 8000 to 96000");
      _sound.Rate = static_cast<int>(rate);
    } else if (keyword == "tempo") {
      OnlyOnce("tempo");
      const double bpm = Argument(words, "tempo");
      if (bpm < 20 || bpm > 400) Fail(_line, "tempo must be from 20 to 400 beats a minute");
      _tempo = bpm;
    } else if (keyword == "length" || keyword == "loop") {
      // Line numbers start at 1, so 0 in _lengthLine means no length yet. 'length' and 'loop'
      // share it, so a description can have one or the other.
      if (_lengthLine) Fail(_line, "length already given on line " + std::to_string(_lengthLine));
      if (words.size() != 2) Fail(_line, "'" + keyword + "' takes one time");
      const double length = Time(words[1]);
      if (length <= 0 || length > 600) Fail(_line, "length must be above 0 and at most 600 s");
      _sound.Length = length;
      _sound.Loop = keyword == "loop";
      _lengthLine = _line;
      if (_sound.Loop) {
        // A loop must be a whole number of samples, or every repeat drifts by a fraction.
        const double samples = length * _sound.Rate;
        // The small tolerance absorbs floating-point error. At 44100 Hz a loop of 0.5 s is 22050
        // samples and passes, while 0.33333 s is about 14699.853 and is refused.
        if (std::fabs(samples - std::round(samples)) > 1e-6)
          Fail(_line, "a loop must last a whole number of samples (" + std::to_string(samples) + " at this rate)");
      }
    } else if (keyword == "seed") {
      OnlyOnce("seed");
      const double seed = Argument(words, "seed");
      if (seed < 0 || seed != std::floor(seed) || seed > 4294967295.0) Fail(_line, "seed must be a whole number from 0 to 4294967295");
      // Voices take the seed as they are made, so those above this line keep the default of 1.
      _seed = static_cast<std::uint64_t>(seed);
    } else if (keyword == "gain") {
      OnlyOnce("gain");
      const double gain = Argument(words, "gain");
      if (gain <= 0 || gain > 16) Fail(_line, "gain must be above 0 and at most 16");
      _sound.Gain = gain;
    } else if (keyword == "peak") {
      OnlyOnce("peak");
      const double db = Argument(words, "peak");
      if (db >= 0 || db < -60) Fail(_line, "peak must be below 0 dB and at least -60 dB");
      // The parser just records the wish; Mix does the scaling, since the peak is not known until
      // all voices are summed.
      _sound.Normalise = true;
      _sound.PeakDb = db;
    } else if (keyword == "instrument") {
      if (words.size() < 3) Fail(_line, "'instrument' needs a name and a wave");
      const std::string& name = words[1];
      if (_instruments.count(name)) Fail(_line, "instrument '" + name + "' already defined");
      // Base looks for a wave first, so an instrument with such a name could not be reached.
      if (WaveNamed(name)) Fail(_line, "an instrument cannot be named after a wave");
      // Settings start at word 3, after the keyword, name and wave. Times are turned into seconds
      // here, so an instrument that uses beats needs the tempo above it.
      Settings settings = ReadSettings(words, 3);
      settings.Shape = WaveNamed(words[2]);
      if (!settings.Shape) Fail(_line, "unknown wave '" + words[2] + "' (sine, square, triangle, saw, noise)");
      _instruments[name] = settings;
    } else if (keyword == "tone") {
      if (words.size() < 2) Fail(_line, "'tone' needs a wave or an instrument");
      // The line is read before the base is merged in, so "given twice" applies within one line
      // and a line may freely override its instrument.
      Settings settings = ReadSettings(words, 2);
      settings.Fill(Base(words[1]));
      AddTone(settings);
    } else if (keyword == "notes") {
      if (colon == std::string::npos) Fail(_line, "'notes' needs ':' and then the notes");
      if (words.size() < 2) Fail(_line, "'notes' needs a wave or an instrument");
      Settings settings = ReadSettings(words, 2);
      settings.Fill(Base(words[1]));
      AddNotes(settings, SplitWords(sequence));
    } else {
      Fail(_line, "unknown statement '" + keyword + "'");
    }
  }

  // Relies on insert reporting false when the keyword is already in the set.
  void OnlyOnce(const std::string& keyword) {
    if (!_seen.insert(keyword).second) Fail(_line, "'" + keyword + "' given twice");
  }

  double Argument(const std::vector<std::string>& words, const std::string& keyword) {
    if (words.size() != 2) Fail(_line, "'" + keyword + "' takes one number");
    return Number(words[1]);
  }

  double Number(const std::string& text) {
    std::optional<double> value = ToNumber(text);
    if (!value) Fail(_line, "'" + text + "' is not a number");
    return *value;
  }

  // Seconds by default; "ms" for milliseconds, "b" for beats of the tempo.
  double Time(const std::string& text) {
    auto withSuffix = [&](const std::string& suffix) {
      // The text must be longer than the suffix, so a bare "s" is not taken as a time without
      // digits but falls through to Number, which refuses it.
      return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    double value = 0.0;
    // "ms" must be tried before "s": "20ms" ends in both, and cutting off just the "s" would leave
    // "20m".
    if (withSuffix("ms")) value = Number(text.substr(0, text.size() - 2)) / 1000.0;
    else if (withSuffix("s")) value = Number(text.substr(0, text.size() - 1));
    else if (withSuffix("b")) {
      if (!_tempo) Fail(_line, "'" + text + "' is in beats but no tempo was given");
      // A beat lasts 60 / tempo seconds, so at tempo 120 "2b" is 2 * 60 / 120 = 1 s.
      value = Number(text.substr(0, text.size() - 1)) * 60.0 / *_tempo;
    } else value = Number(text);
    if (value < 0) Fail(_line, "a time cannot be negative: '" + text + "'");
    return value;
  }

  double Frequency(const std::string& text) {
    std::optional<double> hz = NoteFrequency(text);
    // The order cannot confuse the two forms, since a note starts with a letter from A to G and a
    // number does not.
    if (!hz) hz = ToNumber(text);
    if (!hz) Fail(_line, "'" + text + "' is neither a note (like C4, F#5, Bb3) nor a frequency");
    // The range applies to notes as well: C-1 is a valid note name but works out at about 8.18 Hz,
    // so it is refused.
    if (*hz < 10 || *hz > 20000) Fail(_line, "pitch " + text + " is outside 10 Hz to 20 kHz");
    return *hz;
  }

  // Returns a copy, so filling or changing the settings of one line leaves the stored instrument
  // as it was.
  Settings Base(const std::string& name) {
    Settings base;
    if (auto wave = WaveNamed(name)) {
      base.Shape = wave;
      return base;
    }
    auto found = _instruments.find(name);
    if (found == _instruments.end()) Fail(_line, "'" + name + "' is neither a wave nor an instrument defined above");
    return found->second;
  }

  Settings ReadSettings(const std::vector<std::string>& words, std::size_t first) {
    Settings s;
    std::set<std::string> given;
    // The key moves i to its first value, and the end of the loop moves it past one value, or two
    // for vibrato. The length check below comes before any value is read, so words[i + 1] exists
    // for vibrato.
    for (std::size_t i = first; i < words.size();) {
      const std::string key = words[i++];
      const std::size_t count = key == "vibrato" ? 2 : 1;
      if (i + count > words.size()) Fail(_line, "'" + key + "' needs " + (count == 2 ? "two values" : "a value"));
      if (!given.insert(key).second) Fail(_line, "'" + key + "' given twice");
      const std::string& value = words[i];
      // Returns the value it checked, so a setting can be checked and stored in one expression.
      // Fail does not return.
      auto inRange = [&](double v, double low, double high, const char* what) {
        if (v < low || v > high) Fail(_line, key + " " + value + ": " + what);
        return v;
      };
      if (key == "at") s.At = Time(value);
      else if (key == "for") s.For = Time(value);
      else if (key == "attack") s.Attack = Time(value);
      else if (key == "decay") s.Decay = Time(value);
      else if (key == "release") s.Release = Time(value);
      else if (key == "step") s.Step = inRange(Time(value), 1e-4, 600, "must be above 0");
      else if (key == "every") s.Every = inRange(Time(value), 1e-4, 600, "must be above 0");
      else if (key == "pitch") s.Pitch = Frequency(value);
      else if (key == "to") s.To = Frequency(value);
      else if (key == "bend") s.Bend = inRange(Number(value), -48, 48, "must be within 48 semitones");
      else if (key == "level") s.Level = inRange(Number(value), 0, 1, "must be from 0 to 1");
      else if (key == "sustain") s.Sustain = inRange(Number(value), 0, 1, "must be from 0 to 1");
      else if (key == "duty") s.Duty = inRange(Number(value), 0.01, 0.99, "must be from 0.01 to 0.99");
      else if (key == "gate") s.Gate = inRange(Number(value), 0.01, 1, "must be above 0 and at most 1");
      else if (key == "lowpass") s.LowPass = inRange(Number(value), 10, 20000, "must be from 10 Hz to 20 kHz");
      else if (key == "highpass") s.HighPass = inRange(Number(value), 10, 20000, "must be from 10 Hz to 20 kHz");
      else if (key == "times") {
        const double times = Number(value);
        if (times < 1 || times > 10000 || times != std::floor(times)) Fail(_line, "times must be a whole number from 1 to 10000");
        s.Times = static_cast<int>(times);
      } else if (key == "vibrato") {
        s.VibratoRate = inRange(Number(value), 0, 100, "rate must be from 0 to 100 Hz");
        const std::string& depth = words[i + 1];
        // Checked by hand because inRange quotes the first value in its message, and that is the
        // rate, not the depth.
        s.VibratoDepth = Number(depth);
        if (*s.VibratoDepth < 0 || *s.VibratoDepth > 12) Fail(_line, "vibrato depth must be from 0 to 12 semitones");
      } else Fail(_line, "unknown setting '" + key + "'");
      i += count;
    }
    if (s.To && s.Bend) Fail(_line, "give 'to' or 'bend', not both");
    return s;
  }

  // Settings left unset keep the defaults of Voice. The pitch comes as an argument because each
  // note of a sequence has its own; 0 stands for no pitch. The checks sit here, after merging, so
  // they see the line and its instrument together.
  Voice MakeVoice(const Settings& s, double start, double hold, double pitch) {
    Voice v;
    v.Shape = *s.Shape;
    v.Start = start;
    v.Hold = hold;
    if (s.Attack) v.Attack = *s.Attack;
    if (s.Decay) v.Decay = *s.Decay;
    if (s.Sustain) v.Sustain = *s.Sustain;
    if (s.Release) v.Release = *s.Release;
    if (s.Level) v.Level = *s.Level;
    if (s.Duty) v.Duty = *s.Duty;
    if (s.VibratoRate) v.VibratoRate = *s.VibratoRate;
    if (s.VibratoDepth) v.VibratoDepth = *s.VibratoDepth;
    if (s.LowPass) v.LowPass = *s.LowPass;
    if (s.HighPass) v.HighPass = *s.HighPass;
    v.Pitch = pitch;
    v.EndPitch = pitch;
    if (pitch > 0 && s.To) v.EndPitch = *s.To;
    // Twelve semitones double the frequency: a bend of 12 takes 440 Hz to 880 Hz, and -12 takes it
    // to 220 Hz.
    if (pitch > 0 && s.Bend) v.EndPitch = pitch * std::pow(2.0, *s.Bend / 12.0);
    // A bend can leave the range Frequency allows: 48 semitones up from 2000 Hz would be 32000 Hz,
    // so the glide ends at 20000 Hz instead.
    if (v.EndPitch > 20000 || v.EndPitch < 10) v.EndPitch = std::clamp(v.EndPitch, 10.0, 20000.0);
    if (v.Pitch <= 0 && v.Shape != Wave::Noise) Fail(_line, "a tone needs a pitch");
    if (v.Pitch <= 0 && (s.To || s.Bend || s.VibratoRate)) Fail(_line, "plain noise has no pitch to bend");
    if (v.Hold <= 0) Fail(_line, "a tone needs a length above 0 ('for')");
    if (v.LowPass > 0 && v.HighPass > 0 && v.HighPass >= v.LowPass) Fail(_line, "highpass must lie below lowpass");
    // Cutoffs must lie below half the sample rate: at a rate of 8000, a lowpass of 4000 is
    // refused.
    if (v.LowPass >= _sound.Rate / 2.0 || v.HighPass >= _sound.Rate / 2.0) Fail(_line, "filter above half the sample rate");
    // Every noise voice gets its own stream, fixed by the seed and its place in the file.
    v.Seed = _seed * 0x9E3779B97F4A7C15ull + (++_noiseCount);
    v.Line = _line;
    return v;
  }

  void AddTone(const Settings& s) {
    // The settings are already merged, so an instrument that carries 'step' or 'gate' cannot be
    // used by a tone either.
    if (s.Step || s.Gate) Fail(_line, "'step' and 'gate' belong to 'notes'");
    if (!s.At) Fail(_line, "a tone needs a start ('at')");
    if (!s.For) Fail(_line, "a tone needs a length ('for')");
    const int times = Repeats(s);
    // With at 1, every 0.25 and times 3 the starts are 1, 1.25 and 1.5 s. Repeats has made sure
    // 'every' is set when there is more than one pass, so the fallback of 0 is used just for the
    // first.
    for (int r = 0; r < times; ++r)
      _sound.Voices.push_back(MakeVoice(s, *s.At + r * s.Every.value_or(0.0), *s.For, s.Pitch.value_or(0.0)));
  }

  // One token a step: a note, a chord of notes joined by '+', 'x' for the instrument's own
  // pitch, '.' for a rest, '-' to hold the note before one more step. '|' only helps the eye.
  void AddNotes(const Settings& s, const std::vector<std::string>& tokens) {
    if (s.For) Fail(_line, "notes take their lengths from 'step', not 'for'");
    if (!s.At) Fail(_line, "notes need a start ('at')");
    if (!s.Step) Fail(_line, "notes need a 'step'");
    // One struck note or chord: the step it starts on, how many steps it lasts and the pitches
    // that sound together.
    struct Hit { int StepIndex; int Steps; std::vector<double> Pitches; };
    std::vector<Hit> hits;
    int index = 0;
    // False at the start and after a rest, so a hold mark cannot stretch a note across silence.
    bool canTie = false;
    for (const std::string& token : tokens) {
      // Skipped before index is raised, so a bar takes no time.
      if (token == "|") continue;
      if (token == "-") {
        if (!canTie) Fail(_line, "'-' holds a note, but there is none before it");
        // Lengthens the last hit, while index still advances below. "C4 - . E4" gives a hit at
        // step 0 lasting 2 steps and one at step 3 lasting 1, with index ending at 4.
        ++hits.back().Steps;
      } else if (token == ".") {
        canTie = false;
      } else {
        Hit hit{index, 1, {}};
        std::size_t begin = 0;
        // Runs once more when begin equals the size, so "C4+" yields an empty last part, which
        // Frequency refuses, instead of passing as a single note.
        while (begin <= token.size()) {
          std::size_t plus = token.find('+', begin);
          if (plus == std::string::npos) plus = token.size();
          const std::string part = token.substr(begin, plus - begin);
          if (part == "x") {
            // Noise may go without a pitch; it then gets 0, which RenderVoice treats as plain
            // noise.
            if (!s.Pitch && *s.Shape != Wave::Noise) Fail(_line, "'x' plays the instrument's own pitch, but it has none");
            hit.Pitches.push_back(s.Pitch.value_or(0.0));
          } else {
            hit.Pitches.push_back(Frequency(part));
          }
          begin = plus + 1;
        }
        hits.push_back(hit);
        canTie = true;
      }
      ++index;
    }
    if (hits.empty()) Fail(_line, "no notes after ':'");
    const int times = Repeats(s);
    // The whole sequence with its rests. Without 'every' the passes follow each other directly: 4
    // steps of 0.25 s repeat each second.
    const double span = index * *s.Step;
    for (int r = 0; r < times; ++r) {
      const double offset = *s.At + r * s.Every.value_or(span);
      // Each pitch of a chord becomes its own voice with the same start. The gate shortens the
      // hold but not the spacing: 2 steps of 0.25 s at gate 0.8 hold for 0.4 s, and the release
      // follows after that.
      for (const Hit& hit : hits)
        for (double pitch : hit.Pitches)
          _sound.Voices.push_back(MakeVoice(s, offset + hit.StepIndex * *s.Step, hit.Steps * *s.Step * s.Gate.value_or(1.0), pitch));
    }
  }

  int Repeats(const Settings& s) {
    if (s.Every && !s.Times) Fail(_line, "'every' needs 'times'");
    // Notes may repeat without 'every' because the sequence has a span to fall back on; a tone has
    // none, so its copies would all start together.
    if (s.Times && *s.Times > 1 && !s.Every && !s.Step) Fail(_line, "'times' needs 'every'");
    return s.Times.value_or(1);
  }

  Sound _sound;
  // Raised before each line is parsed, so messages count from 1.
  int _line = 0;
  int _lengthLine = 0;
  std::optional<double> _tempo;
  std::uint64_t _seed = 1;
  std::uint64_t _noiseCount = 0;
  std::set<std::string> _seen;
  std::map<std::string, Settings> _instruments;
};

}  // namespace

Sound ParseSound(const std::string& text) { return Parser().Run(text); }

}  // namespace Brindlemoor::Sfx
