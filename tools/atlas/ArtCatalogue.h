#pragma once

#include <string>
#include <vector>

#include "SvgTemplate.h"

namespace Brindlemoor::Atlas {

// One palette colour as the art sees it.
struct ArtColour {
  int Id = 0;
  std::string Name;
  int R = 0, G = 0, B = 0;
  // Strengths of the workers' tint for this colour (0..255).
  int Soft1 = 255, Soft2 = 255, Mul = 255;
};

// One sprite to rasterise: its SVG text is already expanded.
struct SpriteJob {
  std::string Name;
  std::vector<std::string> Aliases;  // further manifest names for the same picture
  std::string Source;                // template path relative to the art folder, for messages
  std::string Family;                // the catalogue entry's name pattern, for the contact sheet
  std::string Svg;
  int W = 0;
  int H = 0;
  std::string Atlas;  // empty: the sprite stands alone under Art/Standalone/
};

// Reads the catalogue (resources/art/catalogue.json) and expands every entry over its
// parameters. Throws TemplateError naming the sprite and its template when a template
// cannot be read, expanded or parsed, and when two entries give one name.
std::vector<SpriteJob> ExpandCatalogue(const std::string& artDir, const std::vector<ArtColour>& palette);

// The same from texts (catalogue JSON and a template reader), so tests need no files.
using TemplateReader = std::string (*)(const std::string& artDir, const std::string& relPath);
std::vector<SpriteJob> ExpandCatalogueText(const std::string& catalogueJson, const std::string& artDir,
                                           const std::vector<ArtColour>& palette, TemplateReader reader);

// The 22 colours from a palette text, through the game's own palette reader.
std::vector<ArtColour> LoadPalette(const std::string& paletteJson);

std::string ReadTextFile(const std::string& path);

}  // namespace Brindlemoor::Atlas
