#pragma once

#include <string>

namespace Brindlemoor::Testing {

// Root of the source tree (resources/, tests/fuzz/ ...).
std::string SourcePath(const std::string& relative);
// Resources produced by the build (the levels bundle).
std::string BuiltResourcePath(const std::string& relative);
// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace Brindlemoor::Testing
