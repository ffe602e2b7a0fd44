#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board/BoardTransform.h"
#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/Float2.h"
#include "core/values/ZipLevelStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "presentation/hud/GameHudController.h"
#include "presentation/services/AudioController.h"
#include "presentation/services/IHudHost.h"
#include "presentation/services/PlayfieldLayout.h"
#include "presentation/shell/GameInputHandler.h"
#include "presentation/views/BoardRenderer.h"
#include "presentation/views/TrainView.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "presentation/views/WorkerPoolView.h"

namespace Brindlemoor::Presentation {

// The one component the scene must hold: its creation starts the game (resources, the session,
// camera, background, the other components, event wiring, stored progress, the first level);
// every frame it watches the screen and advances the session. It owns the session for the
// life of the program.
class GameBootstrap : public Engine::Component, public IHudHost {
public:
  static constexpr int DesignWidth = 1080;
  static constexpr int DesignHeight = 1920;
  static constexpr int DefaultBoardWidth = 886;
  // Longest frame the session is advanced by: a stall (window drag, breakpoint) must not jump
  // the workers across the board.
  static constexpr float MaxFrameTime = 0.05f;
  // Where a player without stored progress, or with progress that no longer loads, starts.
  static constexpr int FirstGroup = 11;
  static constexpr int FirstLevel = 1;
  static constexpr int SaveVersion = 2;

  // Stored settings.
  static constexpr const char* KeySaveVersion = "kvr_save_ver";
  static constexpr const char* KeyGroup = "kvr_group";
  static constexpr const char* KeyLevel = "kvr_level";
  static constexpr const char* KeySpeed2x = "kvr_speed2x";

  // Set by the creation callback, before start-up runs; never cleared.
  static GameBootstrap* Instance() { return _instance; }

  // The workers' seed the session is made with; 0 gives an unpredictable one. Set before the
  // bootstrap is added to the scene (the command line's --seed).
  static void SetSessionSeed(int seed) { _sessionSeed = seed; }
  // Starts reading and decoding, on other threads, what the first frame needs from disk: the art
  // set the screen's size takes (atlases and manifests), the single pictures shown at once and
  // the level bundle. Called as soon as the window's size is known (before the renderer is
  // made); the bootstrap calls it itself otherwise. Once per program; later calls do nothing.
  static void BeginLoading();
  static inline bool _loadingBegun = false;

  void Awake() override;
  void Update() override;
  std::string TypeName() const override { return "GameBootstrap"; }

  void InitializeGame();

  // IHudHost
  void StartLevel(int groupId, int levelNum) override;
  void LoadNextLevel() override;
  void ToggleSpeedAndSave() override;
  bool IsPaused() const override { return _isPaused; }
  void SetPaused(bool paused) override { _isPaused = paused; }

  static PlayfieldLayout ComputePlayfieldLayout() { return Presentation::ComputePlayfieldLayout(); }

  Core::GameSessionController* Session() const { return _session.get(); }
  const Core::BoardTransform& ActiveBoardTransform() const { return _activeBoardTransform; }
  const PlayfieldLayout& ActiveLayout() const { return _activeLayout; }

  Engine::Camera* MainCamera() const { return _mainCam.Get(); }
  BoardRenderer* GetBoardRenderer() const { return _boardRenderer; }
  TrainView* GetTrainView() const { return _trainView; }
  WorkerPoolView* GetWorkerPoolView() const { return _workerPoolView; }
  TrayAndWarehouseView* GetTrayAndWarehouseView() const { return _trayAndWarehouse; }
  GameInputHandler* GetInputHandler() const { return _inputHandler; }
  AudioController* GetAudioController() const { return _audioController; }
  GameHudController* GetHudController() const { return _hudController; }
  Engine::GameObject* BackgroundMain() const { return _bgMainGo.Get(); }

  // What the player is told when a level start did not load (the numbers as the session reads
  // them).
  static std::string LevelNotLoadedText(int groupId, int levelNum);

  // How many times the views were bound to a level (tests watch rebinding).
  int BindCount() const { return _bindCount; }

private:
  template <class T>
  T* FindOrCreate(const std::string& objName);

  void WireSessionEvents();
  void BindViewsToCurrentLevel();
  // Hands the session the tray's slot points again when the tray grew mid-level.
  void HandOverSlotPointsIfTrayChanged();
  void HandOverGeometry();
  void StartStoredLevel(int groupId, int levelNum);
  // After a level start that did not load: the stored progress back as it was, the previous
  // level playable, and the player told.
  void KeepPreviousLevel(int groupId, int levelNum, int storedGroup, int storedLevel);
  void StoreProgress(int groupId, int levelNum);

  // Layout, camera, background.
  void RefreshResponsiveLayout();
  void EnsureCamera();
  void UpdateCameraFraming();
  void EnsureEventSystem();
  void BuildBackgroundLayers();
  void UpdateBackgroundLayout();
  void ShowBackgroundAtScreenSize(float visibleHeight);
  Engine::GameObject* CreateBgSprite(const std::string& nm, Engine::Sprite* sp, Engine::Vector3 pos, float scale,
                                     int sortingOrder);

  static inline GameBootstrap* _instance = nullptr;
  static inline int _sessionSeed = 0;

  Engine::Ref<Engine::Camera> _mainCam;
  BoardRenderer* _boardRenderer = nullptr;
  TrainView* _trainView = nullptr;
  WorkerPoolView* _workerPoolView = nullptr;
  TrayAndWarehouseView* _trayAndWarehouse = nullptr;
  GameInputHandler* _inputHandler = nullptr;
  AudioController* _audioController = nullptr;
  GameHudController* _hudController = nullptr;

  // The store and the art values outlive the session that reads them.
  std::unique_ptr<Core::ZipLevelStore> _levelStore;
  std::unique_ptr<Core::ArtConfigData> _art;
  std::unique_ptr<Core::GameSessionController> _session;
  Core::BoardTransform _activeBoardTransform;
  PlayfieldLayout _activeLayout;
  bool _isPaused = false;

  Engine::Ref<Engine::GameObject> _bgRoot;
  Engine::Ref<Engine::GameObject> _bgMainGo;
  Engine::Sprite* _bgMainSprite = nullptr;
  // The background as the screen shows it, remade when the screen's size changes.
  std::unique_ptr<Engine::Sprite> _bgShownSprite;
  const Engine::Texture* _bgShownFor = nullptr;
  // Start-up: the screen-sized background is made on another thread while the views are set
  // up, and shown (CollectBackground) before the first frame is drawn.
  struct PendingBackground {
    std::future<std::shared_ptr<Engine::Texture>> Picture;
    int Width = 0;
    int Height = 0;
    float PixelsPerUnit = 1.0f;
    const Engine::Texture* For = nullptr;
  };
  std::optional<PendingBackground> _bgPending;
  bool _startingUp = false;
  void CollectBackground();
  int _updatesRun = 0;

  int _lastScreenW = 0;
  int _lastScreenH = 0;
  Engine::Rect _lastSafeArea;

  // The world points of the last hand-over; a tray that grew mid-level only changes the slots.
  std::vector<Core::Float2> _carriageDrops;
  std::vector<Core::Float2> _carriageInteriors;
  Core::Float2 _bridgeSouth;
  Core::Float2 _bridgeNorth;
  int _handedOverSlotCount = -1;
  int _bindCount = 0;
};

}  // namespace Brindlemoor::Presentation
