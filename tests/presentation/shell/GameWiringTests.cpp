/*
 * Builds the whole game scene in this process on a bundle of small levels and plays it mostly
 * through injected presses, with direct calls to the session or the views where the press is not
 * the point. A test first fills the resource root and creates the scene, usually through Start,
 * since the other helpers need it. A press is followed by one frame, so its effect can be checked
 * straight away. The checks compare the session with what the views show and what the store holds,
 * to prove that they are joined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/warehouse/PigState.h"
#include "engine/platform/EventInjector.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/shell/ShellTestScene.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

// Two columns of one colour in front; five tray slots, so the tray shows its expansion button.
Playthrough::LevelRecipe SmallLevel(const std::string& name, int blocks) {
  Playthrough::LevelRecipe r;
  r.Name = name;
  r.Cols = 4;
  r.Rows = 4;
  r.TraySlots = 5;
  // Blocks fill rows of four from the origin, so block 5 lies at column 1, row 1. The one unit
  // gets the block count as its third number; with a single block, one tap is enough to win.
  for (int i = 0; i < blocks; ++i) r.Blocks.push_back({i % 4, i / 4, 1, 1, 3});
  r.Units = {{0, 0, blocks, 3, false}};
  return r;
}

// The whole game on the real views and HUD, pressed through the event queue.
class GameWiring : public ::testing::Test {
protected:
  void Start(SceneOptions o = {}) {
    root.WriteFile("Levels/levels_bundle.bytes",
                   Playthrough::BuildGroup11Bundle({SmallLevel("first", 1), SmallLevel("second", 6)}));
    // Art, sound and the rest from the build; levels from the bundle above.
    for (const char* dir : {"Art", "Audio", "Config", "Materials"}) {
      std::filesystem::copy(BuiltResources() + "/" + dir, root.PathOf(dir), std::filesystem::copy_options::recursive);
    }
    // Any root the caller put into the options is replaced. The files have to be in place before
    // the next line, because building the scene already starts a level.
    o.ResourceRoot = root.Path();
    game = std::make_unique<ShellTestScene>(store.Path(), o);
    game->Step();
    ASSERT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  }

  void PressWorld(Engine::Vector3 world) {
    const Engine::Vector3 screen = game->Boot->MainCamera()->WorldToScreenPoint(world);
    PressScreen(screen.X, screen.Y);
  }
  // Screen pixels, origin bottom-left, as Input reports them.
  void PressScreen(float x, float y) {
    // The injector counts rows from the top: on a screen 960 pixels high, y = 100 becomes 860.
    Engine::EventInjector::Click(static_cast<int>(std::lround(x)),
                                 Engine::Screen::Height() - static_cast<int>(std::lround(y)));
    game->Step();
  }
  // A text the player can see now.
  Engine::Text* VisibleText(const std::string& s) {
    // Texts in hidden panels are passed over, so null means that no visible text reads exactly s.
    for (Engine::Text* t : game->SceneHolder->FindAll<Engine::Text>(true))
      if (t->String == s && t->Owner()->ActiveInHierarchy()) return t;
    return nullptr;
  }
  void PressText(const std::string& s) {
    Engine::Text* t = VisibleText(s);
    ASSERT_NE(t, nullptr) << s;
    const Engine::Rect r = t->GetComponent<Engine::RectTransform>()->ScreenRect();
    PressScreen(r.X + r.Width * 0.5f, r.Y + r.Height * 0.5f);
  }
  int FrontUnit() { return Playthrough::SimpleBot::ChooseUnit(game->Session()); }

  // The scene is declared last and so destroyed first, while both folders still exist.
  ScratchFolder root;
  ScratchFolder store;
  std::unique_ptr<ShellTestScene> game;
};

TEST_F(GameWiring, PressOnAWarehouseUnitSendsItToTheTray) {
  Start();
  const int unit = FrontUnit();
  ASSERT_GE(unit, 0);
  Engine::GameObject* visual = game->Boot->GetTrayAndWarehouseView()->UnitRoot(unit);
  ASSERT_NE(visual, nullptr);
  PressWorld(visual->WorldPosition());
  // One frame is too short for the whole walk, so the test asks only that the unit has left the
  // warehouse.
  EXPECT_NE(game->Session().Ops().GetUnit(unit)->State, Core::PigState::InWarehouse);
}

TEST_F(GameWiring, ExpansionButtonBuysASlotOrShowsTheRefusal) {
  Start();
  TrayAndWarehouseView* tray = game->Boot->GetTrayAndWarehouseView();
  ASSERT_TRUE(tray->ExpandButtonVisible());
  const int slots = game->Session().Ops().AvailableSlotCount;
  const int unit = FrontUnit();

  PressWorld(tray->ExpandButtonWorldPos());  // 100 coins: refused
  EXPECT_EQ(game->Session().Ops().AvailableSlotCount, slots);
  EXPECT_NE(VisibleText("Need 900 coins"), nullptr);
  // A press that the button took must not also send a unit to the tray, even when the purchase is
  // refused.
  EXPECT_EQ(game->Session().Ops().GetUnit(unit)->State, Core::PigState::InWarehouse);

  // The price is 900, so 1000 coins leave 100.
  game->Session().Coins = 1000;
  PressWorld(tray->ExpandButtonWorldPos());
  EXPECT_EQ(game->Session().Ops().AvailableSlotCount, slots + 1);
  EXPECT_EQ(game->Session().Coins, 100);
}

TEST_F(GameWiring, ButtonAndUnitRadiiOfATap) {
  Start();
  TrayAndWarehouseView* tray = game->Boot->GetTrayAndWarehouseView();
  GameInputHandler* input = game->Boot->GetInputHandler();
  Core::GameSessionController& s = game->Session();
  // Enough coins for the price, so that only the distance decides whether the button answers.
  s.Coins = 5000;
  const Engine::Vector3 button = tray->ExpandButtonWorldPos();
  const int slots = s.Ops().AvailableSlotCount;
  // The button's reach lies between 67.9 and 68.1 units and a unit's between 73.9 and 74.1. Each
  // is tried sideways and up or down, with the miss first, so that the hit still finds the old
  // state.
  input->HandleWorldTap({button.X + 68.1f, button.Y});
  EXPECT_EQ(s.Ops().AvailableSlotCount, slots);
  input->HandleWorldTap({button.X, button.Y - 67.9f});
  EXPECT_EQ(s.Ops().AvailableSlotCount, slots + 1);

  game->Step();
  const int unit = FrontUnit();
  const Engine::Vector3 at = tray->UnitRoot(unit)->WorldPosition();
  input->HandleWorldTap({at.X, at.Y + 74.1f});
  EXPECT_EQ(s.Ops().GetUnit(unit)->State, Core::PigState::InWarehouse);
  input->HandleWorldTap({at.X - 73.9f, at.Y});
  EXPECT_NE(s.Ops().GetUnit(unit)->State, Core::PigState::InWarehouse);
}

TEST_F(GameWiring, SafeAreaChangeHandsTheNewTrayToTheWorkers) {
  Start();
  // 33 pixels at the bottom are 66 design units: the tray moves up by as much.
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 33, 540, 927});
  // The new safe area is noticed in a frame, not in the call that sets it.
  game->Step();
  const float trayY = game->Boot->ActiveLayout().TrayCenterY;
  ASSERT_NEAR(trayY, 760.0f, 0.001f);
  Core::GameSessionController& s = game->Session();
  ASSERT_TRUE(s.TryTapWarehouseUnit(FrontUnit(), false).Accepted);
  // A worker appears only some time after the tap, so frames are run until there is one, but no
  // more than 120.
  for (int i = 0; i < 120 && s.Hamal().Workers().empty(); ++i) game->Step();
  ASSERT_FALSE(s.Hamal().Workers().empty());
  const Core::WorkerInstance& w = *s.Hamal().Workers().front();
  const Core::Float2 slot =
      game->Boot->GetTrayAndWarehouseView()->GetSlotWorldPositions()[static_cast<size_t>(w.SourceSlotIndex)];
  // If the workers still held the slots from before the change, the path would start 66 units
  // below the drawn tray.
  EXPECT_FLOAT_EQ(slot.Y, trayY);
  EXPECT_FLOAT_EQ(w.PathPoints.front().X, slot.X);
  EXPECT_FLOAT_EQ(w.PathPoints.front().Y, slot.Y);
}

TEST_F(GameWiring, OpenPausePanelStopsTheSessionAndTakesThePresses) {
  Start();
  const int unit = FrontUnit();
  Engine::GameObject* visual = game->Boot->GetTrayAndWarehouseView()->UnitRoot(unit);
  ASSERT_NE(visual, nullptr);
  game->Boot->GetHudController()->OpenPauseModal();
  EXPECT_TRUE(game->Boot->IsPaused());
  // The same press sends the unit off in the first test; here the open panel is the only
  // difference.
  PressWorld(visual->WorldPosition());
  EXPECT_EQ(game->Session().Ops().GetUnit(unit)->State, Core::PigState::InWarehouse);
  // Starting a level hides the panels and lets the session run again.
  game->Boot->StartLevel(11, 1);
  EXPECT_FALSE(game->Boot->IsPaused());
}

TEST_F(GameWiring, WinShowsTheNextLevelButtonWhichStartsIt) {
  SceneOptions o;
  // The session takes at most 0.05 s from a frame, so this is the fastest it can be run: the 2000
  // frames below cover 100 s of play.
  o.FrameTime = 0.05f;
  Start(o);
  const int unit = FrontUnit();
  Engine::GameObject* visual = game->Boot->GetTrayAndWarehouseView()->UnitRoot(unit);
  ASSERT_NE(visual, nullptr);
  PressWorld(visual->WorldPosition());
  for (int i = 0; i < 2000 && game->Session().Status() == Core::SessionStatus::Playing; ++i) game->Step();
  ASSERT_EQ(game->Session().Status(), Core::SessionStatus::Won);
  // The next level is stored by the win itself, before the button is pressed.
  EXPECT_EQ(game->Store().GetInt("kvr_level", -1), 2);
  game->Step();
  PressText("Next Level");
  EXPECT_EQ(game->Session().CurrentLevelNumber(), 2);
  EXPECT_EQ(game->Session().Status(), Core::SessionStatus::Playing);
  EXPECT_EQ(VisibleText("Next Level"), nullptr);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

TEST_F(GameWiring, ReviveReachesTheTrayAsBullets) {
  Start();
  const int unit = FrontUnit();
  ASSERT_TRUE(game->Session().TryTapWarehouseUnit(unit, false).Accepted);
  game->Step(30);
  // No frame runs between this count and the next, so only the event can add the bullet.
  const int bullets = game->Boot->GetTrayAndWarehouseView()->BulletCount();
  Core::ReviveEntry e;
  e.UnitId = unit;
  e.SlotIndex = 0;
  e.Color = 3;
  e.RemainingAmmo = 1;
  // Raising the event by hand tests the link from session to tray without having to lose a level
  // first.
  game->Session().OnReviveExecuted.Raise({e});
  EXPECT_EQ(game->Boot->GetTrayAndWarehouseView()->BulletCount(), bullets + 1);
}

TEST_F(GameWiring, KeyMatchedWhileTheLevelStartsFliesOnceTheViewsAreBound) {
  // A free key of colour 5 and a lock of colour 5 in front: the start pairs them before the
  // views are bound to the level.
  // A unit stands behind the lock: it steps into the lock's place once the lock has gone.
  Playthrough::LevelRecipe r = SmallLevel("keyed", 8);
  // The eight blocks fill rows 0 and 1, so the key in row 3 is clear of them. The two units carry
  // 4 each, which matches the eight blocks; the lock stands in front of the second one.
  r.Keys = {{3, 3, 1, 1, 5}};
  r.Units = {{0, 0, 4, 3, false}, {1, 0, 0, 5, true}, {1, 1, 4, 3, false}};
  // Start is not used here, as it would write its own levels and run a frame before the flight
  // could be checked.
  root.WriteFile("Levels/levels_bundle.bytes", Playthrough::BuildGroup11Bundle({r}));
  for (const char* dir : {"Art", "Config", "Materials"})
    std::filesystem::copy(BuiltResources() + "/" + dir, root.PathOf(dir), std::filesystem::copy_options::recursive);
  SceneOptions o;
  o.ResourceRoot = root.Path();
  game = std::make_unique<ShellTestScene>(store.Path(), o);
  ASSERT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  BoardRenderer* board = game->Boot->GetBoardRenderer();
  // Nothing is held back any more and one flight is running: the key matched during the start was
  // released once the views were bound.
  EXPECT_EQ(board->HeldKeyFlights(), 0u);
  ASSERT_EQ(board->RunningKeyFlights(), 1u);
  const Engine::Vector3 end = board->KeyFlightEnds()[0];

  // The key is drawn all the way to that point.
  Engine::Vector3 last{};
  // The position is read before each step, so the last one kept is from the final frame in which
  // the key was still drawn. It may therefore be a little short of the end, hence the 40 units
  // allowed.
  for (int frame = 0; frame < 120 && board->RunningKeyFlights() > 0; ++frame) {
    for (Engine::GameObject* child : board->VfxRoot()->Children())
      if (child->Name() == "FlyingKey") last = child->WorldPosition();
    game->Step();
  }
  EXPECT_EQ(board->RunningKeyFlights(), 0u);
  EXPECT_LT(std::hypot(last.X - end.X, last.Y - end.Y), 40.0f) << last.X << "," << last.Y;

  // It landed where the lock stood: the front of the second column, where the unit behind it
  // now stands, not the middle of the warehouse front.
  for (int frame = 0; frame < 60; ++frame) game->Step();
  TrayAndWarehouseView* tray = game->Boot->GetTrayAndWarehouseView();
  const Engine::Vector3 successor = tray->GetLockWorldPosOrDefault(3);
  EXPECT_NEAR(end.X, successor.X, 1.0f);
  EXPECT_NEAR(end.Y, successor.Y, 1.0f);
  EXPECT_NEAR(end.Y, tray->WarehouseFrontRowY, 1.0f);
  // Rules out that the two places agree only because both are in the middle.
  EXPECT_GT(end.X, 590.0f);  // right of the centre, 540
}

TEST_F(GameWiring, SuperPigBarrageIsDrawn) {
  Start();
  Core::GameSessionController& s = game->Session();
  // The prop needs to be unlocked and in stock before it can be chosen. Colour 3 is the colour of
  // the level's block, so the barrage has a target.
  s.SandboxPropsUnlocked = true;
  s.Props[static_cast<size_t>(Core::PropType::SuperPig)].Count = 1;
  ASSERT_TRUE(s.TryUseOrToggleProp(Core::PropType::SuperPig, false));
  ASSERT_TRUE(s.ExecuteSuperPigOnColor(3));
  // Read without a frame in between: the shots must already exist when the call returns.
  EXPECT_GT(game->Boot->GetBoardRenderer()->RunningSuperPigShots(), 0u);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
