#pragma once

#include <string>
#include <vector>

namespace Brindlemoor::Atlas {

struct BuildOptions {
  std::string ArtDir;        // resources/art
  std::string PalettePath;   // resources/Config/palette.json
  std::string ResourceRoot;  // <build>/resources; empty: write no resources (a sheet only)
  std::string ContactDir;    // empty: no contact sheet
  int Threads = 0;           // 0: as many as the machine has, at most 6
  bool AllowMissing = false; // build even when a name the game asks for has no sprite
  // Further sets of the atlases drawn at these fractions of the design size, each under
  // Art/<ScaledSetFolder(scale)>/ with a manifest of its own: the game draws from the set
  // nearest above the window's pixels per design unit.
  std::vector<double> Scales = {0.75, 0.5};
};

// "Scale75" for 0.75: the folder under Art/ of the atlases drawn at that scale.
std::string ScaledSetFolder(double scale);

struct AtlasSummary {
  std::string Name;
  int W = 0;
  int H = 0;
  int Sprites = 0;
};

struct BuildSummary {
  std::vector<AtlasSummary> Atlases;
  int Standalone = 0;
  int Sprites = 0;
  int Names = 0;  // manifest entries, aliases included
  std::vector<std::string> ScaledSets;  // folders under Art/ written besides the design size
};

// Rasterises the catalogue, packs the atlases, writes Art/ under the resource root (and the
// contact sheet when asked). Throws std::runtime_error with the offending sprite's name.
BuildSummary BuildArt(const BuildOptions& options);

}  // namespace Brindlemoor::Atlas
