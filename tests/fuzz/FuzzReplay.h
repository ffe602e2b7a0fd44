#pragma once
// Runs a fuzz target's body over every committed input of one of its folders, so the ordinary
// suite (with its sanitizers) replays the seeds and the kept findings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace Brindlemoor::Fuzz {

using TargetFn = int (*)(const std::uint8_t*, std::size_t);

struct FuzzTarget {
  const char* Name;
  TargetFn Run;
};

inline void PrintTo(const FuzzTarget& target, std::ostream* os) { *os << target.Name; }

// Inputs of tests/fuzz/<folder>/<target>/ in name order; the count of inputs run.
inline std::size_t Replay(const FuzzTarget& target, const std::string& folder) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = Brindlemoor::Testing::SourcePath("tests/fuzz/" + folder + "/" + target.Name);
  if (std::filesystem::is_directory(dir)) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string bytes = Brindlemoor::Testing::ReadFileBytes(file.string());
    try {
      target.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << target.Name << " on " << file.filename().string() << ": " << e.what();
    }
  }
  return files.size();
}

}  // namespace Brindlemoor::Fuzz
