#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/warehouse/ParkingSlot.h"
#include "core/warehouse/PigActivationResult.h"
#include "core/warehouse/PigState.h"
#include "core/warehouse/ReviveEntry.h"
#include "core/warehouse/WarehouseUnitModel.h"

namespace Brindlemoor::Core {

class LevelConfigData;
class SeededRandom;

// The warehouse (units standing in columns, linked groups, locks, hidden units) and the parking
// tray of the current level.
class OpsModel {
 public:
  static constexpr int MinTraySlots = 5;
  static constexpr int MaxTraySlots = 8;
  // Depth-first steps one linked group's row search may take before it counts as failed
  // (the group then stays where it stands); the full search is exponential in the group size.
  static constexpr int SearchChainNodeBudget = 20000;
  // The search goes one call deeper per member; a group larger than this stays where it
  // stands without a search, so no level can exhaust the stack.
  static constexpr int SearchChainMaxMembers = 1000;

  // Set only by the model.
  int AvailableSlotCount = 6;
  int TrayExpandCountUsed = 0;
  int MaxInitialRow = 0;

  // Raised once for each hidden unit that becomes visible.
  std::function<void(WarehouseUnitModel&)> OnMysteryPigRevealed;
  // Raised with the lock's id when a lock opens.
  std::function<void(int)> OnLockUnlocked;
  // Raised when packing the tray moved a unit: entry i is the new slot of the unit that was in
  // slot i, -1 for a slot that held none.
  std::function<void(const std::array<int, 8>&)> OnTrayCompacted;

  OpsModel();
  // The unit index points into the model's own map, so a copy would point into another's.
  OpsModel(const OpsModel&) = delete;
  OpsModel& operator=(const OpsModel&) = delete;

  // ---- Level set-up and queries ----
  void InitLevel(const LevelConfigData& cfg);
  void SetAvailableSlotCount(int count);

  const std::map<int, WarehouseUnitModel>& UnitsById() const { return _unitsById; }
  // The same units in the same order (by id), without walking the tree.
  std::span<const WarehouseUnitModel* const> Units() const { return _unitIndex; }
  const std::vector<int>& ColumnKeys() const { return _colKeys; }
  const std::vector<std::vector<int>>& LinkedGroups() const { return _linkedGroups; }
  std::array<ParkingSlot, 8>& TraySlots() { return _traySlots; }
  const std::array<ParkingSlot, 8>& TraySlots() const { return _traySlots; }
  int InitialColCount() const { return static_cast<int>(_colKeys.size()); }

  // Null for an unknown id. Asked many times a frame, so defined here: ids are 1..unit count.
  WarehouseUnitModel* GetUnit(int id) {
    return id >= 1 && id <= static_cast<int>(_unitIndex.size()) ? _unitIndex[static_cast<std::size_t>(id) - 1] : nullptr;
  }
  const WarehouseUnitModel* GetUnit(int id) const { return const_cast<OpsModel*>(this)->GetUnit(id); }
  // False with (-1, -1) when no column holds the id.
  bool FindWarehousePos(int unitId, int& colKey, int& rowIdx) const;
  // Front first; empty for a key that is not a column.
  const std::vector<int>& GetColumn(int colKey) const;
  std::vector<int> GetFirstRowUnitIds() const;
  bool IsInFirstRow(int unitId) const;
  std::vector<int> GetWarehouseFirstRowLocks() const;
  std::vector<int> RevealMysteryPigsInFirstRow();

  // ---- Tray slots and activation ----
  int CountAvailableSlots() const;
  int ReserveAvailableSlot();
  std::vector<int> ReserveContiguousSlots(int needed);
  void ReleaseSlot(int slotIndex);
  bool CompactTraySlotsLeft();
  void MoveUnitToTraySlot(WarehouseUnitModel& u, int slotIndex, bool instantPark);
  void StepAnimations(float dt);
  void CompleteMoveToTray(int unitId);
  bool TryExpandTraySlot(int maxTrayPropCount);
  bool IsShooterActiveForLinkedGroup(int unitId, int groupId, bool grabOverride) const;
  bool IsLinkedGroupReady(int groupId, bool grabOverride) const;
  bool CanActivateUnit(int unitId, bool grabOverride) const;
  PigActivationResult TryActivateUnit(int unitId, bool grabOverride, bool instantPark);

  // ---- Depletion, locks and linked groups ----
  void DepleteAndRemoveFromTray(int unitId, bool forceSingle);
  void DepleteSingleUnit(WarehouseUnitModel& u);
  void DetachFromLinkedGroupRaw(WarehouseUnitModel& u);
  void DetachFromLinkedGroup(WarehouseUnitModel& u);
  void CleanupLinkedGroupAfterDetach(int groupId);
  // The lock a key of that colour opens, or -1 for none.
  int MatchFirstRowLockForKey(int keyColor) const;
  bool RemoveLock(int lockUnitId);
  // Where an opened lock stood when it left its column (this level), so that the key's flight
  // can still find its place once the lock is gone.
  bool FindOpenedLockPos(int lockUnitId, int& colKey, int& rowIdx) const;

  // ---- Props and end tests ----
  static bool IsShuffleEligible(const WarehouseUnitModel* u);
  bool CanShuffleWarehouse() const;
  // Without a generator a fresh, unpredictably seeded one is used.
  bool ShuffleWarehouse(SeededRandom* rng = nullptr);
  std::vector<int> RemovePigsBySuperPig(int color);
  int CountMovingToTray() const;
  bool IsParkingTrayFull() const;
  bool IsFirstRowAllLocksDeadlock() const;
  bool IsFirstRowAllLinkedDeadlock() const;
  bool HasAnyWarehouseUnits() const;
  // A negative count is taken as 0.
  std::vector<ReviveEntry> CollectReviveEntries(int maxRemove) const;

 private:
  void EnsureLinkedGroupsAdjacentRows();
  void RevealUnit(WarehouseUnitModel& u, std::vector<int>& revealed);
  bool RemoveFromColumn(int unitId);
  bool GroupContains(int groupId, int unitId) const;
  std::vector<int>* FindColumn(int colKey);
  const std::vector<int>* FindColumn(int colKey) const;

  std::map<int, WarehouseUnitModel> _unitsById;
  // Entry id - 1 is the unit of that id in _unitsById: the per-frame scans walk this instead
  // of the tree, in the same order.
  std::vector<WarehouseUnitModel*> _unitIndex;
  // Every unit walking to the tray (only MoveUnitToTraySlot sends one), each once; some may have
  // arrived since. The per-frame step and count look at these alone.
  std::vector<WarehouseUnitModel*> _walking;
  std::vector<int> _colKeys;
  std::map<int, std::vector<int>> _columns;
  // Entry k is _columns' column of key _colKeys[k]; the keys never change after set-up.
  std::vector<std::vector<int>*> _columnsInOrder;
  std::vector<std::vector<int>> _linkedGroups;
  std::map<int, std::pair<int, int>> _openedLockPos;
  std::array<ParkingSlot, 8> _traySlots;
};

}  // namespace Brindlemoor::Core
