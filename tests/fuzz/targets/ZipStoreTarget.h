#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "core/values/ZipLevelStore.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

// Any bytes as a level bundle: the store is built or refused with a resource error, and every
// question it answers afterwards is answered or refused the same way.
inline int FuzzZipStore(const std::uint8_t* data, std::size_t size) {
  std::optional<Core::ZipLevelStore> store;
  try {
    store.emplace(std::span<const std::uint8_t>(data, size));
  } catch (const Core::ResourceError&) {
    return 0;
  }

  const auto& daily = store->DailyChallengeFiles();
  for (const auto& path : daily) {
    FuzzCheck(path.starts_with("每日挑战/") && path.ends_with(".json"), "daily-challenge paths");
  }

  for (std::int32_t group : {1, 4, 11, 7}) {
    const Core::GlobalGroupConfig& config = store->GetGroupConfig(group);
    for (std::int32_t level : {1, 2, 3, 50, 101, 0, INT_MAX}) {
      std::optional<std::string> resolved;
      try {
        (void)store->LoadLevel(group, level, resolved);
        FuzzCheck(resolved.has_value(), "a loaded level has its path");
      } catch (const Core::ResourceError&) {
      }
      FuzzCheck(resolved.has_value() == !config.LevelFilePaths.empty(), "the path is set before any error");
    }
  }

  // Every level entry, bounded so one input stays quick.
  std::vector<std::string> paths;
  for (std::string_view path : store->EnumerateLevelPaths()) {
    if (paths.size() >= 32) break;
    paths.emplace_back(path);
  }
  for (const auto& path : paths) {
    // A path that itself begins with the folder name is looked up without a second prefix.
    if (!path.starts_with("levels_config/")) {
      FuzzCheck(store->GetLevelJson(path) != nullptr, "an enumerated path is found");
    }
    try {
      (void)store->LoadByPath(path);
    } catch (const Core::ResourceError&) {
    }
  }
  return 0;
}

}  // namespace Brindlemoor::Fuzz
