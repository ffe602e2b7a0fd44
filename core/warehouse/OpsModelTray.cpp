// Tray slots, the walk to the tray and activation by tap or grab.
#include <algorithm>

#include "core/warehouse/OpsModel.h"

namespace Brindlemoor::Core {

// Manages the tray slots and brings units from the warehouse columns into them. An activation
// checks the unit or its whole linked group, reserves slots, and then MoveUnitToTraySlot turns
// each reservation into an occupied slot and starts the walk. StepAnimations later parks the
// walking units. A slot counts as taken from the reservation on, so two units cannot be given the
// same place. Linked groups need adjacent slots, and the tray is pushed together to the left when
// its gaps are too scattered.
int OpsModel::CountAvailableSlots() const {
  int n = 0;
  for (int i = 0; i < AvailableSlotCount && i < MaxTraySlots; ++i) {
    if (_traySlots[static_cast<std::size_t>(i)].IsFree()) ++n;
  }
  return n;
}

// Takes the leftmost free slot, or returns -1 when there is none. The claim lasts until
// MoveUnitToTraySlot stores the unit's id or the slot is released.
int OpsModel::ReserveAvailableSlot() {
  for (int i = 0; i < AvailableSlotCount && i < MaxTraySlots; ++i) {
    ParkingSlot& slot = _traySlots[static_cast<std::size_t>(i)];
    if (slot.IsFree()) {
      slot.Reserved = true;
      return i;
    }
  }
  return -1;
}

// Returns either exactly the needed slots, in ascending order, or an empty list. With five slots
// open and slot 1 taken, a request for two fails at starts 0 and 1 and yields 2 and 3.
std::vector<int> OpsModel::ReserveContiguousSlots(int needed) {
  std::vector<int> run;
  if (needed <= 0 || needed > AvailableSlotCount) return run;
  for (int s = 0; s + needed <= AvailableSlotCount; ++s) {
    bool allFree = true;
    for (int i = s; i < s + needed; ++i) {
      if (!_traySlots[static_cast<std::size_t>(i)].IsFree()) {
        allFree = false;
        break;
      }
    }
    if (!allFree) continue;
    // Flags are set only once the whole window has proved free, so a failed search leaves no
    // reservation behind.
    for (int i = s; i < s + needed; ++i) {
      _traySlots[static_cast<std::size_t>(i)].Reserved = true;
      run.push_back(i);
    }
    return run;
  }
  return run;
}

// Clears the slot's side only; the unit's State and ParkedSlotIndex are left as they are.
void OpsModel::ReleaseSlot(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= MaxTraySlots) return;
  ParkingSlot& slot = _traySlots[static_cast<std::size_t>(slotIndex)];
  slot.Reserved = false;
  slot.UnitId = -1;
}

// Closes the gaps while keeping the units' order. Slots holding 7, empty, 9 become 7, 9, empty,
// and the map reads 0, -1, 1, with -1 for the remaining entries. Returns false, without calling
// the handler, when no unit would move.
bool OpsModel::CompactTraySlotsLeft() {
  int n = std::min(AvailableSlotCount, MaxTraySlots);
  if (n <= 0) return false;
  std::array<int, 8> map;
  map.fill(-1);
  std::vector<int> ids;
  bool moved = false;
  for (int i = 0; i < n; ++i) {
    int id = _traySlots[static_cast<std::size_t>(i)].UnitId;
    if (id < 0) continue;
    int k = static_cast<int>(ids.size());
    map[static_cast<std::size_t>(i)] = k;
    if (k != i) moved = true;
    ids.push_back(id);
  }
  if (!moved) return false;
  // This wipes reservations as well, so a caller must not hold a reserved run across a compaction.
  for (int i = 0; i < n; ++i) {
    _traySlots[static_cast<std::size_t>(i)].Reserved = false;
    _traySlots[static_cast<std::size_t>(i)].UnitId = -1;
  }
  for (std::size_t j = 0; j < ids.size(); ++j) {
    _traySlots[j].UnitId = ids[j];
    // A unit still walking keeps walking, now towards its new slot.
    if (WarehouseUnitModel* u = GetUnit(ids[j])) u->ParkedSlotIndex = static_cast<int>(j);
  }
  // Called last, when slots and units already agree. HamalSimulation uses the map to move its slot
  // cooldowns along with the units.
  if (OnTrayCompacted) OnTrayCompacted(map);
  return true;
}

// Takes the unit out of its column and gives it the slot. A walking unit is listed in _walking
// once at most, since a second entry would add the frame time twice.
void OpsModel::MoveUnitToTraySlot(WarehouseUnitModel& u, int slotIndex, bool instantPark) {
  RemoveFromColumn(u.Id);
  u.MoveToTrayElapsed = 0.0f;
  u.State = instantPark ? PigState::InTray : PigState::MovingToTray;
  u.ParkedSlotIndex = slotIndex;
  // Only this model's own units are stepped, as before the list.
  if (!instantPark && GetUnit(u.Id) == &u && std::find(_walking.begin(), _walking.end(), &u) == _walking.end())
    _walking.push_back(&u);
  if (slotIndex >= 0 && slotIndex < MaxTraySlots) {
    ParkingSlot& slot = _traySlots[static_cast<std::size_t>(slotIndex)];
    // The unit's id takes over from the reservation, so the slot stays unavailable throughout.
    slot.Reserved = false;
    slot.UnitId = u.Id;
  }
}

void OpsModel::StepAnimations(float dt) {
  // Written as a negation so that a NaN is rejected along with zero and negative times.
  if (!(dt > 0.0f)) return;
  // Each unit's walk is its own, so the list's order does not matter; units no longer walking
  // leave it.
  std::size_t kept = 0;
  // The list is compacted in place: kept never passes the entry being read. A walk of 0.22 stepped
  // by 0.1 ends on the third step, when the elapsed time reaches about 0.3.
  for (WarehouseUnitModel* u : _walking) {
    if (u->State != PigState::MovingToTray) continue;
    u->MoveToTrayElapsed += dt;
    if (u->MoveToTrayElapsed >= u->MoveToTrayDuration) {
      u->State = PigState::InTray;
    } else {
      _walking[kept++] = u;
    }
  }
  _walking.resize(kept);
}

// Ends a walk early. The unit stays in _walking until the next StepAnimations, which drops it
// because of its changed state.
void OpsModel::CompleteMoveToTray(int unitId) {
  WarehouseUnitModel* u = GetUnit(unitId);
  if (u && u->State == PigState::MovingToTray) u->State = PigState::InTray;
}

// Two limits apply: the fixed size of the tray and the number of expansions the caller permits. A
// refusal uses up no expansion.
bool OpsModel::TryExpandTraySlot(int maxTrayPropCount) {
  if (AvailableSlotCount >= MaxTraySlots) return false;
  if (TrayExpandCountUsed >= maxTrayPropCount) return false;
  ++TrayExpandCountUsed;
  SetAvailableSlotCount(AvailableSlotCount + 1);
  return true;
}

// A member is reachable when everything in front of it belongs to the same group. In a column 4,
// 6, 8 with group 4 and 6, unit 6 passes in row 1 because only 4 is ahead of it. A grab skips the
// position test.
bool OpsModel::IsShooterActiveForLinkedGroup(int unitId, int groupId, bool grabOverride) const {
  if (grabOverride) return true;
  int colKey = -1, row = -1;
  if (!FindWarehousePos(unitId, colKey, row)) return false;
  if (row == 0) return true;
  const std::vector<int>& col = _columns.at(colKey);
  for (int i = 0; i < row; ++i) {
    if (!GroupContains(groupId, col[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// One member that is blocked, or no longer in the warehouse, holds back the whole group. Free
// slots are not looked at here; callers compare the group's size themselves.
bool OpsModel::IsLinkedGroupReady(int groupId, bool grabOverride) const {
  if (groupId < 0 || groupId >= static_cast<int>(_linkedGroups.size())) return false;
  const std::vector<int>& group = _linkedGroups[static_cast<std::size_t>(groupId)];
  if (group.empty()) return false;
  for (int id : group) {
    const WarehouseUnitModel* u = GetUnit(id);
    if (!u || u->State != PigState::InWarehouse) return false;
    if (!IsShooterActiveForLinkedGroup(id, groupId, grabOverride)) return false;
  }
  return true;
}

// Answers without changing anything what TryActivateUnit would decide.
bool OpsModel::CanActivateUnit(int unitId, bool grabOverride) const {
  const WarehouseUnitModel* u = GetUnit(unitId);
  if (!u || u->State != PigState::InWarehouse || u->IsLock) return false;
  if (u->LinkedGroupId >= 0) {
    if (!IsLinkedGroupReady(u->LinkedGroupId, grabOverride)) return false;
    auto size = _linkedGroups[static_cast<std::size_t>(u->LinkedGroupId)].size();
    // The total is enough even if the free slots are scattered, because the activation can compact
    // the tray.
    return static_cast<std::size_t>(CountAvailableSlots()) >= size;
  }
  if (!grabOverride && (u->IsMystery || !IsInFirstRow(unitId))) return false;
  return CountAvailableSlots() > 0;
}

// A single unit takes any free slot; a linked unit brings its whole group along or nobody moves.
PigActivationResult OpsModel::TryActivateUnit(int unitId, bool grabOverride, bool instantPark) {
  PigActivationResult result;
  WarehouseUnitModel* unit = GetUnit(unitId);
  if (!unit || unit->State != PigState::InWarehouse) return result;
  if (unit->IsLock) {
    result.ShookRejected = true;
    return result;
  }

  if (unit->LinkedGroupId < 0) {
    if (grabOverride) {
      if (unit->IsMystery) RevealUnit(*unit, result.RevealedMysteryIds);
    } else if (!IsInFirstRow(unitId) || unit->IsMystery) {
      result.ShookRejected = true;
      return result;
    }
    int s = ReserveAvailableSlot();
    if (s < 0) {
      result.ShookRejected = true;
      return result;
    }
    MoveUnitToTraySlot(*unit, s, instantPark);
    result.Accepted = true;
    result.ActivatedUnitIds.push_back(unitId);
    result.ReservedSlotIndices.push_back(s);
    // The unit's departure may have put a mystery unit at the front of its column.
    for (int id : RevealMysteryPigsInFirstRow()) result.RevealedMysteryIds.push_back(id);
    return result;
  }

  int g = unit->LinkedGroupId;
  if (!IsLinkedGroupReady(g, grabOverride)) {
    result.ShookRejected = true;
    return result;
  }
  // Leftmost slot to the lowest column key, and within a column to the unit nearer the front.
  struct Placed {
    int Id, Col, Row;
  };
  std::vector<Placed> order;
  // All positions are read before the first move, since taking a unit out of a column shifts the
  // rows behind it.
  for (int id : _linkedGroups[static_cast<std::size_t>(g)]) {
    Placed p{id, -1, -1};
    FindWarehousePos(id, p.Col, p.Row);
    order.push_back(p);
  }
  std::stable_sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
    return a.Col != b.Col ? a.Col < b.Col : a.Row < b.Row;
  });
  int needed = static_cast<int>(order.size());
  // Compaction creates no additional room, so a group that cannot fit is refused before the tray
  // is disturbed.
  if (CountAvailableSlots() < needed) {
    result.ShookRejected = true;
    return result;
  }
  std::vector<int> run = ReserveContiguousSlots(needed);
  if (static_cast<int>(run.size()) < needed) {
    for (int s : run) _traySlots[static_cast<std::size_t>(s)].Reserved = false;
    // With slots 0 and 2 of four taken, a pair finds no adjacent places. After compaction the
    // taken slots are 0 and 1, and the second search returns 2 and 3.
    CompactTraySlotsLeft();
    run = ReserveContiguousSlots(needed);
  }
  if (static_cast<int>(run.size()) != needed) {
    for (int s : run) _traySlots[static_cast<std::size_t>(s)].Reserved = false;
    result.ShookRejected = true;
    return result;
  }
  // Both lists are sorted and equally long, so order[i] belongs to run[i]. Mystery members are
  // revealed here, ahead of the new column fronts below.
  for (std::size_t i = 0; i < order.size(); ++i) {
    WarehouseUnitModel& member = _unitsById.at(order[i].Id);
    if (member.IsMystery) RevealUnit(member, result.RevealedMysteryIds);
    MoveUnitToTraySlot(member, run[i], instantPark);
    result.ActivatedUnitIds.push_back(member.Id);
    result.ReservedSlotIndices.push_back(run[i]);
  }
  result.Accepted = true;
  for (int id : RevealMysteryPigsInFirstRow()) result.RevealedMysteryIds.push_back(id);
  return result;
}

}  // namespace Brindlemoor::Core
