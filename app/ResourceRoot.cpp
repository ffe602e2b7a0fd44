#include "app/ResourceRoot.h"

#include <system_error>

namespace fs = std::filesystem;

namespace Brindlemoor::App {

ResourceRootResult FindResourceRoot(const std::optional<std::string>& given, const fs::path& exeDir,
                                    const fs::path& installedRelative) {
  ResourceRootResult r;
  if (given) {
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(*given), ec);
    r.Looked.push_back((ec ? fs::path(*given) : dir).lexically_normal());
  } else if (!exeDir.empty()) {
    // A build keeps app/brindlemoor and resources/ side by side under the build folder; a
    // copy of the game may carry its resources in its own folder.
    r.Looked.push_back((exeDir / "resources").lexically_normal());
    r.Looked.push_back((exeDir / ".." / "resources").lexically_normal());
    r.Looked.push_back((exeDir / installedRelative).lexically_normal());
  }
  // A folder the player names is taken as it is, so that start-up can say what it lacks;
  // the folders we guess at must hold the bundle to count.
  if (given) {
    std::error_code ec;
    if (fs::is_directory(r.Looked.front(), ec)) {
      r.Root = r.Looked.front();
      return r;
    }
  }
  for (const fs::path& dir : r.Looked) {
    std::error_code ec;
    if (fs::is_regular_file(dir / ResourceMarker, ec)) {
      r.Root = dir;
      return r;
    }
  }
  if (r.Looked.empty()) {
    r.Error = "cannot tell where the game is installed, so its resources cannot be found; give --resources DIR";
    return r;
  }
  std::string places;
  for (const fs::path& dir : r.Looked) places += (places.empty() ? "" : ", ") + dir.string();
  r.Error = std::string("no game resources (") + ResourceMarker + ") in " + places +
            (given ? "" : "; give --resources DIR");
  return r;
}

fs::path ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace Brindlemoor::App
