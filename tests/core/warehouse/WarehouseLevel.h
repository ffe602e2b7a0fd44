/*
 * Describes a warehouse set-up in code and checks an OpsModel for consistency while a test drives
 * it. The builder only appends to or sets fields of a plain config, which the test can then pass
 * to a model's level set-up. The checker reads the same facts from several sides (columns, tray
 * slots, units, groups) and reports the first disagreement as text. An empty string means that no
 * rule was broken.
 */
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"
#include "core/warehouse/OpsModel.h"
#include "support/LevelBuilders.h"

namespace Brindlemoor::Core::Testing {

// Builds the warehouse part of a level description in code. Each unit call returns the id the
// unit gets at set-up (its 1-based place in the unit list).
class WarehouseLevel {
 public:
  LevelConfigData Cfg;

  // The id is the list size after the append, so the first unit gets 1 and the third gets 3.
  // Shooters and locks share this numbering.
  int Shooter(int col, int row, int color, int ammo = 3) {
    Cfg.WarehouseUnits.push_back(Unit(col, row, color, ammo));
    return static_cast<int>(Cfg.WarehouseUnits.size());
  }

  // A lock carries no ammunition.
  int Lock(int col, int row, int color = -1) {
    Cfg.WarehouseUnits.push_back(Unit(col, row, color, 0, true));
    return static_cast<int>(Cfg.WarehouseUnits.size());
  }

  // Members are named by column and row, not by the ids the unit calls return.
  WarehouseLevel& Group(std::initializer_list<std::pair<int, int>> cells) {
    std::vector<GridCoord> group;
    for (auto [c, r] : cells) group.emplace_back(c, r);
    Cfg.LinkedPigGroups.push_back(std::move(group));
    return *this;
  }

  WarehouseLevel& Mystery(int col, int row) {
    Cfg.MysteryPigs.emplace_back(col, row);
    return *this;
  }

  WarehouseLevel& Tray(int slots) {
    Cfg.TraySlotCount = slots;
    return *this;
  }
};

// Ids of the slots 0..count-1 (-1 for an empty slot).
inline std::vector<int> SlotUnits(const OpsModel& ops, int count = 8) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(ops.TraySlots()[static_cast<std::size_t>(i)].UnitId);
  return ids;
}

// Checks what must hold between any two operations; returns a description of the first breach.
inline std::string Breach(const OpsModel& ops) {
  // Counts how often each id occurs over all columns together, so a unit listed in two columns
  // shows up as 2.
  std::map<int, int> columnHits;
  for (int key : ops.ColumnKeys()) {
    const std::vector<int>& col = ops.GetColumn(key);
    for (int id : col) ++columnHits[id];
    if (!col.empty() && ops.GetUnit(col.front())->IsMystery) return "hidden front in column " + std::to_string(key);
  }
  for (int i = 0; i < 8; ++i) {
    const ParkingSlot& s = ops.TraySlots()[static_cast<std::size_t>(i)];
    if (s.Reserved) return "slot " + std::to_string(i) + " left reserved";
    // With 5 available slots, 0 to 4 must be unlocked and 5 to 7 locked. This runs before the skip
    // below, so empty slots are checked too.
    if (s.Unlocked != (i < ops.AvailableSlotCount)) return "slot " + std::to_string(i) + " unlock flag";
    if (s.UnitId < 0) continue;
    if (i >= ops.AvailableSlotCount) return "unit in locked slot " + std::to_string(i);
    const WarehouseUnitModel* u = ops.GetUnit(s.UnitId);
    if (!u || u->ParkedSlotIndex != i) return "slot " + std::to_string(i) + " names a unit that does not hold it";
  }
  int walking = 0;
  for (const auto& [id, u] : ops.UnitsById()) {
    std::string who = "unit " + std::to_string(id) + ": ";
    // Compares addresses, not contents: the map, the list at id - 1 and the lookup must all reach
    // the same object.
    if (ops.GetUnit(id) != &u || ops.Units()[static_cast<std::size_t>(id) - 1] != &u) return who + "looked up elsewhere";
    walking += u.State == PigState::MovingToTray;
    int hits = columnHits.count(id) ? columnHits[id] : 0;
    bool parked = u.State == PigState::MovingToTray || u.State == PigState::InTray;
    // A waiting unit sits in exactly one column, any other in none. The extra test catches a
    // parked unit listed twice, which the first comparison lets through.
    if ((u.State == PigState::InWarehouse) != (hits == 1) || hits > 1) return who + "column membership";
    if (parked) {
      if (u.ParkedSlotIndex < 0 || u.ParkedSlotIndex > 7) return who + "parked without slot";
      // The reverse of the slot loop: two units claiming one slot fail here, as the slot names
      // just one.
      if (ops.TraySlots()[static_cast<std::size_t>(u.ParkedSlotIndex)].UnitId != id) return who + "slot not held";
    } else if (u.ParkedSlotIndex != -1) {
      return who + "slot index kept";
    }
    if (u.IsLock && (u.IsLinked() || u.IsMystery || u.InitialAmmo != 0 || u.RemainingAmmo != 0)) return who + "lock flags";
    if (u.LinkedGroupId >= static_cast<int>(ops.LinkedGroups().size())) return who + "group index";
    // Depleted units are exempt from the group listing.
    if (u.IsLinked() && u.State != PigState::Depleted) {
      const std::vector<int>& g = ops.LinkedGroups()[static_cast<std::size_t>(u.LinkedGroupId)];
      if (std::count(g.begin(), g.end(), id) != 1) return who + "not listed once in its group";
    }
  }
  if (ops.CountMovingToTray() != walking) return "walking count";
  if (ops.Units().size() != ops.UnitsById().size()) return "unit list size";
  // With 3 units the valid ids are 1 to 3, so 4 must find nothing.
  const int past = static_cast<int>(ops.UnitsById().size()) + 1;
  if (ops.GetUnit(0) != nullptr || ops.GetUnit(-1) != nullptr || ops.GetUnit(past) != nullptr) return "unknown id found";
  return "";
}

}  // namespace Brindlemoor::Core::Testing
