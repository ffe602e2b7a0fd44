/*
 * Picks a level file for a level number by working out a position in the group's path list.
 * ResolveListIndex holds the arithmetic, and the file name lookup only feeds it the group's
 * settings and turns the position into a path. Neither keeps any state.
 */
#include "core/values/LevelIndexService.h"

#include <algorithm>

namespace Brindlemoor::Core {

std::int32_t LevelIndexService::ResolveListIndex(std::int32_t listLength, std::int32_t initialIndex,
                                                 std::int32_t loopStart, std::int32_t loopEnd,
                                                 std::int32_t levelNumber) {
  if (listLength < 1) return -1;
  // 64-bit: initial + level number would pass the 32-bit range for huge level numbers.
  const std::int64_t n = listLength;
  // The loop range is half open: with 10 levels, 5 to 10 covers positions 5 to 9.
  const std::int64_t start = std::clamp<std::int64_t>(loopStart, 0, n);
  const std::int64_t end = std::clamp<std::int64_t>(loopEnd, 0, n);
  const std::int64_t loopLength = std::max<std::int64_t>(0, end - start);
  const std::int64_t level = std::max<std::int64_t>(1, levelNumber);
  const std::int64_t initial = std::clamp<std::int64_t>(initialIndex, 0, n - 1);

  std::int64_t position = 0;
  // The first pass has n - initial levels. An empty loop also comes here, which avoids a modulo by
  // zero and holds the player on the last level.
  if (level <= n - initial || loopLength == 0) {
    position = std::min(initial + level - 1, n - 1);
  } else {
    // The dividend is 0 at the first level after the pass. With 10 levels, initial 2 and loop 5 to
    // 10, level 8 is position 9, level 9 gives 5 and level 14 gives 5 again.
    position = start + (level + initial - n - 1) % loopLength;
  }
  return static_cast<std::int32_t>(position);
}

std::optional<std::string> LevelIndexService::ResolveFileNameByGlobalConfig(const GlobalGroupConfig* settings,
                                                                            std::int32_t levelNumber) {
  if (settings == nullptr || settings->LevelFilePaths.empty()) return std::nullopt;
  const std::vector<std::string>& paths = settings->LevelFilePaths;
  // A list longer than the 32-bit range is read as if it stopped there.
  const auto count = static_cast<std::int32_t>(std::min<std::size_t>(paths.size(), INT32_MAX));
  const std::int32_t position = ResolveListIndex(count, settings->InitialLevelIndex, settings->LoopStart,
                                                 settings->LoopEnd, levelNumber);
  if (position < 0 || static_cast<std::size_t>(position) >= paths.size()) return std::nullopt;
  return paths[static_cast<std::size_t>(position)];
}

}  // namespace Brindlemoor::Core
