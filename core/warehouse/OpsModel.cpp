/*
 * Builds a level's warehouse from its config and answers where each unit stands. InitLevel numbers
 * the units, sorts them into columns, registers the linked groups, moves group members to
 * neighbouring rows and last reveals hidden units at the fronts. A column is a list of ids with
 * the front at index 0, so a unit's current row is its place in the list. ChainSearch chooses rows
 * for one group without touching the columns, and EnsureLinkedGroupsAdjacentRows applies its
 * answer by swaps. The queries walk _columnsInOrder, whose pointers lead into _columns, so both
 * must be rebuilt together.
 */
#include "core/warehouse/OpsModel.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Core {

namespace {

// GetColumn returns a reference, so its answer for an unknown key has to outlive the call.
const std::vector<int> EmptyIds;

// One member of a linked group during the set-up row search.
struct ChainMember {
  int Id;
  int ColIndex;  // position of the member's column key among the sorted keys
  int Row;
};

// Depth-first row search for one group: consecutive members end in rows at most one apart.
// Sets are flags indexed by unit id (ids run 1..unit count) or by (column, row).
class ChainSearch {
 public:
  // One row per member, in member order. Use it only after Run returned true: a failed search
  // leaves rows of abandoned attempts here.
  std::vector<int> ChosenRows;

  // All arguments but maxColLen are kept by reference and must outlive the search. Use one object
  // per run, because the step count is not reset.
  ChainSearch(const std::vector<ChainMember>& members, int maxColLen,
              const std::vector<const std::vector<int>*>& columns, const std::vector<char>& isLock,
              const std::vector<char>& anchored, const std::vector<char>& inGroup)
      : ChosenRows(members.size(), 0),
        _members(members),
        _maxColLen(maxColLen),
        _columns(columns),
        _isLock(isLock),
        _anchored(anchored),
        _inGroup(inGroup),
        _used(columns.size() * static_cast<std::size_t>(maxColLen), 0) {}

  bool Run() {
    MarkFinishableRows();
    return Search(0, 0);
  }

 private:
  static bool Has(const std::vector<char>& flags, int id) {
    return id >= 0 && static_cast<std::size_t>(id) < flags.size() && flags[static_cast<std::size_t>(id)];
  }

  std::size_t Slot(int colIndex, int row) const {
    return static_cast<std::size_t>(colIndex) * static_cast<std::size_t>(_maxColLen) +
           static_cast<std::size_t>(row);
  }

  // Whether the member may stand at that position, leaving aside the positions already chosen.
  bool MayStand(int colIndex, int row) const {
    const std::vector<int>& col = *_columns[static_cast<std::size_t>(colIndex)];
    if (row < 0 || row >= static_cast<int>(col.size())) return false;
    int otherId = col[static_cast<std::size_t>(row)];
    // A row held by another member of the group counts as free, because that member gets a row of
    // its own too. Locks and members of groups already handled must not be swapped away; any other
    // unit may be.
    if (Has(_inGroup, otherId)) return true;
    if (Has(_isLock, otherId)) return false;
    return !Has(_anchored, otherId);
  }

  // Indexed by member, not by column as in Slot: two members may share a column yet have different
  // members after them.
  std::size_t Finish(std::size_t idx, int row) const {
    return idx * static_cast<std::size_t>(_maxColLen) + static_cast<std::size_t>(row);
  }

  // _finishable[idx, row]: member idx may stand at row and the members after it can still form
  // a chain from there when chosen positions are not counted. A row without it can only fail, so
  // the search skips it: the arrangement found is the same, only less of the budget is spent.
  void MarkFinishableRows() {
    std::size_t n = _members.size();
    _finishable.assign(n * static_cast<std::size_t>(_maxColLen), 0);
    // Works backwards, since a row depends on the next member's rows; the last member needs only
    // MayStand. If the last member's column has 2 rows, the member before it can use rows 0 to 2
    // at most, however long its own column is.
    for (std::size_t k = n; k-- > 0;) {
      for (int r = 0; r < _maxColLen; ++r) {
        if (!MayStand(_members[k].ColIndex, r)) continue;
        bool next = k + 1 == n;
        for (int d = -1; d <= 1 && !next; ++d) {
          int nr = r + d;
          next = nr >= 0 && nr < _maxColLen && _finishable[Finish(k + 1, nr)];
        }
        _finishable[Finish(k, r)] = next ? 1 : 0;
      }
    }
  }

  bool CanOccupy(std::size_t idx, int row) const {
    // The range test comes first because Search also offers prevRow - 1 and prevRow + 1. With 4
    // rows, row -1 of member 1 would read index 3, which is row 3 of member 0.
    if (row < 0 || row >= _maxColLen || !_finishable[Finish(idx, row)]) return false;
    return !_used[Slot(_members[idx].ColIndex, row)];
  }

  bool Search(std::size_t idx, int prevRow) {
    if (idx == _members.size()) return true;
    // Running out of budget is a failed search: the group keeps its places.
    if (++_nodes > OpsModel::SearchChainNodeBudget) {
      _exhausted = true;
      return false;
    }
    const ChainMember& m = _members[idx];
    // Stay first, then the smallest step; on a tie towards the front.
    auto closer = [&](int a, int b) {
      int da = std::abs(a - m.Row), db = std::abs(b - m.Row);
      return da != db ? da < db : a < b;
    };
    if (idx == 0) {
      std::vector<int> rows(static_cast<std::size_t>(_maxColLen));
      for (int r = 0; r < _maxColLen; ++r) rows[static_cast<std::size_t>(r)] = r;
      // The first member has no predecessor to stay near, so every row is a candidate. From row 2
      // of 5 the order is 2, 1, 3, 0, 4.
      std::sort(rows.begin(), rows.end(), closer);
      for (int row : rows) {
        if (TryRow(idx, row)) return true;
        if (_exhausted) return false;
      }
      return false;
    }
    // Three compare-and-swap steps sort the only rows within one of the previous member. With
    // prevRow 2 and the member now at row 5, they turn 2, 3, 1 into 3, 2, 1.
    int c0 = prevRow, c1 = prevRow + 1, c2 = prevRow - 1;
    if (closer(c1, c0)) std::swap(c0, c1);
    if (closer(c2, c1)) std::swap(c1, c2);
    if (closer(c1, c0)) std::swap(c0, c1);
    for (int row : {c0, c1, c2}) {
      if (TryRow(idx, row)) return true;
      if (_exhausted) return false;
    }
    return false;
  }

  bool TryRow(std::size_t idx, int row) {
    int colIndex = _members[idx].ColIndex;
    if (!CanOccupy(idx, row)) return false;
    _used[Slot(colIndex, row)] = 1;
    ChosenRows[idx] = row;
    if (Search(idx + 1, row)) return true;
    // Frees the position again, or later attempts would find it taken by a choice already given
    // up.
    _used[Slot(colIndex, row)] = 0;
    return false;
  }

  const std::vector<ChainMember>& _members;
  int _maxColLen;
  const std::vector<const std::vector<int>*>& _columns;
  const std::vector<char>& _isLock;
  const std::vector<char>& _anchored;
  const std::vector<char>& _inGroup;
  std::vector<char> _used;
  std::vector<char> _finishable;
  int _nodes = 0;
  bool _exhausted = false;
};

}  // namespace

OpsModel::OpsModel() {
  // The slots exist from the start, so tray queries before the first level are safe.
  for (int i = 0; i < MaxTraySlots; ++i) _traySlots[static_cast<std::size_t>(i)].SlotIndex = i;
  SetAvailableSlotCount(6);
}

// Clamps the count to 5..8, so 3 gives 5 and 12 gives 8. Only the unlocked flags change; what a
// slot holds stays as it is.
void OpsModel::SetAvailableSlotCount(int count) {
  if (count > MaxTraySlots) count = MaxTraySlots;
  if (count < MinTraySlots) count = MinTraySlots;
  AvailableSlotCount = count;
  for (int i = 0; i < MaxTraySlots; ++i) _traySlots[static_cast<std::size_t>(i)].Unlocked = i < count;
}

void OpsModel::InitLevel(const LevelConfigData& cfg) {
  _unitIndex.clear();
  _walking.clear();
  _unitsById.clear();
  _colKeys.clear();
  _columnsInOrder.clear();
  _columns.clear();
  _linkedGroups.clear();
  _openedLockPos.clear();
  TrayExpandCountUsed = 0;

  for (int i = 0; i < MaxTraySlots; ++i) {
    ParkingSlot& slot = _traySlots[static_cast<std::size_t>(i)];
    slot = ParkingSlot{};
    slot.SlotIndex = i;
  }
  // Must follow the loop above, which resets the unlocked flag of each slot along with the rest.
  SetAvailableSlotCount(cfg.TraySlotCount);

  std::unordered_map<GridCoord, int> mysteryCells;
  for (const GridCoord& c : cfg.MysteryPigs) mysteryCells.emplace(c, 0);
  std::unordered_map<GridCoord, int> unitAtCell;
  MaxInitialRow = 0;

  int k = 0;
  for (const ShooterUnitConfig& rec : cfg.WarehouseUnits) {
    WarehouseUnitModel u;
    u.Id = k + 1;
    ++k;
    u.IsLock = rec.IsLock;
    u.Color = rec.Color;
    u.InitialCol = rec.Col;
    u.InitialRow = rec.Row;
    if (u.IsLock) {
      u.InitialAmmo = u.RemainingAmmo = 0;
      u.IsMystery = false;
    } else {
      u.InitialAmmo = u.RemainingAmmo = std::max(0, rec.BulletCount);
      u.IsMystery = mysteryCells.count(GridCoord(rec.Col, rec.Row)) != 0;
    }
    _unitsById.insert_or_assign(u.Id, u);
    // If two records name the same cell, both become units, but linked groups reach only the later
    // one.
    unitAtCell.insert_or_assign(GridCoord(rec.Col, rec.Row), u.Id);
    if (rec.Row > MaxInitialRow) MaxInitialRow = rec.Row;
    auto [it, isNew] = _columns.try_emplace(rec.Col);
    if (isNew) _colKeys.push_back(rec.Col);
    it->second.push_back(u.Id);
  }

  // Ids run 1..k, so the map's order is the index's.
  _unitIndex.reserve(_unitsById.size());
  // These addresses stay good because a std::map does not move its elements.
  for (auto& [id, u] : _unitsById) _unitIndex.push_back(&u);

  std::sort(_colKeys.begin(), _colKeys.end());
  _columnsInOrder.reserve(_colKeys.size());
  for (int key : _colKeys) _columnsInOrder.push_back(&_columns.at(key));
  for (auto& [key, ids] : _columns) {
    // Closes gaps in the config: rows 0, 2 and 5 become places 0, 1 and 2. Units with equal rows
    // keep their config order, so the same level is set up the same way each time.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
      return _unitsById.at(a).InitialRow < _unitsById.at(b).InitialRow;
    });
  }

  for (const std::vector<GridCoord>& cells : cfg.LinkedPigGroups) {
    std::vector<int> ids;
    // The id is the index the group will get in _linkedGroups. If no cell yields a member, nothing
    // is stored and no unit was marked, so the next group can take the same id.
    const int groupId = static_cast<int>(_linkedGroups.size());
    for (const GridCoord& cell : cells) {
      auto found = unitAtCell.find(cell);
      if (found == unitAtCell.end()) continue;
      WarehouseUnitModel& u = _unitsById.at(found->second);
      if (u.IsLock) continue;
      // A cell named twice (in this group or an earlier one) stays with its first group:
      // one unit must never end up in two tray slots. Marking members as they join makes
      // the test constant time.
      if (u.LinkedGroupId >= 0) continue;
      u.LinkedGroupId = groupId;
      ids.push_back(u.Id);
    }
    if (ids.empty()) continue;
    _linkedGroups.push_back(std::move(ids));
  }

  // Has to run before the reveal: its swaps can change which unit is at the front, and a unit
  // revealed too early could end up further back.
  EnsureLinkedGroupsAdjacentRows();
  RevealMysteryPigsInFirstRow();
}

void OpsModel::EnsureLinkedGroupsAdjacentRows() {
  if (_linkedGroups.empty()) return;

  int maxColLen = 0;
  std::vector<const std::vector<int>*> columnsByIndex;
  std::vector<std::vector<int>*> mutableColumns;
  for (int key : _colKeys) {
    std::vector<int>& col = _columns.at(key);
    columnsByIndex.push_back(&col);
    mutableColumns.push_back(&col);
    maxColLen = std::max(maxColLen, static_cast<int>(col.size()));
  }
  // Ids are 1..unit count, so flags indexed by id stand in for the sets.
  std::size_t idLimit = _unitsById.empty() ? 1 : static_cast<std::size_t>(_unitsById.rbegin()->first) + 1;
  std::vector<char> anchored(idLimit, 0);
  std::vector<char> inGroup(idLimit, 0);
  std::vector<char> isLock(idLimit, 0);
  for (const auto& [id, u] : _unitsById) isLock[static_cast<std::size_t>(id)] = u.IsLock ? 1 : 0;
  auto anchor = [&](const std::vector<int>& group) {
    for (int id : group) anchored[static_cast<std::size_t>(id)] = 1;
  };
  // Where each unit stands (column index, row), found in one pass and kept up to date by the
  // swaps below: a search per member would make the set-up quadratic in the units.
  std::vector<std::pair<int, int>> placeOf(idLimit, {-1, -1});
  for (std::size_t c = 0; c < columnsByIndex.size(); ++c) {
    const std::vector<int>& col = *columnsByIndex[c];
    for (std::size_t r = 0; r < col.size(); ++r) {
      const int id = col[r];
      if (id < 0 || static_cast<std::size_t>(id) >= idLimit) continue;
      if (placeOf[static_cast<std::size_t>(id)].first < 0)
        placeOf[static_cast<std::size_t>(id)] = {static_cast<int>(c), static_cast<int>(r)};
    }
  }
  auto placeLookup = [&](int id) {
    return id >= 0 && static_cast<std::size_t>(id) < idLimit ? placeOf[static_cast<std::size_t>(id)]
                                                               : std::pair<int, int>{-1, -1};
  };

  for (const std::vector<int>& group : _linkedGroups) {
    if (group.size() <= 1 || group.size() > static_cast<std::size_t>(SearchChainMaxMembers)) {
      anchor(group);
      continue;
    }
    std::vector<ChainMember> members;
    for (int id : group) {
      const auto [colIndex, row] = placeLookup(id);
      if (colIndex < 0) continue;
      members.push_back({id, colIndex, row});
    }
    if (members.size() < 2) {
      anchor(group);
      continue;
    }
    bool adjacent = true;
    for (std::size_t i = 1; i < members.size(); ++i) {
      // Compares neighbours in the group's own order, not in row order: rows 0, 1, 2 pass, while
      // 0, 2, 1 do not, because the first step is 2.
      if (std::abs(members[i].Row - members[i - 1].Row) > 1) {
        adjacent = false;
        break;
      }
    }
    if (adjacent) {
      anchor(group);
      continue;
    }

    for (int id : group) inGroup[static_cast<std::size_t>(id)] = 1;
    ChainSearch search(members, maxColLen, columnsByIndex, isLock, anchored, inGroup);
    // The search works on its own flags, so a failed one leaves the columns unchanged. The group
    // is anchored below either way, and later groups cannot displace its members.
    if (search.Run()) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        std::vector<int>& col = *mutableColumns[static_cast<std::size_t>(members[i].ColIndex)];
        // Looks the row up again, since an earlier swap may have moved this member. If A at row 0
        // and B at row 1 of one column are to trade places, A's swap also brings B to row 0 and
        // B's turn is skipped. Members already placed are not disturbed, as no two share a target.
        int r = placeLookup(members[i].Id).second;
        int target = search.ChosenRows[i];
        if (r == target) continue;
        int displaced = col[static_cast<std::size_t>(target)];
        col[static_cast<std::size_t>(target)] = members[i].Id;
        col[static_cast<std::size_t>(r)] = displaced;
        placeOf[static_cast<std::size_t>(members[i].Id)].second = target;
        if (displaced >= 0 && static_cast<std::size_t>(displaced) < idLimit)
          placeOf[static_cast<std::size_t>(displaced)].second = r;
        // From here InitialRow of both units is a place in the column, no longer the row number
        // from the config.
        _unitsById.at(members[i].Id).InitialRow = target;
        _unitsById.at(displaced).InitialRow = r;
      }
    }
    for (int id : group) inGroup[static_cast<std::size_t>(id)] = 0;
    anchor(group);
  }
}

std::vector<int>* OpsModel::FindColumn(int colKey) {
  auto it = _columns.find(colKey);
  return it == _columns.end() ? nullptr : &it->second;
}

const std::vector<int>* OpsModel::FindColumn(int colKey) const {
  auto it = _columns.find(colKey);
  return it == _columns.end() ? nullptr : &it->second;
}

// Scans the columns and reports the place at this moment, which can differ from InitialRow once
// units ahead have left.
bool OpsModel::FindWarehousePos(int unitId, int& colKey, int& rowIdx) const {
  for (std::size_t k = 0; k < _columnsInOrder.size(); ++k) {
    const std::vector<int>& col = *_columnsInOrder[k];
    for (std::size_t i = 0; i < col.size(); ++i) {
      if (col[i] == unitId) {
        colKey = _colKeys[k];
        rowIdx = static_cast<int>(i);
        return true;
      }
    }
  }
  colKey = -1;
  rowIdx = -1;
  return false;
}

const std::vector<int>& OpsModel::GetColumn(int colKey) const {
  const std::vector<int>* col = FindColumn(colKey);
  return col ? *col : EmptyIds;
}

// Ids come in order of column key, but emptied columns are skipped, so entry i need not belong to
// column key i.
std::vector<int> OpsModel::GetFirstRowUnitIds() const {
  std::vector<int> ids;
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (!col.empty()) ids.push_back(col.front());
  }
  return ids;
}

bool OpsModel::IsInFirstRow(int unitId) const {
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (!col.empty() && col.front() == unitId) return true;
  }
  return false;
}

std::vector<int> OpsModel::GetWarehouseFirstRowLocks() const {
  std::vector<int> ids;
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (col.empty()) continue;
    const WarehouseUnitModel* u = GetUnit(col.front());
    if (u && u->IsLock) ids.push_back(u->Id);
  }
  return ids;
}

// The flag is cleared before the callback runs, so the handler sees a visible unit and a further
// reveal pass does not report it again.
void OpsModel::RevealUnit(WarehouseUnitModel& u, std::vector<int>& revealed) {
  u.IsMystery = false;
  revealed.push_back(u.Id);
  if (OnMysteryPigRevealed) OnMysteryPigRevealed(u);
}

// Looks only at the front of each column, so it has to be called again whenever a front unit
// leaves.
std::vector<int> OpsModel::RevealMysteryPigsInFirstRow() {
  std::vector<int> revealed;
  for (const std::vector<int>* column : _columnsInOrder) {
    const std::vector<int>& col = *column;
    if (col.empty()) continue;
    WarehouseUnitModel* u = GetUnit(col.front());
    if (u && u->IsMystery) RevealUnit(*u, revealed);
  }
  return revealed;
}

// The units behind move up one row. An emptied column stays in the map, which keeps _colKeys and
// the pointers in _columnsInOrder valid. The unit's own state is left to the caller.
bool OpsModel::RemoveFromColumn(int unitId) {
  int colKey = -1, row = -1;
  if (!FindWarehousePos(unitId, colKey, row)) return false;
  std::vector<int>& col = _columns.at(colKey);
  col.erase(col.begin() + row);
  return true;
}

// An id of -1, which marks a unit without a group, gives false, as does a group that has been
// emptied.
bool OpsModel::GroupContains(int groupId, int unitId) const {
  if (groupId < 0 || groupId >= static_cast<int>(_linkedGroups.size())) return false;
  const std::vector<int>& g = _linkedGroups[static_cast<std::size_t>(groupId)];
  return std::find(g.begin(), g.end(), unitId) != g.end();
}

}  // namespace Brindlemoor::Core
