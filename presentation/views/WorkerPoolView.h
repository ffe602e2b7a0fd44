#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace Brindlemoor::Core {
class ArtConfigData;
class GameSessionController;
class WorkerInstance;
}  // namespace Brindlemoor::Core

namespace Brindlemoor::Presentation {

// Draws the worker ants in the late per-frame callback, after the session moved them: one
// pooled visual per live worker, sorted by screen height, its body tinted with the colour of
// the block it fetches. Visuals of workers that have gone wait, inactive, for the next ones.
class WorkerPoolView : public Engine::Component {
 public:
  // Engine ids of the tint material's three colour properties.
  static int SoftColorId();
  static int SoftColor2Id();
  static int MulColorId();

  // Returns every visual to the pool; the next pass hands them out again.
  void Bind(Core::GameSessionController* session);
  void ClearAll();

  void LateUpdate() override;

  int ActiveVisualCount() const { return static_cast<int>(_active.size()); }
  int PooledVisualCount() const { return static_cast<int>(_pool.size()); }
  // The root of a live worker's visual, or null.
  Engine::GameObject* WorkerRoot(int workerId) const;

  // Base sorting order of a worker at height y: lower on the screen draws above.
  static int BaseSortingOrder(float y);
  // Frame of a looping or once-played animation: fps x animTime frames in, 1-based.
  static int LoopFrame(float fps, float animTime, int frameCount);
  static int OnceFrame(float fps, float animTime, int frameCount);

 private:
  struct WorkerVisual {
    Engine::Ref<Engine::GameObject> Root;
    Engine::Ref<Engine::SpriteRenderer> ShadowSr;
    Engine::Ref<Engine::SpriteRenderer> BodySr;
    Engine::Ref<Engine::SpriteRenderer> SkinSr;
    Engine::Ref<Engine::SpriteRenderer> HighlightSr;
    Engine::Ref<Engine::SpriteRenderer> CarriedSr;
    Engine::MaterialPropertyBlock TintBlock;
    int LastColor = -2147483647 - 1;
  };

  WorkerVisual AcquireVisual();
  static void UpdateVisual(WorkerVisual& vis, const Core::WorkerInstance& w, const Core::ArtConfigData& art);

  Core::GameSessionController* _session = nullptr;
  std::map<int, WorkerVisual> _active;
  // Last pushed is reused first.
  std::vector<WorkerVisual> _pool;
  std::vector<int> _staleIds;
};

}  // namespace Brindlemoor::Presentation
