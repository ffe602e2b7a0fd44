#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "core/board/BlockModel.h"
#include "core/board/FlowField.h"
#include "core/board/KeyLockMatchRequest.h"
#include "core/board/KeyPixelModel.h"
#include "core/board/MysteryMaskModel.h"
#include "core/board/PipeEmissionEvent.h"
#include "core/board/PipeModel.h"
#include "core/board/UnlockMaskModel.h"
#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Core {

// The live board of one level: blocks, covers (mystery masks, gift boxes, biscuits), keys and
// pipes, with the removal chain and the flow field of paths from the open border.
//
// The board owns every element it creates. Pointers handed out (blocks, masks, keys, pipes)
// stay valid until the next LaunchLevel, also after the element has left the board, so a
// handler or a worker holding one never dangles within a level.
class BoardModel {
 public:
  // Up, down, left, right: the neighbour order of the mask reveal and the interactive fill.
  static const std::array<GridCoord, 4> OrthDirs;

  BoardModel();
  BoardModel(const BoardModel&) = delete;
  BoardModel& operator=(const BoardModel&) = delete;

  int Cols() const { return _cols; }
  int Rows() const { return _rows; }
  // Live blocks at launch plus all pipe content at launch.
  int InitialBlockCount() const { return _initialBlockCount; }
  // Raised by every change of what blocks paths; never reset, keeps counting across levels.
  int TopologyVersion() const { return static_cast<int>(_topologyVersion); }

  // Something visible changed since the board drawing last rebuilt; only the drawing clears it.
  bool IsDirty = false;

  // The flow field and the interactive states are normally brought up to date from the cells
  // that changed; set, every update is a full rebuild (the tests and benchmarks compare both).
  bool ForceFullRebuilds = false;

  // Asked for each free key; true when a lock took it.
  std::function<bool(const KeyLockMatchRequest&)> KeyLockMatchHandler;
  std::function<void(const MysteryMaskModel&)> OnMysteryMaskRevealed;
  std::function<void(const UnlockMaskModel&)> OnUnlockMaskUnlocked;
  std::function<void(const PipeEmissionEvent&)> OnPipeReplenished;

  // Read-only views of the live lists (not copies).
  const std::vector<BlockModel*>& ActiveBlocks() const { return _activeBlocks; }
  const std::vector<MysteryMaskModel*>& MysteryMasks() const { return _mysteryMasks; }
  const std::vector<UnlockMaskModel*>& GiftBoxMasks() const { return _giftBoxMasks; }
  const std::vector<UnlockMaskModel*>& BiscuitMasks() const { return _biscuitMasks; }
  const std::vector<KeyPixelModel*>& Keys() const { return _keys; }
  const std::vector<PipeModel*>& Pipes() const { return _pipes; }

  // Level launch, blocks, queries, reservation, counts.
  void LaunchLevel(const LevelConfigData& cfg);
  BlockModel* AddBlock(GridCoord c, int color);
  bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < _cols && y < _rows; }
  bool InBounds(GridCoord c) const { return InBounds(c.X, c.Y); }
  // The cell queries are asked for every cell by the workers' target choice, so they are
  // defined here, where they can be inlined.
  BlockModel* QueryBlock(GridCoord c) const {
    if (!InBounds(c)) return nullptr;
    BlockModel* b = _grid[IndexOf(c.X, c.Y)];
    return b == nullptr || b->State == BlockState::RemovedPassable ? nullptr : b;
  }
  bool IsMaskCoverObstacle(GridCoord c) const { return InBounds(c) && _maskCoverRefCount[IndexOf(c.X, c.Y)] != 0; }
  bool IsMysteryCovered(GridCoord c) const;
  bool IsPipeObstacle(GridCoord c) const { return InBounds(c) && _pipeObstacleRefCount[IndexOf(c.X, c.Y)] != 0; }
  MysteryMaskModel* MysteryOwnerAt(GridCoord c) const;
  static bool IsSelectableBead(const BlockModel* b, bool allowReviveInvincible);
  bool IsCarriableCell(GridCoord c, bool allowReviveInvincible);
  void MarkTopologyDirty();
  bool ReserveCell(GridCoord c, bool allowReviveInvincible);
  void UnreserveCell(GridCoord c, int releaseMode);
  int CountRemainingBlocks() const;
  // Kept as a count: the workers ask for it after every spawn.
  int CountUnreservedBlocks() const { return static_cast<int>(_activeBlocks.size()) - _reservedCount; }
  std::map<int, int> CountRemainingBlocksByColor() const;
  std::vector<GridCoord> CollectCollectibleCoordsByColor(int color) const;
  std::vector<GridCoord> CollectReviveTargetsForColor(int color, int maxCount) const;
  bool HasAnyCarriableForColor(int color);
  // How many blocks of the colour IsCarriableCell(cell, false) would accept.
  int CountCarriableForColor(int color);
  // Live blocks of the colour anywhere on the board, reachable or not.
  int CountBlocksOfColor(int color) const {
    const ColorCells* cells = FindColorCells(color);
    return cells == nullptr ? 0 : cells->Count;
  }
  int WholeLevelCompletedPercent() const;

  // Removal chain, masks, keys and invincibility timers.
  bool RemoveCell(GridCoord c, bool triggerKeyCheck);
  void Tick(float dt);
  void ClearReviveInvincible(GridCoord c);
  void CheckAndRevealMasks(GridCoord removedCoord);
  void UpdateBiscuitAndGiftBoxOnBlockRemoved(int removedColor);
  void TryMatchKeyAndLock();

  // Pipes.
  void RebuildPipeObstacleIndex();
  // Content of all pipes, saturating at the largest int.
  int TotalPipeRemainingHp() const;
  int ConsumePipePixelsByColor(int color);

  // Calls f(cell) for every cell holding a live block of the colour, row 0 first and within a
  // row column 0 first, while f returns true. Cheaper than scanning every cell.
  template <typename F>
  void ForEachCellOfColor(int color, F&& f) const {
    const ColorCells* cells = FindColorCells(color);
    if (cells == nullptr) return;
    for (int y = 0; y < _rows; ++y) {
      const std::uint64_t* row = cells->Bits.data() + static_cast<std::size_t>(y) * _wordsPerRow;
      for (std::size_t w = 0; w < _wordsPerRow; ++w) {
        for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1) {
          const int x = static_cast<int>(w * 64) + std::countr_zero(bits);
          if (!f(GridCoord(x, y))) return;
        }
      }
    }
  }

  // Flow field and reachability.
  const FlowField& GetFlowField();
  void RefreshInteractiveStates();

 private:
  friend class FlowFieldService;

  // The cells of one colour's live blocks, one bit per cell, rows of _wordsPerRow words.
  struct ColorCells {
    int Color = 0;
    int Count = 0;  // bits set
    std::vector<std::uint64_t> Bits;
  };
  const ColorCells* FindColorCells(int color) const {
    for (const ColorCells& c : _colorCells) {
      if (c.Color == color) return &c;
    }
    return nullptr;
  }
  void SetColorBit(int x, int y, int color, bool on);

  struct InvincibleTimer {
    GridCoord Cell;
    float SecondsLeft = 0.0f;
  };

  // Index of an on-board cell; callers check the bounds first.
  std::size_t IndexOf(int x, int y) const {
    return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(_cols);
  }
  std::size_t CellCount() const { return static_cast<std::size_t>(_cols) * static_cast<std::size_t>(_rows); }

  void ApplyMaskFootprint(int x0, int y0, int w, int h, bool isMystery, MysteryMaskModel* owner, int delta);
  void SetMaskCoverRangeState(int x0, int y0, int w, int h, bool cover);
  template <typename Predicate>
  void UpdateUnlockMaskGroup(std::vector<UnlockMaskModel*>& list, Predicate predicate);
  bool IsKeyFree(const FlowField& flow, const KeyPixelModel& key) const;
  bool IsKeyNeighborFree(const FlowField& flow, std::int64_t nx, std::int64_t ny) const;
  void TryPipeReplenish(GridCoord coord, int color);
  bool IsEmptyWalkable(std::int64_t x, std::int64_t y) const;
  bool IsOpenCell(std::size_t i) const {
    const BlockModel* b = _grid[i];
    return (b == nullptr || b->State == BlockState::RemovedPassable) && _pipeObstacleRefCount[i] == 0 &&
           _maskCoverRefCount[i] == 0;
  }
  // Records that what a cell holds or how it is covered may have changed, for the next update
  // of the flow field and of the interactive states.
  void NoteCellChanged(int x, int y);
  void ClearFlowChanges();
  void ClearFillChanges();
  void FillInteractiveFromScratch(int padMinX, int padMinY, int pw, int ph);
  bool FillInteractiveFromChanges(int padMinX, int padMinY, int pw, int ph);
  void SetInteractiveState(std::size_t i, int padMinX, int padMinY, int pw);
  void RemoveFromActiveBlocks(const BlockModel* block);
  void SetInvincibleTimer(GridCoord c, float seconds);
  void EraseInvincibleTimer(GridCoord c);

  int _cols = 0;
  int _rows = 0;
  int _initialBlockCount = 0;
  int _reservedCount = 0;  // live blocks in Reserved
  std::uint32_t _topologyVersion = 0;  // wraps like the 32-bit counter it stands for

  std::vector<BlockModel*> _grid;
  std::vector<int> _maskCoverRefCount;
  std::vector<int> _mysteryCoverRefCount;
  std::vector<int> _pipeObstacleRefCount;
  std::vector<MysteryMaskModel*> _mysteryOwnerGrid;

  std::vector<BlockModel*> _activeBlocks;
  std::vector<MysteryMaskModel*> _mysteryMasks;
  std::vector<UnlockMaskModel*> _giftBoxMasks;
  std::vector<UnlockMaskModel*> _biscuitMasks;
  std::vector<KeyPixelModel*> _keys;
  std::vector<PipeModel*> _pipes;

  FlowField _flowField;
  bool _flowDirty = true;
  std::vector<InvincibleTimer> _reviveInvincibleTimers;

  // Storage of the level's elements (stable addresses), emptied at each launch.
  std::deque<BlockModel> _blockStore;
  std::deque<MysteryMaskModel> _mysteryStore;
  std::deque<UnlockMaskModel> _unlockStore;
  std::deque<KeyPixelModel> _keyStore;
  std::deque<PipeModel> _pipeStore;

  // Cells changed since the flow field (bit 1) and the fill (bit 2) last looked, each list
  // holding a cell once; a list that would grow too long is dropped and its user rebuilds.
  std::vector<std::uint8_t> _cellNoted;
  std::vector<int> _flowChanges;
  std::vector<int> _fillChanges;
  bool _flowChangesLost = true;
  bool _fillChangesLost = true;
  std::vector<ColorCells> _colorCells;
  // Raised by every change that could make a block carriable. Colours found without a carriable
  // block stay so until it moves: the workers ask for such colours every frame.
  std::uint64_t _changeEpoch = 0;
  std::uint64_t _noCarriableEpoch = ~std::uint64_t{0};
  std::vector<int> _noCarriableColors;
  // Reservations made, never reset. With the change epoch it covers everything that decides
  // whether a block is carriable: the sum of the two moves whenever either does.
  std::uint64_t _reservations = 0;
  // The last counts of CountCarriableForColor, asked again every frame by the players while
  // nothing changed; an entry holds while the sum above is what it was.
  struct CarriableCount {
    int Color = 0;
    int Count = 0;
    std::uint64_t Version = ~std::uint64_t{0};
  };
  std::array<CarriableCount, 8> _carriableCounts{};
  std::size_t _nextCarriableCount = 0;
  std::size_t _wordsPerRow = 0;
  // Live blocks per column and per row, for the blocks' bounding box.
  std::vector<int> _colBlockCount;
  std::vector<int> _rowBlockCount;

  // The interactive fill of the last call over its padded box: per cell bit 1 open, bit 2
  // reached from the box's ring. Reused by the next call while the box stays the same.
  std::vector<std::uint8_t> _fillVisited;
  std::vector<int> _fillQueue;
  bool _fillValid = false;
  int _fillPadMinX = 0, _fillPadMinY = 0, _fillPw = 0, _fillPh = 0;
};

}  // namespace Brindlemoor::Core
