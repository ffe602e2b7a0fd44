// Depletion, linked-group clean-up and locks.
#include <algorithm>

#include "core/warehouse/OpsModel.h"

namespace Brindlemoor::Core {

namespace {

// Null counts as not live, so callers can pass the result of GetUnit straight in.
bool IsLive(const WarehouseUnitModel* u) { return u && u->State != PigState::Depleted; }

// Needs a non-null unit, hence the IsLive test before each call. A member in any state other than
// InTray is not spent, even at 0 ammo.
bool IsSpent(const WarehouseUnitModel* u) { return u->State == PigState::InTray && u->RemainingAmmo <= 0; }

}  // namespace

void OpsModel::DepleteAndRemoveFromTray(int unitId, bool forceSingle) {
  WarehouseUnitModel* unit = GetUnit(unitId);
  if (!unit || unit->State == PigState::Depleted) return;
  int g = unit->LinkedGroupId;
  // Set before the group is examined, so that this unit counts as spent if it is parked. In a
  // group of three with ammo 0, 0 and 4, nothing leaves until the third is spent as well; then all
  // three go together.
  unit->RemainingAmmo = 0;
  if (g < 0) {
    DepleteSingleUnit(*unit);
    return;
  }
  if (forceSingle) {
    DetachFromLinkedGroupRaw(*unit);
    DepleteSingleUnit(*unit);
    // Uses the saved g, as the detach has already reset the unit's own link to -1.
    CleanupLinkedGroupAfterDetach(g);
    return;
  }
  if (g >= static_cast<int>(_linkedGroups.size())) {
    DepleteSingleUnit(*unit);
    return;
  }
  const std::vector<int>& group = _linkedGroups[static_cast<std::size_t>(g)];
  if (group.empty()) return;
  for (int id : group) {
    const WarehouseUnitModel* m = GetUnit(id);
    // Someone still has work to do: this member waits, parked and empty.
    if (IsLive(m) && !IsSpent(m)) return;
  }
  for (int id : group) {
    WarehouseUnitModel* m = GetUnit(id);
    if (IsLive(m)) DepleteSingleUnit(*m);
  }
}

void OpsModel::DepleteSingleUnit(WarehouseUnitModel& u) {
  u.RemainingAmmo = 0;
  u.State = PigState::Depleted;
  int s = u.ParkedSlotIndex;
  // The slot is released only if it still names this unit, so a slot that holds another unit is
  // left alone.
  if (s >= 0 && s < MaxTraySlots && _traySlots[static_cast<std::size_t>(s)].UnitId == u.Id) ReleaseSlot(s);
  u.ParkedSlotIndex = -1;
}

// Leaves the rest of the group as it is, even if one member remains; CleanupLinkedGroupAfterDetach
// settles that.
void OpsModel::DetachFromLinkedGroupRaw(WarehouseUnitModel& u) {
  int g = u.LinkedGroupId;
  if (g >= 0 && g < static_cast<int>(_linkedGroups.size())) {
    std::vector<int>& group = _linkedGroups[static_cast<std::size_t>(g)];
    auto it = std::find(group.begin(), group.end(), u.Id);
    if (it != group.end()) group.erase(it);
  }
  u.LinkedGroupId = -1;
}

void OpsModel::DetachFromLinkedGroup(WarehouseUnitModel& u) {
  int g = u.LinkedGroupId;
  DetachFromLinkedGroupRaw(u);
  CleanupLinkedGroupAfterDetach(g);
}

void OpsModel::CleanupLinkedGroupAfterDetach(int groupId) {
  if (groupId < 0 || groupId >= static_cast<int>(_linkedGroups.size())) return;
  std::vector<int>& group = _linkedGroups[static_cast<std::size_t>(groupId)];
  if (group.empty()) return;

  int live = 0;
  bool allSpent = true;
  for (int id : group) {
    const WarehouseUnitModel* m = GetUnit(id);
    if (!IsLive(m)) continue;
    ++live;
    if (!IsSpent(m)) allSpent = false;
  }
  if (live > 0 && allSpent) {
    for (int id : group) {
      WarehouseUnitModel* m = GetUnit(id);
      if (!IsLive(m)) continue;
      m->LinkedGroupId = -1;
      DepleteSingleUnit(*m);
    }
    // Emptied, not erased: group ids are indexes into _linkedGroups, and erasing would shift those
    // of later groups.
    group.clear();
    return;
  }
  if (group.size() == 1) {
    // A group of one is no group: the survivor goes on as an ordinary unit.
    if (WarehouseUnitModel* m = GetUnit(group.front())) m->LinkedGroupId = -1;
    group.clear();
  }
}

int OpsModel::MatchFirstRowLockForKey(int keyColor) const {
  std::vector<int> locks = GetWarehouseFirstRowLocks();
  if (locks.empty()) return -1;
  if (keyColor < 0) return locks.front();
  // The first fit in column order wins, and a lock with a negative colour fits any key. With lock
  // colours 3, -1 and 2, a key of colour 2 gets the second lock, not the third.
  for (int id : locks) {
    const WarehouseUnitModel* u = GetUnit(id);
    if (u->Color < 0 || u->Color == keyColor) return id;
  }
  return -1;
}

bool OpsModel::RemoveLock(int lockUnitId) {
  WarehouseUnitModel* u = GetUnit(lockUnitId);
  if (!u || !u->IsLock || u->State != PigState::InWarehouse) return false;
  int colKey = -1;
  int row = -1;
  // Recorded before the removal, after which the column no longer holds the lock.
  if (FindWarehousePos(lockUnitId, colKey, row)) _openedLockPos[lockUnitId] = {colKey, row};
  RemoveFromColumn(lockUnitId);
  u->State = PigState::Depleted;
  // Runs after the removal, when the unit behind a front lock has become the front one. The lock
  // callback comes last and sees the finished state.
  RevealMysteryPigsInFirstRow();
  if (OnLockUnlocked) OnLockUnlocked(lockUnitId);
  return true;
}

// On false the outputs keep their old values, unlike FindWarehousePos, which sets them to -1.
bool OpsModel::FindOpenedLockPos(int lockUnitId, int& colKey, int& rowIdx) const {
  const auto it = _openedLockPos.find(lockUnitId);
  if (it == _openedLockPos.end()) return false;
  colKey = it->second.first;
  rowIdx = it->second.second;
  return true;
}

}  // namespace Brindlemoor::Core
