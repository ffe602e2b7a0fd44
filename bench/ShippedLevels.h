#pragma once
// The shipped level the whole-level benchmarks play: the one with the most blocks at launch
// (blocks plus pipe content), found by starting every level file of every group.

#include <fstream>
#include <iterator>
#include <string>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Bench {

// The built levels bundle's bytes; empty when it is not built.
inline std::string ShippedBundleBytes() {
  std::ifstream in(std::string(BRINDLEMOOR_RESOURCE_DIR) + "/Levels/levels_bundle.bytes", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LevelChoice {
  int Group = 11;
  int Level = 1;
  int Blocks = -1;
  std::string Error;
  std::string Label() const {
    return "group " + std::to_string(Group) + " level " + std::to_string(Level) + ", " + std::to_string(Blocks) +
           " blocks";
  }
};

inline LevelChoice LargestShippedLevel(const Core::ZipLevelStore& store) {
  LevelChoice best;
  for (int group : {1, 4, 11}) {
    const int files = static_cast<int>(store.GetGroupConfig(group).LevelFilePaths.size());
    for (int level = 1; level <= files; ++level) {
      Core::GameSessionController session(store, nullptr, Playthrough::FixedSeed);
      try {
        session.StartLevel(group, level);
      } catch (...) {
        continue;
      }
      if (session.Board().InitialBlockCount() > best.Blocks) {
        best.Blocks = session.Board().InitialBlockCount();
        best.Group = group;
        best.Level = level;
      }
    }
  }
  if (best.Blocks < 0) best.Error = "no playable shipped level";
  return best;
}

}  // namespace Brindlemoor::Bench
