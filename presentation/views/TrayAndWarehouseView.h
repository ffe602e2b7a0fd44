#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/Float2.h"
#include "core/warehouse/ReviveEntry.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Brindlemoor::Core {
class ArtConfigData;
class GameSessionController;
class OpsModel;
class WarehouseUnitModel;
}  // namespace Brindlemoor::Core

namespace Brindlemoor::Presentation {

// Draws the parking tray and every warehouse unit of the current level from the warehouse model,
// the connectors of linked groups, the revive bullets and the shake of refused units; answers
// the input's hit tests. Reads the session and its models, never changes them.
class TrayAndWarehouseView : public Engine::Component {
 public:
  static constexpr float TraySlotStepMax = 144.0f;
  static constexpr int MaxVisibleWarehouseRows = 4;
  static constexpr float ShakeDuration = 0.28f;
  static constexpr float ExpandButtonHitRadius = 68.0f;
  static constexpr float WarehouseUnitHitRadius = 74.0f;

  // Bind sets all three.
  float TrayCenterY = 694.0f;
  float WarehouseFrontRowY = 536.0f;
  float WarehouseRowStepY = 148.0f;

  TrayAndWarehouseView();

  // Rebuilds the whole drawing for the session's current level; units stand at their places at once.
  void Bind(Core::GameSessionController* session, float trayCenterY, float warehouseFrontRowY,
            float warehouseRowStepY);

  void Update() override;

  void RebuildTraySlots();
  void SyncWarehouseUnits(bool immediate);
  // A copy of the eight slot points of the last tray layout (locked slots repeat the last
  // unlocked one).
  std::vector<Core::Float2> GetSlotWorldPositions() const;

  // Links, bullets, shakes and hit tests.
  void RebuildLinkConnectors();
  int ActiveLinkSpriteCount() const;
  void PlayReviveBullets(const std::vector<Core::ReviveEntry>& entries);
  void UpdateBullets(float dt);
  void TriggerShakeSingle(int unitId);
  void TriggerShake(const std::vector<int>& unitIds);
  // The unit's drawn root, or (540, WarehouseFrontRowY, 0) when it has no visual.
  Engine::Vector3 GetLockWorldPosOrDefault(int unitId) const;
  // Where a key flies to open a lock: the lock's drawn root, or, for a lock opened before it
  // was drawn, the place it stood in the warehouse as now laid out; else the default above.
  Engine::Vector3 GetKeyFlightTarget(int lockUnitId) const;
  bool HitTestTrayExpandWorld(Engine::Vector2 worldPos) const;
  // The nearest warehouse unit within reach; on equal distances the lower unit id wins.
  bool TryHitTestWarehouseWorld(Engine::Vector2 worldPos, int& unitId) const;

  // What the last layout and passes left, for the bootstrap's checks and for tests.
  float TrayScale() const { return _trayScale; }
  bool ExpandButtonVisible() const { return _expandButtonVisible; }
  Engine::Vector3 ExpandButtonWorldPos() const { return _expandButtonWorldPos; }
  int LastSlotCount() const { return _lastSlotCount; }
  int BulletCount() const { return static_cast<int>(_bullets.size()); }
  // The root of a unit's visual, or null when it has none.
  Engine::GameObject* UnitRoot(int unitId) const;

 private:
  // The warehouse columns across the screen (spacing and unit scale follow their count).
  struct ColumnLayout {
    float Step = 0.0f;
    float X0 = 0.0f;
    float UnitScale = 1.0f;
  };
  static ColumnLayout LayOutColumns(std::size_t columnCount);
  Engine::Vector3 WarehousePlace(const ColumnLayout& columns, int columnIndex, int row,
                                 const Core::ArtConfigData& art) const;

  class UnitVisual {
   public:
    int UnitId = 0;
    Engine::Ref<Engine::GameObject> Root;
    Engine::Ref<Engine::SpriteRenderer> ShadowSr;
    Engine::Ref<Engine::SpriteRenderer> MainSr;
    Engine::Ref<Engine::SpriteRenderer> GlowSr;
    Engine::Ref<Engine::SpriteRenderer> LinkCapSr;
    Engine::Ref<Engine::GameObject> DigitsRoot;
    Engine::Vector3 CurrentPos{};
    Engine::Vector3 TargetPos{};
    float ShakeTimer = 0.0f;
    int LastColor = -999;
    bool LastMystery = false;
    bool LastActive = false;
    bool LastLinked = false;
    int LastAmmo = -999;
    // The sync pass that last found the unit in the model; older ones are destroyed.
    unsigned SeenPass = 0;
  };

  // A unit's column (index among the column keys) and row; -1 when it stands in none.
  struct WarehousePos {
    int Column = -1;
    int Row = -1;
  };

  struct BulletVfx {
    Engine::Ref<Engine::SpriteRenderer> Sr;
    Engine::Vector3 Start{};
    Engine::Vector3 End{};
    float T = 0.0f;
    float Dur = 0.0f;
  };

  void ClearAll();
  void IndexWarehousePositions(const Core::OpsModel& ops);
  WarehousePos WarehousePosOf(int unitId) const;
  // The visuals by unit id; null when the unit has none.
  UnitVisual* FindVisual(int unitId);
  const UnitVisual* FindVisual(int unitId) const;
  UnitVisual& AddVisual(int unitId, UnitVisual visual);
  void RemoveVisual(int unitId);
  Engine::GameObject* MakeRoot(const char* name, Engine::GameObject* parent);
  UnitVisual CreateUnitVisual(const Core::WarehouseUnitModel& u);
  void UpdateUnitSpriteAndDigits(UnitVisual& vis, const Core::WarehouseUnitModel& u, bool activeLook,
                                 int baseOrder, bool isGrabMode);
  static void AddDigitSprite(Engine::GameObject* parent, const std::string& spriteName, Engine::Vector3 localPos,
                             float scale, int sortingOrder);
  static Engine::Vector3 GetUnitFaceCenterWorld(const UnitVisual& vis, const Core::WarehouseUnitModel& u);
  void CreateHalfLink(const std::string& goName, Engine::Sprite* sp, Engine::Vector3 fromPos, Engine::Vector3 toPos,
                      float angle, float thicknessScale);

  Core::GameSessionController* _session = nullptr;
  Engine::Ref<Engine::GameObject> _trayRoot;
  Engine::Ref<Engine::GameObject> _warehouseRoot;
  Engine::Ref<Engine::GameObject> _unitsRoot;
  Engine::Ref<Engine::GameObject> _linksRoot;
  Engine::Ref<Engine::GameObject> _vfxRoot;
  float _trayScale = 0.88f;
  std::vector<Engine::Ref<Engine::GameObject>> _slotObjects;
  Engine::Ref<Engine::GameObject> _expandButtonGo;
  Engine::Vector3 _expandButtonWorldPos{};
  bool _expandButtonVisible = false;
  // Slot i holds the visual of unit i when _hasVisual[i] (ids run from 1 to the unit count), so
  // the per-frame pass walks them in id order without a search.
  std::vector<UnitVisual> _visualSlots;
  std::vector<char> _hasVisual;
  std::size_t _visualCount = 0;
  std::array<Core::Float2, 8> _slotWorldPos{};
  std::vector<BulletVfx> _bullets;
  int _lastSlotCount = -1;
  // Rebuilt by every sync from the model's columns, indexed by unit id.
  std::vector<WarehousePos> _warehousePosById;
  unsigned _syncPass = 0;
};

}  // namespace Brindlemoor::Presentation
