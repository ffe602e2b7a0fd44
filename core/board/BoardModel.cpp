/*
 * Builds a level's board from its configuration and keeps blocks, covers, pipes and keys
 * consistent as blocks are taken away. Removing a block sets off a chain in a fixed order: covers
 * beside it open, counted masks tick down, a pipe may refill the cell, block states are refreshed,
 * and keys are offered last. Each cell change is noted in two separate lists, one for the flow
 * field, which is updated when somebody asks for it, and one for the flood fill that tells
 * Interactive blocks from Idle ones. Counters that only go up tell the cached carriable answers
 * when they are stale.
 */
#include "core/board/BoardModel.h"

#include <algorithm>
#include <limits>

#include "core/board/FlowFieldService.h"

namespace Brindlemoor::Core {

namespace {

// How long a block put in by a pipe stays invincible, counted down by the dt given to Tick.
constexpr float ReviveInvincibleSeconds = 4.0f;

// Only the top end is capped. The totals are summed in 64 bits first, so a large level ends at the
// int maximum instead of wrapping.
int SaturateToInt(std::int64_t v) {
  return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}

// Half-open cell range of a rectangle clipped to a cols x rows board. Level files may give any
// position and size, so the bounds are worked out in 64 bits before anything loops over them.
struct ClippedRect {
  int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};

// Clamps both edges, not the size, so a part hanging off the board is cut away. With 4 columns, x
// = -2 and w = 5 give columns 0 to 2 (X0 = 0, X1 = 3); x = 6 and w = 2 clamp to 4 and 4, which is
// empty.
ClippedRect Clip(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int cols, int rows) {
  ClippedRect r;
  r.X0 = static_cast<int>(std::clamp<std::int64_t>(x, 0, cols));
  r.X1 = static_cast<int>(std::clamp<std::int64_t>(x + w, 0, cols));
  r.Y0 = static_cast<int>(std::clamp<std::int64_t>(y, 0, rows));
  r.Y1 = static_cast<int>(std::clamp<std::int64_t>(y + h, 0, rows));
  return r;
}

// Keeps the order of the remaining items, which matters for lists walked in order, at the price of
// a linear search and shift. An item that is not listed changes nothing.
template <typename T>
void EraseFirst(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// The order also decides which mystery mask is revealed first when one removed block touches
// several.
const std::array<GridCoord, 4> BoardModel::OrthDirs = {GridCoord(0, 1), GridCoord(0, -1), GridCoord(-1, 0),
                                                        GridCoord(1, 0)};

// Room set aside to save early regrowth, not a limit on the number of blocks.
BoardModel::BoardModel() { _activeBlocks.reserve(1024); }

// ---------------------------------------------------------------------------------------------
// Launch

void BoardModel::LaunchLevel(const LevelConfigData& cfg) {
  // A board has at least one cell, so the clamps, the column divisions and the cell indexes below
  // have a valid range even for a configuration with zero or negative sizes.
  _cols = std::max(1, cfg.BoardCols);
  _rows = std::max(1, cfg.BoardRows);

  const std::size_t n = CellCount();
  _grid.assign(n, nullptr);
  _maskCoverRefCount.assign(n, 0);
  _mysteryCoverRefCount.assign(n, 0);
  _pipeObstacleRefCount.assign(n, 0);
  _mysteryOwnerGrid.assign(n, nullptr);
  // Everything changes: the field and the fill start afresh.
  _cellNoted.assign(n, 0);
  _flowChanges.clear();
  _fillChanges.clear();
  // With both lists marked as lost, NoteCellChanged records nothing during the launch, and the
  // first field and the first fill are built in full.
  _flowChangesLost = true;
  _fillChangesLost = true;
  _fillValid = false;
  _colorCells.clear();
  // Rounded up to whole 64-bit words: 64 columns take one word a row, 65 take two. It has to be
  // set before AddBlock, since SetColorBit sizes and indexes its bits with it.
  _wordsPerRow = (static_cast<std::size_t>(_cols) + 63) / 64;
  _colBlockCount.assign(static_cast<std::size_t>(_cols), 0);
  _rowBlockCount.assign(static_cast<std::size_t>(_rows), 0);

  _activeBlocks.clear();
  _reservedCount = 0;
  _mysteryMasks.clear();
  _giftBoxMasks.clear();
  _biscuitMasks.clear();
  _keys.clear();
  _pipes.clear();
  _reviveInvincibleTimers.clear();
  // The stores own the objects and the lists above hold only pointers into them, so both are
  // emptied together. While a level runs, a store must keep its elements in place as it grows.
  _blockStore.clear();
  _mysteryStore.clear();
  _unlockStore.clear();
  _keyStore.clear();
  _pipeStore.clear();

  // Rows outer, columns inner: the order of the active list follows it.
  for (const PixelBlockConfig& rec : cfg.NormalPixels) {
    // Where records overlap, the later one recolours the block already there, so a cell holds one
    // block at most.
    const ClippedRect r = Clip(rec.X, rec.Y, rec.Width, rec.Height, _cols, _rows);
    if (r.Empty()) continue;
    for (int y = r.Y0; y < r.Y1; ++y) {
      for (int x = r.X0; x < r.X1; ++x) AddBlock(GridCoord(x, y), rec.Color);
    }
  }

  int pipeId = 1;
  for (const PipeConfig& rec : cfg.Pipes) {
    PipeModel& pipe = _pipeStore.emplace_back();
    pipe.Id = pipeId++;
    pipe.X = rec.X;
    pipe.Y = rec.Y;
    pipe.Width = std::max(1, rec.Width);
    for (const PipeStageConfig& stage : rec.Queue) {
      PipeStageConfig copy;
      copy.Color = stage.Color;
      copy.Hp = stage.Hp;
      pipe.Stages.push_back(copy);
    }
    pipe.InitStageFromQueue();
    _pipes.push_back(&pipe);
  }
  // Runs once after all pipes are listed, because it counts the obstacles of the whole list from
  // zero.
  RebuildPipeObstacleIndex();

  // One counter runs through mystery masks, gift boxes and biscuits, so an id is unique across the
  // three kinds.
  int coverId = 1;
  for (const MysteryMaskConfig& rec : cfg.MysteryMasks) {
    MysteryMaskModel& mask = _mysteryStore.emplace_back();
    mask.Id = coverId++;
    mask.X = rec.X;
    mask.Y = rec.Y;
    mask.Width = std::max(1, rec.Width);
    mask.Height = std::max(1, rec.Height);
    mask.Alive = true;
    _mysteryMasks.push_back(&mask);
    // A mystery mask only raises the cover counts and takes ownership of its cells. The blocks
    // under it keep their state, unlike those under a gift box or biscuit, which are set to
    // CoveredByUnlockMask.
    ApplyMaskFootprint(mask.X, mask.Y, mask.Width, mask.Height, true, &mask, +1);
  }
  auto addUnlockMasks = [&](const std::vector<UnlockMaskConfig>& records, bool isGiftBox,
                            std::vector<UnlockMaskModel*>& list) {
    for (const UnlockMaskConfig& rec : records) {
      UnlockMaskModel& mask = _unlockStore.emplace_back();
      mask.Id = coverId++;
      mask.IsGiftBox = isGiftBox;
      mask.X = rec.X;
      mask.Y = rec.Y;
      mask.Width = std::max(1, rec.Width);
      mask.Height = std::max(1, rec.Height);
      // Biscuits count removals of any colour, so theirs is not consulted and gets -1.
      mask.Color = isGiftBox ? rec.Color : -1;
      mask.RequiredCount = rec.RequiredCount;
      mask.RemainingCount = rec.RequiredCount;
      mask.Alive = true;
      list.push_back(&mask);
      ApplyMaskFootprint(mask.X, mask.Y, mask.Width, mask.Height, false, nullptr, +1);
      // Marks blocks that already exist, so the masks have to come after the blocks are placed.
      SetMaskCoverRangeState(mask.X, mask.Y, mask.Width, mask.Height, true);
    }
  };
  addUnlockMasks(cfg.GiftBoxMasks, true, _giftBoxMasks);
  addUnlockMasks(cfg.BiscuitMasks, false, _biscuitMasks);

  int keyId = 1;
  for (const KeyPixelConfig& rec : cfg.Keys) {
    KeyPixelModel& key = _keyStore.emplace_back();
    key.Id = keyId++;
    key.X = rec.X;
    key.Y = rec.Y;
    key.Width = std::max(1, rec.Width);
    key.Height = std::max(1, rec.Height);
    key.Color = rec.Color;
    key.Freed = false;
    _keys.push_back(&key);
  }

  // Blocks still waiting in pipes count as part of the level, so the completed percentage does not
  // reach 100 while a pipe has some left.
  _initialBlockCount =
      SaturateToInt(static_cast<std::int64_t>(_activeBlocks.size()) + TotalPipeRemainingHp());
  // Needs the blocks, pipe obstacles and covers all in place, since each of them decides whether a
  // cell is open.
  RefreshInteractiveStates();
  _flowDirty = true;
  IsDirty = true;
  ++_topologyVersion;
  ++_changeEpoch;
}

// Puts a block into a cell for the launch and for pipe refills. An occupied cell keeps its block
// object, so its place in the active list and the row and column counts stay as they are; only
// colour and state start afresh. Returns null only for a cell off the board. It notes the cell but
// does not mark the flow field dirty, which is left to the caller.
BlockModel* BoardModel::AddBlock(GridCoord c, int color) {
  if (!InBounds(c)) return nullptr;
  BlockModel*& slot = _grid[IndexOf(c.X, c.Y)];
  NoteCellChanged(c.X, c.Y);
  if (slot != nullptr) {
    // The state is about to become Idle, so a reservation held on this block has to leave the
    // count first.
    if (slot->State == BlockState::Reserved) --_reservedCount;
    if (slot->Color != color) {
      SetColorBit(c.X, c.Y, slot->Color, false);
      SetColorBit(c.X, c.Y, color, true);
    }
    slot->Color = color;
    slot->State = BlockState::Idle;
    slot->ReviveInvincible = false;
    return slot;
  }
  // A refilled cell gets a new object instead of the removed one, which is why pointers to removed
  // blocks stay valid until the next launch.
  BlockModel& block = _blockStore.emplace_back();
  block.X = c.X;
  block.Y = c.Y;
  block.Color = color;
  block.State = BlockState::Idle;
  block.ReviveInvincible = false;
  // slot refers to the grid entry itself, so this places the block on the board.
  slot = &block;
  _activeBlocks.push_back(&block);
  SetColorBit(c.X, c.Y, color, true);
  ++_colBlockCount[static_cast<std::size_t>(c.X)];
  ++_rowBlockCount[static_cast<std::size_t>(c.Y)];
  return &block;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool BoardModel::IsMysteryCovered(GridCoord c) const {
  return InBounds(c) && _mysteryCoverRefCount[IndexOf(c.X, c.Y)] != 0;
}

MysteryMaskModel* BoardModel::MysteryOwnerAt(GridCoord c) const {
  return InBounds(c) ? _mysteryOwnerGrid[IndexOf(c.X, c.Y)] : nullptr;
}

// Keeps one bit per cell for each colour, so searches for a colour need not scan the whole board.
// The bits must mirror the grid exactly: the carriable searches use the block of a set bit without
// a null check.
void BoardModel::SetColorBit(int x, int y, int color, bool on) {
  ColorCells* cells = const_cast<ColorCells*>(FindColorCells(color));
  if (cells == nullptr) {
    // Clearing a colour that has no entry is already done, and no empty entry is made for it.
    if (!on) return;
    cells = &_colorCells.emplace_back();
    cells->Color = color;
    cells->Bits.assign(_wordsPerRow * static_cast<std::size_t>(_rows), 0);
  }
  // With two words a row, cell x = 70, y = 2 lies in word 2 * 2 + 1 = 5, at bit 70 % 64 = 6.
  std::uint64_t& word = cells->Bits[static_cast<std::size_t>(y) * _wordsPerRow + static_cast<std::size_t>(x) / 64];
  const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(x) % 64);
  // A bit that already has the wanted value returns here, so the flip and the count change stay in
  // step and Count equals the number of set bits.
  if (((word & bit) != 0) == on) return;
  word ^= bit;
  cells->Count += on ? 1 : -1;
}

bool BoardModel::IsSelectableBead(const BlockModel* b, bool allowReviveInvincible) {
  if (b == nullptr) return false;
  if (b->ReviveInvincible && !allowReviveInvincible) return false;
  return b->State == BlockState::Idle || b->State == BlockState::Interactive;
}

bool BoardModel::IsCarriableCell(GridCoord c, bool allowReviveInvincible) {
  // Fetched first so that pending changes are worked in before the distance is read. A negative
  // distance rules the cell out.
  const FlowField& flow = GetFlowField();
  if (!InBounds(c)) return false;
  if (flow.GetDist(c) < 0) return false;
  if (IsPipeObstacle(c) || IsMaskCoverObstacle(c)) return false;
  return IsSelectableBead(QueryBlock(c), allowReviveInvincible);
}

// Drops the cached carriable answers and makes the next GetFlowField call bring the field up to
// date. It does not say which cells changed: that comes from NoteCellChanged, and a change that
// skips it would be missed by the incremental update.
void BoardModel::MarkTopologyDirty() {
  ++_changeEpoch;
  _flowDirty = true;
  ++_topologyVersion;
}

// A reservation leaves the flow field and the change epoch alone. It can only take candidates
// away, so remembered "none carriable" answers stay right; _reservations goes up to make the
// cached counts stale.
bool BoardModel::ReserveCell(GridCoord c, bool allowReviveInvincible) {
  BlockModel* b = QueryBlock(c);
  if (!IsSelectableBead(b, allowReviveInvincible)) return false;
  if (IsPipeObstacle(c) || IsMaskCoverObstacle(c)) return false;
  b->State = BlockState::Reserved;
  ++_reservedCount;
  ++_reservations;
  IsDirty = true;
  return true;
}

void BoardModel::UnreserveCell(GridCoord c, int releaseMode) {
  BlockModel* b = QueryBlock(c);
  if (b == nullptr || b->State != BlockState::Reserved) return;
  // This state is provisional. The cell is noted just below, so the refresh works the state out
  // again from the fill; noting it after the refresh would leave the block out.
  b->State = releaseMode == 1 ? BlockState::Interactive : BlockState::Idle;
  --_reservedCount;
  NoteCellChanged(c.X, c.Y);
  RefreshInteractiveStates();
  MarkTopologyDirty();
  IsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Counts and collections

int BoardModel::CountRemainingBlocks() const { return static_cast<int>(_activeBlocks.size()); }

// Reserved and covered blocks count too, while blocks still in pipes do not. A colour with nothing
// left has no entry.
std::map<int, int> BoardModel::CountRemainingBlocksByColor() const {
  std::map<int, int> counts;
  for (const BlockModel* b : _activeBlocks) {
    if (b->State != BlockState::RemovedPassable) ++counts[b->Color];
  }
  return counts;
}

// Lists the highest row first and each row from left to right. Neither reachability nor cover
// counts are checked, so a listed block need not be carriable now.
std::vector<GridCoord> BoardModel::CollectCollectibleCoordsByColor(int color) const {
  std::vector<GridCoord> result;
  for (int y = _rows - 1; y >= 0; --y) {
    for (int x = 0; x < _cols; ++x) {
      const BlockModel* b = QueryBlock(GridCoord(x, y));
      if (b == nullptr || b->Color != color) continue;
      if (b->State == BlockState::Reserved || b->State == BlockState::CoveredByUnlockMask) continue;
      result.emplace_back(x, y);
    }
  }
  return result;
}

// Idle and Interactive blocks come first, and blocks under an unlock mask only fill up what is
// missing. With maxCount 5, three uncovered and four covered blocks give those three and the first
// two covered. Reserved blocks are left out, and the result may be shorter than maxCount.
std::vector<GridCoord> BoardModel::CollectReviveTargetsForColor(int color, int maxCount) const {
  std::vector<GridCoord> result;
  if (color < 0 || maxCount <= 0) return result;
  const std::size_t limit = static_cast<std::size_t>(maxCount);
  std::vector<GridCoord> fillers;
  for (int y = 0; y < _rows; ++y) {
    for (int x = 0; x < _cols; ++x) {
      const BlockModel* b = QueryBlock(GridCoord(x, y));
      if (b == nullptr || b->Color != color) continue;
      if (b->State == BlockState::Idle || b->State == BlockState::Interactive) {
        result.emplace_back(x, y);
        if (result.size() >= limit) return result;
      } else if (b->State == BlockState::CoveredByUnlockMask) {
        if (fillers.size() < limit) fillers.emplace_back(x, y);
      }
    }
  }
  for (const GridCoord& f : fillers) {
    if (result.size() >= limit) break;
    result.push_back(f);
  }
  return result;
}

bool BoardModel::HasAnyCarriableForColor(int color) {
  const FlowField& flow = GetFlowField();
  // Only "no" is remembered. A "yes" could turn wrong through a reservation, which does not move
  // the change epoch, whereas a "no" holds until the epoch moves.
  if (_noCarriableEpoch == _changeEpoch &&
      std::find(_noCarriableColors.begin(), _noCarriableColors.end(), color) != _noCarriableColors.end())
    return false;
  // Only whether one exists matters, so the blocks may be looked at in any order.
  bool found = false;
  // The callback returns true to go on to the next cell and false to stop, so the search ends at
  // the first carriable block.
  ForEachCellOfColor(color, [&](GridCoord c) {
    const std::size_t i = IndexOf(c.X, c.Y);
    if (flow.Dist[i] < 0 || _pipeObstacleRefCount[i] != 0 || _maskCoverRefCount[i] != 0) return true;
    const BlockModel* b = _grid[i];
    found = !b->ReviveInvincible && (b->State == BlockState::Idle || b->State == BlockState::Interactive);
    return !found;
  });
  if (!found) {
    // All remembered colours belong to one epoch, so the first "no" of a new epoch throws the old
    // ones away.
    if (_noCarriableEpoch != _changeEpoch) {
      _noCarriableColors.clear();
      _noCarriableEpoch = _changeEpoch;
    }
    _noCarriableColors.push_back(color);
  }
  return found;
}

int BoardModel::CountCarriableForColor(int color) {
  const FlowField& flow = GetFlowField();
  // Both counters only go up, so their sum rises with any change or reservation and cannot stand
  // for two different board states.
  const std::uint64_t version = _changeEpoch + _reservations;
  for (const CarriableCount& c : _carriableCounts)
    if (c.Version == version && c.Color == color) return c.Count;
  int n = 0;
  ForEachCellOfColor(color, [&](GridCoord c) {
    const std::size_t i = IndexOf(c.X, c.Y);
    if (flow.Dist[i] < 0 || _pipeObstacleRefCount[i] != 0 || _maskCoverRefCount[i] != 0) return true;
    const BlockModel* b = _grid[i];
    if (!b->ReviveInvincible && (b->State == BlockState::Idle || b->State == BlockState::Interactive)) ++n;
    return true;
  });
  // The entries are overwritten in turn, so the oldest count is the one that goes. Stale entries
  // need no clearing, because their version no longer matches.
  _carriableCounts[_nextCarriableCount] = {color, n, version};
  _nextCarriableCount = (_nextCarriableCount + 1) % _carriableCounts.size();
  return n;
}

// A level that started without blocks counts as complete. The division rounds down, so with 200 at
// the start and 1 left the result is 99, and 100 needs nothing left. The clamp covers the case of
// more left than at the start.
int BoardModel::WholeLevelCompletedPercent() const {
  if (_initialBlockCount <= 0) return 100;
  const std::int64_t left = static_cast<std::int64_t>(CountRemainingBlocks()) + TotalPipeRemainingHp();
  const std::int64_t percent = (_initialBlockCount - left) * 100 / _initialBlockCount;
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

// ---------------------------------------------------------------------------------------------
// Removal chain

bool BoardModel::RemoveCell(GridCoord c, bool triggerKeyCheck) {
  // An empty or off-board cell returns false before anything is touched. A reserved or covered
  // block is removed like any other.
  BlockModel* b = QueryBlock(c);
  if (b == nullptr) return false;

  const int color = b->Color;
  if (b->State == BlockState::Reserved) --_reservedCount;
  // Grid, colour bits, row and column counts and the active list must all agree before the chain
  // below runs, since the refreshes inside it read them.
  _grid[IndexOf(c.X, c.Y)] = nullptr;
  NoteCellChanged(c.X, c.Y);
  SetColorBit(c.X, c.Y, color, false);
  --_colBlockCount[static_cast<std::size_t>(c.X)];
  --_rowBlockCount[static_cast<std::size_t>(c.Y)];
  RemoveFromActiveBlocks(b);
  // Timers belong to cells, not blocks, so one left behind would run on for a block put here
  // later.
  EraseInvincibleTimer(c);
  MarkTopologyDirty();

  // The removed block's cell is still empty here. The pipe refill comes after the masks, and the
  // states are refreshed once the cell has its final content.
  CheckAndRevealMasks(c);
  UpdateBiscuitAndGiftBoxOnBlockRemoved(color);
  TryPipeReplenish(c, color);
  RefreshInteractiveStates();
  // Marked a second time because a handler in the chain may have asked for the flow field and so
  // cleared the dirty flag, while a pipe's refill only notes its cell.
  MarkTopologyDirty();
  // Keys are tested last, against the settled board: a cell the pipe has just refilled no longer
  // frees a key beside it.
  if (triggerKeyCheck) TryMatchKeyAndLock();
  IsDirty = true;
  return true;
}

void BoardModel::RemoveFromActiveBlocks(const BlockModel* block) { EraseFirst(_activeBlocks, block); }

// Reveals the mystery masks that own one of the four side cells of the removed block. They are
// collected before any is opened, as opening clears the owner entries being read. Four slots are
// enough, one for each direction.
void BoardModel::CheckAndRevealMasks(GridCoord removedCoord) {
  std::array<MysteryMaskModel*, 4> found{};
  std::size_t count = 0;
  for (const GridCoord& d : OrthDirs) {
    const std::int64_t nx = static_cast<std::int64_t>(removedCoord.X) + d.X;
    const std::int64_t ny = static_cast<std::int64_t>(removedCoord.Y) + d.Y;
    if (nx < 0 || ny < 0 || nx >= _cols || ny >= _rows) continue;
    MysteryMaskModel* owner = _mysteryOwnerGrid[IndexOf(static_cast<int>(nx), static_cast<int>(ny))];
    if (owner == nullptr || !owner->Alive) continue;
    // A mask that touches the removed cell on two sides is revealed once.
    if (std::find(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), owner) !=
        found.begin() + static_cast<std::ptrdiff_t>(count))
      continue;
    found[count++] = owner;
  }
  for (std::size_t i = 0; i < count; ++i) {
    MysteryMaskModel* mask = found[i];
    mask->Alive = false;
    ApplyMaskFootprint(mask->X, mask->Y, mask->Width, mask->Height, true, mask, -1);
    // Matters where an unlock mask lay over the same cells. If that mask opened earlier, its
    // blocks stayed covered because this one still counted, and they are released now.
    SetMaskCoverRangeState(mask->X, mask->Y, mask->Width, mask->Height, false);
    EraseFirst(_mysteryMasks, mask);
    if (OnMysteryMaskRevealed) OnMysteryMaskRevealed(*mask);
    MarkTopologyDirty();
    RefreshInteractiveStates();
  }
}

void BoardModel::UpdateBiscuitAndGiftBoxOnBlockRemoved(int removedColor) {
  UpdateUnlockMaskGroup(_biscuitMasks, [](const UnlockMaskModel&) { return true; });
  UpdateUnlockMaskGroup(_giftBoxMasks,
                        [removedColor](const UnlockMaskModel& m) { return m.Color == removedColor; });
}

// Counts down the masks the predicate accepts, then opens those that reached zero. A mask with
// RequiredCount 3 opens at the third matching removal; one with 0 opens at the first.
template <typename Predicate>
void BoardModel::UpdateUnlockMaskGroup(std::vector<UnlockMaskModel*>& list, Predicate predicate) {
  if (list.empty()) return;
  // Opening erases from the list being walked, so the masks to open are set aside first.
  std::vector<UnlockMaskModel*> opened;
  for (UnlockMaskModel* m : list) {
    if (!m->Alive || !predicate(*m)) continue;
    m->RemainingCount = m->RemainingCount > 0 ? m->RemainingCount - 1 : 0;
    if (m->RemainingCount <= 0) opened.push_back(m);
  }
  for (UnlockMaskModel* m : opened) {
    m->Alive = false;
    EraseFirst(list, m);
    ApplyMaskFootprint(m->X, m->Y, m->Width, m->Height, false, nullptr, -1);
    SetMaskCoverRangeState(m->X, m->Y, m->Width, m->Height, false);
    RefreshInteractiveStates();
    MarkTopologyDirty();
    // Called after the states are refreshed and the field is marked dirty, so the handler already
    // sees the blocks as uncovered.
    if (OnUnlockMaskUnlocked) OnUnlockMaskUnlocked(*m);
  }
}

// Adds or takes away one layer of cover over the part of the rectangle on the board. The counts
// let covers overlap: a cell under two masks goes from 2 to 1 when one opens and stays covered.
void BoardModel::ApplyMaskFootprint(int x0, int y0, int w, int h, bool isMystery, MysteryMaskModel* owner,
                                    int delta) {
  const ClippedRect r = Clip(x0, y0, w, h, _cols, _rows);
  if (r.Empty()) return;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) {
      const std::size_t i = IndexOf(x, y);
      NoteCellChanged(x, y);
      _maskCoverRefCount[i] = std::max(0, _maskCoverRefCount[i] + delta);
      if (!isMystery) continue;
      _mysteryCoverRefCount[i] = std::max(0, _mysteryCoverRefCount[i] + delta);
      if (delta > 0) {
        // Where mystery masks overlap, the later one owns the cell. On removal a mask gives up
        // only the cells it still owns, so another's entry is left alone.
        _mysteryOwnerGrid[i] = owner;
      } else if (_mysteryOwnerGrid[i] == owner) {
        _mysteryOwnerGrid[i] = nullptr;
      }
    }
  }
}

// Covers or releases the blocks in a rectangle. For a release, ApplyMaskFootprint must have
// lowered the counts first; otherwise the opening mask would still count as a cover and no block
// would be freed.
void BoardModel::SetMaskCoverRangeState(int x0, int y0, int w, int h, bool cover) {
  const ClippedRect r = Clip(x0, y0, w, h, _cols, _rows);
  if (r.Empty()) return;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) {
      const GridCoord c(x, y);
      BlockModel* b = QueryBlock(c);
      if (b == nullptr) continue;
      if (cover) {
        // Covering a reserved block ends its reservation, so the count has to drop with it.
        if (b->State == BlockState::Reserved) --_reservedCount;
        b->State = BlockState::CoveredByUnlockMask;
        NoteCellChanged(x, y);
      } else if (!IsMaskCoverObstacle(c) && b->State == BlockState::CoveredByUnlockMask) {
        b->State = BlockState::Idle;
        NoteCellChanged(x, y);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Keys

void BoardModel::TryMatchKeyAndLock() {
  if (!KeyLockMatchHandler || _keys.empty()) return;
  // One pass in list order offers the keys that asking again and again for the first free key
  // not yet offered would, in the same order: the handler changes no path, so which keys are
  // free holds for the whole pass. Asking again scanned every key offered before, once per key,
  // which made a level of many keys square in their number at each removal. The pass runs over
  // a copy, so a handler that reaches the board again cannot pull the list from under it.
  const std::vector<KeyPixelModel*> keys = _keys;
  std::vector<KeyPixelModel*> refused;
  for (KeyPixelModel* key : keys) {
    // The field is asked for again for each key, so a change the handler made to the board is
    // taken into account. When nothing changed, the call returns the field as it is.
    if (key->Freed || !IsKeyFree(GetFlowField(), *key)) continue;
    // Set before the handler runs, so a nested pass started from it does not offer this key again.
    // An accepted key keeps the flag and leaves the list.
    key->Freed = true;
    KeyLockMatchRequest request;
    request.KeyId = key->Id;
    request.X = key->X;
    request.Y = key->Y;
    request.Width = key->Width;
    request.Height = key->Height;
    request.Color = key->Color;
    if (KeyLockMatchHandler(request)) {
      EraseFirst(_keys, key);
      IsDirty = true;
    } else {
      refused.push_back(key);
    }
  }
  // Cleared only after the whole pass, so a refused key is offered once in this pass and again at
  // the next.
  for (KeyPixelModel* key : refused) key->Freed = false;
}

// A key is free when any cell along its four sides is open; the corner cells do not count. On 6
// columns a key at x = 5 with width 1 is free at once, since 6 is past the last column, 5.
bool BoardModel::IsKeyFree(const FlowField& flow, const KeyPixelModel& key) const {
  const std::int64_t x0 = key.X, y0 = key.Y;
  const std::int64_t w = std::max(1, key.Width), h = std::max(1, key.Height);
  // A key whose ring of side cells reaches off the board is free at once (off-board cells are
  // open); only a key well inside the board needs its side cells looked at, and then every one
  // of them lies on the board, so the loops stay within its size whatever the level file says.
  if (x0 - 1 < 0 || x0 + w > _cols - 1 || y0 - 1 < 0 || y0 + h > _rows - 1) return true;
  for (std::int64_t x = x0; x < x0 + w; ++x) {
    if (IsKeyNeighborFree(flow, x, y0 + h) || IsKeyNeighborFree(flow, x, y0 - 1)) return true;
  }
  for (std::int64_t y = y0; y < y0 + h; ++y) {
    if (IsKeyNeighborFree(flow, x0 - 1, y) || IsKeyNeighborFree(flow, x0 + w, y)) return true;
  }
  return false;
}

bool BoardModel::IsKeyNeighborFree(const FlowField& flow, std::int64_t nx, std::int64_t ny) const {
  if (nx < 0 || ny < 0 || nx >= _cols || ny >= _rows) return true;
  const GridCoord c(static_cast<int>(nx), static_cast<int>(ny));
  // An empty cell is not enough. It also needs a distance in the flow field, so an empty pocket
  // without one does not free the key.
  return QueryBlock(c) == nullptr && flow.GetDist(c) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Invincibility timers

void BoardModel::SetInvincibleTimer(GridCoord c, float seconds) {
  // One timer per cell: setting it again restarts the time instead of adding a second entry.
  for (InvincibleTimer& t : _reviveInvincibleTimers) {
    if (t.Cell == c) {
      t.SecondsLeft = seconds;
      return;
    }
  }
  _reviveInvincibleTimers.push_back(InvincibleTimer{c, seconds});
}

void BoardModel::EraseInvincibleTimer(GridCoord c) {
  auto it = std::find_if(_reviveInvincibleTimers.begin(), _reviveInvincibleTimers.end(),
                         [&](const InvincibleTimer& t) { return t.Cell == c; });
  if (it != _reviveInvincibleTimers.end()) _reviveInvincibleTimers.erase(it);
}

void BoardModel::Tick(float dt) {
  if (_reviveInvincibleTimers.empty()) return;
  // Collected first because ClearReviveInvincible erases from the timer list, which would break
  // the loop over it. One long step can end several timers.
  std::vector<GridCoord> expired;
  for (InvincibleTimer& t : _reviveInvincibleTimers) {
    const float left = t.SecondsLeft - dt;
    if (left <= 0.0f) {
      expired.push_back(t.Cell);
    } else {
      t.SecondsLeft = left;
    }
  }
  for (const GridCoord& c : expired) ClearReviveInvincible(c);
}

void BoardModel::ClearReviveInvincible(GridCoord c) {
  // The timer goes even when the block is gone or no longer invincible, so no entry outlives its
  // use.
  EraseInvincibleTimer(c);
  BlockModel* b = QueryBlock(c);
  if (b == nullptr || !b->ReviveInvincible) return;
  b->ReviveInvincible = false;
  // The block has just become selectable, which can turn a remembered "none carriable" wrong, so
  // the epoch must move although no cell opened or closed.
  ++_changeEpoch;
  RefreshInteractiveStates();
  MarkTopologyDirty();
  IsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Pipes

void BoardModel::RebuildPipeObstacleIndex() {
  // Counted afresh from all living pipes, so overlapping pipes come out right without undoing
  // single footprints.
  std::fill(_pipeObstacleRefCount.begin(), _pipeObstacleRefCount.end(), 0);
  for (const PipeModel* pipe : _pipes) {
    // The footprint is a square: the width serves as the height too.
    const int w = std::max(1, pipe->Width);
    const ClippedRect r = Clip(pipe->X, pipe->Y, w, w, _cols, _rows);
    if (r.Empty()) continue;
    for (int y = r.Y0; y < r.Y1; ++y) {
      for (int x = r.X0; x < r.X1; ++x) {
        // Only cells of some pipe's square can change, dead pipes' included.
        NoteCellChanged(x, y);
        if (pipe->Alive) ++_pipeObstacleRefCount[IndexOf(x, y)];
      }
    }
  }
}

int BoardModel::TotalPipeRemainingHp() const {
  std::int64_t total = 0;
  for (const PipeModel* pipe : _pipes) {
    if (pipe->Alive) total += pipe->TotalRemainingHp();
  }
  return SaturateToInt(total);
}

void BoardModel::TryPipeReplenish(GridCoord coord, int color) {
  PipeModel* pipe = nullptr;
  // The first living pipe in list order whose current stage has the removed colour gives the
  // refill, so one removal draws on one pipe at most. Its position plays no part.
  for (PipeModel* p : _pipes) {
    if (p->Alive && p->CurrentStageColor() == color) {
      pipe = p;
      break;
    }
  }
  if (pipe == nullptr) return;
  pipe->ConsumeOne();
  if (!pipe->Alive) {
    // A pipe that has just run out no longer blocks its square, so its cells may open.
    RebuildPipeObstacleIndex();
    MarkTopologyDirty();
  }
  BlockModel* b = AddBlock(coord, color);
  if (b == nullptr) return;
  // Has to follow AddBlock, which resets the flag on the block it returns.
  b->ReviveInvincible = true;
  SetInvincibleTimer(coord, ReviveInvincibleSeconds);
  if (OnPipeReplenished) {
    PipeEmissionEvent e;
    e.PipeId = pipe->Id;
    e.TargetCoord = coord;
    e.Color = color;
    OnPipeReplenished(e);
  }
}

// Takes a colour out of every living pipe without putting anything on the board, and returns how
// much was taken. A negative colour or no match changes nothing and leaves the caches valid.
int BoardModel::ConsumePipePixelsByColor(int color) {
  if (color < 0) return 0;
  std::int64_t sum = 0;
  for (PipeModel* pipe : _pipes) {
    if (pipe->Alive) sum += pipe->RemoveColor(color);
  }
  if (sum <= 0) return 0;
  // Any of the pipes may have run out through this, so the obstacles are counted again before the
  // states are refreshed.
  RebuildPipeObstacleIndex();
  MarkTopologyDirty();
  RefreshInteractiveStates();
  IsDirty = true;
  return SaturateToInt(sum);
}

// ---------------------------------------------------------------------------------------------
// Flow field and interactive fill

const FlowField& BoardModel::GetFlowField() {
  // Several changes in a row cost one update, at the next request. The noted cells are enough for
  // an incremental update unless the list overflowed or full rebuilds are forced.
  if (_flowDirty) {
    if (ForceFullRebuilds || _flowChangesLost) {
      FlowFieldService::BuildInto(*this, _flowField);
    } else {
      FlowFieldService::UpdateInto(*this, _flowField, _flowChanges);
    }
    // Cleared after either route, because the field now covers these cells. The fill's list is
    // kept apart, as the fill catches up at other times.
    ClearFlowChanges();
    _flowDirty = false;
  }
  return _flowField;
}

void BoardModel::NoteCellChanged(int x, int y) {
  // Moves even when the cell is already listed, since its content may have changed again and
  // cached answers must go.
  ++_changeEpoch;
  const std::size_t i = IndexOf(x, y);
  std::uint8_t& noted = _cellNoted[i];
  // Past a quarter of the board a rebuild costs less than working through the list.
  const std::size_t limit = CellCount() / 4 + 16;
  // Bit 1 marks a cell as listed for the flow field, and bit 2 below does so for the fill. Each
  // cell enters a list once, and either list can be emptied without disturbing the other.
  if ((noted & 1) == 0 && !_flowChangesLost) {
    if (_flowChanges.size() < limit) {
      _flowChanges.push_back(static_cast<int>(i));
      noted |= 1;
    } else {
      _flowChangesLost = true;
    }
  }
  if ((noted & 2) == 0 && !_fillChangesLost) {
    if (_fillChanges.size() < limit) {
      _fillChanges.push_back(static_cast<int>(i));
      noted |= 2;
    } else {
      _fillChangesLost = true;
    }
  }
}

void BoardModel::ClearFlowChanges() {
  // Only listed cells carry the bit, so resetting those is enough. The bits must go before the
  // list does, or the cells could not be noted again.
  for (const int i : _flowChanges) _cellNoted[static_cast<std::size_t>(i)] &= static_cast<std::uint8_t>(~1u);
  _flowChanges.clear();
  _flowChangesLost = false;
}

void BoardModel::ClearFillChanges() {
  for (const int i : _fillChanges) _cellNoted[static_cast<std::size_t>(i)] &= static_cast<std::uint8_t>(~2u);
  _fillChanges.clear();
  _fillChangesLost = false;
}

bool BoardModel::IsEmptyWalkable(std::int64_t x, std::int64_t y) const {
  // Everything beyond the edge counts as open, so the outside surrounds the board on all sides.
  if (x < 0 || y < 0 || x >= _cols || y >= _rows) return true;
  return IsOpenCell(IndexOf(static_cast<int>(x), static_cast<int>(y)));
}

namespace {
// A box cell holds 0 when closed, 1 when open but not reached, and 3 when open and reached.
// Comparing with FillOpen alone therefore picks exactly the open cells not reached yet.
constexpr std::uint8_t FillOpen = 1;
constexpr std::uint8_t FillReached = 2;
}  // namespace

void BoardModel::RefreshInteractiveStates() {
  if (_cols <= 0 || _rows <= 0) return;
  // No block is ever put into RemovedPassable, so the live blocks are the listed ones.
  if (_activeBlocks.empty()) {
    // With no blocks there is no box to keep. The scans below also rely on this return, as they
    // would find no filled row or column to stop at.
    _fillValid = false;
    ClearFillChanges();
    return;
  }

  // Shrinks the fill to the rows and columns that hold blocks, using the per-row and per-column
  // counts instead of looking at every cell.
  int minX = 0, maxX = _cols - 1, minY = 0, maxY = _rows - 1;
  while (_colBlockCount[static_cast<std::size_t>(minX)] == 0) ++minX;
  while (_colBlockCount[static_cast<std::size_t>(maxX)] == 0) --maxX;
  while (_rowBlockCount[static_cast<std::size_t>(minY)] == 0) ++minY;
  while (_rowBlockCount[static_cast<std::size_t>(maxY)] == 0) --maxY;

  // The box padded by one cell; it may reach off the board, where every cell is open.
  const int padMinX = minX - 1, padMinY = minY - 1;
  // One for the inclusive range and two for the padding: blocks in columns 2 to 5 give 5 - 2 + 3 =
  // 6 columns, from 1 to 6.
  const int pw = maxX - minX + 3, ph = maxY - minY + 3;
  // The stored fill is indexed relative to its box, so it can be carried on only while position
  // and size are the same.
  const bool sameBox =
      _fillValid && padMinX == _fillPadMinX && padMinY == _fillPadMinY && pw == _fillPw && ph == _fillPh;
  if (!(sameBox && !ForceFullRebuilds && !_fillChangesLost && FillInteractiveFromChanges(padMinX, padMinY, pw, ph))) {
    FillInteractiveFromScratch(padMinX, padMinY, pw, ph);
  }
  ClearFillChanges();
}

void BoardModel::FillInteractiveFromScratch(int padMinX, int padMinY, int pw, int ph) {
  const std::size_t boxCells = static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph);
  // The buffers only grow and are reused. The queue needs no more than one place per box cell,
  // because a cell is queued only when it is first reached.
  if (_fillVisited.size() < boxCells) _fillVisited.resize(boxCells);
  if (_fillQueue.size() < boxCells) _fillQueue.resize(boxCells);
  std::uint8_t* box = _fillVisited.data();
  int* queue = _fillQueue.data();

  for (int ly = 0; ly < ph; ++ly) {
    const int y = padMinY + ly;
    std::uint8_t* row = box + static_cast<std::ptrdiff_t>(ly) * pw;
    if (y < 0 || y >= _rows) {
      std::fill(row, row + pw, FillOpen);
      continue;
    }
    for (int lx = 0; lx < pw; ++lx) {
      const int x = padMinX + lx;
      row[lx] = (x < 0 || x >= _cols || IsOpenCell(IndexOf(x, y))) ? FillOpen : 0;
    }
  }

  std::size_t head = 0, tail = 0;
  auto reach = [&](int li) {
    if (box[li] != FillOpen) return;  // closed, or reached already
    box[li] |= FillReached;
    queue[tail++] = li;
  };
  // The spread starts from the open cells of the box's outer ring, which holds no blocks. Ring
  // cells closed by a cover or pipe are passed over by reach.
  for (int lx = 0; lx < pw; ++lx) {
    reach(lx);
    reach(lx + pw * (ph - 1));
  }
  for (int ly = 1; ly < ph - 1; ++ly) {
    reach(pw * ly);
    reach(pw - 1 + pw * ly);
  }
  while (head < tail) {
    const int li = queue[head++];
    const int ly = li / pw, lx = li - ly * pw;
    // The row and column tests keep a step inside the box; without them a step sideways would wrap
    // into the next or previous row.
    if (ly + 1 < ph) reach(li + pw);
    if (ly > 0) reach(li - pw);
    if (lx > 0) reach(li - 1);
    if (lx + 1 < pw) reach(li + 1);
  }

  // After a full fill any block's state may be out of date, so all of them are set again.
  for (const BlockModel* b : _activeBlocks) SetInteractiveState(IndexOf(b->X, b->Y), padMinX, padMinY, pw);

  _fillValid = true;
  _fillPadMinX = padMinX;
  _fillPadMinY = padMinY;
  _fillPw = pw;
  _fillPh = ph;
}

// The reached cells only grow while cells open up inside an unchanged box: the new open cells
// that touch the reached area (or the ring) spread into it, and only the blocks beside them or
// in changed cells can change state. False, with nothing changed, when a reached cell closed.
bool BoardModel::FillInteractiveFromChanges(int padMinX, int padMinY, int pw, int ph) {
  std::uint8_t* box = _fillVisited.data();
  int* queue = _fillQueue.data();
  // Turns a board index into a box index, and returns false for changed cells outside the box,
  // which the fill does not track.
  auto localOf = [&](int i, int& li) {
    const int x = i % _cols - padMinX, y = i / _cols - padMinY;
    if (x < 0 || y < 0 || x >= pw || y >= ph) return false;
    li = x + pw * y;
    return true;
  };

  int li = 0;
  // A pass that only reads, so returning false leaves the stored fill untouched. A reached cell
  // that closes may cut off others behind it, which spreading alone cannot undo.
  for (const int i : _fillChanges) {
    if (localOf(i, li) && (box[li] & FillReached) != 0 && !IsOpenCell(static_cast<std::size_t>(i))) return false;
  }
  for (const int i : _fillChanges) {
    if (!localOf(i, li)) continue;
    if (IsOpenCell(static_cast<std::size_t>(i))) {
      // Adds the open bit without dropping the reached bit, so a cell that was open already keeps
      // its place in the fill.
      box[li] |= FillOpen;
    } else {
      box[li] = 0;
    }
  }

  std::size_t head = 0, tail = 0;
  auto reach = [&](int l) {
    if (box[l] != FillOpen) return;
    box[l] |= FillReached;
    queue[tail++] = l;
  };
  for (const int i : _fillChanges) {
    if (!localOf(i, li) || box[li] != FillOpen) continue;
    const int ly = li / pw, lx = li - ly * pw;
    // The edge tests come first, so the four neighbour reads happen only for inner cells and stay
    // in the box. A new open cell that touches nothing reached is skipped here, but the spread
    // below still gets to it through a neighbour.
    const bool touches = lx == 0 || ly == 0 || lx == pw - 1 || ly == ph - 1 || (box[li + pw] & FillReached) != 0 ||
                         (box[li - pw] & FillReached) != 0 || (box[li - 1] & FillReached) != 0 ||
                         (box[li + 1] & FillReached) != 0;
    if (touches) reach(li);
  }
  while (head < tail) {
    const int l = queue[head++];
    const int ly = l / pw, lx = l - ly * pw;
    if (ly + 1 < ph) reach(l + pw);
    if (ly > 0) reach(l - pw);
    if (lx > 0) reach(l - 1);
    if (lx + 1 < pw) reach(l + 1);
  }

  // Covers blocks whose own cell changed, such as one just added, uncovered or unreserved, even if
  // no open cell was newly reached.
  for (const int i : _fillChanges) {
    if (localOf(i, li)) SetInteractiveState(static_cast<std::size_t>(i), padMinX, padMinY, pw);
  }
  // The queue still holds every cell reached in this call, so walking it from the start finds the
  // blocks that may have become Interactive. The tests on x and y skip neighbours off the board.
  for (std::size_t k = 0; k < tail; ++k) {
    const int l = queue[k];
    const int x = padMinX + l % pw, y = padMinY + l / pw;
    if (y + 1 < _rows && x >= 0 && x < _cols) SetInteractiveState(IndexOf(x, y + 1), padMinX, padMinY, pw);
    if (y - 1 >= 0 && x >= 0 && x < _cols) SetInteractiveState(IndexOf(x, y - 1), padMinX, padMinY, pw);
    if (x - 1 >= 0 && y >= 0 && y < _rows) SetInteractiveState(IndexOf(x - 1, y), padMinX, padMinY, pw);
    if (x + 1 < _cols && y >= 0 && y < _rows) SetInteractiveState(IndexOf(x + 1, y), padMinX, padMinY, pw);
  }
  return true;
}

// The state of the block of on-board cell i (if any) from the current fill.
void BoardModel::SetInteractiveState(std::size_t i, int padMinX, int padMinY, int pw) {
  BlockModel* b = _grid[i];
  // Reserved and covered blocks keep their state; only the choice between Idle and Interactive is
  // made here.
  if (b == nullptr || (b->State != BlockState::Idle && b->State != BlockState::Interactive)) return;
  // A block under a cover or pipe stays Idle even beside an open cell. This is what holds back
  // blocks under a mystery mask, whose state does not show the cover.
  if (_maskCoverRefCount[i] != 0 || _pipeObstacleRefCount[i] != 0) {
    b->State = BlockState::Idle;
    return;
  }
  // Every neighbour of a block lies inside the padded box.
  const int li = (b->X - padMinX) + pw * (b->Y - padMinY);
  const std::uint8_t* box = _fillVisited.data();
  // An open neighbour is not enough: it must have been reached from outside, so blocks around a
  // closed-in hole stay Idle.
  const bool touchesOpen = (box[li + pw] & FillReached) != 0 || (box[li - pw] & FillReached) != 0 ||
                           (box[li - 1] & FillReached) != 0 || (box[li + 1] & FillReached) != 0;
  b->State = touchesOpen ? BlockState::Interactive : BlockState::Idle;
}

}  // namespace Brindlemoor::Core
