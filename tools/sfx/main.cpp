// Turns sound descriptions into WAV files:
//   brindlemoor_sfx <output folder> <description.sound>...
// Each description gives <output folder>/<its name without extension>.wav. A description
// that does not parse, does not fit its length or would clip is refused with file and line,
// and its old output is left as it was.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>

#include "SoundSynth.h"

namespace fs = std::filesystem;
using namespace Brindlemoor::Sfx;

namespace {

bool Build(const fs::path& source, const fs::path& folder) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source.string() << ": cannot be read\n";
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string wav;
  try {
    const Sound sound = ParseSound(text);
    wav = WavBytes(Render(sound), sound.Rate);
  } catch (const DescriptionError& error) {
    std::cerr << source.string();
    if (error.Line > 0) std::cerr << ":" << error.Line;
    std::cerr << ": " << error.what() << "\n";
    return false;
  }
  // Written beside the target and renamed, so a broken run never leaves half a file.
  const fs::path target = folder / (source.stem().string() + ".wav");
  const fs::path temporary = folder / (source.stem().string() + ".wav.tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    if (!out) {
      std::cerr << temporary.string() << ": cannot be written\n";
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) {
    std::cerr << target.string() << ": " << error.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: brindlemoor_sfx <output folder> <description.sound>...\n";
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::cerr << folder.string() << ": " << error.message() << "\n";
    return 1;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = Build(argv[i], folder) && ok;
  return ok ? 0 : 1;
}
