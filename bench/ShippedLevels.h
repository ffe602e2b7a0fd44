#pragma once
// The shipped levels the whole-level benchmarks play: the one with the most blocks at launch
// (blocks plus pipe content), found by starting every level file of every group, and the one
// that keeps the most workers out under the benchmarks' bot, the heaviest frame to draw.

#include <fstream>
#include <iterator>
#include <string>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Bench {

// The built levels bundle's bytes; empty when it is not built.
inline std::string ShippedBundleBytes() {
  std::ifstream in(std::string(BRINDLEMOOR_RESOURCE_DIR) + "/Levels/levels_bundle.bytes", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct LevelChoice {
  int Group = 11;
  int Level = 1;
  int Blocks = -1;
  // Mean workers out over the bot's first play of it (the busiest level's choice only).
  double MeanWorkers = -1;
  std::string Error;
  std::string Label() const {
    std::string label =
        "group " + std::to_string(Group) + " level " + std::to_string(Level) + ", " + std::to_string(Blocks) + " blocks";
    if (MeanWorkers >= 0) label += ", " + std::to_string(static_cast<int>(MeanWorkers + 0.5)) + " workers out on average";
    return label;
  }
};

// Calls visit(group, level, session) for every shipped level that starts, just after its start.
template <typename Visit>
void ForEachShippedLevel(const Core::ZipLevelStore& store, Visit&& visit) {
  for (int group : {1, 4, 11}) {
    const int files = static_cast<int>(store.GetGroupConfig(group).LevelFilePaths.size());
    for (int level = 1; level <= files; ++level) {
      Core::GameSessionController session(store, nullptr, Playthrough::FixedSeed);
      Playthrough::GeometryBinder geometry(session);
      try {
        session.StartLevel(group, level);
      } catch (...) {
        continue;
      }
      visit(group, level, session);
    }
  }
}

inline LevelChoice LargestShippedLevel(const Core::ZipLevelStore& store) {
  LevelChoice best;
  ForEachShippedLevel(store, [&](int group, int level, Core::GameSessionController& session) {
    if (session.Board().InitialBlockCount() > best.Blocks) {
      best.Blocks = session.Board().InitialBlockCount();
      best.Group = group;
      best.Level = level;
    }
  });
  if (best.Blocks < 0) best.Error = "no playable shipped level";
  return best;
}

// The level whose first `seconds` of play by the simple bot, tapping every `pressGap` frames as
// the game benchmarks press, keep the most workers out on average. A level's size alone does not
// say how busy its frames are: a large board whose colours are walled in leaves the tray idle.
inline LevelChoice BusiestShippedLevel(const Core::ZipLevelStore& store, int pressGap, float seconds = 30.0f) {
  LevelChoice best;
  const int ticks = static_cast<int>(seconds / Playthrough::FrameTime);
  ForEachShippedLevel(store, [&](int group, int level, Core::GameSessionController& session) {
    Playthrough::SimpleBot bot;
    long workers = 0;
    int played = 0;
    for (; played < ticks && session.Status() == Core::SessionStatus::Playing; ++played) {
      if (played % pressGap == 0) bot.TapOnce(session);
      session.Tick(Playthrough::FrameTime);
      workers += session.Hamal().ActiveWorkerCount();
    }
    // A level over early is a lighter load for the rest of the window.
    const double mean = static_cast<double>(workers) / ticks;
    if (mean > best.MeanWorkers) {
      best.MeanWorkers = mean;
      best.Group = group;
      best.Level = level;
      best.Blocks = session.Board().InitialBlockCount();
    }
  });
  if (best.MeanWorkers < 0) best.Error = "no playable shipped level";
  return best;
}

}  // namespace Brindlemoor::Bench
