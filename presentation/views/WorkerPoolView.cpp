/*
 * Each late frame, every non-null worker in the session's simulation is matched by id to a set of
 * scene objects, which is then positioned, scaled, ordered, tinted and given the sprites for its
 * phase. Sets live either in _active, keyed by worker id, or in _pool, and move between the two as
 * workers appear and vanish. A new id takes a pooled set or builds one, and ids not met during the
 * pass are released at its end. Nothing is drawn until Bind has supplied a session. Pooled sets
 * keep their last tint, so colour is written only when it differs.
 */
#include "presentation/views/WorkerPoolView.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/GamePalette.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/WorkerInstance.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Core::WorkerPhase;
using Engine::GameObject;
using Engine::SpriteRenderer;
using Engine::Vector3;

namespace {

// Frames of each animation and the directions it is drawn in.
constexpr int WalkFrames = 18;
constexpr int LiftFrames = 18;
constexpr int CarryFrames = 12;
constexpr int ThrowFrames = 16;
constexpr int WalkDirections = 32;
constexpr int LiftDirections = 4;

// The block passes behind the carriage's front late in the throw.
constexpr float ThrowBehindCarriageAt = 0.68f;
// Body, skin and highlight take 12, 13 and 14 during the throw, so the block passes from above
// them (196) to beneath them (8).
constexpr int ThrowBodyOrder = 12;
constexpr int ThrownBlockFrontOrder = 196;
constexpr int ThrownBlockBehindOrder = 8;

// Frame numbers beyond this many frames in all wrap or hold alike; the cap keeps the float to
// integer conversion defined for huge animation times.
constexpr float MaxFrameIndex = 1073741824.0f;

// Clamp that sends not-a-number to the low end, so no NaN reaches a scale or an order.
float ClampF(float v, float lo, float hi) {
  // The negated test is true for NaN, whereas v < lo would be false and let it through.
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// trunc(fps x animTime), defined for every input: NaN counts as 0, huge values are capped.
int FrameIndex(float fps, float animTime) {
  const float x = fps * animTime;
  if (std::isnan(x)) return 0;
  return static_cast<int>(std::clamp(x, -MaxFrameIndex, MaxFrameIndex));
}

Engine::Sprite* FindSprite(const std::string& name) { return AtlasRegistry::Instance().GetSprite(name); }

// Numbers are not zero-padded: prefix "KX_扔动作_" with 1 and 7 gives "KX_扔动作_1_7".
std::string FrameName(const char* prefix, int a, int b) {
  return std::string(prefix) + std::to_string(a) + "_" + std::to_string(b);
}

void SetOrder(const Engine::Ref<SpriteRenderer>& sr, int order) {
  if (SpriteRenderer* r = sr.Get()) r->SortingOrder = order;
}

void SetSprite(const Engine::Ref<SpriteRenderer>& sr, Engine::Sprite* sprite) {
  if (SpriteRenderer* r = sr.Get()) r->Sprite = sprite;
}

GameObject* OwnerOf(const Engine::Ref<SpriteRenderer>& sr) {
  SpriteRenderer* r = sr.Get();
  return r != nullptr ? r->Owner() : nullptr;
}

SpriteRenderer* AddLayer(const char* name, GameObject* parent, Engine::Material* material, int order) {
  GameObject* go = GameObject::Create(name, parent);
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->Material = material;
  sr->SortingOrder = order;
  return sr;
}

}  // namespace

int WorkerPoolView::SoftColorId() {
  static const int id = Engine::Shader::PropertyToID("_SoftColor");
  return id;
}

int WorkerPoolView::SoftColor2Id() {
  static const int id = Engine::Shader::PropertyToID("_SoftColor2");
  return id;
}

int WorkerPoolView::MulColorId() {
  static const int id = Engine::Shader::PropertyToID("_MulColor");
  return id;
}

// The result stays within 140 to 340. For y = 1195, 1205 x 0.08 = 96.4 truncates to 96 and gives
// 236; y = 2400 or more, or NaN, gives 140.
int WorkerPoolView::BaseSortingOrder(float y) {
  // Every 12.5 units lower on the screen draws one order higher.
  const float steps = ClampF(std::trunc((2400.0f - y) * 0.08f), 0.0f, 200.0f);
  return 140 + static_cast<int>(steps);
}

int WorkerPoolView::LoopFrame(float fps, float animTime, int frameCount) {
  const int n = FrameIndex(fps, animTime);
  // The remainder keeps the sign of n, so frameCount is added before the second one: n = -1 of 18
  // gives 17, then frame 18. At 30 fps and 0.75 s, n = 22 gives frame 5. frameCount must be above
  // 0.
  return ((n % frameCount) + frameCount) % frameCount + 1;
}

int WorkerPoolView::OnceFrame(float fps, float animTime, int frameCount) {
  // Holds the last frame once time runs past it: n = 22 of 16 frames gives 16. Negative time gives
  // frame 1.
  return std::clamp(FrameIndex(fps, animTime), 0, frameCount - 1) + 1;
}

// The session is held by plain pointer and not owned, so it must stay alive until another Bind;
// null turns LateUpdate off. Active visuals are released because their ids belong to the previous
// session.
void WorkerPoolView::Bind(Core::GameSessionController* session) {
  _session = session;
  ClearAll();
}

void WorkerPoolView::ClearAll() {
  for (auto& [id, vis] : _active) {
    // A visual whose root no longer exists is dropped instead of pooled.
    if (GameObject* root = vis.Root.Get()) {
      root->SetActive(false);
      _pool.push_back(vis);
    }
  }
  _active.clear();
}

GameObject* WorkerPoolView::WorkerRoot(int workerId) const {
  const auto it = _active.find(workerId);
  return it == _active.end() ? nullptr : it->second.Root.Get();
}

void WorkerPoolView::LateUpdate() {
  if (_session == nullptr) return;
  const Core::HamalSimulation& hamal = _session->Hamal();
  const Core::ArtConfigData& art = _session->Art();

  std::unordered_set<int> seen;
  for (const auto& wp : hamal.Workers()) {
    if (!wp) continue;
    const Core::WorkerInstance& w = *wp;
    // Ids are the only link between workers and visuals, so two entries with one id would share a
    // visual and the later one would win.
    seen.insert(w.WorkerId);
    auto it = _active.find(w.WorkerId);
    if (it == _active.end()) it = _active.emplace(w.WorkerId, AcquireVisual()).first;
    UpdateVisual(it->second, w, art);
  }

  // Stale ids are gathered first because erasing from the map inside the range loop would
  // invalidate its iterator.
  _staleIds.clear();
  for (const auto& [id, vis] : _active) {
    if (seen.count(id) == 0) _staleIds.push_back(id);
  }
  for (int id : _staleIds) {
    auto it = _active.find(id);
    // Copied before the erase, which destroys the map's own element.
    WorkerVisual vis = it->second;
    _active.erase(it);
    if (GameObject* root = vis.Root.Get()) {
      root->SetActive(false);
      _pool.push_back(vis);
    }
  }
}

WorkerPoolView::WorkerVisual WorkerPoolView::AcquireVisual() {
  // A pooled visual whose objects were destroyed from outside cannot be reused.
  while (!_pool.empty()) {
    WorkerVisual vis = _pool.back();
    _pool.pop_back();
    if (GameObject* root = vis.Root.Get()) {
      root->SetActive(true);
      return vis;
    }
  }

  AtlasRegistry& atlas = AtlasRegistry::Instance();
  atlas.EnsureInitialized();
  Engine::Material* unlit = atlas.UnlitSpriteMaterial();
  Engine::Material* tint = atlas.AntTintMaterial();

  WorkerVisual vis;
  GameObject* root = GameObject::Create("AntWorker", Owner());
  vis.Root = root;
  // Orders 40 to 44 are only starting values; LateUpdate calls UpdateVisual straight after
  // acquiring, and that replaces them.
  SpriteRenderer* shadow = AddLayer("Shadow", root, unlit, 40);
  shadow->Enabled = false;
  vis.ShadowSr = shadow;
  vis.BodySr = AddLayer("Body", root, tint != nullptr ? tint : unlit, 41);
  vis.SkinSr = AddLayer("Skin", root, unlit, 42);
  vis.HighlightSr = AddLayer("Highlight", root, unlit, 43);
  vis.CarriedSr = AddLayer("CarriedPixel", root, unlit, 44);
  return vis;
}

void WorkerPoolView::UpdateVisual(WorkerVisual& vis, const Core::WorkerInstance& w, const Core::ArtConfigData& art) {
  if (SpriteRenderer* shadow = vis.ShadowSr.Get()) shadow->Enabled = false;

  // Five consecutive orders keep the layers stacked: at y = 1195 the shadow gets 236, the body 237
  // and the carried block 240.
  const int a = BaseSortingOrder(w.Position.Y);
  SetOrder(vis.ShadowSr, a);
  SetOrder(vis.BodySr, a + 1);
  SetOrder(vis.SkinSr, a + 2);
  SetOrder(vis.HighlightSr, a + 3);
  SetOrder(vis.CarriedSr, a + 4);

  if (GameObject* root = vis.Root.Get()) {
    root->SetWorldPosition({w.Position.X, w.Position.Y, -1.0f});
    // The lower bound keeps a zero, negative or NaN scale from collapsing or mirroring the visual.
    // Child layers inherit this scale.
    const float s = ClampF(w.Scale, 0.01f, 2.5f);
    root->SetLocalScale({s, s, 1.0f});
  }
  if (GameObject* shadow = OwnerOf(vis.ShadowSr)) {
    shadow->SetLocalPosition({art.AntShadowOffsetX, art.AntShadowOffsetY, 0.0f});
    shadow->SetLocalScale({0.45f * art.AntShadowScale, 0.35f * art.AntShadowScale, 1.0f});
  }

  // The block is per renderer and written only when the colour changes, so every body shares
  // the one tint material and a reused visual keeps a tint that still fits.
  if (w.Color != vis.LastColor) {
    // LastColor travels with the visual into the pool and starts at the lowest int, so a fresh
    // visual gets its tint on first use.
    vis.LastColor = w.Color;
    const auto& e = Core::GamePalette::Get(w.Color);
    const float r = e.R / 255.0f;
    const float g = e.G / 255.0f;
    const float b = e.B / 255.0f;
    // All three properties share one RGB, scaled from 0-255 to 0-1; only the alpha differs.
    vis.TintBlock.SetColor(SoftColorId(), Engine::Color(r, g, b, e.SoftLight1Alpha / 255.0f));
    vis.TintBlock.SetColor(SoftColor2Id(), Engine::Color(r, g, b, e.SoftLight2Alpha / 255.0f));
    vis.TintBlock.SetColor(MulColorId(), Engine::Color(r, g, b, e.MultiplyAlpha / 255.0f));
    if (SpriteRenderer* body = vis.BodySr.Get()) body->SetPropertyBlock(vis.TintBlock);
  }

  // At least 1 frame per second, so a zero, negative or NaN setting cannot freeze or reverse the
  // animation.
  const float fps = std::max(1.0f, std::isnan(art.AntFps) ? 1.0f : art.AntFps);
  const int dir = std::clamp(w.DirectionIndex, 1, WalkDirections);
  const std::string blockName = "像素块_" + Core::GamePalette::GetName(w.Color);
  SpriteRenderer* carried = vis.CarriedSr.Get();
  GameObject* carriedGo = carried != nullptr ? carried->Owner() : nullptr;

  switch (w.Phase) {
    case WorkerPhase::MovingToTarget: {
      const int f = LoopFrame(fps, w.AnimTime, WalkFrames);
      SetSprite(vis.BodySr, FindSprite(FrameName("KX_小人常态_", dir, f)));
      SetSprite(vis.SkinSr, FindSprite(FrameName("KX_小人常态皮肤_", dir, f)));
      SetSprite(vis.HighlightSr, FindSprite(FrameName("KX_小人常态高光_", dir, f)));
      // Clears the block that an earlier phase, or the visual's previous worker, may have left.
      SetSprite(vis.CarriedSr, nullptr);
      break;
    }
    case WorkerPhase::Lifting: {
      // Lifting has its own direction field and just 4 directions, so dir is not used here.
      const int ld = std::clamp(w.LiftDirection, 1, LiftDirections);
      const int f = OnceFrame(fps, w.AnimTime, LiftFrames);
      SetSprite(vis.BodySr, FindSprite(FrameName("KX_小人抬起_", ld, f)));
      SetSprite(vis.SkinSr, FindSprite(FrameName("KX_小人抬起皮肤_", ld, f)));
      SetSprite(vis.HighlightSr, FindSprite(FrameName("KX_小人抬起高光_", ld, f)));
      SetSprite(vis.CarriedSr, FindSprite(blockName));
      if (carriedGo != nullptr) {
        // The block rises from the ground into the arms and grows to full size.
        const float lift = static_cast<float>(f) / static_cast<float>(LiftFrames);
        // Frame 1 of 18 gives lift 0.056, held at a quarter of full scale; frame 9 gives half
        // scale at height 26; frame 18 gives full scale at height 38.
        const float s = art.CarriedPixelScale * ClampF(lift, 0.25f, 1.0f);
        carriedGo->SetLocalScale({s, s, 1.0f});
        carriedGo->SetLocalPosition({0.0f, 14.0f + 24.0f * lift, 0.0f});
      }
      break;
    }
    case WorkerPhase::MovingToTrain: {
      const int f = LoopFrame(fps, w.AnimTime, CarryFrames);
      SetSprite(vis.BodySr, FindSprite(FrameName("KX_小人搬运_", dir, f)));
      SetSprite(vis.SkinSr, FindSprite(FrameName("KX_小人搬运皮肤_", dir, f)));
      SetSprite(vis.HighlightSr, FindSprite(FrameName("KX_小人搬运高光_", dir, f)));
      SetSprite(vis.CarriedSr, FindSprite(blockName));
      if (carriedGo != nullptr) {
        const float s = art.CarriedPixelScale;
        carriedGo->SetLocalScale({s, s, 1.0f});
        // Equals the height at the end of the lift, so the block does not jump when the phase
        // changes.
        carriedGo->SetLocalPosition({0.0f, 38.0f, 0.0f});
      }
      break;
    }
    case WorkerPhase::EnteringTrain: {
      // Below the tray slots while it throws into the carriage.
      SetOrder(vis.BodySr, ThrowBodyOrder);
      SetOrder(vis.SkinSr, ThrowBodyOrder + 1);
      SetOrder(vis.HighlightSr, ThrowBodyOrder + 2);
      const int f = OnceFrame(fps, w.AnimTime, ThrowFrames);
      SetSprite(vis.BodySr, FindSprite(FrameName("KX_扔动作_", 1, f)));
      SetSprite(vis.SkinSr, FindSprite(FrameName("KX_扔动作皮肤_", 1, f)));
      SetSprite(vis.HighlightSr, FindSprite(FrameName("KX_扔动作高光_", 1, f)));
      SetSprite(vis.CarriedSr, FindSprite(blockName));
      if (carriedGo != nullptr) {
        // Shrinks the block as it flies: full scale at progress 0, 0.89 of it at 0.5 and 0.78 at
        // 1.
        const float s = art.CarriedPixelScale * (1.0f - 0.22f * ClampF(w.ThrowProgress, 0.0f, 1.0f));
        carriedGo->SetLocalScale({s, s, 1.0f});
        // Placed in world space because the block follows its own path, apart from the worker's
        // root. The lifting and carrying phases set a local position again, which matters when the
        // visual is reused.
        carriedGo->SetWorldPosition({w.CarriedWorldPos.X, w.CarriedWorldPos.Y, -1.2f});
      }
      // Overrides the order set from the worker's height above, so it must come later. Progress
      // 0.5 gives 196; 0.68 itself already gives 8.
      SetOrder(vis.CarriedSr,
               w.ThrowProgress < ThrowBehindCarriageAt ? ThrownBlockFrontOrder : ThrownBlockBehindOrder);
      break;
    }
    // Any other phase leaves the sprites as they were, though position, scale, orders and tint
    // have been updated.
    default:
      break;
  }
}

}  // namespace Brindlemoor::Presentation
