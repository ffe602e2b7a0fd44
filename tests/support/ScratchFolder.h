#pragma once

#include <string>

namespace Brindlemoor::Testing {

// A fresh temporary folder, removed with everything in it when the object goes away.
// Used to write small files and run command-line tools (zip, zipnote) over them.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return _path; }
  std::string PathOf(const std::string& relative) const;

  // Writes `content` to the relative path, creating the folders on the way.
  void WriteFile(const std::string& relative, const std::string& content) const;
  void MakeFolder(const std::string& relative) const;
  std::string ReadFile(const std::string& relative) const;

  // Runs a shell command with this folder as the working directory; the exit status.
  int Run(const std::string& command) const;

  // Single-quotes a word for the shell (names with back-slashes or Chinese characters).
  static std::string Quote(const std::string& word);

 private:
  std::string _path;
};

}  // namespace Brindlemoor::Testing
