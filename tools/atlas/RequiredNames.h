#pragma once

#include <string>
#include <vector>

namespace Brindlemoor::Atlas {

// Every sprite name the game's views and HUD ask the registry for, formed from the colour
// names in palette order (ids 0..21) by the same rules the presentation code uses.
// Grouped by where they are drawn; each name appears once.
std::vector<std::string> RequiredSpriteNames(const std::vector<std::string>& colourNames);

// Names asked for only when a preferred sprite is missing. We ship them too (as aliases),
// so a renamed sprite degrades to its stand-in rather than to nothing.
std::vector<std::string> FallbackSpriteNames();

// Which of the names must lie in "atlas_board": the board mesh applies their rectangles to
// that one texture.
std::vector<std::string> BoardAtlasSpriteNames(const std::vector<std::string>& colourNames);

// A HUD sprite drawn nine-sliced, with its border in texels (left, bottom, right, top).
struct NineSlice {
  const char* Name;
  float Left, Bottom, Right, Top;
};
// The sliced sprites of the HUD; each must be larger than its borders in both directions,
// or its middle would have nothing to stretch.
std::vector<NineSlice> NineSliceSprites();

// The colour names of the game's palette as it stands (built-in, or as loaded).
std::vector<std::string> PaletteColourNames();

}  // namespace Brindlemoor::Atlas
