/*
 * Checks the short-lived board effects: a key flying to its lock, a block shot out of a pipe and a
 * barrage of stars. The fixture tests start a session from a LevelRecipe, make a BoardRenderer and
 * bind the two; the play calls then put objects under VfxRoot, and the running counts tell when
 * they are gone. Time moves either through UpdateVfxAnimations with a chosen step, for exact
 * positions, or through StepFrames in whole frames. A key flight asked for during a level start is
 * held until the next Bind, so the order of subscribing, starting and binding matters. The last
 * test runs the whole headless game and presses a block through an injected click.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/values/GamePalette.h"
#include "engine/platform/EventInjector.h"
#include "engine/render/Camera.h"
#include "presentation/shell/ShellTestScene.h"
#include "presentation/views/BoardRenderer.h"
#include "presentation/views/BoardViewFixture.h"

namespace Brindlemoor::Presentation {
namespace {

using Core::BoardLayoutMath;
using Core::Float2;
using Core::GamePalette;
using Core::GridCoord;
using Engine::Vector3;
using Playthrough::LevelRecipe;
using ViewTesting::kOrigin;

// Absolute tolerance for world coordinates of several hundred units. A float near 540 moves in
// steps of about 0.00006, so 0.001 leaves room for a few roundings and still catches a real
// offset.
constexpr float kTol = 1e-3f;
// Shares a level, a cell list and a child lookup between the effect tests. _bt holds the geometry
// of the last BindLayout, so expected positions must be worked out after that call.
class BoardEffectsTest : public ViewTesting::BoardRendererTestBase {
 protected:

  // A board with a few blocks and nothing that pairs at the start.
  static LevelRecipe PlainLevel() {
    // Two single blocks of different colours in opposite corners, with no keys and no pipes.
    // Starting this level therefore adds no effect of its own, and whatever appears under VfxRoot
    // comes from the test's own play calls.
    LevelRecipe level;
    level.Cols = 10;
    level.Rows = 10;
    level.Blocks = {{0, 0, 1, 1, 1}, {9, 9, 1, 1, 2}};
    return level;
  }

  // The first n cells, row by row, ten to a row: index 83 becomes (3, 8). Up to n = 100 they all
  // lie on PlainLevel's 10 by 10 board.
  static std::vector<GridCoord> Cells(int n) {
    std::vector<GridCoord> out;
    for (int i = 0; i < n; ++i) out.emplace_back(i % 10, i / 10);
    return out;
  }

  // Null for a missing parent, for no child and for more than one, so the callers' ASSERT_NE also
  // proves that exactly one effect object exists.
  static Engine::GameObject* OnlyChild(Engine::GameObject* parent) {
    return parent != nullptr && parent->ChildCount() == 1 ? parent->GetChild(0) : nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// Key flight

TEST_F(BoardEffectsTest, KeyFlightArcsSpinsAndLandsOnTheLock) {
  // Follows one flight of 0.42 s in two steps of 0.21 s. The board is bound before the play call,
  // so the flight starts at once and is not held.
  Core::GameSessionController& s = StartSession(PlainLevel());
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  Core::KeyLockMatchRequest req;
  req.X = 2;
  req.Y = 3;
  req.Width = 2;
  req.Height = 2;
  req.Color = 4;
  // The z of 7 differs from the effects' depth of -3; the landing check below shows that x and y
  // are taken from the target and z is not.
  const Vector3 target(300.0f, 536.0f, 7.0f);
  r->PlayKeyFlyAnim(req, target);

  Engine::GameObject* key = OnlyChild(r->VfxRoot());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Name(), "FlyingKey");
  // The layout math works in board-local coordinates, hence the added kOrigin. The start is the
  // centre of the whole 2 by 2 footprint, not of cell (2, 3).
  const Float2 start = BoardLayoutMath::GridFootprintCenterLocal(_bt, 2, 3, 2, 2) + kOrigin;
  EXPECT_NEAR(key->WorldPosition().X, start.X, kTol);
  EXPECT_NEAR(key->WorldPosition().Y, start.Y, kTol);
  EXPECT_FLOAT_EQ(key->WorldPosition().Z, -3.0f);
  // The key follows the board's scale but does not drop below 0.4, so it stays visible on boards
  // drawn very small.
  const float scale = std::max(0.4f, _bt.Scale);
  EXPECT_EQ(key->LocalScale(), Vector3(scale, scale, scale));
  Engine::SpriteRenderer* sr = Renderer(key);
  EXPECT_EQ(sr->SortingOrder, 65);
  EXPECT_EQ(sr->Color, Engine::Color::White());  // untinted, whatever the key's colour
  EXPECT_EQ(sr->Sprite->Name, "KX_棋盘模块_钥匙1_1");

  // Highest at half time: 90 above the straight path, a little over a fifth of a turn on.
  r->UpdateVfxAnimations(0.21f);
  EXPECT_NEAR(key->WorldPosition().X, (start.X + target.X) / 2.0f, kTol);
  EXPECT_NEAR(key->WorldPosition().Y, (start.Y + target.Y) / 2.0f + 90.0f, kTol);
  // The spin is 360 degrees a second: 360 * 0.21 = 75.6.
  EXPECT_NEAR(key->LocalRotationZ(), 75.6f, kTol);
  EXPECT_EQ(r->RunningKeyFlights(), 1u);

  // Arrives on the target's x and y, at the effects' own depth, and is gone.
  r->UpdateVfxAnimations(0.21f);
  EXPECT_NEAR(key->WorldPosition().X, target.X, kTol);
  EXPECT_NEAR(key->WorldPosition().Y, target.Y, kTol);
  EXPECT_FLOAT_EQ(key->WorldPosition().Z, -3.0f);
  // Landing marks the object dead and takes it off the root at once, but no frame has ended yet,
  // so the pointer can still be read for the checks around this one.
  EXPECT_FALSE(key->Alive());
  EXPECT_EQ(r->RunningKeyFlights(), 0u);
  EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);
}

// The session is never ticked here, as while paused: the effects run on the views' own clock.
TEST_F(BoardEffectsTest, EffectsRunOnFrameTimeTimesTheEffectiveSpeed) {
  struct Case {
    float Speed;
    int FramesStillRunning;  // 0.025 s frames
  };
  // The flight needs 0.42 s of effect time. At speed 1, 16 frames give 0.400 s and the 17th 0.425
  // s; at speed 2, 8 frames give 0.40 s and the 9th 0.45 s.
  for (const Case c : {Case{1.0f, 16}, Case{2.0f, 8}}) {
    SCOPED_TRACE("speed " + std::to_string(c.Speed));
    // Emptied before the new scene is made: a plain assignment would construct the second scene
    // while the first still exists.
    _scene.reset();
    _scene = std::make_unique<Engine::Scene>();
    Core::GameSessionController& s = StartSession(PlainLevel());
    s.Hamal().ManualSpeedMultiplier = c.Speed;
    // Guards the arithmetic above: the frame counts hold only while nothing else changes the
    // effective speed.
    ASSERT_FLOAT_EQ(s.Hamal().EffectiveSpeedMultiplier(), c.Speed);
    BoardRenderer* r = MakeRenderer();
    BindLayout(r, s);
    Core::KeyLockMatchRequest req;
    r->PlayKeyFlyAnim(req, Vector3(540.0f, 536.0f, 0.0f));
    StepFrames(c.FramesStillRunning);
    EXPECT_EQ(r->RunningKeyFlights(), 1u);
    StepFrames(1);
    EXPECT_EQ(r->RunningKeyFlights(), 0u);  // 0.42 s of effect time: 0.21 s of real time at speed 2
    EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);
  }
}

// A level start pairs free keys with locks before the views are bound to the new level; such a
// flight must start on the new board, not on the last one or at the world's origin.
TEST_F(BoardEffectsTest, KeyFlightsOfALevelStartWaitForTheBindingAndUseItsGeometry) {
  LevelRecipe level;
  level.Cols = 6;
  level.Rows = 6;
  level.Blocks = {{3, 3, 1, 1, 1}};
  level.Keys = {{0, 4, 1, 1, 2}};  // on the border: free at once
  level.Units = {{0, 0, 0, 2, true}, {1, 0, 1, 1, false}};
  // MakeSession leaves the level unstarted, which gives the test time to subscribe. With
  // StartSession the match would have fired before the handler was there.
  Core::GameSessionController& s = MakeSession(level);
  BoardRenderer* r = MakeRenderer();
  int matched = 0;
  s.OnKeyMatchedLock.Add([&](const Core::KeyLockMatchRequest& req, int lockId) {
    ++matched;
    r->PlayKeyFlyAnim(req, Vector3(540.0f, 536.0f, 0.0f), lockId);
  });
  // The handler passes x = 540 as the target, while this lookup answers 210. The landing check at
  // x = 210 below proves that a held flight asks for the lock's place again when it is released.
  const Vector3 lockInNewLayout(210.0f, 536.0f, 0.0f);
  r->SetLockPositionLookup([&](int) { return lockInNewLayout; });

  s.StartLevel(11, 1);
  ASSERT_EQ(matched, 1);
  // The match has fired, but the flight is only noted: no object exists until Bind supplies the
  // new geometry.
  EXPECT_EQ(r->HeldKeyFlights(), 1u);
  EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);

  BindLayout(r, s);
  EXPECT_EQ(r->HeldKeyFlights(), 0u);
  Engine::GameObject* key = OnlyChild(r->VfxRoot());
  ASSERT_NE(key, nullptr);
  const Float2 start = BoardLayoutMath::GridFootprintCenterLocal(_bt, 0, 4, 1, 1) + kOrigin;
  EXPECT_NEAR(key->WorldPosition().X, start.X, kTol);
  EXPECT_NEAR(key->WorldPosition().Y, start.Y, kTol);
  EXPECT_FLOAT_EQ(key->LocalScale().X, std::max(0.4f, _bt.Scale));
  // The full 0.42 s in one step. The key lands and leaves VfxRoot, which lets OnlyChild find the
  // second key after the restart.
  r->UpdateVfxAnimations(0.42f);
  EXPECT_NEAR(key->WorldPosition().X, lockInNewLayout.X, kTol);

  // A restart while bound to other geometry: the flight waits again and takes the new one.
  r->Bind(&s, LayoutFor(s, 300.0f, 300.0f), Float2(0.0f, 0.0f));
  // The renderer is bound this time, yet the flight is held all the same: being bound is not
  // enough while a level is starting. The final BindLayout gives the same geometry as the first,
  // so start is still the right expectation.
  s.RestartLevel();
  ASSERT_EQ(matched, 2);
  EXPECT_EQ(r->HeldKeyFlights(), 1u);
  BindLayout(r, s);
  key = OnlyChild(r->VfxRoot());
  ASSERT_NE(key, nullptr);
  EXPECT_NEAR(key->WorldPosition().X, start.X, kTol);
  EXPECT_NEAR(key->WorldPosition().Y, start.Y, kTol);
}

// The counterpart of the held flights: a match in the middle of play uses the geometry already
// bound and must not wait for another Bind.
TEST_F(BoardEffectsTest, AKeyFreedDuringPlayFliesAtOnce) {
  LevelRecipe level;
  level.Cols = 3;
  level.Rows = 3;
  // A key in the middle, walled in by blocks until one of its sides opens.
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x != 1 || y != 1) level.Blocks.push_back({x, y, 1, 1, 1});
    }
  }
  // The key sits at (1, 1) with blocks on all eight cells around it, so the level start finds no
  // free key and matched stays 0.
  level.Keys = {{1, 1, 1, 1, 2}};
  level.Units = {{0, 0, 0, 2, true}, {1, 0, 1, 8, false}};
  Core::GameSessionController& s = MakeSession(level);
  BoardRenderer* r = MakeRenderer();
  int matched = 0;
  s.OnKeyMatchedLock.Add([&](const Core::KeyLockMatchRequest& req, int lockId) {
    ++matched;
    r->PlayKeyFlyAnim(req, Vector3(540.0f, 536.0f, 0.0f), lockId);
  });
  s.StartLevel(11, 1);
  ASSERT_EQ(matched, 0);
  BindLayout(r, s);
  // Opens the side below the key. The match fires inside this call, so the counts are right before
  // any frame has run.
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(1, 0), true));
  ASSERT_EQ(matched, 1);
  EXPECT_EQ(r->HeldKeyFlights(), 0u);
  EXPECT_EQ(r->RunningKeyFlights(), 1u);
  StepFrames(1);
  EXPECT_EQ(Child(r->OverlayRoot(), "Key_1"), nullptr);  // the board no longer draws it
}

// ---------------------------------------------------------------------------------------------
// Pipe emission

TEST_F(BoardEffectsTest, PipeEmissionFliesStraightFromThePipeToTheRefilledCell) {
  // A pipe two cells wide at (0, 3) holding a single block of colour 3, and a block of that colour
  // at (4, 0) whose removal makes room for it.
  LevelRecipe level;
  level.Cols = 6;
  level.Rows = 6;
  level.Blocks = {{4, 0, 1, 1, 3}, {5, 5, 1, 1, 1}};
  level.Pipes = {{0, 3, 2, {{3, 1}}}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  std::vector<Core::PipeEmissionEvent> events;
  // The hook is assigned here, whereas OnKeyMatchedLock is added to. It runs inside RemoveCell, so
  // the event has arrived when that call returns.
  s.Board().OnPipeReplenished = [&](const Core::PipeEmissionEvent& ev) {
    events.push_back(ev);
    r->PlayPipeEmitAnim(ev);
  };
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(4, 0), false));
  ASSERT_EQ(events.size(), 1u);
  // The board keeps the emptied pipe in its list. FindPipe relies on this, because the last
  // block's flight still needs the place of a pipe that is already dead.
  const Core::PipeModel* pipe = s.Board().Pipes()[0];
  ASSERT_FALSE(pipe->Alive);  // its one block was the last
  EXPECT_EQ(r->FindPipe(pipe->Id), pipe);  // dead pipes are still found

  Engine::GameObject* shot = OnlyChild(r->VfxRoot());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->Name(), "PipeEmit");
  const Float2 a = BoardLayoutMath::PipeLocalPos(_bt, 0, 3, 2) + kOrigin;
  const Float2 b = CellWorld(4, 0);
  EXPECT_NEAR(shot->WorldPosition().X, a.X, kTol);
  EXPECT_NEAR(shot->WorldPosition().Y, a.Y, kTol);
  EXPECT_FLOAT_EQ(shot->WorldPosition().Z, -2.0f);
  EXPECT_FLOAT_EQ(shot->LocalScale().X, _bt.Scale);
  EXPECT_EQ(Renderer(shot)->SortingOrder, 55);
  EXPECT_EQ(Renderer(shot)->Sprite->Name, "像素块_" + GamePalette::GetName(3));

  // Half of the 0.22 s flight. Both coordinates are plain midpoints, unlike the key and the
  // barrage, which rise above the line.
  r->UpdateVfxAnimations(0.11f);
  EXPECT_NEAR(shot->WorldPosition().X, (a.X + b.X) / 2.0f, kTol);
  EXPECT_NEAR(shot->WorldPosition().Y, (a.Y + b.Y) / 2.0f, kTol);  // no arc
  r->UpdateVfxAnimations(0.11f);
  EXPECT_NEAR(shot->WorldPosition().X, b.X, kTol);
  EXPECT_NEAR(shot->WorldPosition().Y, b.Y, kTol);
  EXPECT_FALSE(shot->Alive());
  EXPECT_EQ(r->RunningPipeEmissions(), 0u);
}

// Sends the same hand-made event before and after binding. It is dropped without a session,
// dropped for the unknown id 999, and played once the board it belongs to is bound.
TEST_F(BoardEffectsTest, PipeEmissionNeedsAKnownPipeAndABlockPicture) {
  LevelRecipe level = PlainLevel();
  level.Pipes = {{4, 4, 2, {{3, 5}}}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  Core::PipeEmissionEvent ev;
  ev.PipeId = s.Board().Pipes()[0]->Id;
  ev.TargetCoord = GridCoord(1, 1);
  ev.Color = 3;
  // Unbound: no session, no pipe.
  EXPECT_EQ(r->FindPipe(ev.PipeId), nullptr);
  r->PlayPipeEmitAnim(ev);
  EXPECT_EQ(r->RunningPipeEmissions(), 0u);

  BindLayout(r, s);
  Core::PipeEmissionEvent unknown = ev;
  unknown.PipeId = 999;
  EXPECT_EQ(r->FindPipe(999), nullptr);
  r->PlayPipeEmitAnim(unknown);
  EXPECT_EQ(r->RunningPipeEmissions(), 0u);
  r->PlayPipeEmitAnim(ev);
  EXPECT_EQ(r->RunningPipeEmissions(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Super-pig barrage

TEST_F(BoardEffectsTest, BarrageTakesEveryNthCellOfLargeClears) {
  Core::GameSessionController& s = StartSession(PlainLevel());
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  struct Case {
    int Cells;
    std::size_t Shots;
  };
  // The step between chosen cells is max(1, n / 28) in whole numbers, and the count is rounded up.
  // 55 gives step 1 and 55 shots, 56 gives step 2 and 28, 83 gives step 2 and 42, 84 gives step 3
  // and 28.
  for (const Case c : {Case{1, 1}, Case{10, 10}, Case{55, 55}, Case{56, 28}, Case{83, 42}, Case{84, 28}}) {
    SCOPED_TRACE(std::to_string(c.Cells) + " cells");
    r->PlaySuperPigBarrage(Cells(c.Cells), 5);
    EXPECT_EQ(r->RunningSuperPigShots(), c.Shots);
    EXPECT_EQ(static_cast<std::size_t>(r->VfxRoot()->ChildCount()), c.Shots);
    // Launches spread over under 0.18 s, each flight 0.28 s: all gone within 0.46 s.
    for (int i = 0; i < 9; ++i) r->UpdateVfxAnimations(0.05f);
    // Brings the total to 0.47 s, just past the 0.46 s limit. A delay of 0.018 s per shot without
    // a cap would put the 55th launch at 0.972 s, so this also checks that large barrages stay
    // short. The next case needs an empty root.
    r->UpdateVfxAnimations(0.02f);
    EXPECT_EQ(r->RunningSuperPigShots(), 0u);
    EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);
  }
}

TEST_F(BoardEffectsTest, BarrageShotsWaitTheirTurnThenArcAndShrink) {
  Core::GameSessionController& s = StartSession(PlainLevel());
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  const std::vector<GridCoord> cells = Cells(10);
  r->PlaySuperPigBarrage(cells, 6);
  // Keeps the shots in launch order, so that shot 0 can still be read by index after it has landed
  // and left the root.
  const std::vector<Engine::GameObject*> shots = r->VfxRoot()->Children();
  ASSERT_EQ(shots.size(), 10u);
  const Core::PaletteColorEntry& e = GamePalette::Get(6);
  for (Engine::GameObject* shot : shots) {
    EXPECT_EQ(shot->Name(), "SuperPigShot");
    EXPECT_EQ(shot->WorldPosition(), Vector3(540.0f, 700.0f, -4.0f));
    EXPECT_EQ(shot->LocalScale(), Vector3(0.7f, 0.7f, 0.7f));
    EXPECT_EQ(Renderer(shot)->SortingOrder, 70);
    EXPECT_EQ(Renderer(shot)->Sprite->Name, "KX_棋盘模块_特效_星星");
    EXPECT_EQ(Renderer(shot)->Color.R8(), e.R);
    EXPECT_EQ(Renderer(shot)->Color.G8(), e.G);
    EXPECT_EQ(Renderer(shot)->Color.B8(), e.B);
  }

  // Shot i waits 0.018 * i s: after 0.05 s shots 0 to 2 fly and the rest still wait.
  r->UpdateVfxAnimations(0.05f);
  // The delays of shots 0 to 3 are 0, 0.018, 0.036 and 0.054 s. A waiting shot stays at scale 0.7;
  // the flight values checked here and below fit a straight run from 1.2 down to 0.6, so the scale
  // jumps up at launch.
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE("shot " + std::to_string(i));
    if (i <= 2) {
      EXPECT_NE(shots[i]->LocalScale().X, 0.7f);
      EXPECT_LE(shots[i]->LocalScale().X, 1.2f);
    } else {
      EXPECT_EQ(shots[i]->LocalScale().X, 0.7f);
      EXPECT_EQ(shots[i]->WorldPosition(), Vector3(540.0f, 700.0f, -4.0f));
    }
  }

  // Shot 0 at half its flight (0.14 s): 60 above the straight path, scale 0.9.
  r->UpdateVfxAnimations(0.09f);
  const Float2 end = CellWorld(cells[0].X, cells[0].Y);
  EXPECT_NEAR(shots[0]->WorldPosition().X, (540.0f + end.X) / 2.0f, kTol);
  EXPECT_NEAR(shots[0]->WorldPosition().Y, (700.0f + end.Y) / 2.0f + 60.0f, kTol);
  EXPECT_FLOAT_EQ(shots[0]->WorldPosition().Z, -4.0f);
  EXPECT_NEAR(shots[0]->LocalScale().X, 0.9f, kTol);
  EXPECT_NEAR(shots[0]->LocalScale().Z, 0.9f, kTol);

  // Shot 0 lands at 0.28 s, shrunk to 0.6; the last (delay 0.162 s) is still flying.
  r->UpdateVfxAnimations(0.14f);
  EXPECT_NEAR(shots[0]->WorldPosition().X, end.X, kTol);
  EXPECT_NEAR(shots[0]->WorldPosition().Y, end.Y, kTol);
  EXPECT_NEAR(shots[0]->LocalScale().X, 0.6f, kTol);
  EXPECT_FALSE(shots[0]->Alive());
  // Shot 9 starts at 0.162 s and needs 0.28 s, so it would land at 0.442 s; now, at 0.28 s, it has
  // flown 0.118 s.
  EXPECT_TRUE(shots[9]->Alive());
}

TEST_F(BoardEffectsTest, BarrageNeedsCellsAndAPicture) {
  Core::GameSessionController& s = StartSession(PlainLevel());
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  r->PlaySuperPigBarrage({}, 3);
  EXPECT_EQ(r->RunningSuperPigShots(), 0u);

  // The renderer died with its scene, so r is made anew each time, while the session lives on and
  // is bound again. Art must be installed before the renderer is made and bound. The order of
  // choice is star, then bullet, then no shots at all.
  _scene.reset();
  _scene = std::make_unique<Engine::Scene>();
  auto art = ViewTesting::FullTestArt();
  art.erase("KX_棋盘模块_特效_星星");
  InstallArt(art);
  r = MakeRenderer();
  BindLayout(r, s);
  r->PlaySuperPigBarrage(Cells(3), 3);
  ASSERT_EQ(r->RunningSuperPigShots(), 3u);
  EXPECT_EQ(Renderer(r->VfxRoot()->GetChild(0))->Sprite->Name, "KX_缓存区模块_子弹飞行_子弹");

  _scene.reset();
  _scene = std::make_unique<Engine::Scene>();
  art.erase("KX_缓存区模块_子弹飞行_子弹");
  InstallArt(art);
  r = MakeRenderer();
  BindLayout(r, s);
  r->PlaySuperPigBarrage(Cells(3), 3);
  EXPECT_EQ(r->RunningSuperPigShots(), 0u);
  EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Lifetime

TEST_F(BoardEffectsTest, EffectsOutliveRebindsAndNewLevels) {
  LevelRecipe level = PlainLevel();
  level.Pipes = {{4, 4, 2, {{3, 5}}}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  r->PlayKeyFlyAnim(Core::KeyLockMatchRequest{}, Vector3(540.0f, 536.0f, 0.0f));
  Core::PipeEmissionEvent ev;
  ev.PipeId = s.Board().Pipes()[0]->Id;
  ev.Color = 3;
  r->PlayPipeEmitAnim(ev);
  r->PlaySuperPigBarrage(Cells(4), 2);
  const std::vector<Engine::GameObject*> before = r->VfxRoot()->Children();
  // One key, one pipe block and four stars, all made while the board was bound.
  ASSERT_EQ(before.size(), 6u);

  StepFrames(1);
  r->Bind(&s, LayoutFor(s, 500.0f, 500.0f), Float2(10.0f, 20.0f));
  s.RestartLevel();
  BindLayout(r, s);
  StepFrames(1);
  // Compares the very same objects in the same order: a rebind or restart must neither remake the
  // effects nor drop them. Only 0.05 s has passed, less than the shortest flight of 0.22 s.
  EXPECT_EQ(r->VfxRoot()->Children(), before);
  EXPECT_EQ(r->RunningKeyFlights(), 1u);
  EXPECT_EQ(r->RunningPipeEmissions(), 1u);
  EXPECT_EQ(r->RunningSuperPigShots(), 4u);
  StepFrames(20);  // 0.5 s
  EXPECT_EQ(r->VfxRoot()->ChildCount(), 0);
}

// Whoever destroys an effect object (the effect root going with its parent, a scene clean-up),
// the effect lists must neither write to it nor keep it forever.
TEST_F(BoardEffectsTest, EffectObjectsDestroyedElsewhereAreLeftAlone) {
  LevelRecipe level = PlainLevel();
  level.Pipes = {{4, 4, 2, {{3, 5}}}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  r->PlayKeyFlyAnim(Core::KeyLockMatchRequest{}, Vector3(540.0f, 536.0f, 0.0f));
  Core::PipeEmissionEvent ev;
  ev.PipeId = s.Board().Pipes()[0]->Id;
  ev.Color = 3;
  r->PlayPipeEmitAnim(ev);
  r->PlaySuperPigBarrage(Cells(20), 2);
  // After 0.05 s, shots 0 to 2 of the 20 are flying and the others still wait, so both states are
  // covered when the objects are destroyed.
  StepFrames(2);  // some shots in flight, some still waiting

  for (Engine::GameObject* go : r->VfxRoot()->Children()) go->Destroy();
  StepFrames(30);  // the destroyed objects are freed at the end of the first of these frames
  EXPECT_EQ(r->RunningKeyFlights(), 0u);
  EXPECT_EQ(r->RunningPipeEmissions(), 0u);
  EXPECT_EQ(r->RunningSuperPigShots(), 0u);
  EXPECT_EQ(_scene->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation

// ---------------------------------------------------------------------------------------------
// In the whole game, pressed as a player presses

namespace Brindlemoor::Presentation {
namespace {

TEST(PlayedBoardTest, ASuperPigPressedOnABlockSendsItsBarrageAndRedrawsTheBoard) {
  ::Brindlemoor::Testing::ScratchFolder store;
  // The store is declared first and so destroyed last, as the scene needs its folder to the end.
  Testing::ShellTestScene game(store.Path());
  game.Step(3);
  auto* board = Engine::Scene::Current()->FindFirst<BoardRenderer>();
  if (board == nullptr) GTEST_SKIP() << "the bootstrap does not make the real board drawing yet";
  Core::GameSessionController& s = game.Session();
  const int verticesBefore = board->CurrentVertexCount();
  ASSERT_GT(verticesBefore, 0);

  // The first block, from the bottom row up, that no mask covers.
  GridCoord target(-1, -1);
  // The outer loop also tests target.X, because the break leaves only the inner one. If no block
  // qualifies, target stays at -1 and the assertion below stops the test.
  for (int y = 0; y < s.Board().Rows() && target.X < 0; ++y) {
    for (int x = 0; x < s.Board().Cols(); ++x) {
      if (s.Board().QueryBlock(GridCoord(x, y)) != nullptr && !s.Board().IsMaskCoverObstacle(GridCoord(x, y))) {
        target = GridCoord(x, y);
        break;
      }
    }
  }
  ASSERT_GE(target.X, 0);
  const int color = s.Board().QueryBlock(target)->Color;
  // Must be read before the press, which removes every block of this colour.
  const int sameColour = s.Board().CountRemainingBlocksByColor()[color];

  s.SandboxPropsUnlocked = true;
  s.Props[static_cast<int>(Core::PropType::SuperPig)].Count = 5;
  ASSERT_TRUE(s.TryUseOrToggleProp(Core::PropType::SuperPig, false));
  game.Step(1);

  const Float2 world =
      BoardLayoutMath::GridCellCenterLocal(game.Boot->ActiveBoardTransform(), static_cast<float>(target.X),
                                           static_cast<float>(target.Y)) +
      game.Boot->ActiveLayout().BoardOrigin;
  const Vector3 screen = game.Boot->MainCamera()->WorldToScreenPoint(Vector3(world.X, world.Y, 0.0f));
  // The camera counts y from the bottom and the click from the top, so y is turned over within the
  // window height of 960, the default in SceneOptions.
  Engine::EventInjector::Click(static_cast<int>(screen.X), 960 - static_cast<int>(screen.Y));
  game.Step(1);

  EXPECT_EQ(s.Board().CountRemainingBlocksByColor().count(color), 0u);
  // The same thinning as in the barrage test: 60 blocks would give step 2 and (60 + 1) / 2 = 30
  // shots.
  const int stride = std::max(1, sameColour / 28);
  EXPECT_EQ(board->RunningSuperPigShots(), static_cast<std::size_t>((sameColour + stride - 1) / stride));
  game.Step(1);
  // Each drawn block has four shadow and four picture vertices, so every removed one takes away 8.
  // This holds because the blocks of the colour were all drawn before; a covered block has no
  // quads.
  EXPECT_EQ(board->CurrentVertexCount(), verticesBefore - 8 * sameColour);
  game.Step(30);  // half a second
  EXPECT_EQ(board->RunningSuperPigShots(), 0u);
  EXPECT_EQ(board->VfxRoot()->ChildCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation
