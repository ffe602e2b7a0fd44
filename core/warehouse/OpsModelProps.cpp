// Shuffle, Super Pig removal, the tray deadlock tests and the revive choice.
#include <algorithm>
#include <optional>
#include <tuple>

#include "core/values/SeededRandom.h"
#include "core/warehouse/OpsModel.h"

namespace Brindlemoor::Core {

// Rewrites or removes units in the warehouse columns, judges whether the front row and the tray
// are stuck, and picks parked units for a revive. The shuffle pair shares one eligibility test, so
// locks, mystery units and linked units keep their colour and ammunition. The deadlock tests read
// the first entry of each column as its front and combine it with the free slots counted in the
// tray. The const methods answer questions; the shuffle and the colour removal change units in
// place.
bool OpsModel::IsShuffleEligible(const WarehouseUnitModel* u) {
  return u && u->State == PigState::InWarehouse && !u->IsLock && !u->IsMystery && u->LinkedGroupId < 0;
}

// Stops at the second eligible unit, the same minimum that ShuffleWarehouse needs before it
// changes anything.
bool OpsModel::CanShuffleWarehouse() const {
  int found = 0;
  for (int key : _colKeys) {
    for (int id : _columns.at(key)) {
      if (IsShuffleEligible(GetUnit(id)) && ++found >= 2) return true;
    }
  }
  return false;
}

// Units keep their ids and places in the columns; colour and both ammunition counts travel
// together as one payload. Returns false, with nothing changed, for fewer than two eligible units.
bool OpsModel::ShuffleWarehouse(SeededRandom* rng) {
  std::optional<SeededRandom> fresh;
  // The optional lives as long as the call, so the pointer into it stays valid. Each call without
  // a generator starts again from seed 0.
  if (!rng) rng = &fresh.emplace(SeededRandom::FromSeed(0));
  SeededRandom& random = *rng;

  std::vector<WarehouseUnitModel*> units;
  for (int key : _colKeys) {
    for (int id : _columns.at(key)) {
      WarehouseUnitModel* u = GetUnit(id);
      if (IsShuffleEligible(u)) units.push_back(u);
    }
  }
  if (units.size() < 2) return false;

  struct Payload {
    int Color, RemainingAmmo, InitialAmmo;
  };
  std::vector<Payload> payload;
  payload.reserve(units.size());
  for (const WarehouseUnitModel* u : units) payload.push_back({u->Color, u->RemainingAmmo, u->InitialAmmo});

  // Fisher-Yates from the back. The size check above matters here: with an empty list the unsigned
  // size() - 1 would wrap round.
  for (std::size_t i = payload.size() - 1; i >= 1; --i) {
    auto j = static_cast<std::size_t>(random.Next(static_cast<int>(i) + 1));
    std::swap(payload[i], payload[j]);
  }

  // A shuffle must visibly change something: if every unit got its own colour back, move the
  // first one's colour away (impossible only when all share one colour).
  bool allOwn = true;
  for (std::size_t k = 0; k < units.size(); ++k) {
    if (payload[k].Color != units[k]->Color) {
      allOwn = false;
      break;
    }
  }
  if (allOwn) {
    // For colours 3, 3, 5 the first differing entry is m = 2, and the swap gives 5, 3, 3, so units
    // 0 and 2 both change.
    for (std::size_t m = 1; m < payload.size(); ++m) {
      if (payload[m].Color != payload[0].Color) {
        std::swap(payload[0], payload[m]);
        break;
      }
    }
  }

  for (std::size_t k = 0; k < units.size(); ++k) {
    units[k]->Color = payload[k].Color;
    units[k]->RemainingAmmo = payload[k].RemainingAmmo;
    units[k]->InitialAmmo = payload[k].InitialAmmo;
  }
  return true;
}

// Returns the removed ids, column units first and then tray units by slot. A negative colour
// matches nothing.
std::vector<int> OpsModel::RemovePigsBySuperPig(int color) {
  std::vector<int> removed;
  if (color < 0) return removed;
  for (int key : _colKeys) {
    std::vector<int>& col = _columns.at(key);
    // Walks from the back so that an erase shifts only entries already visited.
    for (int i = static_cast<int>(col.size()) - 1; i >= 0; --i) {
      WarehouseUnitModel* u = GetUnit(col[static_cast<std::size_t>(i)]);
      if (!u || u->IsLock || u->IsMystery || u->Color != color) continue;
      col.erase(col.begin() + i);
      DetachFromLinkedGroup(*u);
      u->RemainingAmmo = 0;
      u->State = PigState::Depleted;
      removed.push_back(u->Id);
    }
  }
  // A slot holds its unit's id from the start of the walk, so units still on their way to the tray
  // are matched too.
  for (int i = 0; i < AvailableSlotCount && i < MaxTraySlots; ++i) {
    int id = _traySlots[static_cast<std::size_t>(i)].UnitId;
    if (id < 0) continue;
    const WarehouseUnitModel* u = GetUnit(id);
    if (!u || u->IsLock || u->Color != color) continue;
    DepleteAndRemoveFromTray(id, true);
    removed.push_back(id);
  }
  // Must come after the erasing, which can bring a mystery unit to the front of its column.
  RevealMysteryPigsInFirstRow();
  return removed;
}

int OpsModel::CountMovingToTray() const {
  int n = 0;
  for (const WarehouseUnitModel* u : _walking) {
    if (u->State == PigState::MovingToTray) ++n;
  }
  return n;
}

// A walking unit already occupies its slot, so the second test delays the answer until the walks
// have ended.
bool OpsModel::IsParkingTrayFull() const { return CountAvailableSlots() == 0 && CountMovingToTray() == 0; }

// Empty columns are skipped, and a warehouse with no units at all gives false through anyFront.
bool OpsModel::IsFirstRowAllLocksDeadlock() const {
  bool anyFront = false;
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (col.empty()) continue;
    anyFront = true;
    const WarehouseUnitModel* u = GetUnit(col.front());
    if (!u || !u->IsLock) return false;
  }
  return anyFront;
}

// True when every column front is linked and no front's group could be tapped into the tray now.
// With 2 free slots, a group of 3 is blocked by size alone, while a ready group of 2 ends the
// deadlock.
bool OpsModel::IsFirstRowAllLinkedDeadlock() const {
  // Without this check an empty warehouse would pass through the loop and count as deadlocked.
  if (!HasAnyWarehouseUnits()) return false;
  int freeSlots = CountAvailableSlots();
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (col.empty()) continue;
    const WarehouseUnitModel* u = GetUnit(col.front());
    if (!u || u->IsLock || u->LinkedGroupId < 0) return false;
    int g = u->LinkedGroupId;
    // The size first: the readiness test walks the group's columns, and this runs every frame
    // while nothing is moving.
    if (_linkedGroups[static_cast<std::size_t>(g)].size() <= static_cast<std::size_t>(freeSlots) &&
        IsLinkedGroupReady(g, false)) {
      return false;
    }
  }
  return true;
}

bool OpsModel::HasAnyWarehouseUnits() const {
  for (const std::vector<int>* column : _columnsInOrder) {
    if (!column->empty()) return true;
  }
  return false;
}

// Only chooses and copies; depleting the units is left to the caller. Units still walking are not
// candidates.
std::vector<ReviveEntry> OpsModel::CollectReviveEntries(int maxRemove) const {
  std::vector<ReviveEntry> entries;
  for (int i = 0; i < AvailableSlotCount && i < MaxTraySlots; ++i) {
    int id = _traySlots[static_cast<std::size_t>(i)].UnitId;
    if (id < 0) continue;
    const WarehouseUnitModel* u = GetUnit(id);
    if (!u || u->State != PigState::InTray || u->RemainingAmmo < 0) continue;
    entries.push_back({u->Id, i, u->Color, u->RemainingAmmo});
  }
  // Least ammunition first, but units that still hold some before spent ones.
  std::sort(entries.begin(), entries.end(), [](const ReviveEntry& a, const ReviveEntry& b) {
    return std::make_tuple(a.RemainingAmmo > 0 ? 0 : 1, a.RemainingAmmo, a.SlotIndex) <
           std::make_tuple(b.RemainingAmmo > 0 ? 0 : 1, b.RemainingAmmo, b.SlotIndex);
  });
  // A negative count from the tuning values removes nothing rather than everything.
  std::size_t keep = maxRemove > 0 ? static_cast<std::size_t>(maxRemove) : 0;
  if (entries.size() > keep) entries.resize(keep);
  return entries;
}

}  // namespace Brindlemoor::Core
