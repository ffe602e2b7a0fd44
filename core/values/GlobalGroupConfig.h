#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Brindlemoor::Core {

// Settings and level list of one level group, as the bundle's two files for the group give them.
class GlobalGroupConfig {
 public:
  // Stored as the settings file states it; never used to find the list.
  std::string LevelIndexFile = "levels_config/分组1.lvgroup";
  // 0-based list position of level number 1.
  std::int32_t InitialLevelIndex = 0;
  // Half-open range [LoopStart, LoopEnd) of list positions repeated after the first pass.
  std::int32_t LoopStart = 39;
  std::int32_t LoopEnd = 100;
  std::int32_t TrayPropLimit = 1;
  // The workers' target-choice algorithm, 0 to 2.
  std::int32_t RandomAlgorithm = 0;
  // Level files in list order, relative to "levels_config/", exactly as the list writes them.
  std::vector<std::string> LevelFilePaths;

  // Either text may be empty (a missing file), which keeps the defaults or an empty list.
  // A text that is not valid JSON throws FormatError.
  static GlobalGroupConfig Parse(std::string_view settingsText, std::string_view levelListText);
};

}  // namespace Brindlemoor::Core
