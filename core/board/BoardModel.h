#pragma once

#include <array>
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
  bool InBounds(int x, int y) const;
  bool InBounds(GridCoord c) const;
  BlockModel* QueryBlock(GridCoord c) const;
  bool IsMaskCoverObstacle(GridCoord c) const;
  bool IsMysteryCovered(GridCoord c) const;
  bool IsPipeObstacle(GridCoord c) const;
  MysteryMaskModel* MysteryOwnerAt(GridCoord c) const;
  static bool IsSelectableBead(const BlockModel* b, bool allowReviveInvincible);
  bool IsCarriableCell(GridCoord c, bool allowReviveInvincible);
  void MarkTopologyDirty();
  bool ReserveCell(GridCoord c, bool allowReviveInvincible);
  void UnreserveCell(GridCoord c, int releaseMode);
  int CountRemainingBlocks() const;
  int CountUnreservedBlocks() const;
  std::map<int, int> CountRemainingBlocksByColor() const;
  std::vector<GridCoord> CollectCollectibleCoordsByColor(int color) const;
  std::vector<GridCoord> CollectReviveTargetsForColor(int color, int maxCount) const;
  bool HasAnyCarriableForColor(int color);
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

  // Flow field and reachability.
  const FlowField& GetFlowField();
  void RefreshInteractiveStates();

 private:
  friend class FlowFieldService;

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
  KeyPixelModel* GetFreeKeyPixel();
  bool IsKeyNeighborFree(const FlowField& flow, std::int64_t nx, std::int64_t ny) const;
  void TryPipeReplenish(GridCoord coord, int color);
  bool IsEmptyWalkable(std::int64_t x, std::int64_t y) const;
  void RemoveFromActiveBlocks(const BlockModel* block);
  void SetInvincibleTimer(GridCoord c, float seconds);
  void EraseInvincibleTimer(GridCoord c);

  int _cols = 0;
  int _rows = 0;
  int _initialBlockCount = 0;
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

  // Working arrays of the interactive fill, reused between calls.
  std::vector<std::uint8_t> _fillVisited;
  std::vector<int> _fillQueue;
};

}  // namespace Brindlemoor::Core
