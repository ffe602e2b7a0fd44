#pragma once

// A board, a warehouse, trains and workers wired together the way the session wires them,
// with a fixed world geometry, for driving the worker simulation without the session.

#include <memory>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/values/LevelConfigData.h"
#include "core/warehouse/OpsModel.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/TrainController.h"
#include "support/LevelBuilders.h"

namespace Brindlemoor::Core::Testing {

struct WorkerWorld {
  static constexpr float AreaWidth = 915.0f;
  static constexpr float AreaHeight = 900.0f;
  inline static const Float2 AreaOrigin{82.5f, 960.0f};
  inline static const Float2 BridgeSouth{173.0f, 772.0f};
  inline static const Float2 BridgeNorth{173.0f, 918.0f};

  BoardModel Board;
  OpsModel Ops;
  TrainController Trains;
  std::unique_ptr<HamalSimulation> Sim;
  BoardTransform Transform{};
  std::vector<Float2> Slots;
  std::vector<Float2> Drops{{300.0f, 420.0f}, {500.0f, 420.0f}, {700.0f, 420.0f}};
  std::vector<Float2> Interiors{{300.0f, 374.0f}, {500.0f, 374.0f}, {700.0f, 374.0f}};

  explicit WorkerWorld(int seed = 12345, const ArtConfigData* art = nullptr) {
    for (int i = 0; i < 8; ++i) Slots.emplace_back(150.0f + 110.0f * static_cast<float>(i), 600.0f);
    Sim = std::make_unique<HamalSimulation>(art, Board, Ops, Trains, seed);
  }

  // Level initialisation in the session's order; configure = false leaves the routes at
  // their unconfigured defaults.
  void Start(const LevelConfigData& cfg, int randomAlgorithm = 0, bool configure = true) {
    Board.LaunchLevel(cfg);
    Ops.InitLevel(cfg);
    Trains.Init(Board.InitialBlockCount(), 0);
    Sim->ResetForLevel(randomAlgorithm);
    if (configure) {
      Transform = BoardLayoutMath::BuildPixelBoardTransform(Board.Rows(), Board.Cols(), AreaWidth, AreaHeight,
                                                            AreaWidth, AreaHeight, nullptr);
      Sim->ConfigureGeometry(Transform, AreaOrigin, &Slots, &Drops, &Interiors, BridgeSouth, BridgeNorth);
    }
  }

  // Parks a unit at once (no walk to the tray); answers whether it was accepted.
  bool Park(int unitId) { return Ops.TryActivateUnit(unitId, false, true).Accepted; }

  Float2 CellPoint(GridCoord c) const {
    return BoardLayoutMath::GridCellCenterLocal(Transform, static_cast<float>(c.X), static_cast<float>(c.Y)) +
           AreaOrigin;
  }

  WorkerInstance& Worker(size_t i) { return *Sim->Workers().at(i); }
};

}  // namespace Brindlemoor::Core::Testing
