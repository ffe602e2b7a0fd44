#include "core/board/BoardModel.h"

#include <algorithm>
#include <limits>

#include "core/board/FlowFieldService.h"

namespace Brindlemoor::Core {

namespace {

constexpr float ReviveInvincibleSeconds = 4.0f;

int SaturateToInt(std::int64_t v) {
  return static_cast<int>(std::min<std::int64_t>(v, std::numeric_limits<int>::max()));
}

// Half-open cell range of a rectangle clipped to a cols x rows board. Level files may give any
// position and size, so the bounds are worked out in 64 bits before anything loops over them.
struct ClippedRect {
  int X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
  bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};

ClippedRect Clip(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, int cols, int rows) {
  ClippedRect r;
  r.X0 = static_cast<int>(std::clamp<std::int64_t>(x, 0, cols));
  r.X1 = static_cast<int>(std::clamp<std::int64_t>(x + w, 0, cols));
  r.Y0 = static_cast<int>(std::clamp<std::int64_t>(y, 0, rows));
  r.Y1 = static_cast<int>(std::clamp<std::int64_t>(y + h, 0, rows));
  return r;
}

template <typename T>
void EraseFirst(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

const std::array<GridCoord, 4> BoardModel::OrthDirs = {GridCoord(0, 1), GridCoord(0, -1), GridCoord(-1, 0),
                                                        GridCoord(1, 0)};

BoardModel::BoardModel() { _activeBlocks.reserve(1024); }

// ---------------------------------------------------------------------------------------------
// Launch

void BoardModel::LaunchLevel(const LevelConfigData& cfg) {
  _cols = std::max(1, cfg.BoardCols);
  _rows = std::max(1, cfg.BoardRows);

  const std::size_t n = CellCount();
  _grid.assign(n, nullptr);
  _maskCoverRefCount.assign(n, 0);
  _mysteryCoverRefCount.assign(n, 0);
  _pipeObstacleRefCount.assign(n, 0);
  _mysteryOwnerGrid.assign(n, nullptr);

  _activeBlocks.clear();
  _mysteryMasks.clear();
  _giftBoxMasks.clear();
  _biscuitMasks.clear();
  _keys.clear();
  _pipes.clear();
  _reviveInvincibleTimers.clear();
  _blockStore.clear();
  _mysteryStore.clear();
  _unlockStore.clear();
  _keyStore.clear();
  _pipeStore.clear();

  // Rows outer, columns inner: the order of the active list follows it.
  for (const PixelBlockConfig& rec : cfg.NormalPixels) {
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
  RebuildPipeObstacleIndex();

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
      mask.Color = isGiftBox ? rec.Color : -1;
      mask.RequiredCount = rec.RequiredCount;
      mask.RemainingCount = rec.RequiredCount;
      mask.Alive = true;
      list.push_back(&mask);
      ApplyMaskFootprint(mask.X, mask.Y, mask.Width, mask.Height, false, nullptr, +1);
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

  _initialBlockCount =
      SaturateToInt(static_cast<std::int64_t>(_activeBlocks.size()) + TotalPipeRemainingHp());
  RefreshInteractiveStates();
  _flowDirty = true;
  IsDirty = true;
  ++_topologyVersion;
}

BlockModel* BoardModel::AddBlock(GridCoord c, int color) {
  if (!InBounds(c)) return nullptr;
  BlockModel*& slot = _grid[IndexOf(c.X, c.Y)];
  if (slot != nullptr) {
    slot->Color = color;
    slot->State = BlockState::Idle;
    slot->ReviveInvincible = false;
    return slot;
  }
  BlockModel& block = _blockStore.emplace_back();
  block.X = c.X;
  block.Y = c.Y;
  block.Color = color;
  block.State = BlockState::Idle;
  block.ReviveInvincible = false;
  slot = &block;
  _activeBlocks.push_back(&block);
  return &block;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool BoardModel::InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < _cols && y < _rows; }
bool BoardModel::InBounds(GridCoord c) const { return InBounds(c.X, c.Y); }

BlockModel* BoardModel::QueryBlock(GridCoord c) const {
  if (!InBounds(c)) return nullptr;
  BlockModel* b = _grid[IndexOf(c.X, c.Y)];
  if (b == nullptr || b->State == BlockState::RemovedPassable) return nullptr;
  return b;
}

bool BoardModel::IsMaskCoverObstacle(GridCoord c) const {
  return InBounds(c) && _maskCoverRefCount[IndexOf(c.X, c.Y)] != 0;
}

bool BoardModel::IsMysteryCovered(GridCoord c) const {
  return InBounds(c) && _mysteryCoverRefCount[IndexOf(c.X, c.Y)] != 0;
}

bool BoardModel::IsPipeObstacle(GridCoord c) const {
  return InBounds(c) && _pipeObstacleRefCount[IndexOf(c.X, c.Y)] != 0;
}

MysteryMaskModel* BoardModel::MysteryOwnerAt(GridCoord c) const {
  return InBounds(c) ? _mysteryOwnerGrid[IndexOf(c.X, c.Y)] : nullptr;
}

bool BoardModel::IsSelectableBead(const BlockModel* b, bool allowReviveInvincible) {
  if (b == nullptr) return false;
  if (b->ReviveInvincible && !allowReviveInvincible) return false;
  return b->State == BlockState::Idle || b->State == BlockState::Interactive;
}

bool BoardModel::IsCarriableCell(GridCoord c, bool allowReviveInvincible) {
  const FlowField& flow = GetFlowField();
  if (!InBounds(c)) return false;
  if (flow.GetDist(c) < 0) return false;
  if (IsPipeObstacle(c) || IsMaskCoverObstacle(c)) return false;
  return IsSelectableBead(QueryBlock(c), allowReviveInvincible);
}

void BoardModel::MarkTopologyDirty() {
  _flowDirty = true;
  ++_topologyVersion;
}

bool BoardModel::ReserveCell(GridCoord c, bool allowReviveInvincible) {
  BlockModel* b = QueryBlock(c);
  if (!IsSelectableBead(b, allowReviveInvincible)) return false;
  if (IsPipeObstacle(c) || IsMaskCoverObstacle(c)) return false;
  b->State = BlockState::Reserved;
  IsDirty = true;
  return true;
}

void BoardModel::UnreserveCell(GridCoord c, int releaseMode) {
  BlockModel* b = QueryBlock(c);
  if (b == nullptr || b->State != BlockState::Reserved) return;
  b->State = releaseMode == 1 ? BlockState::Interactive : BlockState::Idle;
  RefreshInteractiveStates();
  MarkTopologyDirty();
  IsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Counts and collections

int BoardModel::CountRemainingBlocks() const { return static_cast<int>(_activeBlocks.size()); }

int BoardModel::CountUnreservedBlocks() const {
  int count = 0;
  for (const BlockModel* b : _activeBlocks) {
    if (b->State != BlockState::Reserved && b->State != BlockState::RemovedPassable) ++count;
  }
  return count;
}

std::map<int, int> BoardModel::CountRemainingBlocksByColor() const {
  std::map<int, int> counts;
  for (const BlockModel* b : _activeBlocks) {
    if (b->State != BlockState::RemovedPassable) ++counts[b->Color];
  }
  return counts;
}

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
  for (const BlockModel* b : _activeBlocks) {
    if (b->Color != color || b->ReviveInvincible) continue;
    if (b->State != BlockState::Idle && b->State != BlockState::Interactive) continue;
    const GridCoord c(b->X, b->Y);
    if (IsPipeObstacle(c) || IsMaskCoverObstacle(c)) continue;
    if (flow.GetDist(c) >= 0) return true;
  }
  return false;
}

int BoardModel::WholeLevelCompletedPercent() const {
  if (_initialBlockCount <= 0) return 100;
  const std::int64_t left = static_cast<std::int64_t>(CountRemainingBlocks()) + TotalPipeRemainingHp();
  const std::int64_t percent = (_initialBlockCount - left) * 100 / _initialBlockCount;
  return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

// ---------------------------------------------------------------------------------------------
// Removal chain

bool BoardModel::RemoveCell(GridCoord c, bool triggerKeyCheck) {
  BlockModel* b = QueryBlock(c);
  if (b == nullptr) return false;

  const int color = b->Color;
  _grid[IndexOf(c.X, c.Y)] = nullptr;
  RemoveFromActiveBlocks(b);
  EraseInvincibleTimer(c);
  MarkTopologyDirty();

  CheckAndRevealMasks(c);
  UpdateBiscuitAndGiftBoxOnBlockRemoved(color);
  TryPipeReplenish(c, color);
  RefreshInteractiveStates();
  MarkTopologyDirty();
  if (triggerKeyCheck) TryMatchKeyAndLock();
  IsDirty = true;
  return true;
}

void BoardModel::RemoveFromActiveBlocks(const BlockModel* block) { EraseFirst(_activeBlocks, block); }

void BoardModel::CheckAndRevealMasks(GridCoord removedCoord) {
  std::array<MysteryMaskModel*, 4> found{};
  std::size_t count = 0;
  for (const GridCoord& d : OrthDirs) {
    const std::int64_t nx = static_cast<std::int64_t>(removedCoord.X) + d.X;
    const std::int64_t ny = static_cast<std::int64_t>(removedCoord.Y) + d.Y;
    if (nx < 0 || ny < 0 || nx >= _cols || ny >= _rows) continue;
    MysteryMaskModel* owner = _mysteryOwnerGrid[IndexOf(static_cast<int>(nx), static_cast<int>(ny))];
    if (owner == nullptr || !owner->Alive) continue;
    if (std::find(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(count), owner) !=
        found.begin() + static_cast<std::ptrdiff_t>(count))
      continue;
    found[count++] = owner;
  }
  for (std::size_t i = 0; i < count; ++i) {
    MysteryMaskModel* mask = found[i];
    mask->Alive = false;
    ApplyMaskFootprint(mask->X, mask->Y, mask->Width, mask->Height, true, mask, -1);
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

template <typename Predicate>
void BoardModel::UpdateUnlockMaskGroup(std::vector<UnlockMaskModel*>& list, Predicate predicate) {
  if (list.empty()) return;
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
    if (OnUnlockMaskUnlocked) OnUnlockMaskUnlocked(*m);
  }
}

void BoardModel::ApplyMaskFootprint(int x0, int y0, int w, int h, bool isMystery, MysteryMaskModel* owner,
                                    int delta) {
  const ClippedRect r = Clip(x0, y0, w, h, _cols, _rows);
  if (r.Empty()) return;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) {
      const std::size_t i = IndexOf(x, y);
      _maskCoverRefCount[i] = std::max(0, _maskCoverRefCount[i] + delta);
      if (!isMystery) continue;
      _mysteryCoverRefCount[i] = std::max(0, _mysteryCoverRefCount[i] + delta);
      if (delta > 0) {
        _mysteryOwnerGrid[i] = owner;
      } else if (_mysteryOwnerGrid[i] == owner) {
        _mysteryOwnerGrid[i] = nullptr;
      }
    }
  }
}

void BoardModel::SetMaskCoverRangeState(int x0, int y0, int w, int h, bool cover) {
  const ClippedRect r = Clip(x0, y0, w, h, _cols, _rows);
  if (r.Empty()) return;
  for (int y = r.Y0; y < r.Y1; ++y) {
    for (int x = r.X0; x < r.X1; ++x) {
      const GridCoord c(x, y);
      BlockModel* b = QueryBlock(c);
      if (b == nullptr) continue;
      if (cover) {
        b->State = BlockState::CoveredByUnlockMask;
      } else if (!IsMaskCoverObstacle(c) && b->State == BlockState::CoveredByUnlockMask) {
        b->State = BlockState::Idle;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Keys

void BoardModel::TryMatchKeyAndLock() {
  if (!KeyLockMatchHandler || _keys.empty()) return;
  std::vector<KeyPixelModel*> refused;
  while (KeyPixelModel* key = GetFreeKeyPixel()) {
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
  for (KeyPixelModel* key : refused) key->Freed = false;
}

KeyPixelModel* BoardModel::GetFreeKeyPixel() {
  const FlowField& flow = GetFlowField();
  for (KeyPixelModel* key : _keys) {
    if (key->Freed) continue;
    const std::int64_t x0 = key->X, y0 = key->Y;
    const std::int64_t w = std::max(1, key->Width), h = std::max(1, key->Height);
    // A key whose ring of side cells reaches off the board is free at once (off-board cells are
    // open); only a key well inside the board needs its side cells looked at, and then every one
    // of them lies on the board, so the loops stay within its size whatever the level file says.
    if (x0 - 1 < 0 || x0 + w > _cols - 1 || y0 - 1 < 0 || y0 + h > _rows - 1) return key;
    bool free = false;
    for (std::int64_t x = x0; x < x0 + w && !free; ++x) {
      free = IsKeyNeighborFree(flow, x, y0 + h) || IsKeyNeighborFree(flow, x, y0 - 1);
    }
    for (std::int64_t y = y0; y < y0 + h && !free; ++y) {
      free = IsKeyNeighborFree(flow, x0 - 1, y) || IsKeyNeighborFree(flow, x0 + w, y);
    }
    if (free) return key;
  }
  return nullptr;
}

bool BoardModel::IsKeyNeighborFree(const FlowField& flow, std::int64_t nx, std::int64_t ny) const {
  if (nx < 0 || ny < 0 || nx >= _cols || ny >= _rows) return true;
  const GridCoord c(static_cast<int>(nx), static_cast<int>(ny));
  return QueryBlock(c) == nullptr && flow.GetDist(c) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Invincibility timers

void BoardModel::SetInvincibleTimer(GridCoord c, float seconds) {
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
  EraseInvincibleTimer(c);
  BlockModel* b = QueryBlock(c);
  if (b == nullptr || !b->ReviveInvincible) return;
  b->ReviveInvincible = false;
  RefreshInteractiveStates();
  MarkTopologyDirty();
  IsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Pipes

void BoardModel::RebuildPipeObstacleIndex() {
  std::fill(_pipeObstacleRefCount.begin(), _pipeObstacleRefCount.end(), 0);
  for (const PipeModel* pipe : _pipes) {
    if (!pipe->Alive) continue;
    const int w = std::max(1, pipe->Width);
    const ClippedRect r = Clip(pipe->X, pipe->Y, w, w, _cols, _rows);
    if (r.Empty()) continue;
    for (int y = r.Y0; y < r.Y1; ++y) {
      for (int x = r.X0; x < r.X1; ++x) ++_pipeObstacleRefCount[IndexOf(x, y)];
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
  for (PipeModel* p : _pipes) {
    if (p->Alive && p->CurrentStageColor() == color) {
      pipe = p;
      break;
    }
  }
  if (pipe == nullptr) return;
  pipe->ConsumeOne();
  if (!pipe->Alive) {
    RebuildPipeObstacleIndex();
    MarkTopologyDirty();
  }
  BlockModel* b = AddBlock(coord, color);
  if (b == nullptr) return;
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

int BoardModel::ConsumePipePixelsByColor(int color) {
  if (color < 0) return 0;
  std::int64_t sum = 0;
  for (PipeModel* pipe : _pipes) {
    if (pipe->Alive) sum += pipe->RemoveColor(color);
  }
  if (sum <= 0) return 0;
  RebuildPipeObstacleIndex();
  MarkTopologyDirty();
  RefreshInteractiveStates();
  IsDirty = true;
  return SaturateToInt(sum);
}

// ---------------------------------------------------------------------------------------------
// Flow field and interactive fill

const FlowField& BoardModel::GetFlowField() {
  if (_flowDirty) {
    FlowFieldService::BuildInto(*this, _flowField);
    _flowDirty = false;
  }
  return _flowField;
}

bool BoardModel::IsEmptyWalkable(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= _cols || y >= _rows) return true;
  const std::size_t i = IndexOf(static_cast<int>(x), static_cast<int>(y));
  const BlockModel* b = _grid[i];
  if (b != nullptr && b->State != BlockState::RemovedPassable) return false;
  return _pipeObstacleRefCount[i] == 0 && _maskCoverRefCount[i] == 0;
}

void BoardModel::RefreshInteractiveStates() {
  if (_cols <= 0 || _rows <= 0) return;

  int minX = std::numeric_limits<int>::max(), minY = std::numeric_limits<int>::max();
  int maxX = std::numeric_limits<int>::min(), maxY = std::numeric_limits<int>::min();
  bool any = false;
  for (const BlockModel* b : _activeBlocks) {
    if (b->State == BlockState::RemovedPassable) continue;
    any = true;
    minX = std::min(minX, b->X);
    maxX = std::max(maxX, b->X);
    minY = std::min(minY, b->Y);
    maxY = std::max(maxY, b->Y);
  }
  if (!any) return;

  // The box padded by one cell; it may reach off the board, where every cell is open.
  const std::int64_t padMinX = static_cast<std::int64_t>(minX) - 1;
  const std::int64_t padMinY = static_cast<std::int64_t>(minY) - 1;
  const int pw = maxX - minX + 3;
  const int ph = maxY - minY + 3;
  const std::size_t boxCells = static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph);
  if (_fillVisited.size() < boxCells) _fillVisited.resize(boxCells);
  if (_fillQueue.size() < boxCells) _fillQueue.resize(boxCells);
  std::fill(_fillVisited.begin(), _fillVisited.begin() + static_cast<std::ptrdiff_t>(boxCells), 0);

  // 0 not looked at yet, 1 reached, 2 not walkable (so each cell is classified once).
  std::uint8_t* visited = _fillVisited.data();
  int* queue = _fillQueue.data();
  std::size_t head = 0, tail = 0;
  auto local = [pw](int lx, int ly) { return lx + pw * ly; };
  auto enqueue = [&](int lx, int ly) {
    const int li = local(lx, ly);
    if (visited[li] != 0) return;
    if (!IsEmptyWalkable(padMinX + lx, padMinY + ly)) {
      visited[li] = 2;
      return;
    }
    visited[li] = 1;
    queue[tail++] = li;
  };

  for (int lx = 0; lx < pw; ++lx) {
    enqueue(lx, 0);
    enqueue(lx, ph - 1);
  }
  for (int ly = 1; ly < ph - 1; ++ly) {
    enqueue(0, ly);
    enqueue(pw - 1, ly);
  }
  while (head < tail) {
    const int li = queue[head++];
    const int ly = li / pw, lx = li - ly * pw;
    if (ly + 1 < ph) enqueue(lx, ly + 1);
    if (ly > 0) enqueue(lx, ly - 1);
    if (lx > 0) enqueue(lx - 1, ly);
    if (lx + 1 < pw) enqueue(lx + 1, ly);
  }

  for (BlockModel* b : _activeBlocks) {
    if (b->State != BlockState::Idle && b->State != BlockState::Interactive) continue;
    const std::size_t i = IndexOf(b->X, b->Y);
    if (_maskCoverRefCount[i] != 0 || _pipeObstacleRefCount[i] != 0) {
      b->State = BlockState::Idle;
      continue;
    }
    // Every neighbour of a block lies inside the padded box.
    const int lx = static_cast<int>(b->X - padMinX), ly = static_cast<int>(b->Y - padMinY);
    const bool touchesOpen = visited[local(lx, ly + 1)] == 1 || visited[local(lx, ly - 1)] == 1 ||
                             visited[local(lx - 1, ly)] == 1 || visited[local(lx + 1, ly)] == 1;
    b->State = touchesOpen ? BlockState::Interactive : BlockState::Idle;
  }
}

}  // namespace Brindlemoor::Core
