#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/board/BoardTransform.h"
#include "core/board/KeyLockMatchRequest.h"
#include "core/board/PipeEmissionEvent.h"
#include "core/session/PropType.h"
#include "core/values/Float2.h"
#include "core/values/GridCoord.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Brindlemoor::Core {
class GameSessionController;
class PipeModel;
}  // namespace Brindlemoor::Core

namespace Brindlemoor::Presentation {

// One running key flight.
struct KeyAnimItem {
  Engine::Ref<Engine::SpriteRenderer> Sr;
  Engine::Vector3 Start;
  Engine::Vector3 End;
  float T = 0.0f;
  float Dur = 0.0f;
};

// One running pipe emission or super-pig shot. A negative T is a delay still to wait.
struct CannonBulletVfx {
  Engine::Ref<Engine::SpriteRenderer> Sr;
  Engine::Vector3 Start;
  Engine::Vector3 End;
  float T = 0.0f;
  float Dur = 0.0f;
  int Color = 0;
};

// Per-vertex colour of the board mesh.
struct Color32 {
  std::uint8_t R = 255;
  std::uint8_t G = 255;
  std::uint8_t B = 255;
  std::uint8_t A = 255;
};

// Draws the board: every block (and its shadow) is a quad of one mesh, which the engine keeps as
// a picture at the window's pixels and draws again only where it changed; keys, pipes, biscuits
// and gift boxes are sprite overlays. Both are rebuilt from scratch when the board or the prop
// selection changes. Also plays the board's short effects (key flight, pipe emission, super-pig
// barrage). Writes the model in one place only: it clears the board's IsDirty after a rebuild.
class BoardRenderer : public Engine::Component {
 public:
  static constexpr float KeyFlightSeconds = 0.42f;
  static constexpr float PipeEmitSeconds = 0.22f;
  static constexpr float SuperPigShotSeconds = 0.28f;
  // Launches of one barrage spread over just under this much effect time.
  static constexpr float SuperPigLaunchSpread = 0.18f;
  // A barrage takes every d-th cell, d = max(1, cells / 28), so at most 55 shots.
  static constexpr int SuperPigStrideDivisor = 28;

  BoardRenderer();
  ~BoardRenderer() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "BoardRenderer"; }

  // Binds to a level and a layout and rebuilds at once. Key flights held over a level start are
  // played from here, from this binding's geometry.
  void Bind(Core::GameSessionController* session, const Core::BoardTransform& bt, Core::Float2 areaOrigin);
  void RebuildAll();
  int CurrentVertexCount() const;

  // Effects. Started by the bootstrap's event handlers; stepped by the frame time times the
  // workers' effective speed; a rebind or a new level does not end them.
  void PlayKeyFlyAnim(const Core::KeyLockMatchRequest& req, Engine::Vector3 targetWorldPos);
  // As above, naming the lock: a flight held over a level start asks the lock lookup again for
  // its target once the views are bound, so it lands in the new level's layout.
  void PlayKeyFlyAnim(const Core::KeyLockMatchRequest& req, Engine::Vector3 targetWorldPos, int lockUnitId);
  void SetLockPositionLookup(std::function<Engine::Vector3(int lockUnitId)> lookup);
  void PlayPipeEmitAnim(const Core::PipeEmissionEvent& ev);
  void PlaySuperPigBarrage(const std::vector<Core::GridCoord>& coords, int color);
  // Dead pipes included; none without a session.
  const Core::PipeModel* FindPipe(int id) const;
  void UpdateVfxAnimations(float dt);

  // What is drawn, for tools and tests.
  Engine::GameObject* OverlayRoot() const { return _overlayRoot.Get(); }
  Engine::GameObject* VfxRoot() const { return _vfxRoot.Get(); }
  Engine::MeshRenderer* PixelMeshRenderer() const { return _pixelMeshRenderer.Get(); }
  const Engine::Mesh* PixelMesh() const { return _pixelMesh.get(); }
  std::size_t RunningKeyFlights() const { return _flyingKeys.size(); }
  // Where each running key flight lands.
  std::vector<Engine::Vector3> KeyFlightEnds() const {
    std::vector<Engine::Vector3> ends;
    for (const KeyAnimItem& k : _flyingKeys) ends.push_back(k.End);
    return ends;
  }
  std::size_t RunningPipeEmissions() const { return _pipeEmitAnims.size(); }
  std::size_t RunningSuperPigShots() const { return _superPigBullets.size(); }
  std::size_t HeldKeyFlights() const { return _heldKeyFlights.size(); }
  // Vertex and index buffer capacities (they grow once and are then reused).
  std::size_t VertexCapacity() const { return _verts.capacity(); }
  std::size_t IndexCapacity() const { return _tris.capacity(); }

 private:
  struct HeldKeyFlight {
    Core::KeyLockMatchRequest Req;
    Engine::Vector3 Target;
    int LockUnitId = -1;
  };

  void RebuildPixelMesh();
  void RebuildOverlays();
  void AddQuad(float cx, float cy, float hw, float hh, const Engine::Rect& uv, Color32 col);
  Engine::GameObject* CreateSpriteGo(const std::string& goName, Engine::Sprite* sp, Core::Float2 localPos,
                                     float scale, int sortingOrder);
  void CreateCounterDigits(const std::string& goName, int number, Core::Float2 localPos, float scale,
                           int sortingOrder);
  void StartKeyFlight(const Core::KeyLockMatchRequest& req, Engine::Vector3 targetWorldPos);
  Engine::SpriteRenderer* CreateVfxSprite(const char* name, Engine::Sprite* sp, Engine::Vector3 pos, float scale,
                                          int sortingOrder, Engine::Color tint);
  // Tells one start of a level from the next (the trains are made anew at every start).
  const void* LevelStamp() const;
  bool HasBoard() const;

  Core::GameSessionController* _session = nullptr;
  Core::BoardTransform _transform{};
  Core::Float2 _boardAreaOrigin;
  Engine::Ref<Engine::MeshRenderer> _pixelMeshRenderer;
  std::unique_ptr<Engine::Mesh> _pixelMesh;
  Engine::Ref<Engine::GameObject> _overlayRoot;
  Engine::Ref<Engine::GameObject> _vfxRoot;
  std::vector<Engine::Vector3> _verts;
  std::vector<Engine::Vector2> _uvs;
  std::vector<Color32> _colors;
  std::vector<std::uint32_t> _tris;
  int _lastTopologyVersion = -1;
  Core::PropType _lastSelectionProp = Core::PropType::None;
  int _lastBoardCount = -1;
  std::vector<KeyAnimItem> _flyingKeys;
  std::vector<CannonBulletVfx> _pipeEmitAnims;
  std::vector<CannonBulletVfx> _superPigBullets;

  // Key flights raised while a level was starting, before this view was bound to it.
  std::vector<HeldKeyFlight> _heldKeyFlights;
  const void* _boundLevelStamp = nullptr;
  std::function<Engine::Vector3(int)> _lockPositionLookup;
};

}  // namespace Brindlemoor::Presentation
