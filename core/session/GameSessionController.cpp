/*
 * Runs a play session: it owns the board, warehouse, train and worker models, starts levels on
 * them, steps them and turns the player's props, coins and revives into changes of the models. A
 * level start first stores the level's description and settings, then resets the models from them,
 * so a restart can reuse what is held. Each tick while playing steps the models and then checks
 * for a win or a lasting deadlock, which ends play until a level starts or a revive succeeds.
 * Player actions share the fail timer with that check and clear it when they succeed. Sounds,
 * toasts and results leave through events.
 */
#include "core/session/GameSessionController.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/values/FrameTime.h"

namespace Brindlemoor::Core {

namespace {

// Must hold before PropIndex is used on Props: a type outside 0 to 3 has no row there.
bool IsPropIndex(PropType type) {
  const int v = static_cast<int>(type);
  return v >= 0 && v < 4;
}

int PropIndex(PropType type) { return static_cast<int>(type); }

// 32-bit arithmetic that wraps instead of overflowing (level files and the public balance may
// hold any value).
int WrappingAdd(int a, int b) {
  // Signed overflow is undefined, while unsigned sums wrap modulo 2^32: 2147483647 + 1 comes back
  // as -2147483648.
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int WrappingSub(int a, int b) {
  return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

// The store and the art settings are kept by address, so both must outlive the session; a null art
// selects the shared defaults.
GameSessionController::GameSessionController(const ZipLevelStore& levelStore, const ArtConfigData* art,
                                             int seed)
    : _levelStore(&levelStore), _art(art != nullptr ? art : &ArtConfigData::Default()) {
  _board = std::make_unique<BoardModel>();
  _ops = std::make_unique<OpsModel>();
  _trains = std::make_unique<TrainController>();
  // Comes last because the simulation is handed references to the other three models, which must
  // already exist.
  _hamal = std::make_unique<HamalSimulation>(_art, *_board, *_ops, *_trains, seed);

  // Plain assignment: whatever the models held before is replaced.
  _board->KeyLockMatchHandler = [this](const KeyLockMatchRequest& req) { return HandleKeyLockMatch(req); };
  _board->OnMysteryMaskRevealed = nullptr;
  _board->OnUnlockMaskUnlocked = [this](const UnlockMaskModel&) { Sfx("sfx_unlock"); };
  _hamal->OnWorkerPickedPixel = [this](const WorkerInstance&) { Sfx("sfx_pixel_pickup"); };
  _hamal->OnWorkerEnteredTrain = [this](const WorkerInstance&) { Sfx("sfx_train_load"); };
  _trains->OnTrainDepartedAndNextPromoted = [this](int nextIndex) {
    // -1 follows the last train and the departure of all trains at a win.
    if (nextIndex >= 0) Sfx("sfx_train_arrive");
  };
}

GameSessionController::~GameSessionController() = default;

void GameSessionController::Toast(const std::string& text) { OnToast.Raise(text); }

// A refusal the player should see: the toast first, then the shake sound.
void GameSessionController::RefuseWithToast(const std::string& text) {
  Toast(text);
  Sfx("sfx_locked_shake");
}

void GameSessionController::Sfx(const char* key) {
  if (OnPlaySfx.HasListeners()) OnPlaySfx.Raise(std::string(key));
}

// ---------------------------------------------------------------------------------------------
// Level start and restart

void GameSessionController::StartLevel(int groupId, int levelNumber1Based) {
  // Groups other than 4 and 1 are played as group 11, and levels start at 1: a request for group
  // 7, level 0 starts group 11, level 1.
  const int group = (groupId == 4 || groupId == 1) ? groupId : 11;
  const int level = std::max(1, levelNumber1Based);
  // Load first: a level that fails to load must leave the session on the level it had, so that
  // a later restart never mixes the old description with the new group and number.
  const GlobalGroupConfig& groupConfig = _levelStore->GetGroupConfig(group);
  std::optional<std::string> resolvedPath;
  std::shared_ptr<const LevelConfigData> loaded = _levelStore->LoadLevelShared(group, level, resolvedPath);

  _currentGroupId = group;
  _currentLevelNumber = level;
  // The store's own settings object (the store outlives the session), not a copy.
  _currentGroupConfig = std::shared_ptr<const GlobalGroupConfig>(std::shared_ptr<const void>(), &groupConfig);
  _currentLevelConfig = std::move(loaded);
  _currentResolvedLevelPath = resolvedPath.value_or(std::string());
  InitializeCurrentLevel();
}

void GameSessionController::RestartLevel() {
  // With a level held, the restart reuses its description and settings and reads nothing from the
  // store. Without one, it loads the level of the stored group and number.
  if (!_currentLevelConfig) {
    StartLevel(_currentGroupId, _currentLevelNumber);
    return;
  }
  InitializeCurrentLevel();
}

// Builds settings from the arguments instead of looking up a group; the stored group id keeps its
// earlier value. The display number becomes the current level number, so prop unlocking goes by
// it.
void GameSessionController::StartLevelByPath(const std::string& relPath, int randomAlgorithm,
                                             int trayPropLimit, int displayLevelNum) {
  auto groupConfig = std::make_shared<GlobalGroupConfig>();
  groupConfig->TrayPropLimit = trayPropLimit;
  groupConfig->RandomAlgorithm = randomAlgorithm;
  // Loaded into a local before a member changes, so a load that throws leaves the previous level
  // in place.
  LevelConfigData loaded = _levelStore->LoadByPath(relPath);

  _currentResolvedLevelPath = relPath;
  _currentLevelNumber = std::max(1, displayLevelNum);
  _currentGroupConfig = std::move(groupConfig);
  _currentLevelConfig = std::make_shared<const LevelConfigData>(std::move(loaded));
  InitializeCurrentLevel();
}

// Common end of all level starts; needs _currentLevelConfig to be set, since it is dereferenced
// unchecked. Coins and prop charges are left alone, so they carry over into the next level or a
// restart.
void GameSessionController::InitializeCurrentLevel() {
  _failDebounceTimer = 0.0f;
  _status = SessionStatus::Playing;
  _activeSelectionProp = PropType::None;
  _board->LaunchLevel(*_currentLevelConfig);
  _ops->InitLevel(*_currentLevelConfig);
  // Has to follow LaunchLevel, because the trains are set up from the block count of the newly
  // launched board.
  _trains->Init(_board->InitialBlockCount(), 0);
  _hamal->ResetForLevel(_currentGroupConfig ? _currentGroupConfig->RandomAlgorithm : 0);
  // Keys free at the start open their locks now, before the views are bound to the level.
  _board->TryMatchKeyAndLock();
  OnLevelStarted.Raise();
}

void GameSessionController::ConfigureGeometry(const BoardTransform& boardTransform,
                                              Float2 boardAreaOriginInWorld,
                                              const std::vector<Float2>* slotWorldPositions,
                                              const std::vector<Float2>* carriageDropPositions,
                                              const std::vector<Float2>* carriageInteriorPositions,
                                              Float2 bridgeSouthWorld, Float2 bridgeNorthWorld) {
  _hamal->ConfigureGeometry(boardTransform, boardAreaOriginInWorld, slotWorldPositions, carriageDropPositions,
                            carriageInteriorPositions, bridgeSouthWorld, bridgeNorthWorld);
}

void GameSessionController::ConfigureGeometry(const BoardTransform& boardTransform,
                                              Float2 boardAreaOriginInWorld,
                                              const std::vector<Float2>* slotWorldPositions,
                                              const std::vector<Float2>* carriageDropPositions,
                                              Float2 bridgeEntryWorld) {
  _hamal->ConfigureGeometry(boardTransform, boardAreaOriginInWorld, slotWorldPositions, carriageDropPositions,
                            bridgeEntryWorld);
}

// Called by the board for each key it offers. Only the key's colour is compared, and true is
// returned only once a lock has really been removed; otherwise neither the sound nor the event is
// raised.
bool GameSessionController::HandleKeyLockMatch(const KeyLockMatchRequest& req) {
  const int lockId = _ops->MatchFirstRowLockForKey(req.Color);
  if (lockId < 0) return false;
  if (!_ops->RemoveLock(lockId)) return false;
  Sfx("sfx_key_match");
  OnKeyMatchedLock.Raise(req, lockId);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tick, win and loss

void GameSessionController::Tick(float frameTime) {
  // A won or failed level stands still here; a level start or a successful revive sets Playing
  // again.
  if (_status != SessionStatus::Playing) return;
  const float dt = UsableFrameTime(frameTime);
  // Before the first level the models hold nothing to step.
  if (!_currentLevelConfig) return;
  // While the player chooses a super pig target, units and workers stand still. The check below
  // still runs and keeps the fail timer at 0, because an active selection never counts as stuck.
  if (_activeSelectionProp != PropType::SuperPig) {
    _ops->StepAnimations(dt * _hamal->EffectiveSpeedMultiplier());
    _hamal->Step(dt);
  }
  CheckWinOrFail(dt);
}

void GameSessionController::CheckWinOrFail(float dt) {
  // An empty board is not enough: a pipe with content left could still bring blocks, and a worker
  // may still be under way. The win is tested before the deadlock, so a full tray on the last tick
  // cannot turn it into a loss.
  if (_board->CountRemainingBlocks() == 0 && _board->TotalPipeRemainingHp() == 0 &&
      _hamal->ActiveWorkerCount() == 0) {
    // The status changes before the events are raised, so listeners already see the level as won
    // and the reward is paid once.
    _status = SessionStatus::Won;
    _activeSelectionProp = PropType::None;
    _trains->DepartAll();
    Coins = WrappingAdd(Coins, WinCoinReward);
    Sfx("sfx_win");
    OnLevelWon.Raise();
    return;
  }

  // Stuck means that nothing in motion could still change the position: no prop being aimed, no
  // active worker, no tray pig able to spawn one and no unit on its way to the tray. Only then
  // does a full tray or a deadlocked first row count.
  const bool stuck = _activeSelectionProp == PropType::None && _hamal->ActiveWorkerCount() == 0 &&
                     !_hamal->HasAnySpawnableTrayPig() && _ops->CountMovingToTray() == 0 &&
                     (_ops->IsParkingTrayFull() || _ops->IsFirstRowAllLinkedDeadlock() ||
                      _ops->IsFirstRowAllLocksDeadlock());
  if (!stuck) {
    _failDebounceTimer = 0.0f;
    return;
  }
  // Only an unbroken run of stuck ticks adds up: five ticks of 0.02 give 0.1, and one tick that is
  // not stuck puts the timer back to 0.
  _failDebounceTimer += dt;
  if (_failDebounceTimer >= DefaultFailDebounceSeconds) {
    _status = SessionStatus::ParkingFail;
    Sfx("sfx_ui_popup");
    OnLevelFailed.Raise();
  }
}

bool GameSessionController::ToggleSpeedBoost() {
  // The multiplier switches between 1 and 2; comparing with 1.5 tells them apart without testing
  // floats for equality. The returned value is the new state, true for boosted.
  _hamal->ManualSpeedMultiplier = _hamal->ManualSpeedMultiplier > 1.5f ? 1.0f : 2.0f;
  Sfx("sfx_ui_switch");
  return _hamal->ManualSpeedMultiplier > 1.5f;
}

// ---------------------------------------------------------------------------------------------
// Props, coins and revive

bool GameSessionController::IsPropUnlocked(PropType type) const {
  // Answers before the index test, so the sandbox reports true even for a type without a row;
  // callers that index Props must test the type themselves.
  if (SandboxPropsUnlocked) return true;
  if (!IsPropIndex(type)) return false;
  return _currentLevelNumber >= Props[PropIndex(type)].UnlockLevel;
}

void GameSessionController::ConsumePropCharge(PropType type) {
  if (!IsPropIndex(type)) return;
  PropInfo& row = Props[PropIndex(type)];
  if (row.Count > 0) --row.Count;
}

// True means that the prop took effect or that its target selection began. False covers refusals
// and also the second press that switches a selection off.
bool GameSessionController::TryUseOrToggleProp(PropType type, bool allowCoinPurchase) {
  if (!IsPropIndex(type) || _status != SessionStatus::Playing) return false;
  // Without a level there is nothing a prop could act on.
  if (!_currentLevelConfig) return false;
  PropInfo& row = Props[PropIndex(type)];

  if (!IsPropUnlocked(type)) {
    RefuseWithToast("Unlocks at Level " + std::to_string(row.UnlockLevel));
    return false;
  }
  // Tested before charges and coins, so leaving a selection costs nothing and works with no charge
  // left.
  if (_activeSelectionProp == type) {
    _activeSelectionProp = PropType::None;
    return false;
  }
  if (row.Count < 1) {
    // Buying adds a charge that the prop then uses like an owned one: 100 coins at a price of 60
    // become 40, and the count goes from 0 to 1. If the prop is refused further down, the bought
    // charge stays in the count.
    if (allowCoinPurchase && Coins >= row.CoinPrice) {
      Coins -= row.CoinPrice;
      ++row.Count;
    } else {
      RefuseWithToast("Need " + std::to_string(row.CoinPrice) + " coins");
      return false;
    }
  }

  switch (type) {
    case PropType::TrayExpand: {
      int limit = 3;
      if (!SandboxPropsUnlocked) {
        const int groupLimit = _currentGroupConfig ? std::max(1, _currentGroupConfig->TrayPropLimit) : 1;
        // The larger of the group's limit and the slots missing to 8: a level with 5 slots and a
        // group limit of 1 gives max(1, 3) = 3. A level with 8 or more slots falls back to the
        // group's limit.
        limit = std::max(groupLimit, WrappingSub(8, _currentLevelConfig->TraySlotCount));
      }
      limit = std::max(1, limit);
      if (_ops->TryExpandTraySlot(limit)) {
        ConsumePropCharge(PropType::TrayExpand);
        Sfx("sfx_prop_tray");
        _failDebounceTimer = 0.0f;
        return true;
      }
      RefuseWithToast("Max tray slots (8) reached");
      return false;
    }
    case PropType::Shuffle:
      if (_ops->CanShuffleWarehouse() && _ops->ShuffleWarehouse(nullptr)) {
        ConsumePropCharge(PropType::Shuffle);
        Sfx("sfx_prop_shuffle");
        _failDebounceTimer = 0.0f;
        return true;
      }
      RefuseWithToast("Nothing to shuffle");
      return false;
    case PropType::Grab:
      // Only starts the selection; the charge is taken in TryTapWarehouseUnit once a unit is
      // accepted.
      if (_ops->HasAnyWarehouseUnits() && _ops->CountAvailableSlots() > 0) {
        _activeSelectionProp = PropType::Grab;
        Sfx("sfx_ui_click");
        return true;
      }
      RefuseWithToast("No free tray slot for Grab");
      return false;
    case PropType::SuperPig:
      // The charge is taken in ExecuteSuperPigOnColor, so cancelling before a target is chosen
      // keeps it.
      _activeSelectionProp = PropType::SuperPig;
      Sfx("sfx_ui_click");
      return true;
    case PropType::None:
      break;
  }
  return false;
}

void GameSessionController::CancelActivePropSelection() {
  _activeSelectionProp = PropType::None;
  Sfx("sfx_ui_click");
}

PigActivationResult GameSessionController::TryTapWarehouseUnit(int unitId, bool instantPark) {
  if (_status != SessionStatus::Playing) return PigActivationResult{};

  // Here the tap only picks a colour. The result stays at its default even when the colour was
  // cleared, so callers learn of the clearing from the events. A mystery unit or one that is no
  // shooter leaves the selection on.
  if (_activeSelectionProp == PropType::SuperPig) {
    const WarehouseUnitModel* unit = _ops->GetUnit(unitId);
    if (unit != nullptr && unit->IsShooter() && !unit->IsMystery) ExecuteSuperPigOnColor(unit->Color);
    return PigActivationResult{};
  }

  const bool grab = _activeSelectionProp == PropType::Grab;
  PigActivationResult result = _ops->TryActivateUnit(unitId, grab, instantPark);
  if (result.Accepted) {
    _failDebounceTimer = 0.0f;
    Sfx(grab ? "sfx_prop_grab" : "sfx_pig_move");
    // A rejected tap keeps both the charge and the selection, so the player can try another unit.
    if (grab) {
      ConsumePropCharge(PropType::Grab);
      _activeSelectionProp = PropType::None;
    }
    _hamal->TryApplyPostExitSpeedBoost();
  } else if (result.ShookRejected) {
    Sfx("sfx_locked_shake");
    OnUnitShook.Raise(unitId);
  }
  return result;
}

bool GameSessionController::ExecuteSuperPigOnBoardCoord(GridCoord c) {
  if (_status != SessionStatus::Playing || _activeSelectionProp != PropType::SuperPig) return false;
  const BlockModel* block = _board->QueryBlock(c);
  // A block under a mystery mask or an unopened cover cannot be chosen; the selection stays on for
  // another try.
  if (block == nullptr || _board->IsMysteryCovered(c) || _board->IsMaskCoverObstacle(c)) return false;
  return ExecuteSuperPigOnColor(block->Color);
}

// Does not test that the super pig is selected; both callers do so first. Clears the colour from
// the board, the pipes and the units, then takes one charge.
bool GameSessionController::ExecuteSuperPigOnColor(int color) {
  if (color < 0 || _status != SessionStatus::Playing) return false;
  if (!_currentLevelConfig) return false;

  _hamal->CancelWorkersForColor(color);
  // The list is fixed before the first removal, so blocks refilled during the loop are not visited
  // here and fall to the sweep below.
  const std::vector<GridCoord> cells = _board->CollectCollectibleCoordsByColor(color);
  int removed = 0;
  for (const GridCoord& c : cells) {
    if (_board->RemoveCell(c, false)) ++removed;
  }
  _board->TryMatchKeyAndLock();
  const int pipe = _board->ConsumePipePixelsByColor(color);

  // Each removal above may have let a pipe refill its cell with the same colour, and a removal
  // may have opened a gift box or biscuit over blocks of the colour. The pipes now hold none of
  // it any more and no unit will be left to fetch it, so sweep until nothing collectible of the
  // colour remains. A refill already came out of the pipe's content, so each block counts once.
  std::vector<GridCoord> reported = cells;
  // Collects afresh in each round, because a removal can uncover more blocks. It ends on a round
  // that removes nothing, so cells that refuse removal cannot keep it running.
  for (;;) {
    const std::vector<GridCoord> rest = _board->CollectCollectibleCoordsByColor(color);
    int sweptNow = 0;
    for (const GridCoord& c : rest) {
      if (_board->RemoveCell(c, false)) ++sweptNow;
      // A refilled cell is removed more than once but reported to listeners once.
      if (std::find(reported.begin(), reported.end(), c) == reported.end()) reported.push_back(c);
    }
    if (sweptNow == 0) break;
    removed += sweptNow;
    _board->TryMatchKeyAndLock();
  }

  const std::vector<int> ids = _ops->RemovePigsBySuperPig(color);
  // Blocks taken off the board and content taken out of pipes will not be delivered, so the trains
  // must stop expecting both. With 6 blocks and 5 in a pipe, one refill during the first loop
  // gives 6 removed, 4 from the pipe and 1 swept: 11, the same as 6 + 5.
  _trains->DiscardUndeliveredBlocks(removed + pipe);

  _activeSelectionProp = PropType::None;
  ConsumePropCharge(PropType::SuperPig);
  _failDebounceTimer = 0.0f;

  Sfx("sfx_prop_superpig");
  OnSuperPigClearedCells.Raise(reported, color);
  OnSuperPigClearedUnits.Raise(ids);
  _hamal->TryApplyPostExitSpeedBoost();
  return true;
}

// Pays coins directly, without looking at prop charges, unlock levels or the group's limit. Coins
// are deducted only after the tray has grown.
bool GameSessionController::TryExpandTrayByCoins() {
  if (_status != SessionStatus::Playing) return false;
  if (!_currentLevelConfig) return false;
  if (Coins < DefaultTrayExpandCoinCost) {
    RefuseWithToast("Need " + std::to_string(DefaultTrayExpandCoinCost) + " coins");
    return false;
  }
  if (_ops->TryExpandTraySlot(3)) {
    Coins -= DefaultTrayExpandCoinCost;
    Sfx("sfx_prop_tray");
    _failDebounceTimer = 0.0f;
    return true;
  }
  RefuseWithToast("Max tray slots (8) reached");
  return false;
}

// Works on the tray units chosen for removal and needs a loaded level, but does not ask for a
// failed status.
bool GameSessionController::TryApplyRevive(bool freeOrAd) {
  if (!_currentLevelConfig) return false;
  const std::vector<ReviveEntry> entries = _ops->CollectReviveEntries(_art->ReviveDiscRemoveCount);
  // Comes before the payment, so a revive with nothing to remove costs nothing.
  if (entries.empty()) return false;
  if (!freeOrAd) {
    if (Coins < DefaultReviveCoinCost) {
      Toast("Need " + std::to_string(DefaultReviveCoinCost) + " coins");
      return false;
    }
    Coins -= DefaultReviveCoinCost;
  }

  // Colour totals in the order the colours first occur.
  std::vector<std::pair<int, int>> totals;
  for (const ReviveEntry& e : entries) {
    _ops->DepleteAndRemoveFromTray(e.UnitId, true);
    // Such a unit still leaves the tray above, but claims no blocks from the board.
    if (e.RemainingAmmo < 1 || e.Color < 0) continue;
    auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == e.Color; });
    if (it == totals.end()) {
      totals.emplace_back(e.Color, e.RemainingAmmo);
    } else {
      // Ammo of equal colours is added up: entries of colour 2 with 10, colour 5 with 4 and colour
      // 2 with 6 give the totals 2:16 and 5:4.
      it->second += e.RemainingAmmo;
    }
  }
  int removed = 0;
  for (const auto& [color, total] : totals) {
    for (const GridCoord& c : _board->CollectReviveTargetsForColor(color, total)) {
      // Counts only removals that succeeded, since the trains are told to drop exactly this
      // number.
      if (_board->RemoveCell(c, false)) ++removed;
    }
  }
  _board->TryMatchKeyAndLock();
  _trains->DiscardUndeliveredBlocks(removed);

  // Set before the event is raised, so listeners find the level playing again; with the timer at
  // 0, a position that is still stuck must last the full delay before it fails again.
  _status = SessionStatus::Playing;
  _failDebounceTimer = 0.0f;
  Sfx("sfx_prop_superpig");
  OnReviveExecuted.Raise(entries);
  _hamal->TryApplyPostExitSpeedBoost();
  return true;
}

}  // namespace Brindlemoor::Core
