/*
 * Draws the parking tray, the warehouse columns, the connectors of linked groups and the revive
 * bullets from the session's models, keeping visuals by unit id between frames. Bind comes first:
 * it clears the owner's children, makes fresh roots, lays out the tray and places the units.
 * Update then lays the tray out again when the slot count changes, syncs the units, which ends by
 * rebuilding the connectors, and moves the bullets. The tray layout leaves the slot points and
 * scale that units and bullets read, so it has to run before them. Hit tests measure against the
 * drawn roots, not the models' rows.
 */
#include "presentation/views/TrayAndWarehouseView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/session/GameSessionController.h"
#include "core/values/GamePalette.h"
#include "core/warehouse/OpsModel.h"
#include "core/warehouse/WarehouseUnitModel.h"
#include "engine/platform/Time.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Core::PigState;
using Engine::GameObject;
using Engine::SpriteRenderer;
using Engine::Vector3;

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float DegreesPerRadian = 57.29578f;

// Room the tray and the warehouse may use, centred on the design's middle.
constexpr float CentreX = 540.0f;
// Centred on 540 this spans x from 60 to 1020. Tray slots and warehouse columns both divide it by
// their count once their preferred spacing no longer fits.
constexpr float UsableWidth = 960.0f;

// Face heights above a unit's root: where links meet and digits sit.
constexpr float FaceHeightActive = 21.0f;
constexpr float FaceHeightInactive = 11.0f;

// Rates of an exponential approach, per second: at 60 fps a walking unit closes about 26% of its
// remaining way each frame (1 - e^-0.3), any other unit about 18% (1 - e^-0.2).
constexpr float WalkApproachRate = 18.0f;
constexpr float ApproachRate = 12.0f;
constexpr float HopHeight = 8.0f;
// The hop was tuned as a per-frame step at 60 fps; frames longer than the session's own step
// cap (0.05 s) count as that cap, so a hitch cannot fling a unit upwards.
constexpr float HopReferenceFps = 60.0f;
constexpr float HopMaxFrameFactor = 3.0f;

constexpr float ShakeFrequency = 55.0f;
constexpr float ShakeAmplitude = 14.0f;

// Connectors are slightly thinner than the smaller of their two units. Each half is stretched to
// at least the minimum length plus the overlap, so the two halves cover the seam at the middle.
constexpr float LinkThicknessFactor = 0.92f;
constexpr float LinkMinHalfLength = 4.0f;
constexpr float LinkOverlap = 2.0f;

const Vector3 BulletEnd{540.0f, 1340.0f, -5.0f};
constexpr float BulletMinDuration = 0.18f;
constexpr float BulletPathLength = 650.0f;
constexpr float BulletMinSpeed = 200.0f;

// These strings are lookup keys for the atlas, and some are joined with a colour name or a digit
// at run time. Changing one character makes the lookup miss the art.
constexpr const char* SlotSprite = "KX_缓存区模块_托盘区_托盘";
constexpr const char* ExpandButtonSprite = "KX_缓存区模块_托盘区_托盘添加按钮_托盘";
constexpr const char* ExpandPlusSprite = "KX_缓存区模块_托盘区_托盘添加按钮_加号";
constexpr const char* LockBodySprite = "KX_缓存区模块_锁_1";
constexpr const char* LockShadowSprite = "KX_缓存区模块_锁_阴影";
constexpr const char* LockGlowSprite = "KX_缓存区模块_锁激活描边";
constexpr const char* UnitShadowSprite = "通用_阴影";
constexpr const char* UnitGlowSprite = "通用_激活描边";
constexpr const char* MysteryName = "神秘";
constexpr const char* ActiveSuffix = "_激活";
constexpr const char* InactiveSuffix = "_未激活";
constexpr const char* LinkCapSuffix = "_链接头";
constexpr const char* LinkSuffix = "_像素相连";
constexpr const char* DigitPrefix = "数字_";
constexpr const char* HiddenAmmoSprite = "数字_?";
constexpr const char* BulletSprite = "KX_缓存区模块_子弹飞行_子弹";
constexpr const char* BulletFallbackSprite = "KX_棋盘模块_特效_爆炸粒子";

Engine::Sprite* FindSprite(const std::string& name) { return AtlasRegistry::Instance().GetSprite(name); }

Engine::Material* UnlitMaterial() { return AtlasRegistry::Instance().UnlitSpriteMaterial(); }

// The sprite may be null here: a unit's body and link cap are created empty and get their art
// later from UpdateUnitSpriteAndDigits.
SpriteRenderer* AddRenderer(GameObject* go, Engine::Sprite* sprite, int order) {
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->Sprite = sprite;
  sr->Material = UnlitMaterial();
  sr->SortingOrder = order;
  return sr;
}

GameObject* AddChild(const char* name, GameObject* parent, Vector3 localPos) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetLocalPosition(localPos);
  return go;
}

// A plain auto drops any reference, so a list handed out by reference is copied before the loop.
// Destroying children then cannot disturb the iteration.
void DestroyChildrenLastFirst(GameObject* parent) {
  if (parent == nullptr) return;
  auto children = parent->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->Destroy();
}

Vector3 Uniform(float s) { return {s, s, s}; }

float Distance2D(float ax, float ay, float bx, float by) {
  const float dx = ax - bx;
  const float dy = ay - by;
  return std::sqrt(dx * dx + dy * dy);
}

float Distance3D(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
}

// A frame time to step with: not-a-number and negative times step nothing.
float SafeFrameTime(float dt) { return dt > 0.0f ? dt : 0.0f; }

// Mystery units show the mystery art in place of their colour.
std::string LinkName(const Core::WarehouseUnitModel& u) {
  return u.IsMystery ? std::string(MysteryName) : Core::GamePalette::GetName(u.Color);
}

// Prefers the connector art and falls back to the cap art of the same name. The result is null
// when neither exists, and RebuildLinkConnectors then borrows the partner's sprite.
Engine::Sprite* LinkSpriteOf(const Core::WarehouseUnitModel& u) {
  const std::string name = LinkName(u);
  if (Engine::Sprite* sp = FindSprite(name + LinkSuffix)) return sp;
  return FindSprite(name + LinkCapSuffix);
}

bool InWarehouse(const Core::WarehouseUnitModel& u) { return u.State == PigState::InWarehouse; }

}  // namespace

TrayAndWarehouseView::TrayAndWarehouseView() = default;

GameObject* TrayAndWarehouseView::MakeRoot(const char* name, GameObject* parent) {
  return AddChild(name, parent, {0.0f, 0.0f, 0.0f});
}

// Takes the three layout heights before anything is drawn, since both the tray and the warehouse
// placement read them. A null session still gets empty roots, but no slots and no units; Update
// then does nothing.
void TrayAndWarehouseView::Bind(Core::GameSessionController* session, float trayCenterY, float warehouseFrontRowY,
                                float warehouseRowStepY) {
  _session = session;
  TrayCenterY = trayCenterY;
  WarehouseFrontRowY = warehouseFrontRowY;
  WarehouseRowStepY = warehouseRowStepY;
  // Has to run before the new roots are made: it destroys every child of the owner, so roots
  // created earlier would go with the old ones.
  ClearAll();

  GameObject* self = Owner();
  GameObject* tray = MakeRoot("ParkingTray", self);
  GameObject* warehouse = MakeRoot("Warehouse", self);
  GameObject* links = MakeRoot("LinkedLines", warehouse);
  GameObject* units = MakeRoot("Units", warehouse);
  GameObject* vfx = MakeRoot("TrayWarehouseVfx", self);
  _trayRoot = tray;
  _warehouseRoot = warehouse;
  _linksRoot = links;
  _unitsRoot = units;
  _vfxRoot = vfx;

  if (_session == nullptr) return;
  // The tray goes first because the unit sync reads its slot points and _trayScale for parked
  // units. The sync is immediate, so nothing slides in from an earlier level.
  RebuildTraySlots();
  SyncWarehouseUnits(true);
}

// Destroys all children of the owner, whoever added them, so nothing that must outlive a Bind may
// hang under this object. The count of -1 matches no real slot count and so marks the tray as not
// laid out.
void TrayAndWarehouseView::ClearAll() {
  DestroyChildrenLastFirst(Owner());
  _slotObjects.clear();
  _visualSlots.clear();
  _hasVisual.clear();
  _visualCount = 0;
  _bullets.clear();
  _expandButtonGo.Reset();
  _expandButtonVisible = false;
  _lastSlotCount = -1;
}

void TrayAndWarehouseView::Update() {
  if (_session == nullptr) return;
  // Compares with the raw count that the last layout stored. An unlocked slot therefore shows up
  // on the next frame, without a call from outside.
  if (_session->Ops().AvailableSlotCount != _lastSlotCount) RebuildTraySlots();
  SyncWarehouseUnits(false);
  UpdateBullets(Engine::Time::DeltaTime());
}

// Throws away the slot sprites and the expand button and lays both out anew. Units are not
// touched: they read the new slot points on the next sync and glide over to them.
void TrayAndWarehouseView::RebuildTraySlots() {
  for (auto& slot : _slotObjects) {
    if (GameObject* go = slot.Get()) go->Destroy();
  }
  _slotObjects.clear();
  if (GameObject* btn = _expandButtonGo.Get()) btn->Destroy();
  _expandButtonGo.Reset();
  if (_session == nullptr) return;

  // The model keeps 5 to 8 slots; the view clamps anyway so that no slot point is written past
  // the eight or copied from one never laid out.
  const int raw = _session->Ops().AvailableSlotCount;
  // Stored before clamping. If the clamped value were kept, a count outside the range would differ
  // from it every frame and Update would rebuild the tray each time.
  _lastSlotCount = raw;
  const int n = std::clamp(raw, 1, Core::OpsModel::MaxTraySlots);
  const bool hasButton = n < Core::OpsModel::MaxTraySlots;
  // The expand button takes a place in the row like one more slot, so the row stays centred with
  // it.
  const int items = hasButton ? n + 1 : n;

  // With 5 slots there are 6 items: the step is min(144, 160) = 144, the scale is capped at 0.92
  // and x0 = 540 - 144 * 2.5 = 180, so the button lands at 900. With all 8 slots the step shrinks
  // to 120, the scale to about 0.78, and the slots run from 120 to 960.
  const float step = std::min(TraySlotStepMax, UsableWidth / static_cast<float>(std::max(1, items)));
  _trayScale = std::min(0.92f, step / 154.0f);
  const float x0 = CentreX - step * static_cast<float>(items - 1) / 2.0f;

  GameObject* trayRoot = _trayRoot.Get();
  Engine::Sprite* slotSprite = FindSprite(SlotSprite);
  for (int i = 0; i < n; ++i) {
    const float x = x0 + step * static_cast<float>(i);
    // Written before the check for missing art or a missing root, because units and bullets need
    // the point even when no slot can be drawn.
    _slotWorldPos[static_cast<std::size_t>(i)] = Core::Float2(x, TrayCenterY);
    if (slotSprite == nullptr || trayRoot == nullptr) continue;
    GameObject* go = GameObject::Create("TraySlot_" + std::to_string(i), trayRoot);
    go->SetWorldPosition({x, TrayCenterY - 8.0f, 0.0f});
    go->SetLocalScale(Uniform(_trayScale));
    AddRenderer(go, slotSprite, 15);
    _slotObjects.emplace_back(go);
  }

  if (!hasButton) {
    _expandButtonVisible = false;
    return;
  }
  // Slots not yet unlocked share the point of the last unlocked one, so an index past the open
  // slots still leads to a place on the tray rather than to the origin or an old layout.
  for (int i = n; i < Core::OpsModel::MaxTraySlots; ++i) {
    _slotWorldPos[static_cast<std::size_t>(i)] = _slotWorldPos[static_cast<std::size_t>(std::max(0, n - 1))];
  }
  _expandButtonVisible = true;

  // The position is kept apart from the object, so ExpandButtonWorldPos answers even when there is
  // no tray root to hold a button.
  _expandButtonWorldPos = {x0 + step * static_cast<float>(n), TrayCenterY - 6.0f, 0.0f};
  if (trayRoot == nullptr) return;
  GameObject* btn = GameObject::Create("TrayExpandBtn", trayRoot);
  btn->SetWorldPosition(_expandButtonWorldPos);
  btn->SetLocalScale(Uniform(_trayScale));
  _expandButtonGo = btn;
  Engine::Sprite* body = FindSprite(ExpandButtonSprite);
  // Without its own art the button borrows the slot sprite, drawn slightly see-through. If that is
  // missing too, the object still exists and can be hit.
  if (body == nullptr) body = slotSprite;
  if (body != nullptr) {
    SpriteRenderer* sr = AddRenderer(btn, body, 15);
    sr->Color = Engine::Color(1.0f, 1.0f, 1.0f, 0.85f);
  }
  if (Engine::Sprite* plus = FindSprite(ExpandPlusSprite)) {
    GameObject* p = AddChild("Plus", btn, {0.0f, 6.0f, 0.0f});
    AddRenderer(p, plus, 16);
  }
}

std::vector<Core::Float2> TrayAndWarehouseView::GetSlotWorldPositions() const {
  return std::vector<Core::Float2>(_slotWorldPos.begin(), _slotWorldPos.end());
}

// Walks the model's units once: works out where each belongs, creates or moves its visual, applies
// shake, scale and look, then removes visuals the walk did not meet. With immediate set, existing
// visuals jump to their places; otherwise they approach them over time.
void TrayAndWarehouseView::SyncWarehouseUnits(bool immediate) {
  if (_session == nullptr) return;
  const Core::OpsModel& ops = _session->Ops();
  const Core::ArtConfigData& art = _session->Art();
  const float dt = SafeFrameTime(Engine::Time::DeltaTime());

  const auto& keys = ops.ColumnKeys();
  const ColumnLayout columns = LayOutColumns(keys.size());
  const float unitScale = columns.UnitScale;
  // Must come before the unit loop, which asks WarehousePosOf for the column and row of each
  // warehouse unit.
  IndexWarehousePositions(ops);

  const Core::PropType prop = _session->ActiveSelectionProp();
  // While one of these two props is being aimed, units in every row wear the active look.
  // Otherwise only row 0 does.
  const bool selectionLook = prop == Core::PropType::Grab || prop == Core::PropType::SuperPig;

  ++_syncPass;
  std::size_t seenVisuals = 0;
  for (const auto& [id, u] : ops.UnitsById()) {
    // The model numbers its units from 1.
    if (u.State == PigState::Depleted || id < 0) continue;
    Vector3 target;
    int baseOrder = 0;
    bool visible = true;
    bool activeLook = true;
    const bool inWarehouse = InWarehouse(u);
    if (inWarehouse) {
      const WarehousePos pos = WarehousePosOf(id);
      // A unit that claims to be in the warehouse but stands in no column is skipped without being
      // marked as seen, so a visual it already has is removed at the end of the pass.
      if (pos.Column < 0) continue;
      const int row = pos.Row;
      target = WarehousePlace(columns, pos.Column, row, art);
      // Each unit uses three consecutive orders from here: shadow, glow, body. Steps of 4 keep
      // rows apart, so row 0 takes 35 to 37 and row 1 takes 31 to 33, and nearer rows cover those
      // behind. Units outside the warehouse start at 40, above all rows but below connectors (45),
      // caps (47) and digits (50).
      baseOrder = 35 - 4 * row;
      // Units in deeper rows keep their visual and go on moving while hidden, so they appear from
      // their own place when their row comes into view.
      visible = row < MaxVisibleWarehouseRows;
      activeLook = row == 0 || selectionLook;
    } else {
      // The clamp matches the eight entries of _slotWorldPos, so an index outside 0 to 7, such as
      // a negative one, reads an end slot instead of memory beyond the array.
      const Core::Float2 p = _slotWorldPos[static_cast<std::size_t>(std::clamp(u.ParkedSlotIndex, 0, 7))];
      target = {p.X, p.Y, -0.5f};
      baseOrder = 40;
    }
    UnitVisual* found = FindVisual(id);
    if (found == nullptr) {
      UnitVisual created = CreateUnitVisual(u);
      // A new visual starts at its target. Left at the default, it would glide in from the world
      // origin.
      created.CurrentPos = target;
      created.TargetPos = target;
      // AddVisual may grow the slot vector and move its elements, so the pointer is taken from its
      // result, after the unit's visual has been built.
      found = &AddVisual(id, std::move(created));
    } else {
      UnitVisual& vis = *found;
      vis.TargetPos = target;
      if (immediate) {
        vis.CurrentPos = target;
      } else {
        const bool walking = u.State == PigState::MovingToTray;
        const float k = walking ? WalkApproachRate : ApproachRate;
        // The exponential form makes the approach depend on elapsed time rather than frame count:
        // two short steps cover the same share as one long step. A frame of no time gives 0, and a
        // very long one approaches 1 without passing the target.
        const float t = std::clamp(1.0f - std::exp(-k * dt), 0.0f, 1.0f);
        vis.CurrentPos = vis.CurrentPos + (vis.TargetPos - vis.CurrentPos) * t;
        if (walking) {
          // The hop is a step per 60 fps frame; scaled by the frame time it keeps its look at
          // 60 fps and stays bounded at any rate (nothing at all for a frame of no time).
          const float frames = std::min(dt * HopReferenceFps, HopMaxFrameFactor);
          vis.CurrentPos.Y += HopHeight * std::sin(Pi * u.MoveToTrayProgress()) * frames;
        }
      }
    }

    UnitVisual& vis = *found;
    // Marks the visual as alive in this pass. It comes before the root check, so the count of seen
    // visuals also agrees with _visualCount for a visual whose root is gone.
    vis.SeenPass = _syncPass;
    ++seenVisuals;
    float shake = 0.0f;
    if (vis.ShakeTimer > 0.0f) {
      vis.ShakeTimer = std::max(0.0f, vis.ShakeTimer - dt);
      // The swing fades in proportion to the time left. With 0.14 s remaining of 0.28 the factor
      // is 0.5 and sin(7.7) is about 0.99, so the unit stands about 6.9 to the side.
      shake = (vis.ShakeTimer / ShakeDuration) * std::sin(ShakeFrequency * vis.ShakeTimer) * ShakeAmplitude;
    }

    GameObject* root = vis.Root.Get();
    if (root == nullptr) continue;
    // The shake is added only to the drawn position. Stored in CurrentPos, it would feed into the
    // next frame's approach and drag the unit off its path.
    root->SetWorldPosition(vis.CurrentPos + Vector3(shake, 0.0f, 0.0f));
    // Units on the tray must fit the slot as well as the column scale. With a tray scale of 0.92
    // they are drawn at no more than 0.828.
    root->SetLocalScale(Uniform(inWarehouse ? unitScale : std::min(unitScale, 0.9f * _trayScale)));
    root->SetActive(visible);
    if (visible) {
      UpdateUnitSpriteAndDigits(vis, u, activeLook, baseOrder, false);
    } else {
      // The links read the look of hidden members too; the sprites wait until the unit shows.
      vis.LastActive = activeLook;
    }
  }

  // Most frames every visual was seen: nothing to look for.
  for (std::size_t i = 0; seenVisuals != _visualCount && i < _visualSlots.size(); ++i) {
    // RemoveVisual lowers _visualCount, so the loop's condition ends the search as soon as the
    // last stale visual is gone. Removal empties the slot but leaves the vector's size alone,
    // which keeps the index valid.
    if (!_hasVisual[i] || _visualSlots[i].SeenPass == _syncPass) continue;
    RemoveVisual(static_cast<int>(i));
  }

  // Runs last because connectors are placed from the roots' final positions, scales and active
  // state of this pass. Built earlier, they would trail the units by a frame.
  RebuildLinkConnectors();
}

void TrayAndWarehouseView::IndexWarehousePositions(const Core::OpsModel& ops) {
  // One pass over the columns, so the sync stays linear in the units. Ids run from 1 to the
  // unit count; the first place a unit is found wins, as in the model's own search.
  const auto& units = ops.UnitsById();
  // One entry more than the highest id, so an id serves directly as index: a highest id of 12
  // gives 13 entries. Each starts at column -1, meaning the unit stands in no column.
  const std::size_t idLimit = units.empty() ? 0 : static_cast<std::size_t>(std::max(0, units.rbegin()->first)) + 1;
  _warehousePosById.assign(idLimit, WarehousePos{});
  const auto& keys = ops.ColumnKeys();
  for (std::size_t c = 0; c < keys.size(); ++c) {
    const std::vector<int>& column = ops.GetColumn(keys[c]);
    for (std::size_t r = 0; r < column.size(); ++r) {
      const int id = column[r];
      if (id < 0 || static_cast<std::size_t>(id) >= idLimit) continue;
      WarehousePos& slot = _warehousePosById[static_cast<std::size_t>(id)];
      if (slot.Column < 0) slot = WarehousePos{static_cast<int>(c), static_cast<int>(r)};
    }
  }
}

// The returned pointer leads into the slot vector and holds only until AddVisual grows it, so it
// should not be kept across a sync.
TrayAndWarehouseView::UnitVisual* TrayAndWarehouseView::FindVisual(int unitId) {
  if (unitId < 0 || static_cast<std::size_t>(unitId) >= _visualSlots.size()) return nullptr;
  return _hasVisual[static_cast<std::size_t>(unitId)] ? &_visualSlots[static_cast<std::size_t>(unitId)] : nullptr;
}

// The cast only shares the lookup above, which changes nothing; the result becomes const again on
// return.
const TrayAndWarehouseView::UnitVisual* TrayAndWarehouseView::FindVisual(int unitId) const {
  return const_cast<TrayAndWarehouseView*>(this)->FindVisual(unitId);
}

TrayAndWarehouseView::UnitVisual& TrayAndWarehouseView::AddVisual(int unitId, UnitVisual visual) {
  const std::size_t i = static_cast<std::size_t>(std::max(0, unitId));
  if (i >= _visualSlots.size()) {
    _visualSlots.resize(i + 1);
    _hasVisual.resize(i + 1, 0);
  }
  // Counts only a slot that was empty, so replacing a visual does not throw off the comparison
  // that ends the sync.
  if (!_hasVisual[i]) ++_visualCount;
  _hasVisual[i] = 1;
  _visualSlots[i] = std::move(visual);
  return _visualSlots[i];
}

// Destroys the unit's root and resets the slot to defaults without erasing it, since erasing would
// shift later visuals away from their ids. Ids without a visual are ignored.
void TrayAndWarehouseView::RemoveVisual(int unitId) {
  UnitVisual* vis = FindVisual(unitId);
  if (vis == nullptr) return;
  if (GameObject* root = vis->Root.Get()) root->Destroy();
  *vis = UnitVisual{};
  _hasVisual[static_cast<std::size_t>(unitId)] = 0;
  --_visualCount;
}

TrayAndWarehouseView::WarehousePos TrayAndWarehouseView::WarehousePosOf(int unitId) const {
  if (unitId < 0 || static_cast<std::size_t>(unitId) >= _warehousePosById.size()) return WarehousePos{};
  return _warehousePosById[static_cast<std::size_t>(unitId)];
}

// Builds the objects of one unit with provisional sorting orders and no body art; the first
// visible pass fills these in. Shadow and glow art are chosen here from IsLock and not revisited,
// so they rely on a unit staying a lock or a non-lock.
TrayAndWarehouseView::UnitVisual TrayAndWarehouseView::CreateUnitVisual(const Core::WarehouseUnitModel& u) {
  UnitVisual vis;
  vis.UnitId = u.Id;
  GameObject* root = GameObject::Create("Unit_" + std::to_string(u.Id), _unitsRoot.Get());
  vis.Root = root;

  GameObject* shadow = AddChild("Shadow", root, {0.0f, -10.0f, 0.0f});
  SpriteRenderer* shadowSr = AddRenderer(shadow, FindSprite(u.IsLock ? LockShadowSprite : UnitShadowSprite), 0);
  shadowSr->Color = Engine::Color(1.0f, 1.0f, 1.0f, 0.75f);
  vis.ShadowSr = shadowSr;

  GameObject* main = AddChild("Main", root, {0.0f, 0.0f, 0.0f});
  vis.MainSr = AddRenderer(main, nullptr, 0);

  GameObject* glow = AddChild("Glow", root, {0.0f, 0.0f, 0.0f});
  vis.GlowSr = AddRenderer(glow, FindSprite(u.IsLock ? LockGlowSprite : UnitGlowSprite), 0);

  GameObject* cap = AddChild("LinkCap", root, {0.0f, 0.0f, 0.0f});
  SpriteRenderer* capSr = AddRenderer(cap, nullptr, 47);
  capSr->Enabled = false;
  vis.LinkCapSr = capSr;

  vis.DigitsRoot = AddChild("Digits", root, {0.0f, 11.0f, 0.0f});
  return vis;
}

// Sorting orders and the digits' height are set on every call, because a unit can change row
// without changing its look. Art is looked up again only when colour, mystery, active look or link
// state differs from what was last drawn, and digits only when their value does.
void TrayAndWarehouseView::UpdateUnitSpriteAndDigits(UnitVisual& vis, const Core::WarehouseUnitModel& u,
                                                     bool activeLook, int baseOrder, bool isGrabMode) {
  (void)isGrabMode;  // the look comes from activeLook alone
  if (SpriteRenderer* sr = vis.ShadowSr.Get()) sr->SortingOrder = baseOrder;
  if (SpriteRenderer* sr = vis.GlowSr.Get()) {
    sr->SortingOrder = baseOrder + 1;
    sr->Enabled = false;
  }
  if (SpriteRenderer* sr = vis.MainSr.Get()) sr->SortingOrder = baseOrder + 2;

  const bool linked = u.IsShooter() && u.LinkedGroupId >= 0;
  const float h = u.IsLock ? 0.0f : (activeLook ? FaceHeightActive : FaceHeightInactive);

  // A new visual remembers colour -999, which no palette colour matches, so its first pass here
  // always assigns the art. A new input that affects the look must join this comparison, or the
  // old sprite stays.
  if (u.Color != vis.LastColor || u.IsMystery != vis.LastMystery || activeLook != vis.LastActive ||
      linked != vis.LastLinked) {
    vis.LastColor = u.Color;
    vis.LastMystery = u.IsMystery;
    vis.LastActive = activeLook;
    vis.LastLinked = linked;

    if (SpriteRenderer* body = vis.MainSr.Get()) {
      std::string name;
      if (u.IsLock) {
        name = LockBodySprite;
      } else {
        name = (u.IsMystery ? std::string(MysteryName) : Core::GamePalette::GetName(u.Color)) +
               (activeLook ? ActiveSuffix : InactiveSuffix);
      }
      body->Sprite = FindSprite(name);
      // A lock wears the colour of the key that opens it; one without colour takes any key.
      if (u.IsLock && u.Color >= 0) {
        const auto& e = Core::GamePalette::Get(u.Color);
        body->Color = Engine::Color(e.R / 255.0f, e.G / 255.0f, e.B / 255.0f, 1.0f);
      } else {
        body->Color = Engine::Color::White();
      }
    }

    if (SpriteRenderer* cap = vis.LinkCapSr.Get()) {
      if (linked) {
        Engine::Sprite* sp = FindSprite(LinkName(u) + LinkCapSuffix);
        cap->Sprite = sp;
        // A linked unit whose cap art is missing shows no cap rather than an empty renderer.
        cap->Enabled = sp != nullptr;
        if (GameObject* go = cap->Owner()) {
          go->SetLocalPosition({0.0f, activeLook ? 15.0f : 5.0f, 0.0f});
          go->SetLocalScale(Uniform(0.94f));
        }
        cap->SortingOrder = 47;
      } else {
        cap->Enabled = false;
      }
    }
  }

  GameObject* digits = vis.DigitsRoot.Get();
  if (digits == nullptr) return;
  digits->SetLocalPosition({0.0f, linked ? h + 2.0f : h, 0.0f});

  // Folds the three cases into one number that can be compared: -1 shows nothing, -2 shows the
  // hidden-ammo sign and 0 or more shows the count. A unit that stops being a mystery thus changes
  // value and gets its real digits.
  const int v = u.IsLock ? -1 : (u.IsMystery ? -2 : u.RemainingAmmo);
  if (v == vis.LastAmmo) {
    for (GameObject* d : digits->Children()) {
      if (auto* sr = d->GetComponent<SpriteRenderer>()) sr->SortingOrder = 50;
    }
    return;
  }
  vis.LastAmmo = v;
  DestroyChildrenLastFirst(digits);
  if (v == -2) {
    AddDigitSprite(digits, HiddenAmmoSprite, {0.0f, 0.0f, 0.0f}, 0.78f, 50);
  } else if (v >= 0) {
    const std::string text = std::to_string(v);
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
      // Centres the digits with 30 between neighbours: one digit sits at 0, two at -15 and 15,
      // three at -30, 0 and 30.
      const float x = 30.0f * static_cast<float>(i) - 15.0f * static_cast<float>(n - 1);
      AddDigitSprite(digits, std::string(DigitPrefix) + text[static_cast<std::size_t>(i)], {x, 0.0f, 0.0f}, 0.78f,
                     50);
    }
  }
}

void TrayAndWarehouseView::AddDigitSprite(GameObject* parent, const std::string& spriteName, Vector3 localPos,
                                          float scale, int sortingOrder) {
  Engine::Sprite* sp = FindSprite(spriteName);
  // A digit without art is left out while the others keep their places, so a gap shows where it
  // belongs.
  if (sp == nullptr || parent == nullptr) return;
  GameObject* go = GameObject::Create(spriteName, parent);
  go->SetLocalPosition(localPos);
  go->SetLocalScale(Uniform(scale));
  AddRenderer(go, sp, sortingOrder);
}

GameObject* TrayAndWarehouseView::UnitRoot(int unitId) const {
  const UnitVisual* vis = FindVisual(unitId);
  return vis == nullptr ? nullptr : vis->Root.Get();
}

// ---- Links ----

Vector3 TrayAndWarehouseView::GetUnitFaceCenterWorld(const UnitVisual& vis, const Core::WarehouseUnitModel& u) {
  GameObject* root = vis.Root.Get();
  if (root == nullptr) return {};
  // Uses the same heights as the digits in UpdateUnitSpriteAndDigits; the two choices must change
  // together or connectors no longer meet the faces. The look comes from LastActive, and the world
  // scale turns the height into world units.
  const float h = u.IsLock ? 0.0f : (vis.LastActive ? FaceHeightActive : FaceHeightInactive);
  return root->WorldPosition() + Vector3(0.0f, h * root->WorldScale().Y, 0.0f);
}

// Counts half links, so one drawn connector between two units adds two.
int TrayAndWarehouseView::ActiveLinkSpriteCount() const {
  const GameObject* links = _linksRoot.Get();
  return links == nullptr ? 0 : links->ChildCount();
}

// Clears all connectors and draws them again from the current roots. Groups are joined as a chain
// in list order: ids 4, 5 and 6 give the pairs 4-5 and 5-6, with no line from 6 back to 4.
void TrayAndWarehouseView::RebuildLinkConnectors() {
  GameObject* links = _linksRoot.Get();
  if (links == nullptr) return;
  DestroyChildrenLastFirst(links);
  if (_session == nullptr) return;
  const Core::OpsModel& ops = _session->Ops();

  for (const auto& ids : ops.LinkedGroups()) {
    if (ids.size() < 2) continue;
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
      const int a = ids[i];
      const int b = ids[i + 1];
      const UnitVisual* va = FindVisual(a);
      const UnitVisual* vb = FindVisual(b);
      if (va == nullptr || vb == nullptr) continue;
      GameObject* ra = va->Root.Get();
      GameObject* rb = vb->Root.Get();
      if (ra == nullptr || rb == nullptr) continue;
      // One shown unit is enough, so a connector still leads towards a partner hidden in a deeper
      // row. It is dropped only when both are hidden.
      if (!ra->ActiveSelf() && !rb->ActiveSelf()) continue;

      const Core::WarehouseUnitModel* ua = ops.GetUnit(a);
      const Core::WarehouseUnitModel* ub = ops.GetUnit(b);
      if (ua == nullptr || ub == nullptr) continue;
      if (ua->State == PigState::Depleted || ub->State == PigState::Depleted) continue;
      // No connector across the bridge between tray and warehouse.
      if (InWarehouse(*ua) != InWarehouse(*ub)) continue;

      const Vector3 fa = GetUnitFaceCenterWorld(*va, *ua);
      const Vector3 fb = GetUnitFaceCenterWorld(*vb, *ub);
      // Faces that nearly coincide give no usable direction. Written as a negation, the test also
      // drops a distance that is not a number.
      if (!(Distance3D(fa, fb) > 1.0f)) continue;

      Engine::Sprite* spA = LinkSpriteOf(*ua);
      Engine::Sprite* spB = LinkSpriteOf(*ub);
      if (spA == nullptr && spB == nullptr) continue;
      // If only one unit has art, both halves use it, so the line stays whole.
      if (spA == nullptr) spA = spB;
      if (spB == nullptr) spB = spA;

      const float angle = std::atan2(fb.Y - fa.Y, fb.X - fa.X) * DegreesPerRadian;
      // Taking the smaller scale keeps the line from being too thick for either unit: scales of
      // 0.9 and 0.8 give 0.92 * 0.8 = 0.736.
      const float thickness = LinkThicknessFactor * std::min(ra->LocalScale().X, rb->LocalScale().X);
      const Vector3 mid = (fa + fb) * 0.5f;
      const std::string suffix = std::to_string(a) + "_" + std::to_string(b);
      // The line is split at its middle so that each half can wear the sprite of the unit it
      // touches. Both halves run in the same direction and share one angle.
      CreateHalfLink("LinkA_" + suffix, spA, fa, mid, angle, thickness);
      CreateHalfLink("LinkB_" + suffix, spB, mid, fb, angle, thickness);
    }
  }
}

void TrayAndWarehouseView::CreateHalfLink(const std::string& goName, Engine::Sprite* sp, Vector3 fromPos,
                                          Vector3 toPos, float angle, float thicknessScale) {
  GameObject* links = _linksRoot.Get();
  if (links == nullptr) return;
  GameObject* go = GameObject::Create(goName, links);
  go->SetWorldPosition((fromPos + toPos) * 0.5f);
  go->SetLocalRotationZ(angle);
  const float len = Distance3D(fromPos, toPos);
  const float texels = sp != nullptr ? sp->WorldSize().X : 1.0f;
  // The sprite is stretched along its width to the wanted length: a half of 92 with art 47 wide
  // gets (92 + 2) / 47 = 2. The lower bound of 1 on the width prevents division by zero.
  go->SetLocalScale({(std::max(LinkMinHalfLength, len) + LinkOverlap) / std::max(1.0f, texels), thicknessScale, 1.0f});
  AddRenderer(go, sp, 45);
}

// ---- Revive bullets ----

void TrayAndWarehouseView::PlayReviveBullets(const std::vector<Core::ReviveEntry>& entries) {
  if (_session == nullptr || entries.empty()) return;
  GameObject* vfx = _vfxRoot.Get();
  if (vfx == nullptr) return;
  Engine::Sprite* sp = FindSprite(BulletSprite);
  if (sp == nullptr) sp = FindSprite(BulletFallbackSprite);
  if (sp == nullptr) return;

  const Core::ArtConfigData& art = _session->Art();
  // All bullets of a call share one flight time, whatever their slot. A speed of 1000 gives 0.65
  // s, 5000 would give 0.13 and is raised to 0.18, and anything below 200 counts as 200, or 3.25
  // s. A zero speed therefore cannot divide by zero.
  const float dur = std::max(BulletMinDuration, BulletPathLength / std::max(BulletMinSpeed, art.ReviveBulletSpeed));
  for (const auto& e : entries) {
    // Bullets start from the points of the last tray layout, so the tray must be laid out before
    // this call. The clamp keeps the index inside the eight entries.
    const Core::Float2 p = _slotWorldPos[static_cast<std::size_t>(std::clamp(e.SlotIndex, 0, 7))];
    const Vector3 start{p.X + art.ReviveBulletOffsetX, p.Y + art.ReviveBulletOffsetY, -5.0f};
    GameObject* go = GameObject::Create("ReviveBullet", vfx);
    go->SetWorldPosition(start);
    go->SetLocalScale(Uniform(art.ReviveBulletScale));
    BulletVfx b;
    b.Sr = AddRenderer(go, sp, 120);
    b.Start = start;
    b.End = BulletEnd;
    b.T = 0.0f;
    b.Dur = dur;
    // Added to the bullets already flying, so a second call does not cut the first one short.
    _bullets.push_back(b);
  }
}

void TrayAndWarehouseView::UpdateBullets(float dt) {
  dt = SafeFrameTime(dt);
  const float scale = _session != nullptr ? _session->Art().ReviveBulletScale : 1.0f;
  // Runs from the back so that erasing an entry moves only bullets already handled; going forward,
  // the one after an erased bullet would be skipped.
  for (std::size_t i = _bullets.size(); i-- > 0;) {
    BulletVfx b = _bullets[i];
    SpriteRenderer* sr = b.Sr.Get();
    GameObject* go = sr != nullptr ? sr->Owner() : nullptr;
    // Destroyed from outside: nothing left to fly.
    if (go == nullptr || !go->Alive()) {
      _bullets.erase(_bullets.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const float t = b.T + dt;
    // The fraction of the flight done, which drives both place and size: after 0.325 s of 0.65 it
    // is 0.5, so the bullet is halfway and 1.25 times its configured scale. The shortest duration
    // of 0.18 s keeps the divisor above zero.
    const float e = std::clamp(t / b.Dur, 0.0f, 1.0f);
    go->SetWorldPosition(b.Start + (b.End - b.Start) * e);
    go->SetLocalScale(Uniform((1.0f + 0.5f * e) * scale));
    if (e >= 1.0f) {
      go->Destroy();
      _bullets.erase(_bullets.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      // b is a copy of the list entry, so the new time has to be written back or the bullet would
      // stay at its start.
      b.T = t;
      _bullets[i] = b;
    }
  }
}

// ---- Shakes ----

void TrayAndWarehouseView::TriggerShakeSingle(int unitId) {
  // Sets the timer back to the full length, so a repeated trigger restarts the shake instead of
  // adding to it. The sync counts it down; an id without a visual does nothing.
  if (UnitVisual* vis = FindVisual(unitId)) vis->ShakeTimer = ShakeDuration;
}

void TrayAndWarehouseView::TriggerShake(const std::vector<int>& unitIds) {
  for (int id : unitIds) TriggerShakeSingle(id);
}

// ---- Questions from the shell ----

Vector3 TrayAndWarehouseView::GetLockWorldPosOrDefault(int unitId) const {
  if (GameObject* root = UnitRoot(unitId)) return root->WorldPosition();
  return {CentreX, WarehouseFrontRowY, 0.0f};
}

// Works from the column count alone, so the sync and GetKeyFlightTarget arrive at the same places.
// Three columns give a step of 190, a scale capped at 1.01 and a first column at 350; six give a
// step of 160, a scale of about 0.87 and a first column at 140. No columns count as one, which
// avoids dividing by zero.
TrayAndWarehouseView::ColumnLayout TrayAndWarehouseView::LayOutColumns(std::size_t columnCount) {
  ColumnLayout c;
  const int cols = std::max(1, static_cast<int>(columnCount));
  c.Step = std::min(cols < 5 ? 190.0f : 178.0f, UsableWidth / static_cast<float>(cols));
  c.UnitScale = std::clamp((c.Step - 32.0f) / 147.0f, 0.62f, 1.01f);
  c.X0 = CentreX - c.Step * static_cast<float>(cols - 1) / 2.0f;
  return c;
}

Vector3 TrayAndWarehouseView::WarehousePlace(const ColumnLayout& columns, int columnIndex, int row,
                                             const Core::ArtConfigData& art) const {
  const float x = columns.X0 + columns.Step * static_cast<float>(columnIndex);
  // The extra gap is subtracted once for every row behind the front, not once per row. With a
  // front row at 536, a step of 148 and a gap of 10, row 1 is at 378 and row 2 at 230.
  const float y = WarehouseFrontRowY - WarehouseRowStepY * static_cast<float>(row) -
                  (row > 0 ? art.WarehouseFirstRowExtraGap : 0.0f);
  return {x, y, 0.0f};
}

Vector3 TrayAndWarehouseView::GetKeyFlightTarget(int lockUnitId) const {
  if (UnitRoot(lockUnitId) != nullptr || _session == nullptr) return GetLockWorldPosOrDefault(lockUnitId);
  // Opened before this view drew it (a key freed as the level starts): the place it stood in.
  const Core::OpsModel& ops = _session->Ops();
  int colKey = -1;
  int row = -1;
  if (!ops.FindOpenedLockPos(lockUnitId, colKey, row)) return GetLockWorldPosOrDefault(lockUnitId);
  const auto& keys = ops.ColumnKeys();
  // The model answers with a column key, while places are counted by position among the keys, so
  // the key is looked up first. A key no longer in the list falls back to the default place.
  const auto at = std::find(keys.begin(), keys.end(), colKey);
  if (at == keys.end()) return GetLockWorldPosOrDefault(lockUnitId);
  return WarehousePlace(LayOutColumns(keys.size()), static_cast<int>(at - keys.begin()), row, _session->Art());
}

// The flag alone is not enough: it is also set when no button object could be made, and then
// nothing can be hit.
bool TrayAndWarehouseView::HitTestTrayExpandWorld(Engine::Vector2 worldPos) const {
  if (!_expandButtonVisible) return false;
  const GameObject* btn = _expandButtonGo.Get();
  if (btn == nullptr) return false;
  const Vector3 p = btn->WorldPosition();
  return Distance2D(worldPos.X, worldPos.Y, p.X, p.Y) <= ExpandButtonHitRadius;
}

// Only units standing in the warehouse and currently shown can be picked, so parked units and
// hidden deeper rows are passed over. The distance is taken from where a unit is drawn now,
// including a slide or shake in progress.
bool TrayAndWarehouseView::TryHitTestWarehouseWorld(Engine::Vector2 worldPos, int& unitId) const {
  unitId = -1;
  if (_session == nullptr) return false;
  const Core::OpsModel& ops = _session->Ops();
  float best = std::numeric_limits<float>::max();
  // The visuals run in ascending id order and only a strictly nearer unit replaces the best, so
  // of two units at the same distance the lower id wins.
  for (std::size_t id = 0; id < _visualSlots.size(); ++id) {
    if (!_hasVisual[id]) continue;
    const UnitVisual& vis = _visualSlots[id];
    const GameObject* root = vis.Root.Get();
    if (root == nullptr || !root->ActiveInHierarchy()) continue;
    const Core::WarehouseUnitModel* u = ops.GetUnit(static_cast<int>(id));
    if (u == nullptr || !InWarehouse(*u)) continue;
    const Vector3 p = root->WorldPosition();
    const float d = Distance2D(worldPos.X, worldPos.Y, p.X, p.Y);
    if (d <= WarehouseUnitHitRadius && d < best) {
      unitId = vis.UnitId;
      best = d;
    }
  }
  // Ids start at 1, so the initial -1 left by a miss gives false.
  return unitId > 0;
}

}  // namespace Brindlemoor::Presentation
