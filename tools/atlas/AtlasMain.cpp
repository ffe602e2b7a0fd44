// brindlemoor_atlas: turns the SVG sprite sources into the game's atlases and manifest.
//
//   brindlemoor_atlas --art resources/art --palette resources/Config/palette.json
//                     [--out <build>/resources] [--contact-sheet DIR] [--threads N]
//                     [--scales 0.75,0.5 | --scales none]   (further sets drawn smaller)
//   brindlemoor_atlas --list-required [--palette FILE]   (one name a line)
//   brindlemoor_atlas --icon SVG --icon-sizes 64,128,256 --icon-out DIR   (DIR/NxN/apps/<svg name>.png)
//   brindlemoor_atlas --icon SVG --icon-sizes N --icon-file FILE          (one PNG of N x N)

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "ArtCatalogue.h"
#include "AtlasBuilder.h"
#include "IconWriter.h"
#include "RequiredNames.h"

using namespace Brindlemoor::Atlas;

namespace {

// Goes to stderr so that stdout carries just results. The 2 it returns becomes the exit status,
// apart from the 1 used when the work itself fails.
int Usage() {
  std::fprintf(stderr,
               "usage: brindlemoor_atlas --art DIR --palette FILE [--out RESOURCE_ROOT] [--contact-sheet DIR]\n"
               "                         [--threads N] [--scales S,S,...|none] [--allow-missing] [--quiet]\n"
               "       brindlemoor_atlas --list-required [--palette FILE]\n"
               "       brindlemoor_atlas --icon SVG --icon-sizes N,N,... --icon-out DIR\n"
               "       brindlemoor_atlas --icon SVG --icon-sizes N --icon-file FILE\n");
  return 2;
}

}  // namespace

// Reads the whole command line before any work starts, then runs one mode: the name list, a single
// icon file, an icon folder tree or the atlas build. The modes are tested in that order, so
// --list-required wins when options for several are given.
int main(int argc, char** argv) {
  BuildOptions opt;
  bool listRequired = false, quiet = false;
  std::string iconSvg, iconSizes, iconOut, iconFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own i, so the value is not read again as an option. With --art as the
    // last argument there is nothing to take, and the throw ends in the usage text.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
      return argv[++i];
    };
    try {
      if (a == "--art") opt.ArtDir = next();
      else if (a == "--palette") opt.PalettePath = next();
      else if (a == "--out") opt.ResourceRoot = next();
      else if (a == "--contact-sheet") opt.ContactDir = next();
      else if (a == "--threads") opt.Threads = std::stoi(next());
      else if (a == "--allow-missing") opt.AllowMissing = true;
      else if (a == "--scales") {
        // Drops the default 0.75 and 0.5, so the given list replaces them instead of adding to
        // them; none leaves it empty.
        opt.Scales.clear();
        const std::string list = next();
        if (list != "none") {
          std::size_t from = 0;
          // from may equal the size, so the empty part after a trailing comma still reaches stod,
          // which throws. For 0.75,0.5 the parts end at 4 and 8, from goes 0, 5, 9, and the loop
          // stops.
          while (from <= list.size()) {
            const std::size_t comma = std::min(list.find(',', from), list.size());
            std::size_t used = 0;
            const double v = std::stod(list.substr(from, comma - from), &used);
            // stod stops quietly at the first character it cannot use, so 0.5x reads 3 of 4
            // characters and is refused. Both bounds are excluded, and the negated test also
            // refuses NaN.
            if (used != comma - from || !(v > 0.05 && v < 1.0)) throw std::runtime_error("--scales takes fractions between 0.05 and 1");
            opt.Scales.push_back(v);
            from = comma + 1;
          }
        }
      }
      else if (a == "--list-required") listRequired = true;
      else if (a == "--quiet") quiet = true;
      else if (a == "--icon") iconSvg = next();
      else if (a == "--icon-sizes") iconSizes = next();
      else if (a == "--icon-out") iconOut = next();
      else if (a == "--icon-file") iconFile = next();
      else return Usage();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "brindlemoor_atlas: %s\n", e.what());
      return Usage();
    }
  }
  try {
    if (listRequired) {
      std::vector<std::string> colours;
      if (!opt.PalettePath.empty()) {
        for (const auto& c : LoadPalette(ReadTextFile(opt.PalettePath))) colours.push_back(c.Name);
      } else {
        colours = PaletteColourNames();
      }
      for (const auto& n : RequiredSpriteNames(colours)) std::printf("%s\n", n.c_str());
      return 0;
    }
    if (!iconFile.empty()) {
      if (iconSvg.empty() || iconSizes.empty() || !iconOut.empty()) return Usage();
      const std::vector<int> sizes = ParseIconSizes(iconSizes);
      // One file holds one size, so 64,128 throws here and exits with 1, without the usage text.
      if (sizes.size() != 1) throw std::runtime_error("--icon-file takes one icon size, got '" + iconSizes + "'");
      WriteIconFile(iconSvg, sizes.front(), iconFile);
      return 0;
    }
    // Any one of these options selects the mode, so an incomplete set gets the usage text rather
    // than falling through to an atlas build.
    if (!iconSvg.empty() || !iconSizes.empty() || !iconOut.empty()) {
      if (iconSvg.empty() || iconSizes.empty() || iconOut.empty()) return Usage();
      // The icon is named after the SVG without its extension: art/app.svg at size 64 becomes
      // 64x64/apps/app.png under the output folder.
      WriteIcon(iconSvg, ParseIconSizes(iconSizes), iconOut, std::filesystem::path(iconSvg).stem().string());
      return 0;
    }
    if (opt.ArtDir.empty() || opt.PalettePath.empty() || (opt.ResourceRoot.empty() && opt.ContactDir.empty())) return Usage();
    auto t0 = std::chrono::steady_clock::now();
    BuildSummary s = BuildArt(opt);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!quiet) {
      std::printf("brindlemoor_atlas: %d sprites (%d names), %d stand alone, %zu atlases in %.2f s\n", s.Sprites, s.Names,
                  s.Standalone, s.Atlases.size(), secs);
      for (const auto& a : s.Atlases) std::printf("  %s %dx%d, %d sprites\n", a.Name.c_str(), a.W, a.H, a.Sprites);
      for (const auto& set : s.ScaledSets) std::printf("  and the same drawn smaller in Art/%s/\n", set.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brindlemoor_atlas: %s\n", e.what());
    return 1;
  }
  return 0;
}
