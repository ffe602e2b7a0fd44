#pragma once

// Where the game's built resources are: named on the command line, in the build tree beside
// the executable, or installed under the prefix the executable sits in.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Brindlemoor::App {

struct ResourceRootResult {
  std::filesystem::path Root;                 // the folder found; empty on failure
  std::vector<std::filesystem::path> Looked;  // every folder tried, in order
  std::string Error;                          // one line naming every folder tried; empty when found
  bool Ok() const { return Error.empty(); }
};

// The file every resource root holds; a folder without it is not one.
inline constexpr const char* ResourceMarker = "Levels/levels_bundle.bytes";
// The window's icon in the resource root (drawn at build time from the installed icons' template).
inline constexpr const char* WindowIconResource = "Art/Icon/brindlemoor";

// given: --resources DIR (only that folder is tried, so a mistyped folder is never papered
// over by another copy). exeDir: the executable's folder, empty when unknown.
// installedRelative: the data folder relative to the executable's, e.g. "../share/brindlemoor".
ResourceRootResult FindResourceRoot(const std::optional<std::string>& given, const std::filesystem::path& exeDir,
                                    const std::filesystem::path& installedRelative);

// The running executable's folder (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path ExecutableDir();

}  // namespace Brindlemoor::App
