#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/session/Event.h"
#include "core/session/PropInfo.h"
#include "core/session/PropType.h"
#include "core/session/SessionStatus.h"
#include "core/values/ArtConfigData.h"
#include "core/values/Float2.h"
#include "core/values/GlobalGroupConfig.h"
#include "core/values/GridCoord.h"
#include "core/values/LevelConfigData.h"
#include "core/values/ZipLevelStore.h"
#include "core/warehouse/OpsModel.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/TrainController.h"

namespace Brindlemoor::Core {

// The one object of the rules library that the presentation talks to: owns the four models of a
// level (never replaced, re-initialised in place at every start), the coins, the prop charges
// and the level's status, and raises the events the presentation reacts to.
class GameSessionController {
 public:
  static constexpr float DefaultFailDebounceSeconds = 0.45f;
  static constexpr int DefaultReviveCoinCost = 900;
  static constexpr int DefaultTrayExpandCoinCost = 900;
  static constexpr int WinCoinReward = 100;

  // The store and the art values must outlive the session. Null art values mean the shared
  // defaults; seed 0 gives the workers an unpredictable generator.
  GameSessionController(const ZipLevelStore& levelStore, const ArtConfigData* art, int seed);
  GameSessionController(const GameSessionController&) = delete;
  GameSessionController& operator=(const GameSessionController&) = delete;
  ~GameSessionController();

  const ArtConfigData& Art() const { return *_art; }
  const ZipLevelStore& LevelStore() const { return *_levelStore; }
  BoardModel& Board() { return *_board; }
  const BoardModel& Board() const { return *_board; }
  OpsModel& Ops() { return *_ops; }
  const OpsModel& Ops() const { return *_ops; }
  TrainController& Trains() { return *_trains; }
  const TrainController& Trains() const { return *_trains; }
  HamalSimulation& Hamal() { return *_hamal; }
  const HamalSimulation& Hamal() const { return *_hamal; }

  int CurrentGroupId() const { return _currentGroupId; }
  int CurrentLevelNumber() const { return _currentLevelNumber; }
  const std::string& CurrentResolvedLevelPath() const { return _currentResolvedLevelPath; }
  // Null before the first level.
  const LevelConfigData* CurrentLevelConfig() const { return _currentLevelConfig.get(); }
  const GlobalGroupConfig* CurrentGroupConfig() const { return _currentGroupConfig.get(); }
  SessionStatus Status() const { return _status; }
  PropType ActiveSelectionProp() const { return _activeSelectionProp; }

  // Anyone may change these (the HUD's sandbox switch does).
  int Coins = 100;
  bool SandboxPropsUnlocked = false;
  // Indexed by PropType value; only the rows' Count is meant to change.
  std::array<PropInfo, 4> Props = PropInfo::DefaultTable();

  Event<const std::string&> OnToast;
  Event<const std::string&> OnPlaySfx;
  Event<const KeyLockMatchRequest&, int> OnKeyMatchedLock;
  Event<const std::vector<int>&> OnSuperPigClearedUnits;
  Event<const std::vector<GridCoord>&, int> OnSuperPigClearedCells;
  Event<const std::vector<ReviveEntry>&> OnReviveExecuted;
  Event<int> OnUnitShook;
  Event<> OnLevelStarted;
  Event<> OnLevelWon;
  Event<> OnLevelFailed;

  // Level start and restart. A level that fails to load raises the store's error and leaves the
  // session on the level it had.
  void StartLevel(int groupId, int levelNumber1Based);
  void RestartLevel();
  void StartLevelByPath(const std::string& relPath, int randomAlgorithm, int trayPropLimit,
                        int displayLevelNum);

  void ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                         const std::vector<Float2>* slotWorldPositions,
                         const std::vector<Float2>* carriageDropPositions,
                         const std::vector<Float2>* carriageInteriorPositions, Float2 bridgeSouthWorld,
                         Float2 bridgeNorthWorld);
  void ConfigureGeometry(const BoardTransform& boardTransform, Float2 boardAreaOriginInWorld,
                         const std::vector<Float2>* slotWorldPositions,
                         const std::vector<Float2>* carriageDropPositions, Float2 bridgeEntryWorld);

  // The board's answer when it offers a free key to the warehouse's front locks.
  bool HandleKeyLockMatch(const KeyLockMatchRequest& req);

  // One frame of the level; a frame time that is not a finite number of at least 0 is no time.
  void Tick(float frameTime);
  // Manual speed 1 <-> 2; true when it is now 2.
  bool ToggleSpeedBoost();

  bool IsPropUnlocked(PropType type) const;
  bool TryUseOrToggleProp(PropType type, bool allowCoinPurchase);
  void CancelActivePropSelection();
  PigActivationResult TryTapWarehouseUnit(int unitId, bool instantPark);
  bool ExecuteSuperPigOnBoardCoord(GridCoord c);
  bool ExecuteSuperPigOnColor(int color);
  bool TryExpandTrayByCoins();
  bool TryApplyRevive(bool freeOrAd);

 private:
  void InitializeCurrentLevel();
  void CheckWinOrFail(float dt);
  void ConsumePropCharge(PropType type);
  void Toast(const std::string& text);
  void RefuseWithToast(const std::string& text);
  void Sfx(const char* key);

  const ZipLevelStore* _levelStore;
  const ArtConfigData* _art;
  std::unique_ptr<BoardModel> _board;
  std::unique_ptr<OpsModel> _ops;
  std::unique_ptr<TrainController> _trains;
  std::unique_ptr<HamalSimulation> _hamal;

  int _currentGroupId = 11;
  int _currentLevelNumber = 1;
  std::string _currentResolvedLevelPath;
  std::shared_ptr<const LevelConfigData> _currentLevelConfig;
  std::shared_ptr<const GlobalGroupConfig> _currentGroupConfig;
  SessionStatus _status = SessionStatus::Playing;
  PropType _activeSelectionProp = PropType::None;
  float _failDebounceTimer = 0.0f;
};

}  // namespace Brindlemoor::Core
