#include "presentation/shell/GameBootstrap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <future>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/values/Errors.h"
#include "core/values/GamePalette.h"
#include "engine/app/Resources.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Screen.h"
#include "engine/platform/StartupTrace.h"
#include "engine/platform/Time.h"
#include "engine/render/Resample.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Messages.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/services/ResourceErrors.h"

namespace Brindlemoor::Presentation {

namespace {

constexpr const char* BackgroundSpriteName = "KX_主游戏模块_主游戏_背景";
constexpr Engine::Vector3 CameraHome{540.0f, 960.0f, -100.0f};
// The picture overhangs the design by 30 on each side and 40 above and below.
constexpr float BackgroundCoverWidth = 1140.0f;
constexpr float BackgroundCoverExtraHeight = 80.0f;
constexpr float BackgroundZ = 5.0f;
constexpr int BackgroundSortingOrder = -30;
constexpr const char* PalettePath = "Config/palette";
constexpr const char* ArtConfigPath = "Config/KX_美术配置";
constexpr const char* BundlePath = "Levels/levels_bundle";

Engine::KeyValueStore& Store() { return Engine::KeyValueStore::Current(); }

// Two NaNs count as the same value, so a platform reporting a NaN safe area does not rebind
// every frame.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The camera's framing: the visible height in world units fills the screen's height.
float VisibleWorldHeight(const PlayfieldLayout& layout) { return layout.VisibleHeight > 100.0f ? layout.VisibleHeight : 1920.0f; }
float ScreenPixelsPerUnit(const PlayfieldLayout& layout) {
  return static_cast<float>(std::max(1, Engine::Screen::Height())) / VisibleWorldHeight(layout);
}

std::unique_ptr<Core::ZipLevelStore> ReadBundle() {
  const auto bundle = Engine::Resources::LoadBytes(BundlePath, Core::ZipLevelStore::MaxFileBytes);
  if (!bundle) throw Core::MissingResourceError("Missing Resources/Levels/levels_bundle.bytes");
  return ReadNamingFile(Engine::Resources::BytesFileName(BundlePath), [&] {
    return std::make_unique<Core::ZipLevelStore>(std::span<const std::uint8_t>(bundle->data(), bundle->size()));
  });
}

// The bundle read by BeginLoading, until the bootstrap takes it. Made on first use, after the
// resources it reads from, so it goes (waiting for its thread) before they do.
std::future<std::unique_ptr<Core::ZipLevelStore>>& PendingBundle() {
  static std::future<std::unique_ptr<Core::ZipLevelStore>> pending;
  return pending;
}

// Level numbers only grow; the largest one stays the largest instead of wrapping negative.
int NextLevelNumber(int level) { return level == INT_MAX ? INT_MAX : level + 1; }

}  // namespace

void GameBootstrap::BeginLoading() {
  if (_loadingBegun) return;
  _loadingBegun = true;
  Engine::StartupMark("begin loading");
  AtlasRegistry::Instance().BeginLoading(ScreenPixelsPerUnit(ComputePlayfieldLayout()));
  AtlasRegistry::PrefetchStandalone({BackgroundSpriteName, GameHudController::BottomBackgroundSprite});
  try {
    PendingBundle() = std::async(std::launch::async, ReadBundle);
  } catch (const std::system_error&) {
    // No thread to be had: the bootstrap reads it.
  }
}

void GameBootstrap::Awake() {
  _instance = this;
  InitializeGame();
}

void GameBootstrap::InitializeGame() {
  if (_session) return;
  // Work handed to other threads while this runs is collected before it returns.
  struct StartingUp {
    GameBootstrap& Game;
    explicit StartingUp(GameBootstrap& game) : Game(game) { Game._startingUp = true; }
    ~StartingUp() { Game._startingUp = false; }
  } startingUp(*this);

  // What the first frame needs from disk is being read on other threads (usually since the
  // window opened). Each is waited for where it was read before, so a failure surfaces at the
  // same step.
  BeginLoading();
  std::future<std::unique_ptr<Core::ZipLevelStore>> bundleRead = std::move(PendingBundle());
  _loadingBegun = false;

  // The registry's materials and manifest, with the art set for this window chosen before
  // anything asks for a sprite.
  Engine::StartupMark("bootstrap: art set");
  AtlasRegistry::Instance().UseScaleFor(ScreenPixelsPerUnit(ComputePlayfieldLayout()));
  AtlasRegistry::Instance().EnsureInitialized();
  Engine::StartupMark("bootstrap: configs");

  if (const auto palette = Engine::Resources::LoadText(PalettePath)) {
    ReadNamingFile(Engine::Resources::TextFileName(PalettePath), [&] { Core::GamePalette::LoadFromJson(*palette); });
  }

  if (const auto artText = Engine::Resources::LoadText(ArtConfigPath)) {
    std::vector<std::string> unusable;
    _art = ReadNamingFile(Engine::Resources::TextFileName(ArtConfigPath), [&] {
      return std::make_unique<Core::ArtConfigData>(Core::ArtConfigData::FromJson(*artText, &unusable));
    });
    for (const std::string& line : unusable) Engine::Warn("art values " + Engine::Resources::TextFileName(ArtConfigPath) + ": " + line);
  } else {
    _art = std::make_unique<Core::ArtConfigData>(Core::ArtConfigData::Default());
  }

  Engine::StartupMark("bootstrap: bundle");
  _levelStore = bundleRead.valid() ? bundleRead.get() : ReadBundle();
  _session = std::make_unique<Core::GameSessionController>(*_levelStore, _art.get(), _sessionSeed);

  Engine::StartupMark("bootstrap: camera, background");
  EnsureCamera();
  EnsureEventSystem();
  BuildBackgroundLayers();
  RefreshResponsiveLayout();
  Engine::StartupMark("bootstrap: views");

  _audioController = FindOrCreate<AudioController>("AudioController");
  _boardRenderer = FindOrCreate<BoardRenderer>("BoardRenderer");
  _trainView = FindOrCreate<TrainView>("TrainView");
  _workerPoolView = FindOrCreate<WorkerPoolView>("WorkerPoolView");
  _trayAndWarehouse = FindOrCreate<TrayAndWarehouseView>("TrayAndWarehouseView");
  _inputHandler = FindOrCreate<GameInputHandler>("GameInputHandler");
  _hudController = FindOrCreate<GameHudController>("GameHudController");

  WireSessionEvents();

  Engine::StartupMark("bootstrap: hud bind");
  _hudController->Bind(_session.get(), _audioController, this);
  _hudController->ApplySafeAreaLayout(_activeLayout);

  Engine::StartupMark("bootstrap: store");
  Engine::KeyValueStore& store = Store();
  if (store.GetInt(KeySaveVersion, 1) <= 1) {
    store.SetInt(KeySaveVersion, SaveVersion);
    store.SetInt(KeyGroup, FirstGroup);
    store.SetInt(KeyLevel, FirstLevel);
    store.Save();
  }
  const int group = store.GetInt(KeyGroup, FirstGroup);
  const int level = store.GetInt(KeyLevel, FirstLevel);

  _session->Hamal().ManualSpeedMultiplier = store.GetInt(KeySpeed2x, 0) == 1 ? 2.0f : 1.0f;

  Engine::StartupMark("bootstrap: level start");
  StartStoredLevel(group, level);
  Engine::StartupMark("bootstrap: music");
  _audioController->StartBgm();
  CollectBackground();
  Engine::StartupMark("bootstrap: done");
}

// A component already in the scene is used as it is, wherever it hangs and whatever its object is
// called. objName serves only a newly made object, which is placed under this one.
template <class T>
T* GameBootstrap::FindOrCreate(const std::string& objName) {
  if (T* found = Engine::Scene::Current()->FindFirst<T>()) return found;
  Engine::GameObject* go = Engine::GameObject::Create(objName, Owner());
  return go->AddComponent<T>();
}

// ---------------------------------------------------------------------------------------------
// Stored progress and level changes

void GameBootstrap::StoreProgress(int groupId, int levelNum) {
  Engine::KeyValueStore& store = Store();
  store.SetInt(KeyGroup, groupId);
  store.SetInt(KeyLevel, levelNum);
  store.Save();
}

void GameBootstrap::StartLevel(int groupId, int levelNum) {
  // What was stored before: a start that fails must leave it as it was (a won level's progress
  // included).
  Engine::KeyValueStore& store = Store();
  const int storedGroup = store.GetInt(KeyGroup, FirstGroup);
  const int storedLevel = store.GetInt(KeyLevel, FirstLevel);
  // Stored as asked; the session normalises the numbers again on every read.
  StoreProgress(groupId, levelNum);
  if (_hudController != nullptr) _hudController->HideModals();
  if (!_session) return;
  const Core::LevelConfigData* before = _session->CurrentLevelConfig();
  try {
    _session->StartLevel(groupId, levelNum);
  } catch (...) {
    // Only a level that did not load is handled here; the session is still on the level it had.
    if (_session->CurrentLevelConfig() == before && before != nullptr) {
      KeepPreviousLevel(groupId, levelNum, storedGroup, storedLevel);
    }
    throw;
  }
}

void GameBootstrap::KeepPreviousLevel(int groupId, int levelNum, int storedGroup, int storedLevel) {
  // Otherwise the next start-up would fail on the level that did not load, or lose progress
  // stored by a win.
  StoreProgress(storedGroup, storedLevel);
  // A level that is over (won, lost) leaves an empty stage once its panel is gone: play it
  // again, so the player has a screen to go on from.
  if (_session->Status() != Core::SessionStatus::Playing) _session->RestartLevel();
  if (_hudController != nullptr) _hudController->ShowToast(LevelNotLoadedText(groupId, levelNum));
}

std::string GameBootstrap::LevelNotLoadedText(int groupId, int levelNum) {
  const int group = (groupId == 4 || groupId == 1) ? groupId : FirstGroup;
  const int level = std::max(1, levelNum);
  return "Level " + std::to_string(level) + " (group " + std::to_string(group) + ") could not be loaded";
}

void GameBootstrap::StartStoredLevel(int groupId, int levelNum) {
  try {
    StartLevel(groupId, levelNum);
    return;
  } catch (const std::exception& e) {
    // Only a level that failed to load falls back; anything else is a fault to report.
    if (_session->CurrentLevelConfig() != nullptr) throw;
    Engine::WriteMessage("brindlemoor: stored level (group " + std::to_string(groupId) + ", level " + std::to_string(levelNum) +
                         ") does not load (" + e.what() + "); starting group " + std::to_string(FirstGroup) + " level " +
                         std::to_string(FirstLevel));
  }
  StartLevel(FirstGroup, FirstLevel);
}

void GameBootstrap::LoadNextLevel() {
  if (!_session) return;
  // Counts from the session's level, not the stored one, which the win handler has already raised.
  // After a win on level 7 the store holds 8; adding to that would skip to 9.
  StartLevel(_session->CurrentGroupId(), NextLevelNumber(_session->CurrentLevelNumber()));
}

void GameBootstrap::ToggleSpeedAndSave() {
  if (!_session) return;
  const bool doubled = _session->ToggleSpeedBoost();
  Store().SetInt(KeySpeed2x, doubled ? 1 : 0);
  Store().Save();
}

// ---------------------------------------------------------------------------------------------
// Frame drive

void GameBootstrap::Update() {
  CollectBackground();
  // The first frame has been shown: now the art it did not need.
  if (++_updatesRun == 2) AtlasRegistry::Instance().DecodeDeferredAtlases();
  const int w = Engine::Screen::Width();
  const int h = Engine::Screen::Height();
  const Engine::Rect safe = Engine::Screen::SafeArea();
  const bool changed = w != _lastScreenW || h != _lastScreenH || !SameFloat(safe.X, _lastSafeArea.X) ||
                       !SameFloat(safe.Y, _lastSafeArea.Y) || !SameFloat(safe.Width, _lastSafeArea.Width) ||
                       !SameFloat(safe.Height, _lastSafeArea.Height);
  if (changed) {
    if (_session && _session->CurrentLevelConfig() != nullptr) {
      BindViewsToCurrentLevel();
    } else {
      RefreshResponsiveLayout();
    }
  }

  if (_session && !_isPaused) {
    HandOverSlotPointsIfTrayChanged();
    _session->Tick(std::min(Engine::Time::DeltaTime(), MaxFrameTime));
  }
}

// ---------------------------------------------------------------------------------------------
// Binding and the session's geometry

void GameBootstrap::BindViewsToCurrentLevel() {
  Engine::StartupSpan span("bind views");
  RefreshResponsiveLayout();
  const PlayfieldLayout layout = _activeLayout;

  const Core::BoardModel& board = _session->Board();
  _activeBoardTransform =
      Core::BoardLayoutMath::BuildPixelBoardTransform(board.Rows(), board.Cols(), layout.BoardWidth, layout.BoardHeight,
                                                      layout.BoardWidth, layout.BoardHeight, &_session->Art());

  _trainView->BuildVisuals(_session.get(), layout.TrackCenterY);
  _trayAndWarehouse->Bind(_session.get(), layout.TrayCenterY, layout.WarehouseFrontRowY, layout.WarehouseRowStepY);
  _workerPoolView->Bind(_session.get());
  _boardRenderer->Bind(_session.get(), _activeBoardTransform, layout.BoardOrigin);

  _carriageDrops = _trainView->GetCarriageDropWorldPositions();
  _carriageInteriors = _trainView->GetCarriageInteriorWorldPositions();
  _bridgeSouth = _trainView->GetBridgeSouthWorld();
  _bridgeNorth = _trainView->GetBridgeNorthWorld();
  HandOverGeometry();

  _inputHandler->Bind(_mainCam.Get(), _session.get(), _trayAndWarehouse, _activeBoardTransform, layout.BoardOrigin);

  if (_hudController != nullptr) {
    _hudController->ApplySafeAreaLayout(layout);
    _hudController->RefreshUI(true);
  }
  ++_bindCount;
}

// Asks the tray for its slot points afresh on each call, while the train's points come from the
// last bind. The tray must therefore be laid out before this is called.
void GameBootstrap::HandOverGeometry() {
  const std::vector<Core::Float2> slots = _trayAndWarehouse->GetSlotWorldPositions();
  _session->ConfigureGeometry(_activeBoardTransform, _activeLayout.BoardOrigin, &slots, &_carriageDrops,
                              &_carriageInteriors, _bridgeSouth, _bridgeNorth);
  _handedOverSlotCount = _session->Ops().AvailableSlotCount;
}

void GameBootstrap::HandOverSlotPointsIfTrayChanged() {
  if (_session->CurrentLevelConfig() == nullptr || _handedOverSlotCount < 0) return;
  // If the count goes from 4 to 5, the tray is rebuilt and the geometry handed over once; that
  // stores 5, and the following frames return here.
  if (_session->Ops().AvailableSlotCount == _handedOverSlotCount) return;
  // A slot bought mid-level: lay the tray out now and hand its points over before the tick, so
  // the new slot's workers start from the slot and not from wherever an old layout left it.
  _trayAndWarehouse->RebuildTraySlots();
  HandOverGeometry();
}

// ---------------------------------------------------------------------------------------------
// Event wiring

void GameBootstrap::WireSessionEvents() {
  Core::GameSessionController& s = *_session;
  s.OnPlaySfx.Add([this](const std::string& key) {
    if (_audioController != nullptr) _audioController->PlaySfx(key);
  });
  s.OnToast.Add([this](const std::string& text) {
    if (_hudController != nullptr) _hudController->ShowToast(text);
  });
  // A key matched while a level starts flies once the views are bound; the board drawing then
  // asks the new tray layout where the lock stood (it has left its column by then).
  _boardRenderer->SetLockPositionLookup(
      [this](int lockUnitId) { return _trayAndWarehouse->GetKeyFlightTarget(lockUnitId); });
  s.OnKeyMatchedLock.Add([this](const Core::KeyLockMatchRequest& req, int lockUnitId) {
    const Engine::Vector3 target = _trayAndWarehouse->GetKeyFlightTarget(lockUnitId);
    _boardRenderer->PlayKeyFlyAnim(req, target, lockUnitId);
  });
  auto previous = s.Board().OnPipeReplenished;
  s.Board().OnPipeReplenished = [previous, this](const Core::PipeEmissionEvent& ev) {
    if (previous) previous(ev);
    _boardRenderer->PlayPipeEmitAnim(ev);
  };
  s.OnSuperPigClearedCells.Add([this](const std::vector<Core::GridCoord>& cells, int color) {
    _boardRenderer->PlaySuperPigBarrage(cells, color);
  });
  s.OnReviveExecuted.Add(
      [this](const std::vector<Core::ReviveEntry>& entries) { _trayAndWarehouse->PlayReviveBullets(entries); });
  s.OnUnitShook.Add([this](int unitId) { _trayAndWarehouse->TriggerShakeSingle(unitId); });
  s.OnLevelWon.Add([this]() {
    // Stored before the panel shows: a player who quits on the win panel resumes at the next level.
    StoreProgress(_session->CurrentGroupId(), NextLevelNumber(_session->CurrentLevelNumber()));
    if (_hudController != nullptr) _hudController->ShowWinModal();
  });
  s.OnLevelFailed.Add([this]() {
    if (_hudController != nullptr) _hudController->ShowFailModal();
  });
  s.OnLevelStarted.Add([this]() { BindViewsToCurrentLevel(); });
}

// ---------------------------------------------------------------------------------------------
// Layout, camera, event system, background

void GameBootstrap::RefreshResponsiveLayout() {
  _lastScreenW = Engine::Screen::Width();
  _lastScreenH = Engine::Screen::Height();
  _lastSafeArea = Engine::Screen::SafeArea();
  _activeLayout = ComputePlayfieldLayout();
  // Before the views are bound again: a window of another size may draw from another art set.
  AtlasRegistry::Instance().UseScaleFor(ScreenPixelsPerUnit(_activeLayout));
  UpdateCameraFraming();
  UpdateBackgroundLayout();
  if (_hudController != nullptr) _hudController->ApplySafeAreaLayout(_activeLayout);
}

void GameBootstrap::EnsureCamera() {
  Engine::Camera* cam = Engine::Camera::Main();
  if (cam == nullptr) {
    Engine::GameObject* go = Engine::GameObject::Create("Main Camera");
    cam = go->AddComponent<Engine::Camera>();
  }
  // A main camera already in the scene is taken over: its position, background colour and clip
  // planes are overwritten.
  cam->Owner()->SetWorldPosition(CameraHome);
  cam->BackgroundColor = Engine::Color::FromBytes(223, 202, 191, 255);
  cam->NearClipPlane = 0.1f;
  // The camera stands at z -100 and the background at z 5, a distance of 105, which these planes
  // must keep in range.
  cam->FarClipPlane = 500.0f;
  _mainCam = cam;
  UpdateCameraFraming();
}

void GameBootstrap::UpdateCameraFraming() {
  Engine::Camera* cam = _mainCam.Get();
  if (cam == nullptr) return;
  const float v = _activeLayout.VisibleHeight;
  // The orthographic size is half the visible height. A height of 2340 gives 1170, and with the
  // camera at y 1170 the view spans 0 to 2340, so world y 0 stays at the bottom edge. A height of
  // 100 or less is taken as no usable layout and falls back to 960, half of 1920.
  const float size = v > 100.0f ? v / 2.0f : 960.0f;
  cam->OrthographicSize = size;
  cam->Owner()->SetWorldPosition(Engine::Vector3(540.0f, size, CameraHome.Z));
}

void GameBootstrap::EnsureEventSystem() {
  if (Engine::EventSystem::Current() != nullptr) return;
  Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
}

void GameBootstrap::BuildBackgroundLayers() {
  if (_bgRoot) return;
  _bgRoot = Engine::GameObject::Create("BackgroundLayers", Owner());
  // Borrowed from the registry, which owns the sprite and must outlive its use here. If it is
  // missing, the root stays empty and only the camera's background colour shows.
  _bgMainSprite = AtlasRegistry::Instance().GetSprite(BackgroundSpriteName);
  if (_bgMainSprite != nullptr) {
    // Position and scale are provisional; UpdateBackgroundLayout replaces both straight away.
    _bgMainGo = CreateBgSprite("BgMain", _bgMainSprite, Engine::Vector3(540.0f, 960.0f, BackgroundZ), 1.0f,
                               BackgroundSortingOrder);
  }
  UpdateBackgroundLayout();
}

Engine::GameObject* GameBootstrap::CreateBgSprite(const std::string& nm, Engine::Sprite* sp, Engine::Vector3 pos,
                                                  float scale, int sortingOrder) {
  Engine::GameObject* go = Engine::GameObject::Create(nm, _bgRoot.Get());
  go->SetWorldPosition(pos);
  go->SetLocalScale(Engine::Vector3(scale, scale, scale));
  auto* sr = go->AddComponent<Engine::SpriteRenderer>();
  sr->Sprite = sp;
  // This is the registry's shared material and not a copy, so changing it here would affect every
  // sprite that uses it.
  sr->Material = AtlasRegistry::Instance().UnlitSpriteMaterial();
  sr->SortingOrder = sortingOrder;
  return go;
}

void GameBootstrap::UpdateBackgroundLayout() {
  Engine::GameObject* go = _bgMainGo.Get();
  if (go == nullptr || _bgMainSprite == nullptr) return;
  const float h = VisibleWorldHeight(_activeLayout);
  go->SetWorldPosition(Engine::Vector3(540.0f, h / 2.0f, BackgroundZ));
  const Engine::Vector2 size = _bgMainSprite->WorldSize();
  const float sw = std::max(1.0f, size.X);
  const float sh = std::max(1.0f, size.Y);
  go->SetLocalScale(Engine::Vector3(BackgroundCoverWidth / sw, (h + BackgroundCoverExtraHeight) / sh, 1.0f));
  ShowBackgroundAtScreenSize(h);
}

void GameBootstrap::ShowBackgroundAtScreenSize(float visibleHeight) {
  // Stretching the picture over the screen every frame is a large part of a frame on the
  // software renderer: it is stretched once per screen size instead, only the part the screen
  // shows, and copied as it is from then on.
  Engine::GameObject* go = _bgMainGo.Get();
  auto* sr = go != nullptr ? go->GetComponent<Engine::SpriteRenderer>() : nullptr;
  if (sr == nullptr || _bgMainSprite == nullptr || !_bgMainSprite->Texture) {
    CollectBackground();
    return;
  }
  const int screenW = Engine::Screen::Width(), screenH = Engine::Screen::Height();
  const float ppu = static_cast<float>(std::max(1, screenH)) / visibleHeight;
  // The covered area in screen pixels (y down), centred on the screen as the camera is.
  const float coverW = BackgroundCoverWidth * ppu, coverH = (visibleHeight + BackgroundCoverExtraHeight) * ppu;
  const float left = (static_cast<float>(screenW) - coverW) * 0.5f, top = (static_cast<float>(screenH) - coverH) * 0.5f;
  const float x0 = std::max(0.0f, std::ceil(left)), x1 = std::min(static_cast<float>(screenW), std::floor(left + coverW));
  const float y0 = std::max(0.0f, std::ceil(top)), y1 = std::min(static_cast<float>(screenH), std::floor(top + coverH));
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  // The picture being made is the one wanted: it is shown when collected.
  if (_bgPending && _bgPending->Width == w && _bgPending->Height == h && _bgPending->For == _bgMainSprite->Texture.get()) {
    _bgPending->PixelsPerUnit = ppu;
    if (!_startingUp) CollectBackground();
    return;
  }
  CollectBackground();
  // Centred on the screen, so the object's place stays the picture's centre; an odd margin
  // would put it half a pixel off, and then the picture stays stretched as before.
  if (w <= 0 || h <= 0 || x0 + x1 != static_cast<float>(screenW) || y0 + y1 != static_cast<float>(screenH)) {
    sr->Sprite = _bgMainSprite;
    return;
  }
  if (!_bgShownSprite || _bgShownSprite->Texture->Width() != w || _bgShownSprite->Texture->Height() != h ||
      _bgShownFor != _bgMainSprite->Texture.get()) {
    const std::shared_ptr<Engine::Texture> source = _bgMainSprite->Texture;
    const Engine::Rect r = _bgMainSprite->TextureRect;
    const float texTop = static_cast<float>(source->Height()) - r.Y - r.Height;  // SDL rows run down
    const Engine::Rect region{r.X + (x0 - left) / coverW * r.Width, texTop + (y0 - top) / coverH * r.Height,
                              static_cast<float>(w) / coverW * r.Width, static_cast<float>(h) / coverH * r.Height};
    // The pixels are made resident here; the other thread only reads them (the lambda keeps the
    // texture alive).
    const std::span<const std::uint8_t> pixels = source->Pixels();
    auto make = [source, pixels, region, w, h] {
      Engine::StartupSpan span("background resample");
      return Engine::ResamplePixels(pixels, source->Width(), source->Height(), region, w, h);
    };
    PendingBackground pending;
    pending.Width = w, pending.Height = h, pending.PixelsPerUnit = ppu, pending.For = source.get();
    try {
      pending.Picture = _startingUp ? std::async(std::launch::async, make) : std::async(std::launch::deferred, make);
    } catch (const std::system_error&) {
      pending.Picture = std::async(std::launch::deferred, make);
    }
    _bgPending = std::move(pending);
    // Later in a game the window's new size shows at once.
    if (!_startingUp) CollectBackground();
    return;
  }
  // One texel a screen pixel under the object's cover scale.
  const Engine::Vector3 scale = go->LocalScale();
  _bgShownSprite->UnitSize = {static_cast<float>(w) / ppu / scale.X, static_cast<float>(h) / ppu / scale.Y};
  sr->Sprite = _bgShownSprite.get();
}

void GameBootstrap::CollectBackground() {
  if (!_bgPending) return;
  PendingBackground pending = std::move(*_bgPending);
  _bgPending.reset();
  std::shared_ptr<Engine::Texture> shown = pending.Picture.get();
  Engine::GameObject* go = _bgMainGo.Get();
  auto* sr = go != nullptr ? go->GetComponent<Engine::SpriteRenderer>() : nullptr;
  if (sr == nullptr) return;
  if (!shown) {
    sr->Sprite = _bgMainSprite;
    return;
  }
  // Screen-sized: only the renderer's copy is kept (the program has one renderer).
  shown->DropPixelsAfterUpload();
  const int w = pending.Width, h = pending.Height;
  _bgShownSprite = Engine::Sprite::Create(std::move(shown), Engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)},
                                          {0.5f, 0.5f}, 1.0f);
  _bgShownSprite->Name = _bgMainSprite->Name;
  _bgShownFor = pending.For;
  // One texel a screen pixel under the object's cover scale.
  const Engine::Vector3 scale = go->LocalScale();
  const float ppu = pending.PixelsPerUnit;
  _bgShownSprite->UnitSize = {static_cast<float>(w) / ppu / scale.X, static_cast<float>(h) / ppu / scale.Y};
  sr->Sprite = _bgShownSprite.get();
}

}  // namespace Brindlemoor::Presentation
