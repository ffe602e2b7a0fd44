/*
 * Joins relative names onto two root folders fixed by macros at compile time, and reads whole
 * files in binary mode so that their bytes come back unchanged.
 */
#include "support/TestPaths.h"

#include <fstream>
#include <iterator>

namespace Brindlemoor::Testing {

std::string SourcePath(const std::string& relative) {
  return std::string(BRINDLEMOOR_SOURCE_DIR) + "/" + relative;
}

std::string BuiltResourcePath(const std::string& relative) {
  return std::string(BRINDLEMOOR_RESOURCE_DIR) + "/" + relative;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace Brindlemoor::Testing
