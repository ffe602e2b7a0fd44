#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/values/Float2.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace Brindlemoor::Core {
class GameSessionController;
}  // namespace Brindlemoor::Core

namespace Brindlemoor::Presentation {

// The visuals of one carriage of the active train.
class CarriageVisual {
 public:
  Engine::Ref<Engine::GameObject> Root;
  Engine::Ref<Engine::SpriteRenderer> BackSr;   // none without back-half art
  Engine::Ref<Engine::SpriteRenderer> HeapSr;   // always made
  Engine::Ref<Engine::SpriteRenderer> FrontSr;  // none without front-half art
};

// The railway strip between the board and the tray: track, cover, bridge, a waiting carriage and
// the active train whose heaps grow as blocks are delivered. A new train slides in from the left,
// the last one slides out to the right. Supplies the fixed world points of the carriages and the
// bridge that the workers' routes use. Reads the trains only.
class TrainView : public Engine::Component {
 public:
  static constexpr float BridgeWorldX = 173.055f;
  static constexpr float TrainStoppedCenterX = 560.0f;
  static constexpr std::array<float, 3> CarriageOffsetsX{-127.0f, 5.0f, 137.0f};
  static constexpr float EngineOffsetX = 304.0f;
  static constexpr float CarriageOffsetY = 26.0f;
  static constexpr float SlideSeconds = 0.35f;
  static constexpr float SlideInFromX = -320.0f;
  static constexpr float SlideOutToX = 1500.0f;

  // World y of the track's centre line.
  float TrackCenterY = 872.0f;
  float BridgeWorldY() const { return TrackCenterY; }

  TrainView();

  void Update() override;
  std::string TypeName() const override { return "TrainView"; }

  // Rebuilds the whole strip for a level and a layout; the current train stands still at once.
  void BuildVisuals(Core::GameSessionController* session, float trackCenterY);
  static Engine::SpriteRenderer* CreateSprite(const std::string& nm, Engine::GameObject* parent, Engine::Sprite* sp,
                                              Engine::Vector3 localPos, float scale, int sortingOrder);
  void SyncTrainVisuals(bool immediate);

  // Fixed points from the constants and TrackCenterY alone; they do not follow the slide.
  std::vector<Core::Float2> GetCarriageDropWorldPositions() const;
  std::vector<Core::Float2> GetCarriageInteriorWorldPositions() const;
  Core::Float2 GetBridgeSouthWorld() const;
  Core::Float2 GetBridgeNorthWorld() const;
  Core::Float2 GetBridgeEntryWorld() const;

  // What is drawn, for tools and tests.
  Engine::GameObject* TrackRoot() const { return _trackRoot.Get(); }
  Engine::GameObject* TrainRoot() const { return _trainRoot.Get(); }
  const CarriageVisual& Carriage(int i) const { return _carriages[static_cast<std::size_t>(i)]; }
  bool IsSliding() const { return _sliding; }

 private:
  void StepSlide(float dt);
  // Tells one start of a level from the next (the trains are made anew at every start).
  const void* LevelStamp() const;

  Core::GameSessionController* _session = nullptr;
  Engine::Ref<Engine::GameObject> _trackRoot;
  Engine::Ref<Engine::GameObject> _trainRoot;
  std::array<CarriageVisual, 3> _carriages{};
  std::array<int, 3> _lastStages{-1, -1, -1};
  int _lastTrainIdx = -1;
  float _slideTimer = 0.0f;
  bool _sliding = false;
  float _slideFromX = 0.0f;
  float _slideToX = 0.0f;
  const void* _builtLevelStamp = nullptr;
};

}  // namespace Brindlemoor::Presentation
