/*
 * Makes a uniquely named folder under the system's temporary path and holds its path until the
 * destructor removes it. File methods resolve relative names through PathOf. Run starts a shell
 * inside the folder, so a test can write input, run a tool and read its output back.
 */
#include "support/ScratchFolder.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "support/TestPaths.h"

namespace Brindlemoor::Testing {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brindlemoor-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  _path = buffer.data();
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

std::string ScratchFolder::PathOf(const std::string& relative) const { return _path + "/" + relative; }

void ScratchFolder::WriteFile(const std::string& relative, const std::string& content) const {
  const std::filesystem::path path = PathOf(relative);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void ScratchFolder::MakeFolder(const std::string& relative) const {
  std::filesystem::create_directories(PathOf(relative));
}

std::string ScratchFolder::ReadFile(const std::string& relative) const { return ReadFileBytes(PathOf(relative)); }

int ScratchFolder::Run(const std::string& command) const {
  const int status = std::system(("cd " + Quote(_path) + " && " + command).c_str());
  // A command ended by a signal has no exit status, so it gives -1 too.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ScratchFolder::Quote(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      // The word it's becomes 'it'\''s': close the quotes, add an escaped quote, reopen.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace Brindlemoor::Testing
