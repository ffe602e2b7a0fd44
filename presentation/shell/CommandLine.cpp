/*
 * Turns the argument list into options and the text of a press script into a list of taps sorted
 * by frame. Both parsers stop at the first bad input and report it as one line of text in the
 * result's Error, which stays empty on success, so callers check Ok() before using the rest. They
 * share the number helpers, which accept a string only when the whole of it is a number. Neither
 * opens a file: paths are stored as given, and the script arrives as text already read.
 */
#include "presentation/shell/CommandLine.h"

#include "engine/platform/BoundedFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

namespace Brindlemoor::Presentation {

namespace {

// Larger windows than this are a typo, and would ask the software renderer for gigabytes.
constexpr int MaxSide = 16384;

// Accepts s only if it is one decimal number within lo..hi, both ends included. On failure out
// keeps its old value. Callers keep lo and hi within int, so the narrowing at the end loses
// nothing.
bool ParseWholeInt(const std::string& s, long long lo, long long hi, int& out) {
  if (s.empty()) return false;
  long long v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars takes a minus sign but no plus, so "+5" has to lose its sign first. A lone "+"
  // leaves an empty range, which from_chars reports as an error.
  if (*first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // Requiring ptr to reach last rejects trailing characters: "12px" stops at the 'p' and fails.
  if (ec != std::errc() || ptr != last || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Locale-independent: from_chars never looks at the locale.
bool ParseFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  float v = 0.0f;
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // from_chars also reads "inf" and "nan"; the finite check keeps them out, so callers need only
  // compare ranges.
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Control bytes are shown escaped, so a message never drives the terminal it is printed on.
std::string Quote(const std::string& s) {
  std::string quoted = "'";
  quoted += Engine::Printable(s);
  quoted += '\'';
  return quoted;
}

// A script line in an error: long ones cut (at a character boundary) so the message stays one
// readable line whatever the file holds.
std::string QuoteLine(const std::string& line) {
  constexpr std::size_t MaxShown = 80;
  if (line.size() <= MaxShown) return Quote(line);
  std::size_t cut = MaxShown;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0u) == 0x80u) --cut;
  return Quote(line.substr(0, cut) + "...");
}

}  // namespace

std::string CommandLineUsage() {
  return "usage: brindlemoor [options]\n"
         "  --headless         run without a window (dummy video and audio, software renderer)\n"
         "  --frames N         stop after N frames\n"
         "  --fixed-dt S       fixed frame time of S seconds\n"
         "  --screenshot FILE  write the last frame to FILE as PNG\n"
         "  --size WxH         window (or headless) size in pixels\n"
         "  --data-dir DIR     keep the settings store in DIR\n"
         "  --resources DIR    the game's resources (found beside the game otherwise)\n"
         "  --seed N           workers' random seed (0, the default, is unpredictable)\n"
         "  --input FILE       presses to inject, one a line: frame, x, y (window pixels)\n"
         "  --time-first-frame print the steady clock (ms) once the first frame is shown\n"
         "  --help             this text\n";
}

// Reads from left to right; a repeated option overwrites the earlier value. After an error,
// Options still holds what was set before it.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineResult r;
  CommandLineOptions& o = r.Options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits at the first '=' only, so "--data-dir=a=b" gives the value "a=b". Single-dash
    // arguments are not split, so "-h=1" ends up as an unknown option.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    // Every error returns at once, so Ok() is still true on entry and turns false here only for an
    // inline value, as in "--headless=1".
    auto flagOnly = [&]() {
      if (inlineValue) r.Error = name + " takes no value";
      return r.Ok();
    };
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        r.Error = name + " needs a value";
        return false;
      }
      // Advancing i keeps the loop from reading the value as an option. The argument is taken
      // whatever it starts with, which lets "--seed -5" work.
      out = args[++i];
      return true;
    };
    std::string v;
    if (name == "--headless") {
      if (!flagOnly()) return r;
      o.Headless = true;
    } else if (name == "--time-first-frame") {
      if (!flagOnly()) return r;
      o.TimeFirstFrame = true;
    } else if (name == "--help" || name == "-h") {
      if (!flagOnly()) return r;
      o.Help = true;
    } else if (name == "--frames") {
      if (!value(v)) return r;
      int n = 0;
      if (!ParseWholeInt(v, 1, 2147483647LL, n)) {
        r.Error = "--frames needs a whole number of at least 1, got " + Quote(v);
        return r;
      }
      o.Frames = n;
    } else if (name == "--fixed-dt") {
      if (!value(v)) return r;
      float s = 0.0f;
      if (!ParseFloat(v, s) || s <= 0.0f || s > 1.0f) {
        r.Error = "--fixed-dt needs seconds above 0 and at most 1, got " + Quote(v);
        return r;
      }
      o.FixedDt = s;
    } else if (name == "--screenshot") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.Error = "--screenshot needs a file name";
        return r;
      }
      o.ScreenshotPath = v;
    } else if (name == "--size") {
      if (!value(v)) return r;
      // Only the first x separates the sides: "800x600x2" leaves "600x2" for the height, which
      // fails as a number.
      const auto x = v.find_first_of("xX");
      int w = 0, h = 0;
      if (x == std::string::npos || !ParseWholeInt(v.substr(0, x), 1, MaxSide, w) ||
          !ParseWholeInt(v.substr(x + 1), 1, MaxSide, h)) {
        r.Error = "--size needs WIDTHxHEIGHT in pixels (1 to " + std::to_string(MaxSide) + " each), got " + Quote(v);
        return r;
      }
      // Each side may pass alone while the area is too large: 16384x16384 is 268435456 pixels
      // against a limit of 50331648, which 16384x3072 meets exactly.
      if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > MaxWindowPixels) {
        r.Error = "--size " + std::to_string(w) + "x" + std::to_string(h) + " is " +
                  std::to_string(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h)) +
                  " pixels, above the limit of " + std::to_string(MaxWindowPixels) +
                  " (a frame within the memory the pictures may take)";
        return r;
      }
      o.Width = w;
      o.Height = h;
    } else if (name == "--data-dir") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.Error = "--data-dir needs a folder";
        return r;
      }
      o.DataDir = v;
    } else if (name == "--resources") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.Error = "--resources needs a folder";
        return r;
      }
      o.ResourcesDir = v;
    } else if (name == "--seed") {
      if (!value(v)) return r;
      int n = 0;
      if (!ParseWholeInt(v, -2147483647LL - 1, 2147483647LL, n)) {
        r.Error = "--seed needs a 32-bit whole number, got " + Quote(v);
        return r;
      }
      o.Seed = n;
    } else if (name == "--input") {
      if (!value(v)) return r;
      if (v.empty()) {
        r.Error = "--input needs a file name";
        return r;
      }
      o.InputPath = v;
    } else {
      r.Error = "unknown option " + Quote(args[i]) + " (try --help)";
      return r;
    }
  }
  return r;
}

PressScriptResult ParsePressScript(const std::string& text) {
  PressScriptResult r;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The separators are replaced in a copy, so an error can quote the line as written.
    std::string spaced = line;
    std::replace(spaced.begin(), spaced.end(), ',', ' ');
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    std::istringstream fields(spaced);
    std::vector<std::string> parts;
    for (std::string f; fields >> f;) parts.push_back(f);
    if (parts.empty() || parts[0][0] == '#') continue;
    ScriptedPress p;
    if (parts.size() != 3 || !ParseWholeInt(parts[0], 0, 2147483647LL, p.Frame) || !ParseFloat(parts[1], p.X) ||
        !ParseFloat(parts[2], p.Y)) {
      r.Error = "line " + std::to_string(lineNo) + ": expected 'frame, x, y' (frame a whole number from 0), got " +
                QuoteLine(line);
      // A script with a bad line yields no presses at all, rather than those read before it.
      r.Presses.clear();
      return r;
    }
    // Taps land in the window, which is never larger than MaxSide; anything further is a typo,
    // and would not survive the conversion to whole pixels.
    if (p.X < 0.0f || p.Y < 0.0f || p.X > static_cast<float>(MaxSide) || p.Y > static_cast<float>(MaxSide)) {
      r.Error = "line " + std::to_string(lineNo) + ": x and y are window pixels from 0 to " +
                std::to_string(MaxSide) + ", got " + QuoteLine(line);
      r.Presses.clear();
      return r;
    }
    r.Presses.push_back(p);
  }
  // Lines may come in any frame order. The sort must be stable so that taps in the same frame keep
  // their file order: frames 5, 2, 5 become 2, then the two 5s as written.
  std::stable_sort(r.Presses.begin(), r.Presses.end(),
                   [](const ScriptedPress& a, const ScriptedPress& b) { return a.Frame < b.Frame; });
  return r;
}

}  // namespace Brindlemoor::Presentation
