// A window dragged to another shape mid-level: the layout is worked out again and everything
// that stands on it moves with it.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>

#include "GameDriver.h"
#include "presentation/views/TrainView.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

bool Near(Core::Float2 a, Core::Float2 b) { return std::fabs(a.X - b.X) < 0.01f && std::fabs(a.Y - b.Y) < 0.01f; }

// True when one of the worker's route points is p.
bool RoutePasses(const Core::WorkerInstance& w, Core::Float2 p) {
  if (Near(w.EnterStartPos, p) || Near(w.EnterEndPos, p)) return true;
  for (const Core::Float2& q : w.PathPoints)
    if (Near(q, p)) return true;
  return false;
}

TEST(WindowResize, TallerWindowRebindsBoardTrayTrainHudAndTheWorkersRoutes) {
  ScratchFolder store;
  Game game(store.Path());
  game.Step();
  const int binds = game.Boot->BindCount();
  const PlayfieldLayout before = game.Boot->ActiveLayout();
  const Core::Float2 bridgeBefore = game.Boot->GetTrainView()->GetBridgeSouthWorld();
  int hudX = 0, hudYBefore = 0;
  Game::WidgetOnWindow(game.Hud("LevelTxt"), hudX, hudYBefore);

  // A phone of 9:19.5 instead of 9:16.
  SDL_SetWindowSize(game.App->Window(), 540, 1170);
  game.Step(2);
  ASSERT_EQ(Engine::Screen::Height(), 1170) << "the headless window did not take the new size";
  EXPECT_EQ(game.Boot->BindCount(), binds + 1);
  const PlayfieldLayout after = game.Boot->ActiveLayout();
  EXPECT_GT(after.VisibleHeight, before.VisibleHeight);
  EXPECT_GT(after.TrackCenterY, before.TrackCenterY);
  EXPECT_GT(after.BoardOrigin.Y, before.BoardOrigin.Y);

  // The views stand where the new layout says.
  const TrainView& train = *game.Boot->GetTrainView();
  EXPECT_FLOAT_EQ(train.TrackCenterY, after.TrackCenterY);
  EXPECT_FLOAT_EQ(game.Tray().TrayCenterY, after.TrayCenterY);
  EXPECT_FLOAT_EQ(game.Tray().WarehouseFrontRowY, after.WarehouseFrontRowY);
  const Core::Float2 bridgeAfter = train.GetBridgeSouthWorld();
  EXPECT_FALSE(Near(bridgeAfter, bridgeBefore));
  // The top bar stays at the top of the taller window.
  int hudYAfter = 0;
  Game::WidgetOnWindow(game.Hud("LevelTxt"), hudX, hudYAfter);
  EXPECT_LT(hudYAfter, 1170 / 10);
  game.Screenshot("resized_tall");

  // A unit pressed where it is drawn now still parks, and its workers take the new bridge.
  ASSERT_TRUE(game.BotPress());
  Core::GameSessionController& s = game.Session();
  ASSERT_TRUE(game.StepUntil([&] { return s.Hamal().ActiveWorkerCount() > 0; }, 120));
  const Core::WorkerInstance& w = *s.Hamal().Workers().front();
  EXPECT_TRUE(RoutePasses(w, bridgeAfter) || RoutePasses(w, train.GetBridgeNorthWorld()))
      << "the worker's route does not cross the moved bridge";
  EXPECT_FALSE(RoutePasses(w, bridgeBefore));
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
