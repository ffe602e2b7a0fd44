/*
 * Gives file-reading targets a private temporary folder, created on the first call of Path and
 * deleted when the process exits normally. Clear and Write go through Path, so neither needs a
 * setup call. A target calls Clear before Write to start from an empty folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

// One scratch folder per process for the targets that read files, removed at exit.
class ScratchRoot {
 public:
  static const std::filesystem::path& Path() {
    static ScratchRoot root;
    return root._path;
  }
  // Empties the folder so no earlier input's files are seen.
  static void Clear() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Path(), ec)) std::filesystem::remove_all(e.path(), ec);
  }
  static void Write(const std::filesystem::path& relative, std::string_view bytes) {
    const std::filesystem::path file = Path() / relative;
    std::error_code ec;
    // Lets the relative path name subfolders that do not exist yet.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FuzzCheck(static_cast<bool>(out), "the scratch file could not be written");
  }
  static std::string Read(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, just like an empty file.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  ScratchRoot() {
    // mkdtemp replaces the X characters in place, so the buffer must be writable and holds the
    // final name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "brindlemoor-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FuzzInvariantError("no scratch folder");
    _path = pattern;
  }
  ~ScratchRoot() {
    // The error code keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  std::filesystem::path _path;
};

}  // namespace Brindlemoor::Fuzz
