#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Core {

using Playthrough::GroupRecipe;
using Playthrough::LevelRecipe;

// A session over a bundle made in code, with every event written to one ordered log.
class SessionTest : public ::testing::Test {
 protected:
  void Make(const std::vector<GroupRecipe>& groups, int seed = 7) {
    binder.reset();
    session.reset();
    log.clear();
    const std::string zip = Playthrough::BuildBundle(groups);
    store = std::make_unique<ZipLevelStore>(zip);
    session = std::make_unique<GameSessionController>(*store, nullptr, seed);
    binder = std::make_unique<Playthrough::GeometryBinder>(*session);
    auto& s = *session;
    s.OnPlaySfx.Add([this](const std::string& k) { log.push_back("sfx:" + k); });
    s.OnToast.Add([this](const std::string& t) { log.push_back("toast:" + t); });
    s.OnKeyMatchedLock.Add([this](const KeyLockMatchRequest& r, int lock) {
      log.push_back("keylock:" + std::to_string(r.KeyId) + ":" + std::to_string(lock));
    });
    s.OnSuperPigClearedCells.Add([this](const std::vector<GridCoord>& cells, int color) {
      log.push_back("cells:" + std::to_string(color) + ":" + std::to_string(cells.size()));
    });
    s.OnSuperPigClearedUnits.Add([this](const std::vector<int>& ids) { log.push_back("units:" + std::to_string(ids.size())); });
    s.OnReviveExecuted.Add([this](const std::vector<ReviveEntry>& e) { log.push_back("revive:" + std::to_string(e.size())); });
    s.OnUnitShook.Add([this](int id) { log.push_back("shook:" + std::to_string(id)); });
    s.OnLevelStarted.Add([this] { log.push_back("started"); });
    s.OnLevelWon.Add([this] { log.push_back("won"); });
    s.OnLevelFailed.Add([this] { log.push_back("failed"); });
  }

  // One level in group 11, started.
  void Start(const LevelRecipe& recipe, int seed = 7) {
    Make({GroupRecipe{11, {recipe}}}, seed);
    session->StartLevel(11, 1);
    log.clear();
  }

  // `count` copies of a level in group 11, started at `level`.
  void StartAt(const LevelRecipe& recipe, int count, int level) {
    Make({GroupRecipe{11, std::vector<LevelRecipe>(static_cast<std::size_t>(count), recipe)}});
    session->StartLevel(11, level);
    log.clear();
  }

  void Ticks(int n, float dt = Playthrough::FrameTime) {
    for (int i = 0; i < n; ++i) session->Tick(dt);
  }

  // Ticks until the status leaves Playing or `limit` ticks passed; returns the ticks made.
  int TickUntilEnd(int limit = 60 * 120) {
    int n = 0;
    while (n < limit && session->Status() == SessionStatus::Playing) {
      session->Tick(Playthrough::FrameTime);
      ++n;
    }
    return n;
  }

  int CountLog(const std::string& entry) const {
    int n = 0;
    for (const auto& e : log) n += e == entry ? 1 : 0;
    return n;
  }

  // Blocks the trains still have room for, apart from what is already loaded or written off.
  int TrainRoomLeft() const {
    int room = 0;
    for (const auto& t : session->Trains().Trains()) {
      if (t) room += t->TotalCapacity - t->TotalLoaded;
    }
    return room;
  }

  std::unique_ptr<ZipLevelStore> store;
  std::unique_ptr<GameSessionController> session;
  std::unique_ptr<Playthrough::GeometryBinder> binder;
  std::vector<std::string> log;
};

// A small board of one colour and units that hold exactly its blocks.
inline LevelRecipe OneColourLevel(int cols = 3, int rows = 2, int color = 1) {
  LevelRecipe recipe;
  recipe.Cols = cols;
  recipe.Rows = rows;
  recipe.Blocks.push_back({0, 0, cols, rows, color});
  recipe.Units.push_back({0, 0, cols * rows, color, false});
  return recipe;
}

}  // namespace Brindlemoor::Core
