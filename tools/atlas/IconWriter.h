#pragma once

#include <string>
#include <vector>

namespace Brindlemoor::Atlas {

// Draws one SVG template (given w and h) at each size and writes it the way desktops look
// icons up: <outDir>/<n>x<n>/apps/<name>.png. Throws std::runtime_error naming the size or
// the template when one cannot be drawn or written.
void WriteIcon(const std::string& svgPath, const std::vector<int>& sizes, const std::string& outDir,
               const std::string& name);

// One size into one file (the window's own icon among the game's resources); same refusals.
void WriteIconFile(const std::string& svgPath, int size, const std::string& file);

// "64,128,256" -> sizes; throws std::runtime_error for anything but whole numbers 16..1024.
std::vector<int> ParseIconSizes(const std::string& text);

}  // namespace Brindlemoor::Atlas
