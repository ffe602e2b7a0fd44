#pragma once

#include <string>
#include <vector>

#include "LevelPlanner.h"
#include "LevelSource.h"

namespace Brindlemoor::LevelGen {

// The level file as the game reads it (Chinese keys, UTF-8), with the normal blocks merged
// into runs along each row. Deterministic: the same source gives the same bytes.
std::string WriteLevelJson(const LevelSource& level, const LevelPlan& plan);

// The group's settings file and its level list; paths are relative to "levels_config/".
std::string WriteGroupSettingsJson(const GroupSource& group);
std::string WriteLevelListJson(const std::vector<std::string>& levelPaths);

}  // namespace Brindlemoor::LevelGen
