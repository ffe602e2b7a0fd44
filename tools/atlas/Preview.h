#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ArtCatalogue.h"

namespace Brindlemoor::Atlas {

// Review pictures beside the contact sheet: a mock screen of the 1080 x 1920 design with every
// kind of sprite at the size the views draw it (and the same at half size, to judge
// readability), the workers tinted in several colours, and the HUD panels nine-sliced.
// Only for looking at; the game draws its own screen.
void WritePreviews(const std::filesystem::path& dir, const std::map<std::string, SDL_Surface*>& sprites,
                   const std::vector<ArtColour>& palette);

}  // namespace Brindlemoor::Atlas
