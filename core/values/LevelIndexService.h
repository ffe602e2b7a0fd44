#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/values/GlobalGroupConfig.h"

namespace Brindlemoor::Core {

// Maps the player's ever-growing level number onto a group's level list: one pass from the
// initial index to the end of the list, then the loop range over and over.
class LevelIndexService {
 public:
  // 0-based list position for the 1-based level number, or -1 for an empty list. Numbers
  // below 1 count as 1; indices and the loop range are clamped to the list. Every level
  // number up to the largest 32-bit one lands on the rule's position (no overflow).
  static std::int32_t ResolveListIndex(std::int32_t listLength, std::int32_t initialIndex, std::int32_t loopStart,
                                       std::int32_t loopEnd, std::int32_t levelNumber);

  // The level file's path for the level number; none for null settings or an empty list.
  static std::optional<std::string> ResolveFileNameByGlobalConfig(const GlobalGroupConfig* settings,
                                                                  std::int32_t levelNumber);
};

}  // namespace Brindlemoor::Core
