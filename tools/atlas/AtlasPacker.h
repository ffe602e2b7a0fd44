#pragma once

#include <string>
#include <vector>

namespace Brindlemoor::Atlas {

// Largest atlas texture the game's targets take.
constexpr int MaxAtlasSize = 4096;
// Each sprite's edge texels are repeated this far outward, so filtering at a fractional
// scale never reads a neighbour's texels.
constexpr int Extrusion = 2;
// Empty texels between the extruded borders of two neighbours.
constexpr int Padding = 2;
// Page heights are trimmed to a multiple of this.
constexpr int HeightStep = 16;

struct PackItem {
  int W = 0;
  int H = 0;
  // Results: the sprite's own rectangle (extrusion excluded), y counted downward from the top.
  int X = 0;
  int Y = 0;
  int Page = 0;
};

struct PackPage {
  int W = 0;
  int H = 0;
};

// Packs items into as few pages of at most MaxAtlasSize square as it can, each page as small a
// power-of-two width as holds its share, its height trimmed to the rows used (a multiple of
// HeightStep). Throws std::runtime_error naming the item (by the
// name list) when one is larger than a page.
std::vector<PackPage> PackItems(std::vector<PackItem>& items, const std::vector<std::string>& names,
                                int maxSize = MaxAtlasSize);

}  // namespace Brindlemoor::Atlas
