/*
 * Each class here answers a view's or the HUD's calls by writing to public fields instead of
 * drawing. Binding calls store the session and the layout heights and raise a counter, play calls
 * append to a list or add to a total, and the position getters compute points from the stored
 * heights. The getters therefore give useful points only after Bind or BuildVisuals has run.
 * Session pointers are borrowed, so the session must outlive its use here.
 */
#pragma once
// Minimal stand-ins for the world views and the HUD until the real ones are wired in. They live
// in their own namespace so they never collide with the real classes; the bootstrap reaches them
// through the aliases in ViewTypes.h. They record what they were asked, which is what the
// bootstrap's tests look at.

#include <string>
#include <vector>

#include "core/board/BoardTransform.h"
#include "core/board/KeyLockMatchRequest.h"
#include "core/board/PipeEmissionEvent.h"
#include "core/session/GameSessionController.h"
#include "core/values/Float2.h"
#include "core/values/GridCoord.h"
#include "core/warehouse/ReviveEntry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "presentation/shell/IHudHost.h"
#include "presentation/shell/PlayfieldLayout.h"

namespace Brindlemoor::Presentation {
// Declared in the outer namespace because a declaration inside StandIn would name a different
// class; only a pointer is kept, so the full type isn't needed.
class AudioController;
}

namespace Brindlemoor::Presentation::StandIn {

class BoardRenderer : public Engine::Component {
public:
  void Bind(Core::GameSessionController* session, const Core::BoardTransform& bt, Core::Float2 boardOrigin) {
    Session = session;
    Transform = bt;
    Origin = boardOrigin;
    ++BindCount;
  }
  void PlayKeyFlyAnim(const Core::KeyLockMatchRequest& req, Engine::Vector3 targetWorldPos) {
    KeyFlights.push_back({req.KeyId, targetWorldPos});
  }
  void PlayPipeEmitAnim(const Core::PipeEmissionEvent& ev) { PipeEmits.push_back(ev.PipeId); }
  void PlaySuperPigBarrage(const std::vector<Core::GridCoord>& coords, int color) {
    // Adds up over calls: barrages of 3 and 5 cells leave 8.
    BarrageCells += static_cast<int>(coords.size());
    (void)color;
  }

  struct KeyFlight {
    int KeyId;
    Engine::Vector3 Target;
  };
  Core::GameSessionController* Session = nullptr;
  Core::BoardTransform Transform;
  Core::Float2 Origin;
  int BindCount = 0;
  std::vector<KeyFlight> KeyFlights;
  std::vector<int> PipeEmits;
  int BarrageCells = 0;
};

class TrainView : public Engine::Component {
public:
  void BuildVisuals(Core::GameSessionController* session, float trackCenterY) {
    Session = session;
    TrackCenterY = trackCenterY;
    ++BuildCount;
  }
  // Drop points lie 94 above the track's centre and interior points 34 above it, at the same three
  // x positions; a track at 872 gives y 966 and 906.
  std::vector<Core::Float2> GetCarriageDropWorldPositions() const { return Carriages(94.0f); }
  std::vector<Core::Float2> GetCarriageInteriorWorldPositions() const { return Carriages(34.0f); }
  // Both bridge ends share one x, with south below the track and north above it: for a track at
  // 872 they are at y 770 and 978.
  Core::Float2 GetBridgeSouthWorld() const { return {173.055f, TrackCenterY - 102.0f}; }
  Core::Float2 GetBridgeNorthWorld() const { return {173.055f, TrackCenterY + 106.0f}; }

  Core::GameSessionController* Session = nullptr;
  float TrackCenterY = 0.0f;
  int BuildCount = 0;

private:
  std::vector<Core::Float2> Carriages(float above) const {
    return {{360.0f, TrackCenterY + above}, {560.0f, TrackCenterY + above}, {760.0f, TrackCenterY + above}};
  }
};

class WorkerPoolView : public Engine::Component {
public:
  void Bind(Core::GameSessionController* session) {
    Session = session;
    ++BindCount;
  }
  Core::GameSessionController* Session = nullptr;
  int BindCount = 0;
};

class TrayAndWarehouseView : public Engine::Component {
public:
  static constexpr float SlotStep = 136.0f;

  void Bind(Core::GameSessionController* session, float trayCenterY, float warehouseFrontRowY,
            float warehouseRowStepY) {
    Session = session;
    TrayCenterY = trayCenterY;
    WarehouseFrontRowY = warehouseFrontRowY;
    WarehouseRowStepY = warehouseRowStepY;
    ++BindCount;
    // Must come after the fields above are set, since the rebuild reads the session's slot count
    // and the tray's height.
    RebuildTraySlots();
  }
  // Slots centred on the design's middle, like the real tray.
  void RebuildTraySlots() {
    ++RebuildCount;
    const int n = Session ? Session->Ops().AvailableSlotCount : 0;
    LastSlotCount = n;
    // Half the span between the first and last slot is taken off the middle: 4 slots start at 336
    // and end at 744, 8 run from 64 to 1016.
    const float x0 = 540.0f - SlotStep * static_cast<float>(n - 1) * 0.5f;
    // Stops at the eight entries SlotWorldPos holds; entries from n upward keep whatever they had
    // before.
    for (int i = 0; i < n && i < 8; ++i) SlotWorldPos[static_cast<size_t>(i)] = {x0 + SlotStep * i, TrayCenterY};
  }
  void Update() override {
    // Picks up a slot count that changed in mid-level without another Bind; RebuildTraySlots
    // stores the new count, so one change causes one rebuild.
    if (Session && Session->Ops().AvailableSlotCount != LastSlotCount) RebuildTraySlots();
  }
  // The list has eight entries whatever the slot count, so a caller must take the number of usable
  // slots from the session.
  std::vector<Core::Float2> GetSlotWorldPositions() const { return SlotWorldPos; }
  Engine::Vector3 GetLockWorldPosOrDefault(int unitId) const {
    (void)unitId;
    // Every unit gets the same point, the middle of the front row, so key flights aimed here do
    // not depend on the unit.
    return {540.0f, WarehouseFrontRowY, 0.0f};
  }
  void PlayReviveBullets(const std::vector<Core::ReviveEntry>& entries) {
    RevivedBullets += static_cast<int>(entries.size());
  }
  void TriggerShakeSingle(int unitId) { Shaken.push_back(unitId); }
  bool HitTestTrayExpandWorld(Engine::Vector2 worldPos) const {
    (void)worldPos;
    return false;
  }
  bool TryHitTestWarehouseWorld(Engine::Vector2 worldPos, int& unitId) const {
    (void)worldPos;
    // Sets the id to -1 along with the miss, so a caller's variable never keeps an earlier unit.
    unitId = -1;
    return false;
  }

  Core::GameSessionController* Session = nullptr;
  float TrayCenterY = 0.0f;
  float WarehouseFrontRowY = 0.0f;
  float WarehouseRowStepY = 0.0f;
  int BindCount = 0;
  int RebuildCount = 0;
  // No count reached by a rebuild is -1, which tells "not built yet" apart from a tray built with
  // 0 slots.
  int LastSlotCount = -1;
  std::vector<Core::Float2> SlotWorldPos = std::vector<Core::Float2>(8);
  int RevivedBullets = 0;
  std::vector<int> Shaken;
};

class GameHudController : public Engine::Component {
public:
  void Bind(Core::GameSessionController* session, AudioController* audio, IHudHost* host) {
    Session = session;
    Audio = audio;
    Host = host;
  }
  void ApplySafeAreaLayout(const PlayfieldLayout& layout) {
    Layout = layout;
    ++LayoutCount;
  }
  // Only forced refreshes are counted; an ordinary one leaves no trace.
  void RefreshUI(bool force) { ForcedRefreshes += force ? 1 : 0; }
  void HideModals() {
    WinShown = FailShown = false;
    // Hiding also lifts the host's pause, whether or not a modal was showing; before Bind there is
    // no host, and only the flags are cleared. The two Show calls below do not pause.
    if (Host) Host->SetPaused(false);
  }
  void ShowToast(const std::string& message) { Toasts.push_back(message); }
  void ShowWinModal() { WinShown = true; }
  void ShowFailModal() { FailShown = true; }

  Core::GameSessionController* Session = nullptr;
  AudioController* Audio = nullptr;
  IHudHost* Host = nullptr;
  PlayfieldLayout Layout;
  int LayoutCount = 0;
  int ForcedRefreshes = 0;
  bool WinShown = false;
  bool FailShown = false;
  std::vector<std::string> Toasts;
};

}  // namespace Brindlemoor::Presentation::StandIn
