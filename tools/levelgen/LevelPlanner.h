#pragma once

#include <map>
#include <string>
#include <vector>

#include "LevelSource.h"

namespace Brindlemoor::LevelGen {

// What the planner found out about a level and the units it settled on.
struct LevelPlan {
  std::vector<UnitPlan> Units;        // shooters and locks, in file order
  std::map<int, int> ContentByColor;  // blocks plus pipe content per colour
  int Waves = 0;                      // rounds of clearing everything reachable
  bool TrayPlayWon = false;           // the planning player wins with every seed tried
  std::string TrayPlayReport;         // why it did not, when it did not
};

// Clears the game's own board in waves (everything reachable at once) to check that every
// block and all pipe content can come off, then makes the units (unless the level lists them)
// in the order in which their colour's blocks come free, and plays the level in the game's
// session with the checker's planning player and the level's tray, once for each of `seeds`
// seeds, with the group's target-choice algorithm. Throws std::runtime_error naming the level
// when the board cannot be cleared or the level's own lines contradict each other.
LevelPlan PlanLevel(const LevelSource& level, int algorithm = 0, int seeds = 4);

}  // namespace Brindlemoor::LevelGen
