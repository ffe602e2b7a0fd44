#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"
#include "core/warehouse/OpsModel.h"

namespace Brindlemoor::Core::Testing {

// Builds the warehouse part of a level description in code. Each unit call returns the id the
// unit gets at set-up (its 1-based place in the unit list).
class WarehouseLevel {
 public:
  LevelConfigData Cfg;

  int Shooter(int col, int row, int color, int ammo = 3) {
    ShooterUnitConfig rec;
    rec.IsLock = false;
    rec.Col = col;
    rec.Row = row;
    rec.Color = color;
    rec.BulletCount = ammo;
    Cfg.WarehouseUnits.push_back(rec);
    return static_cast<int>(Cfg.WarehouseUnits.size());
  }

  int Lock(int col, int row, int color = -1) {
    ShooterUnitConfig rec;
    rec.IsLock = true;
    rec.Col = col;
    rec.Row = row;
    rec.Color = color;
    Cfg.WarehouseUnits.push_back(rec);
    return static_cast<int>(Cfg.WarehouseUnits.size());
  }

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

}  // namespace Brindlemoor::Core::Testing
