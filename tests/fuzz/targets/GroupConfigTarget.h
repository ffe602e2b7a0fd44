/*
 * Checks how group settings and a level list lead to a level file, first through parsed settings
 * and then through the bare index rule. The input's two texts give the settings, and the bytes
 * after them feed the arithmetic. Results of ResolveListIndex are held against a 64-bit model of
 * the same rule, which plays the list once from the initial position and then repeats the loop
 * range.
 */
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/values/Errors.h"
#include "core/values/GlobalGroupConfig.h"
#include "core/values/LevelIndexService.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

namespace GroupConfigDetail {

// The level-number rule in 64 bits, valid wherever the 32-bit sums cannot overflow.
inline std::int64_t ReferenceIndex(std::int64_t n, std::int64_t initial, std::int64_t start,
                                   std::int64_t end, std::int64_t level) {
  if (n < 1) return -1;
  // Limits outside the list are pulled into it, and an end at or before the start leaves a loop
  // length of 0. The early return for n below 1 keeps the bounds of the later clamp to n - 1 in
  // order.
  const std::int64_t s = std::clamp<std::int64_t>(start, 0, n);
  const std::int64_t e = std::clamp<std::int64_t>(end, 0, n);
  const std::int64_t l = std::max<std::int64_t>(0, e - s);
  level = std::max<std::int64_t>(1, level);
  initial = std::clamp<std::int64_t>(initial, 0, n - 1);
  // The first pass runs up to the last entry; without a loop, later levels stay there. With n 10,
  // initial 0 and loop 5 to 10, level 10 gives 9, level 11 gives 5 + 0 % 5 = 5 and level 13 gives
  // 7.
  if (level <= n - initial || l == 0) return std::min(initial + level - 1, n - 1);
  return s + (level + initial - n - 1) % l;
}

}  // namespace GroupConfigDetail

// Input: settings text, a 0 byte, level-list text, a 0 byte, then bytes for the level-number
// arithmetic.
inline int FuzzGroupConfig(const std::uint8_t* data, std::size_t size) {
  using Core::LevelIndexService;
  ByteReader in(data, size);
  const std::string_view settingsText = in.Until(0);
  const std::string_view listText = in.Until(0);

  Core::GlobalGroupConfig config;
  try {
    config = Core::GlobalGroupConfig::Parse(settingsText, listText);
  } catch (const Core::FormatError&) {
    // Broken text falls back to default settings, so the checks below run for it too.
    config = Core::GlobalGroupConfig();
  }
  FuzzCheck(config.InitialLevelIndex >= 0 && config.LoopStart >= 0 && config.LoopEnd >= 0 &&
                config.TrayPropLimit >= 0,
            "settings are never negative");
  FuzzCheck(config.RandomAlgorithm >= 0 && config.RandomAlgorithm <= 2, "algorithm within 0..2");

  const std::int32_t levels[] = {INT_MIN, -1, 0, 1, 2, 40, 101, INT_MAX - 1, INT_MAX, in.I32()};
  for (std::int32_t level : levels) {
    const std::optional<std::string> path =
        LevelIndexService::ResolveFileNameByGlobalConfig(&config, level);
    FuzzCheck(path.has_value() == !config.LevelFilePaths.empty(), "a path whenever the list has one");
    if (path) {
      FuzzCheck(std::find(config.LevelFilePaths.begin(), config.LevelFilePaths.end(), *path) !=
                    config.LevelFilePaths.end(),
                "the path comes from the list");
    }
  }
  FuzzCheck(!LevelIndexService::ResolveFileNameByGlobalConfig(nullptr, 1), "no settings, no path");

  // The index rule on its own, over arbitrary arguments.
  while (in.Remaining() >= 5) {
    // The low bit of a selector byte chooses a short or a full 32-bit value. A full one can be
    // negative as a signed count, which reaches the n < 1 branch. Reads past the end give 0, so
    // the last round may be partly zeros.
    const std::int32_t n = static_cast<std::int32_t>(in.U8() & 1u ? in.U8() : in.U32());
    const std::int32_t initial = in.U8() & 1u ? in.SmallInt() : in.I32();
    const std::int32_t start = in.U8() & 1u ? in.SmallInt() : in.I32();
    const std::int32_t end = in.U8() & 1u ? in.SmallInt() : in.I32();
    const std::int32_t level = in.U8() & 1u ? in.SmallInt() : in.I32();
    const std::int32_t index = LevelIndexService::ResolveListIndex(n, initial, start, end, level);
    if (n < 1) {
      FuzzCheck(index == -1, "an empty list has no position");
      continue;
    }
    FuzzCheck(index >= 0 && index < n, "the position lies in the list");
    const std::int64_t clampedInitial = std::clamp<std::int64_t>(initial, 0, n - 1);
    // Beyond this sum only the range is checked. An initial index of 2147483646 with level 2
    // already exceeds INT32_MAX and skips the comparison.
    if (clampedInitial + std::max<std::int64_t>(1, level) <= INT32_MAX) {
      FuzzCheck(index == GroupConfigDetail::ReferenceIndex(n, initial, start, end, level),
                "the position follows the level-number rule");
    }
  }
  return 0;
}

}  // namespace Brindlemoor::Fuzz
