#pragma once

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace Brindlemoor::Presentation {

// One scripted press: at the start of frame Frame (0 = the first frame), a tap at (X, Y) in
// window pixels, origin at the window's top-left corner.
struct ScriptedPress {
  int Frame = 0;
  float X = 0.0f;
  float Y = 0.0f;
};

// The game's command line: tooling for runs without a person (tests, screenshots, CI).
struct CommandLineOptions {
  bool Headless = false;
  bool Help = false;
  std::optional<int> Frames;       // stop after this many frames
  std::optional<float> FixedDt;    // fixed frame time in seconds
  std::optional<std::string> ScreenshotPath;
  std::optional<int> Width;        // window (or headless) size in pixels
  std::optional<int> Height;
  std::optional<std::string> DataDir;  // where the settings store lives
  std::optional<std::string> ResourcesDir;  // the built resources, when not found by themselves
  int Seed = 0;                        // workers' seed; 0 = unpredictable
  std::optional<std::string> InputPath;
  // Print the steady clock's reading when the first frame has been presented (start-up timing).
  bool TimeFirstFrame = false;
};

// The most pixels --size may ask for: a frame (four bytes a pixel) within what the decoded
// pictures may take together (Texture::MaxLoadedBytes, 192 MiB), so a headless picture costs no
// more than the art may. 50.3 million pixels: an 8K display (7680x4320) is 33.2 million.
inline constexpr std::uint64_t MaxWindowPixels = Engine::Texture::MaxLoadedBytes / 4;

struct CommandLineResult {
  CommandLineOptions Options;
  // Empty when the line parsed; otherwise one line saying what is wrong.
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);

// The usage text printed by --help.
std::string CommandLineUsage();

struct PressScriptResult {
  std::vector<ScriptedPress> Presses;  // sorted by frame, file order within a frame
  std::string Error;                   // "line N: ..." for the first bad line
  bool Ok() const { return Error.empty(); }
};

// A press script is a few bytes a press; a million bytes is tens of thousands of presses.
inline constexpr std::uint64_t MaxPressScriptBytes = std::uint64_t{1} << 20;

// Lines "frame, x, y" (commas or spaces); blank lines and lines starting with '#' are skipped.
// Bad lines are quoted in the error with their control bytes escaped.
PressScriptResult ParsePressScript(const std::string& text);

}  // namespace Brindlemoor::Presentation
