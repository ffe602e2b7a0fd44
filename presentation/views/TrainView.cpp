/*
 * Builds the railway strip as a tree of sprite objects, then keeps the active train in step with
 * the session's train state. BuildVisuals throws the old tree away, makes a new one and ends with
 * a forced sync. After that, Update first calls SyncTrainVisuals, which refreshes the heaps and
 * may start a slide, and then StepSlide, which moves the train root. The layout hangs on
 * TrackCenterY, and the carriage and bridge points are worked out from it on request, whether or
 * not a train is sliding.
 */
#include "presentation/views/TrainView.h"

#include <algorithm>

#include "core/session/GameSessionController.h"
#include "core/workers/TrainController.h"
#include "engine/platform/Time.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Core::Float2;
using Engine::Vector3;

namespace {

// Tiles are drawn at their texel size, one every 173 units, from just off the left edge.
constexpr float FirstTileX = -60.0f;
// With these values the tiles stand at x = -60, 113, 286, 459, 632, 805 and 978; the next, 1151,
// is past the limit.
constexpr float TileStepX = 173.0f;
constexpr float LastTileLimitX = 1140.0f;
constexpr float BridgeLiftY = 2.5f;
constexpr float BridgeWidth = 202.0f;
constexpr float BridgeHeight = 228.0f;
constexpr float WaitingCarriageX = 24.0f;
constexpr float TrainPartScale = 0.88f;
constexpr float HeapLiftY = 22.0f;
// Where a worker's way back ends above a carriage, and where its block lands inside it.
constexpr float DropLiftY = 94.0f;
constexpr float InteriorLiftY = 34.0f;
constexpr float BridgeSouthDropY = 102.0f;
constexpr float BridgeNorthLiftY = 106.0f;
constexpr int MaxHeapStage = 10;

// Higher orders draw on top. The heap lies between the carriage's back and front halves, so it
// looks as if it sits inside, and the track cover goes over the whole train.
constexpr int TrackOrder = 2;
constexpr int BackOrder = 6;
constexpr int HeapOrder = 7;
constexpr int EngineOrder = 8;
constexpr int FrontOrder = 9;
constexpr int CoverOrder = 10;
// Inside the workers' range, so a worker on the bridge is drawn over it.
constexpr int BridgeOrder = 195;

const char* const TrackSprite = "KX_主游戏模块_火车轨道";
const char* const CoverSprite = "KX_主游戏模块_火车轨道遮挡";
const char* const BridgeSprite = "KX_主游戏模块_桥";
const char* const BackSprite = "KX_火车_车厢拆分_后";
const char* const FrontSprite = "KX_火车_车厢拆分_前";
const char* const EngineSprite = "KX_火车_头";
const char* const EngineSpriteFallback = "spine_train__绿色_火车头";

std::string HeapSpriteName(int stage) { return "KX_火车_收集堆阶段_" + std::to_string(stage); }

}  // namespace

TrainView::TrainView() = default;

// The position and scale are relative to the parent. A null sprite is accepted: the heaps are made
// that way and get their picture later.
Engine::SpriteRenderer* TrainView::CreateSprite(const std::string& nm, Engine::GameObject* parent, Engine::Sprite* sp,
                                                Vector3 localPos, float scale, int sortingOrder) {
  Engine::GameObject* go = Engine::GameObject::Create(nm, parent);
  go->SetLocalPosition(localPos);
  go->SetLocalScale(Vector3(scale, scale, 1.0f));
  Engine::SpriteRenderer* sr = go->AddComponent<Engine::SpriteRenderer>();
  sr->Sprite = sp;
  sr->Material = AtlasRegistry::Instance().UnlitSpriteMaterial();
  sr->SortingOrder = sortingOrder;
  return sr;
}

const void* TrainView::LevelStamp() const {
  if (_session == nullptr) return nullptr;
  // The address of the first train serves only as an identity to compare, so the session must
  // already hold at least one train here.
  return _session->Trains().Trains()[0].get();
}

void TrainView::BuildVisuals(Core::GameSessionController* session, float trackCenterY) {
  // A slide left running by the previous level would carry the new train off towards its end
  // point; only a rebuild of the same level (a screen change) lets it go on.
  _session = session;
  TrackCenterY = trackCenterY;
  const void* stamp = LevelStamp();
  if (stamp == nullptr || stamp != _builtLevelStamp) _sliding = false;
  _builtLevelStamp = stamp;

  Engine::GameObject* self = Owner();
  // The list is copied so that destroying children cannot disturb the loop.
  const std::vector<Engine::GameObject*> children = self->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->Destroy();

  AtlasRegistry& registry = AtlasRegistry::Instance();
  Engine::GameObject* trackRoot = Engine::GameObject::Create("TrackAndBridge", self);
  _trackRoot = trackRoot;

  Engine::Sprite* track = registry.GetSprite(TrackSprite);
  Engine::Sprite* cover = registry.GetSprite(CoverSprite);
  for (float x = FirstTileX; x <= LastTileLimitX; x += TileStepX) {
    const std::string xs = std::to_string(static_cast<int>(x));
    if (track != nullptr) CreateSprite("Track_" + xs, trackRoot, track, Vector3(x, TrackCenterY, 0.0f), 1.0f, TrackOrder);
    if (cover != nullptr) {
      CreateSprite("TrackCover_" + xs, trackRoot, cover, Vector3(x, TrackCenterY, 0.0f), 1.0f, CoverOrder);
    }
  }

  if (Engine::Sprite* bridge = registry.GetSprite(BridgeSprite)) {
    Engine::SpriteRenderer* sr = CreateSprite("Bridge", trackRoot, bridge,
                                              Vector3(BridgeWorldX, TrackCenterY + BridgeLiftY, 0.0f), 1.0f, BridgeOrder);
    // Drawn at the same size whatever the art's own size.
    sr->Owner()->SetLocalScale(
        Vector3(BridgeWidth / bridge->WorldSize().X, BridgeHeight / bridge->WorldSize().Y, 1.0f));
  }

  Engine::Sprite* back = registry.GetSprite(BackSprite);
  Engine::Sprite* front = registry.GetSprite(FrontSprite);
  if (back != nullptr && front != nullptr) {
    // Hangs under the track root, not the train root, so it stays put while the active train
    // slides.
    Engine::GameObject* waiting = Engine::GameObject::Create("WaitingCarriage", trackRoot);
    waiting->SetWorldPosition(Vector3(WaitingCarriageX, TrackCenterY + CarriageOffsetY, 0.0f));
    CreateSprite("WaitBack", waiting, back, Vector3(), TrainPartScale, BackOrder);
    CreateSprite("WaitFront", waiting, front, Vector3(), TrainPartScale, FrontOrder);
  }

  Engine::GameObject* trainRoot = Engine::GameObject::Create("ActiveTrain", self);
  // Carriages and engine are children of this root, so moving it alone moves the whole train. A
  // slide that survived the rebuild takes the position over again at its next step.
  trainRoot->SetWorldPosition(Vector3(TrainStoppedCenterX, TrackCenterY + CarriageOffsetY, 0.0f));
  _trainRoot = trainRoot;

  Engine::Sprite* engineSprite = registry.GetSprite(EngineSprite);
  if (engineSprite == nullptr) engineSprite = registry.GetSprite(EngineSpriteFallback);
  if (engineSprite != nullptr) {
    CreateSprite("Engine", trainRoot, engineSprite, Vector3(EngineOffsetX, 0.0f, 0.0f), TrainPartScale, EngineOrder);
  }

  for (std::size_t i = 0; i < _carriages.size(); ++i) {
    Engine::GameObject* root = Engine::GameObject::Create("Carriage_" + std::to_string(i), trainRoot);
    root->SetLocalPosition(Vector3(CarriageOffsetsX[i], 0.0f, 0.0f));
    CarriageVisual v;
    v.Root = root;
    if (back != nullptr) v.BackSr = CreateSprite("Back", root, back, Vector3(), TrainPartScale, BackOrder);
    // Made even without carriage art and with no sprite yet, because SyncTrainVisuals skips a
    // carriage that has no heap renderer.
    v.HeapSr = CreateSprite("Heap", root, nullptr, Vector3(0.0f, HeapLiftY, 0.0f), TrainPartScale, HeapOrder);
    if (front != nullptr) v.FrontSr = CreateSprite("Front", root, front, Vector3(), TrainPartScale, FrontOrder);
    _carriages[i] = v;
  }

  // The new heap renderers are blank, so the remembered stages are cleared to make the sync below
  // fill them. Passing true keeps it from starting a slide for a train that is merely being
  // redrawn.
  _lastTrainIdx = -1;
  _lastStages = {-1, -1, -1};
  SyncTrainVisuals(true);
}

void TrainView::SyncTrainVisuals(bool immediate) {
  if (_session == nullptr) return;
  const Core::TrainController& trains = _session->Trains();
  const int idx = trains.CurrentTrainIndex();
  if (idx != _lastTrainIdx) {
    _lastTrainIdx = idx;
    if (!immediate && _trainRoot) {
      _slideTimer = 0.0f;
      _sliding = true;
      // Once all trains are completed the last one leaves, from x = 560 to 1500. Otherwise the
      // same root jumps to -320 and comes in as the next train, stopping at 560.
      if (trains.AllCompleted()) {
        _slideFromX = TrainStoppedCenterX;
        _slideToX = SlideOutToX;
      } else {
        _slideFromX = SlideInFromX;
        _slideToX = TrainStoppedCenterX;
      }
    }
    _lastStages = {-1, -1, -1};
  }

  const Core::TrainInstanceState* current = trains.CurrentTrain();
  AtlasRegistry& registry = AtlasRegistry::Instance();
  for (std::size_t i = 0; i < _carriages.size(); ++i) {
    int stage = 0;
    // After the last train there is no current one, so the departing carriages keep full heaps;
    // with neither case true they show none.
    if (current != nullptr) {
      stage = current->Carriages[i].ProgressStage();
    } else if (trains.AllCompleted()) {
      stage = MaxHeapStage;
    }
    if (stage == _lastStages[i]) continue;
    Engine::SpriteRenderer* heap = _carriages[i].HeapSr.Get();
    if (heap == nullptr) continue;  // not recorded: tried again next frame
    _lastStages[i] = stage;
    // Stage 0 shows no heap, and stages above 10 share the picture of stage 10.
    heap->Sprite = stage > 0 ? registry.GetSprite(HeapSpriteName(std::min(stage, MaxHeapStage))) : nullptr;
  }
}

void TrainView::StepSlide(float dt) {
  Engine::GameObject* root = _trainRoot.Get();
  if (!_sliding || root == nullptr) return;
  _slideTimer += dt;
  const float a = std::clamp(_slideTimer / SlideSeconds, 0.0f, 1.0f);
  // Eases in and out. For example, 0.0875 s into a slide a is 0.25 and e is 0.15625, so an
  // arriving train is at -320 + 0.15625 * 880 = -182.5. At a = 1, e is exactly 1 and the train
  // ends on its target.
  const float e = a * a * (3.0f - 2.0f * a);
  // The y is worked out anew at each step, so a slide that goes on after a layout change follows
  // the new track height.
  root->SetWorldPosition(Vector3(_slideFromX + e * (_slideToX - _slideFromX), TrackCenterY + CarriageOffsetY, 0.0f));
  if (a >= 1.0f) _sliding = false;
}

void TrainView::Update() {
  if (_session == nullptr) return;
  SyncTrainVisuals(false);
  // Scaled by the workers' speed: at a multiplier of 2 the 0.35 s slide takes 0.175 s of frame
  // time.
  StepSlide(Engine::Time::DeltaTime() * _session->Hamal().EffectiveSpeedMultiplier());
}

// One point per carriage, in the order of CarriageOffsetsX. With the default TrackCenterY of 872
// they are x = 433, 565 and 697 at y = 966.
std::vector<Float2> TrainView::GetCarriageDropWorldPositions() const {
  std::vector<Float2> out;
  for (float dx : CarriageOffsetsX) out.emplace_back(TrainStoppedCenterX + dx, TrackCenterY + DropLiftY);
  return out;
}

std::vector<Float2> TrainView::GetCarriageInteriorWorldPositions() const {
  std::vector<Float2> out;
  for (float dx : CarriageOffsetsX) out.emplace_back(TrainStoppedCenterX + dx, TrackCenterY + InteriorLiftY);
  return out;
}

// Y grows northwards: at the default 872 the south end is at 770 and the north end at 978. The
// entry point is the same as the north end.
Float2 TrainView::GetBridgeSouthWorld() const { return Float2(BridgeWorldX, TrackCenterY - BridgeSouthDropY); }
Float2 TrainView::GetBridgeNorthWorld() const { return Float2(BridgeWorldX, TrackCenterY + BridgeNorthLiftY); }
Float2 TrainView::GetBridgeEntryWorld() const { return Float2(BridgeWorldX, TrackCenterY + BridgeNorthLiftY); }

}  // namespace Brindlemoor::Presentation
