// The tray-and-warehouse view's per-frame sync with many units, headless on the software
// renderer's scene (no drawing), against a floor in the same run: a walk over the model's units
// writing each one's visual (position, scale, shown or not) and nothing else. The view's time
// per unit keeping step with the floor's as the units grow shows the sync is linear.
//
//   build/rel/bench/brindlemoor_bench --benchmark_filter=WarehouseView
//
// The units stand in five columns (the last rows hidden, as in a deep level); the sizes go past
// the level limit on units, which the benchmark sets up straight in the warehouse model.
//
// Measured 31 Dec 2026, Release, 15 cores shared with other builds, median of 5 repetitions,
// ns a unit (sync / floor): 500 units 44 / 27, 2000 49 / 42, 8000 50 / 36, 32,000 131 / 57. Up to
// 8000 the sync grows with the floor; at 32,000 both leave the caches, the sync's larger working
// set more. With the search per unit it replaced, a whole frame at 20,000 units took 205 ms.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/LevelConfigData.h"
#include "core/values/ZipLevelStore.h"
#include "core/warehouse/OpsModel.h"
#include "engine/app/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/views/TrayAndWarehouseView.h"
#include "support/LevelBundleBuilder.h"

#include "GameHarness.h"

namespace {

using namespace Brindlemoor;

// A headless application and scene with the view bound to `units` units in five columns.
class ViewScene {
public:
  explicit ViewScene(int units) {
    Engine::ApplicationOptions o;
    o.Headless = true;
    o.Width = 540;
    o.Height = 960;
    o.FixedDeltaTime = 1.0f / 60.0f;
    o.RendererDriver = "software";
    o.DataDir = _storeFolder.Path();
    o.ResourceRoot = BRINDLEMOOR_RESOURCE_DIR;
    o.OpenAudio = false;
    Presentation::AtlasRegistry::ResetInstance();
    _app = std::make_unique<Engine::Application>(o);
    _scene = std::make_unique<Engine::Scene>();

    Playthrough::LevelRecipe small;
    small.Cols = 4;
    small.Rows = 4;
    small.Blocks = {{0, 0, 4, 4, 3}};
    small.Units = {{0, 0, 1, 3, false}};
    _bundle = Playthrough::BuildGroup11Bundle({small});
    _store = std::make_unique<Core::ZipLevelStore>(std::string_view(_bundle));
    _session = std::make_unique<Core::GameSessionController>(*_store, &_art, 7);
    _session->StartLevel(11, 1);

    Core::LevelConfigData cfg;
    cfg.TraySlotCount = 6;
    const int colors[] = {2, 4, 6, 9};
    for (int k = 0; k < units; ++k) {
      Core::ShooterUnitConfig u;
      u.Col = k % 5;
      u.Row = k / 5;
      u.BulletCount = 1 + k % 9;
      u.Color = colors[k % 4];
      cfg.WarehouseUnits.push_back(u);
    }
    _session->Ops().InitLevel(cfg);

    View = Engine::GameObject::Create("TrayAndWarehouseView")->AddComponent<Presentation::TrayAndWarehouseView>();
    View->Bind(_session.get(), 694.0f, 536.0f, 148.0f);
    RootById.assign(static_cast<std::size_t>(units) + 1, nullptr);
    for (const auto& [id, u] : _session->Ops().UnitsById()) {
      if (Engine::GameObject* root = View->UnitRoot(id)) {
        Roots.push_back(root);
        RootById[static_cast<std::size_t>(id)] = root;
      }
    }
  }
  ~ViewScene() {
    _scene.reset();
    Presentation::AtlasRegistry::ResetInstance();
    _app.reset();
  }
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;

  bool Ok() const { return _app->Ok() && static_cast<int>(Roots.size()) > 0; }

  const Core::OpsModel& Ops() const { return _session->Ops(); }

  Presentation::TrayAndWarehouseView* View = nullptr;
  std::vector<Engine::GameObject*> Roots;
  std::vector<Engine::GameObject*> RootById;

private:
  Bench::TempFolder _storeFolder;
  std::unique_ptr<Engine::Application> _app;
  std::unique_ptr<Engine::Scene> _scene;
  std::string _bundle;
  Core::ArtConfigData _art = Core::ArtConfigData::Default();
  std::unique_ptr<Core::ZipLevelStore> _store;
  std::unique_ptr<Core::GameSessionController> _session;
};

void SetCounters(benchmark::State& state, int units) {
  state.SetItemsProcessed(state.iterations() * units);
  state.counters["units"] = units;
  state.counters["ns_per_unit"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * units,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WarehouseViewSync(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  ViewScene s(units);
  if (!s.Ok()) {
    state.SkipWithError("the view did not bind");
    return;
  }
  for (auto _ : state) s.View->SyncWarehouseUnits(false);
  SetCounters(state, units);
}

// The floor: what any sync must at least do for every unit, read it from the model and write
// its visual's position, scale and shown flag.
void BM_WarehouseViewSyncFloor(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  ViewScene s(units);
  if (!s.Ok()) {
    state.SkipWithError("the view did not bind");
    return;
  }
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.25f;
    for (const auto& [id, u] : s.Ops().UnitsById()) {
      Engine::GameObject* root = s.RootById[static_cast<std::size_t>(id)];
      if (root == nullptr) continue;
      root->SetWorldPosition({x, static_cast<float>(u.InitialRow), 0.0f});
      root->SetLocalScale({0.9f, 0.9f, 0.9f});
      root->SetActive(u.InitialRow < 4);
    }
    benchmark::ClobberMemory();
  }
  SetCounters(state, units);
}

// Both over the same sizes, each size the floor right after the sync.
void Sizes(benchmark::internal::Benchmark* b) {
  // The smoke pass under the sanitizers builds only the small scenes.
  if (std::getenv("BRINDLEMOOR_BENCH_SHORT") != nullptr) {
    b->Arg(500);
  } else {
    for (int n : {500, 2000, 8000, 32000}) b->Arg(n);
  }
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_WarehouseViewSync)->Apply(Sizes);
BENCHMARK(BM_WarehouseViewSyncFloor)->Apply(Sizes);

}  // namespace
