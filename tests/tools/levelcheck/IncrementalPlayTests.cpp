// Whole levels played twice in lockstep by the bot, once with the board's flow field and
// interactive states brought up to date from the changed cells and once rebuilt from scratch
// after every change: block states, workers, taps and the outcome must agree at every tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Playthrough {
namespace {

using Core::BlockModel;
using Core::GameSessionController;
using Core::GridCoord;

// Everything of a tick that the views show or the next ticks depend on.
struct TickDigest {
  int Status = 0;
  int Taps = 0;
  std::vector<int> Blocks;    // per cell: -1, or colour * 8 + state, + 4 when invincible
  std::vector<float> Workers;  // per worker: id, phase, target, position, path step
  std::vector<int> Dist;
  std::vector<GridCoord> Parent;
  bool operator==(const TickDigest&) const = default;
};

TickDigest Digest(GameSessionController& session, const SimpleBot& bot, bool withField) {
  TickDigest d;
  d.Status = static_cast<int>(session.Status());
  d.Taps = bot.Taps;
  Core::BoardModel& board = session.Board();
  for (int y = 0; y < board.Rows(); ++y) {
    for (int x = 0; x < board.Cols(); ++x) {
      const BlockModel* b = board.QueryBlock(GridCoord(x, y));
      d.Blocks.push_back(b == nullptr ? -1
                                      : b->Color * 16 + static_cast<int>(b->State) * 2 + (b->ReviveInvincible ? 1 : 0));
    }
  }
  for (const auto& w : session.Hamal().Workers()) {
    d.Workers.insert(d.Workers.end(), {static_cast<float>(w->WorkerId), static_cast<float>(w->Phase),
                                       static_cast<float>(w->TargetCoord.X), static_cast<float>(w->TargetCoord.Y),
                                       w->Position.X, w->Position.Y, static_cast<float>(w->PathSegmentIndex),
                                       w->PathSegmentProgress, static_cast<float>(w->PathPoints.size())});
  }
  if (withField) {
    const Core::FlowField& f = board.GetFlowField();
    d.Dist = f.Dist;
    d.Parent = f.Parent;
  }
  return d;
}

// Plays one level in both sessions side by side; returns the ticks played.
int PlayInLockstep(const Core::ZipLevelStore& store, int group, int level, int maxTicks) {
  GameSessionController inc(store, nullptr, FixedSeed), full(store, nullptr, FixedSeed);
  GeometryBinder bindInc(inc), bindFull(full);
  full.Board().ForceFullRebuilds = true;
  inc.StartLevel(group, level);
  full.StartLevel(group, level);
  SimpleBot botInc, botFull;
  int tick = 0;
  for (; tick < maxTicks && inc.Status() == Core::SessionStatus::Playing; ++tick) {
    botInc.TapOnce(inc);
    botFull.TapOnce(full);
    inc.Tick(FrameTime);
    full.Tick(FrameTime);
    // The field is read only now and then, so that updates also gather several ticks' changes.
    const bool withField = tick % 7 == 0;
    const TickDigest a = Digest(inc, botInc, withField), b = Digest(full, botFull, withField);
    if (a != b) {
      ADD_FAILURE() << "group " << group << " level " << level << " differs at tick " << tick;
      return tick;
    }
  }
  return tick;
}

TEST(IncrementalPlayTests, EveryShippedLevelPlaysTheSameTickByTick) {
  const std::string bytes = Testing::ReadFileBytes(Testing::BuiltResourcePath("Levels/levels_bundle.bytes"));
  ASSERT_FALSE(bytes.empty()) << "the build packs Levels/levels_bundle.bytes";
  const Core::ZipLevelStore store(bytes);
  int levels = 0, ticks = 0;
  for (int group : {1, 4, 11}) {
    const Core::GlobalGroupConfig& config = store.GetGroupConfig(group);
    const int files = static_cast<int>(config.LevelFilePaths.size());
    if (files < 1) continue;
    const int playable = files - std::clamp(config.InitialLevelIndex, 0, files - 1);
    for (int level = 1; level <= playable; ++level) {
      ticks += PlayInLockstep(store, group, level, 60 * 60 * 2);
      ++levels;
    }
  }
  EXPECT_GT(levels, 50);
  EXPECT_GT(ticks, 20000);
}

// A large board of colour stripes drained by many workers at once, with pipes refilling cells
// and a gift box and mystery masks opening in the middle of it.
TEST(IncrementalPlayTests, ALargeBoardPlaysTheSameTickByTick) {
  LevelRecipe recipe;
  recipe.Name = "stripes 40x40";
  recipe.Cols = 40;
  recipe.Rows = 40;
  recipe.TraySlots = 6;
  for (int c = 0; c < 5; ++c) recipe.Blocks.push_back({c * 8, 0, 8, 40, c});
  recipe.Pipes.push_back({18, 18, 3, {{1, 6}, {3, 4}}});
  recipe.GiftBoxes.push_back({2, 30, 4, 4, 0, 20});
  recipe.MysteryMasks.push_back({26, 6, 5, 3});
  recipe.MysteryMasks.push_back({10, 14, 3, 6});
  const int total[5] = {320, 320 + 6, 320, 320 + 4, 320};  // blocks plus pipe content per colour
  for (int color = 0; color < 5; ++color) {
    for (int col = 0; col < 4; ++col) {
      const int ammo = total[color] / 4 + (col < total[color] % 4 ? 1 : 0);
      recipe.Units.push_back({col, color, ammo, color, false});
    }
  }
  const Core::ZipLevelStore store(BuildGroup11Bundle({recipe}));
  const int ticks = PlayInLockstep(store, 11, 1, 60 * 60 * 5);
  EXPECT_GT(ticks, 2000);
}

}  // namespace
}  // namespace Brindlemoor::Playthrough
