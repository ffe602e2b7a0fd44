// The worker view: sorting by height, animation frames by phase, the carried block, the tint and
// the pool, on a headless scene with real workers from a parked unit.

#include <cmath>
#include <filesystem>
#include <limits>

#include "TrayViewsFixture.h"
#include "core/values/GamePalette.h"
#include "core/workers/HamalSimulation.h"
#include "core/workers/WorkerInstance.h"
#include "engine/render/Material.h"
#include "presentation/services/AtlasRegistry.h"
#include "support/PictureReference.h"

namespace Brindlemoor::Presentation::TrayViewTesting {
namespace {

using Core::WorkerInstance;
using Core::WorkerPhase;

// Tests call StartWithWorkers first, then RunUntilWorkers or HeldWorker. The session ticks only
// inside Frame(), so a value written to a worker shows in its visual after the next Frame().
class WorkerViewTest : public TrayViewsTest {
 protected:
  // A parked unit of colour 1 sending workers to a board of that colour.
  void StartWithWorkers(int ammo = 10) {
    // One column with one unit, whose id is 1. The board gets one block per round of ammunition,
    // so 10 fills the bottom row of eight and two cells of the next.
    Start(ColumnsLevel(1, 1, 1, ammo));
    ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  }

  // Runs until at least n workers are out.
  void RunUntilWorkers(int n) {
    // The limit of 900 frames is 15 s of game time at 60 fps, so a level that sends nobody out
    // fails the check below instead of hanging.
    for (int f = 0; f < 900 && session->Hamal().ActiveWorkerCount() < n; ++f) Frame();
    ASSERT_GE(session->Hamal().ActiveWorkerCount(), n);
  }

  // The first worker, held still: the session no longer ticks, so only the test moves it.
  WorkerInstance& HeldWorker() {
    // The wait sits in a void helper because ASSERT_ macros cannot be used in a function that
    // returns a value, as this one does.
    RunUntilWorkers(1);
    // Only SessionDriver stops. The views still update, so each Frame() redraws the worker from
    // whatever the test wrote into it.
    driver->Hold = true;
    return *session->Hamal().Workers().front();
  }

  // Looks among direct children only and gives null when the worker has no visual at the moment.
  GameObject* Layer(const WorkerInstance& w, const std::string& name) const {
    return Child(workers->WorkerRoot(w.WorkerId), name);
  }
  // Needs a worker that already has a visual with this layer, since the renderer is used without a
  // null check.
  int Order(const WorkerInstance& w, const std::string& name) const { return RendererOf(Layer(w, name))->SortingOrder; }
};

TEST_F(WorkerViewTest, LowerWorkersDrawAboveHigherOnes) {
  StartWithWorkers();
  WorkerInstance& w = HeldWorker();
  // The phase matters here: a worker in EnteringTrain has fixed orders instead of ones taken from
  // its height.
  w.Phase = WorkerPhase::MovingToTarget;
  struct Case {
    float Y;
    int Base;
  };
  // The expected bases fit 0.08 of an order step per unit below 2400, added to 140 with the
  // fraction dropped. For 694 that is 1706 * 0.08 = 136.48, so 140 + 136 = 276, and 2390 gives
  // 0.8, so 140. Heights beyond either end stay at 140 or 340.
  const Case cases[] = {
      {694.0f, 276}, {2390.0f, 140}, {2400.0f, 140}, {3000.0f, 140}, {-100.0f, 340}, {-150.0f, 340},
      {std::numeric_limits<float>::quiet_NaN(), 140},  // a broken position still sorts among the workers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("y " + std::to_string(c.Y));
    w.Position = {300.0f, c.Y};
    Frame();
    EXPECT_EQ(Order(w, "Shadow"), c.Base);
    EXPECT_EQ(Order(w, "Body"), c.Base + 1);
    EXPECT_EQ(Order(w, "Skin"), c.Base + 2);
    EXPECT_EQ(Order(w, "Highlight"), c.Base + 3);
    EXPECT_EQ(Order(w, "CarriedPixel"), c.Base + 4);
    // The shadow layer keeps its place in the order but its renderer stays off.
    EXPECT_FALSE(RendererOf(Layer(w, "Shadow"))->Enabled);
  }
  w.Position = {300.0f, 694.0f};
  // A scale above the limit is cut to 2.5, while the position is passed through unchanged with z
  // at -1.
  w.Scale = 7.0f;
  Frame();
  ExpectNear3(workers->WorkerRoot(w.WorkerId)->WorldPosition(), {300.0f, 694.0f, -1.0f});
  EXPECT_FLOAT_EQ(workers->WorkerRoot(w.WorkerId)->LocalScale().X, 2.5f);
}

// A case either names the exact body sprite or leaves Body empty and gives Prefix and LastFrame.
// The second form serves times so large or negative that only the range of the frame number is
// fixed.
struct FrameCase {
  const char* Label;
  WorkerPhase Phase;
  float AnimTime;
  int Direction;
  int LiftDirection;
  std::string Body;  // empty: any frame of the family, checked by prefix and range
  std::string Prefix;
  int LastFrame;
};

// "prefix" + a frame number 1..lastFrame.
bool IsFrameOf(const std::string& name, const std::string& prefix, int lastFrame) {
  // rfind with position 0 matches only at the very start of the name.
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  // At most two characters, all digits, so stoi below can neither throw nor overflow.
  if (rest.empty() || rest.size() > 2 || rest.find_first_not_of("0123456789") != std::string::npos) return false;
  const int f = std::stoi(rest);
  return f >= 1 && f <= lastFrame;
}

TEST_F(WorkerViewTest, TheFrameFollowsPhaseDirectionAndAnimationTime) {
  StartWithWorkers();
  WorkerInstance& w = HeldWorker();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The exact frames fit 45 per second, counted from 1. Walking 0.5 s gives n = 22, and 22 % 18 +
  // 1 = 5; carrying gives n = 15, and 15 % 12 + 1 = 4. Lifting and throwing do not loop but stay
  // on frame 18 or 16. The extra half in 15.5 and 30.5 keeps float rounding away from a frame
  // boundary.
  const FrameCase cases[] = {
      {"walk 0.5 s facing 17", WorkerPhase::MovingToTarget, 0.5f, 17, 3, "KX_小人常态_17_5", "", 0},
      {"walk facing 0 clamps to 1", WorkerPhase::MovingToTarget, 0.0f, 0, 3, "KX_小人常态_1_1", "", 0},
      {"walk facing 40 clamps to 32", WorkerPhase::MovingToTarget, 0.0f, 40, 3, "KX_小人常态_32_1", "", 0},
      {"walk not-a-number time", WorkerPhase::MovingToTarget, nan, 17, 3, "KX_小人常态_17_1", "", 0},
      {"walk huge time", WorkerPhase::MovingToTarget, 1e30f, 17, 3, "", "KX_小人常态_17_", 18},
      {"walk negative time", WorkerPhase::MovingToTarget, -0.5f, 17, 3, "", "KX_小人常态_17_", 18},
      {"lift n 30 holds the last frame", WorkerPhase::Lifting, 30.5f / 45.0f, 17, 3, "KX_小人抬起_3_18", "", 0},
      {"lift direction 7 clamps to 4", WorkerPhase::Lifting, 0.0f, 17, 7, "KX_小人抬起_4_1", "", 0},
      {"lift not-a-number time", WorkerPhase::Lifting, nan, 17, 3, "KX_小人抬起_3_1", "", 0},
      {"carry loops 12 frames", WorkerPhase::MovingToTrain, 15.5f / 45.0f, 9, 3, "KX_小人搬运_9_4", "", 0},
      {"carry huge time", WorkerPhase::MovingToTrain, -1e30f, 9, 3, "", "KX_小人搬运_9_", 12},
      {"throw holds frame 16", WorkerPhase::EnteringTrain, 100.0f, 9, 3, "KX_扔动作_1_16", "", 0},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.Label);
    w.Phase = c.Phase;
    w.AnimTime = c.AnimTime;
    w.DirectionIndex = c.Direction;
    w.LiftDirection = c.LiftDirection;
    Frame();
    const std::string body = SpriteName(Layer(w, "Body"));
    if (!c.Body.empty()) {
      EXPECT_EQ(body, c.Body);
      // The skin and highlight layers use the same frame.
      std::string skin = c.Body, highlight = c.Body;
      // The search starts at 3 to pass the underscore of "KX_", so the family ends before the
      // direction number: "KX_小人常态_17_5" gives "KX_小人常态". The layer's suffix then goes between the
      // family and the numbers.
      const std::string family = c.Body.substr(0, c.Body.find('_', 3));
      skin.replace(0, family.size(), family + "皮肤");
      highlight.replace(0, family.size(), family + "高光");
      EXPECT_EQ(SpriteName(Layer(w, "Skin")), skin);
      EXPECT_EQ(SpriteName(Layer(w, "Highlight")), highlight);
    } else {
      EXPECT_TRUE(IsFrameOf(body, c.Prefix, c.LastFrame)) << body;
    }
  }
  // Broken times and directions must also pass without the scene counting an error.
  EXPECT_EQ(scene->ErrorCount(), 0);
}

TEST_F(WorkerViewTest, TheCarriedBlockRisesGrowsAndPassesBehindTheCarriage) {
  StartWithWorkers();
  WorkerInstance& w = HeldWorker();
  // Expected scales are multiples of the configured one, so the test holds for other art values
  // too.
  const float full = session->Art().CarriedPixelScale;
  const std::string blockSprite = "像素块_" + Core::GamePalette::GetName(w.Color);
  GameObject* block = Layer(w, "CarriedPixel");

  w.Phase = WorkerPhase::MovingToTarget;
  Frame();
  EXPECT_EQ(RendererOf(block)->Sprite, nullptr);

  w.Phase = WorkerPhase::Lifting;
  w.AnimTime = 0.0f;
  Frame();
  EXPECT_EQ(SpriteName(block), blockSprite);
  // At time 0 the lift is on frame 1 of 18, so the block has already risen 24 / 18 above 14. On
  // the held frame 18 the whole 24 is added, which gives the 38 checked below.
  EXPECT_NEAR(block->LocalPosition().Y, 14.0f + 24.0f / 18.0f, 1e-4f);
  EXPECT_NEAR(block->LocalScale().X, 0.25f * full, 1e-6f);
  w.AnimTime = 30.5f / 45.0f;
  Frame();
  EXPECT_NEAR(block->LocalPosition().Y, 38.0f, 1e-4f);
  EXPECT_NEAR(block->LocalScale().X, full, 1e-6f);

  w.Phase = WorkerPhase::MovingToTrain;
  Frame();
  ExpectNear3(block->LocalPosition(), {0.0f, 38.0f, 0.0f});
  EXPECT_NEAR(block->LocalScale().X, full, 1e-6f);

  struct ThrowCase {
    float Progress;
    int BlockOrder;
    float Scale;
  };
  // The scale is 1 - 0.22 * progress with progress held at 1, so 0.5 gives 0.89 and 3.0 still
  // gives 0.78. The pair 0.679 and 0.68 pins the point where the block's order drops from 196 to
  // 8, below the body's 12.
  const ThrowCase throws[] = {{0.0f, 196, 1.0f}, {0.5f, 196, 0.89f}, {0.679f, 196, 1.0f - 0.22f * 0.679f},
                              {0.68f, 8, 1.0f - 0.22f * 0.68f}, {1.0f, 8, 0.78f}, {3.0f, 8, 0.78f}};
  w.Phase = WorkerPhase::EnteringTrain;
  w.Position = {400.0f, 780.0f};
  // Differs from Position on purpose: during the throw the block must follow this point and not
  // the worker.
  w.CarriedWorldPos = {420.0f, 900.0f};
  for (const ThrowCase& t : throws) {
    SCOPED_TRACE("throw progress " + std::to_string(t.Progress));
    w.ThrowProgress = t.Progress;
    Frame();
    // Height no longer counts in this phase. By the rule for walking workers, y 780 would put the
    // body at 270.
    EXPECT_EQ(Order(w, "Body"), 12);
    EXPECT_EQ(Order(w, "Skin"), 13);
    EXPECT_EQ(Order(w, "Highlight"), 14);
    EXPECT_EQ(Order(w, "CarriedPixel"), t.BlockOrder);
    EXPECT_NEAR(block->LocalScale().X, t.Scale * full, 1e-5f);
    ExpectNear3(block->WorldPosition(), {420.0f, 900.0f, -1.2f}, 1e-3f);
  }
}

TEST_F(WorkerViewTest, TheBodyIsTintedFromThePaletteOnlyWhenTheColourChanges) {
  StartWithWorkers();
  WorkerInstance& w = HeldWorker();
  Frame();
  SpriteRenderer* body = RendererOf(Layer(w, "Body"));
  Engine::Material* tint = AtlasRegistry::Instance().AntTintMaterial();
  // The plain sprite material stands in when no tint material is available.
  EXPECT_EQ(body->Material, tint != nullptr ? tint : AtlasRegistry::Instance().UnlitSpriteMaterial());
  for (const char* layer : {"Skin", "Highlight", "CarriedPixel"}) {
    EXPECT_TRUE(RendererOf(Layer(w, layer))->PropertyBlock().IsEmpty()) << layer;
  }

  // All three tint colours share the palette entry's red, green and blue and differ only in alpha.
  // Bytes are divided by 255 to give the 0 to 1 range.
  auto expectTint = [&](int color) {
    const auto& e = Core::GamePalette::Get(color);
    const Engine::MaterialPropertyBlock& b = body->PropertyBlock();
    const Engine::Color soft = b.GetColor(WorkerPoolView::SoftColorId());
    const Engine::Color soft2 = b.GetColor(WorkerPoolView::SoftColor2Id());
    const Engine::Color mul = b.GetColor(WorkerPoolView::MulColorId());
    for (const Engine::Color& c : {soft, soft2, mul}) {
      EXPECT_FLOAT_EQ(c.R, e.R / 255.0f);
      EXPECT_FLOAT_EQ(c.G, e.G / 255.0f);
      EXPECT_FLOAT_EQ(c.B, e.B / 255.0f);
    }
    EXPECT_FLOAT_EQ(soft.A, e.SoftLight1Alpha / 255.0f);
    EXPECT_FLOAT_EQ(soft2.A, e.SoftLight2Alpha / 255.0f);
    EXPECT_FLOAT_EQ(mul.A, e.MultiplyAlpha / 255.0f);
  };
  expectTint(w.Color);
  // Rewriting the same colours would leave equal values, so only the version number can show that
  // nothing was written.
  const auto written = body->PropertyBlockVersion();
  Frame(5);
  EXPECT_EQ(body->PropertyBlockVersion(), written);

  // Back to the pool and out again for a worker of the same colour: the tint stays unwritten.
  GameObject* root = workers->WorkerRoot(w.WorkerId);
  // Binding again releases the visual while the session keeps its worker. The next frame must
  // therefore give that worker a visual again, and the only pooled one is the same root.
  workers->Bind(session.get());
  EXPECT_EQ(workers->PooledVisualCount(), 1);
  EXPECT_FALSE(root->ActiveSelf());
  Frame();
  ASSERT_EQ(workers->WorkerRoot(w.WorkerId), root);
  EXPECT_TRUE(root->ActiveSelf());
  EXPECT_EQ(body->PropertyBlockVersion(), written);

  // Another colour rewrites all three.
  w.Color = 5;
  Frame();
  EXPECT_NE(body->PropertyBlockVersion(), written);
  expectTint(5);
  // Outside the palette: the fallback entry, for the tint and the block.
  w.Color = 99;
  // The block has a sprite only while lifted, carried or thrown, so the phase must change before
  // its fallback name can be checked.
  w.Phase = WorkerPhase::MovingToTrain;
  Frame();
  expectTint(Core::GamePalette::FallbackColorId);
  EXPECT_EQ(SpriteName(Layer(w, "CarriedPixel")), "像素块_" + Core::GamePalette::GetName(20));
}

TEST_F(WorkerViewTest, ARestartReturnsVisualsToThePoolAndTheNextWorkersReuseThemLastFirst) {
  StartWithWorkers(12);
  RunUntilWorkers(5);
  std::vector<GameObject*> roots;
  for (const auto& w : session->Hamal().Workers()) {
    GameObject* root = workers->WorkerRoot(w->WorkerId);
    ASSERT_NE(root, nullptr);
    roots.push_back(root);
  }
  // Guards the index used further down: with five or more visuals, size - 1 - k stays valid for k
  // from 0 to 4.
  ASSERT_GE(roots.size(), 5u);
  // Visuals go back in id order, so the newest worker's visual is on top of the pool.
  std::vector<std::pair<int, GameObject*>> byId;
  for (const auto& w : session->Hamal().Workers()) byId.emplace_back(w->WorkerId, workers->WorkerRoot(w->WorkerId));
  std::sort(byId.begin(), byId.end());

  // No frame runs between the restart and the checks, so the visuals must be back in the pool by
  // the time this call returns.
  session->RestartLevel();
  EXPECT_EQ(workers->ActiveVisualCount(), 0);
  EXPECT_EQ(workers->PooledVisualCount(), static_cast<int>(roots.size()));
  for (GameObject* r : roots) EXPECT_FALSE(r->ActiveSelf());

  // The restarted level has its unit back in the warehouse, so it has to be tapped again.
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  std::vector<int> seenIds;
  for (int f = 0; f < 900 && seenIds.size() < 5; ++f) {
    Frame();
    for (const auto& w : session->Hamal().Workers()) {
      // Workers stay in the list for many frames; the id check makes each one count once, when
      // first seen.
      if (std::find(seenIds.begin(), seenIds.end(), w->WorkerId) != seenIds.end()) continue;
      const std::size_t k = seenIds.size();
      seenIds.push_back(w->WorkerId);
      if (k >= 5) break;
      // With five old visuals, new worker 0 gets the one of the highest old id, byId[4], and
      // worker 1 gets byId[3].
      EXPECT_EQ(workers->WorkerRoot(w->WorkerId), byId[byId.size() - 1 - k].second) << "new worker " << k;
      EXPECT_TRUE(workers->WorkerRoot(w->WorkerId)->ActiveSelf());
    }
  }
  ASSERT_EQ(seenIds.size(), 5u);
  // Visuals are never destroyed: the pool only grows to the most workers seen at once.
  int made = 0;
  // Counts the visuals that exist as scene objects. The sum below matches only if each is either
  // in use or in the pool.
  for (GameObject* c : workers->Owner()->Children()) made += c->Name() == "AntWorker" ? 1 : 0;
  EXPECT_EQ(made, workers->ActiveVisualCount() + workers->PooledVisualCount());
  EXPECT_EQ(scene->ErrorCount(), 0);
}

// A pooled visual whose objects something else destroyed is never handed out again; the next
// worker gets a whole visual and the pass goes on for every worker.
TEST_F(WorkerViewTest, APooledVisualDestroyedFromOutsideIsNotReused) {
  StartWithWorkers(12);
  RunUntilWorkers(2);
  // Holding the session keeps the set of workers at two, so the counts below cannot shift during
  // the next frame.
  driver->Hold = true;
  workers->Bind(session.get());
  ASSERT_EQ(workers->PooledVisualCount(), 2);
  std::vector<GameObject*> pooled;
  for (GameObject* c : workers->Owner()->Children()) pooled.push_back(c);
  ASSERT_EQ(pooled.size(), 2u);
  pooled.back()->Destroy();  // the visual on top of the pool
  // Two workers need visuals and one whole visual is left, so the view has to build another in
  // this frame.
  Frame();
  for (const auto& w : session->Hamal().Workers()) {
    GameObject* root = workers->WorkerRoot(w->WorkerId);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Alive());
    EXPECT_NE(Child(root, "Body"), nullptr);
    EXPECT_FALSE(SpriteName(Child(root, "Body")).empty());
  }
  EXPECT_EQ(workers->ActiveVisualCount(), session->Hamal().ActiveWorkerCount());
  EXPECT_EQ(scene->ErrorCount(), 0);
}

TEST_F(WorkerViewTest, GoneWorkersLeaveTheirVisualInactiveInThePool) {
  StartWithWorkers(2);
  RunUntilWorkers(1);
  // The id is copied because the worker itself is gone by the end, while its visual's root lives
  // on in the pool.
  const int first = session->Hamal().Workers().front()->WorkerId;
  GameObject* root = workers->WorkerRoot(first);
  ASSERT_NE(root, nullptr);
  // Allows up to 30 s of game time for both blocks to be delivered, and stops early once the level
  // is no longer being played.
  for (int f = 0; f < 60 * 30 && session->Status() == Core::SessionStatus::Playing; ++f) Frame();
  EXPECT_EQ(session->Status(), Core::SessionStatus::Won);
  EXPECT_EQ(workers->ActiveVisualCount(), 0);
  EXPECT_EQ(workers->WorkerRoot(first), nullptr);
  EXPECT_FALSE(root->ActiveSelf());
  EXPECT_GE(workers->PooledVisualCount(), 1);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::TrayViewTesting

namespace Brindlemoor::Presentation::TrayViewTesting {
namespace {

// Mid-level picture of the tray side: parked units, linked groups, workers out and carrying.
// Written to <build>/screenshots/ for a person to look at; the checks only make sure it drew.
TEST_F(WorkerViewTest, MidLevelScreenshotShowsParkedUnitsLinksAndCarryingWorkers) {
  // Each of the ten columns is one block 1 wide and 8 high. Units in a column carry 30, 24 and 18
  // rounds from front to back, and shifting the colour by row puts all five colours in every row.
  LevelRecipe r;
  r.Cols = 10;
  r.Rows = 8;
  const int colours[] = {1, 3, 5, 7, 9};
  for (int x = 0; x < 10; ++x) r.Blocks.push_back({x, 0, 1, 8, colours[x % 5]});
  for (int c = 0; c < 5; ++c) {
    for (int row = 0; row < 3; ++row) r.Units.push_back({c, row, 30 - 6 * row, colours[(c + row) % 5], false});
  }
  r.LinkedGroups.push_back({{3, 0}, {4, 0}});
  r.LinkedGroups.push_back({{0, 1}, {1, 1}});
  r.MysteryPigs.push_back({2, 2});
  Start(r);
  // Set before the clicks so that the frames drawn afterwards can be read back through
  // LastFrame().
  app->SetReadBackEveryFrame(true);

  // A player's clicks: two single units, then the linked pair.
  for (int col : {0, 1, 3}) {
    // Ids run down each column of three, so the front units of columns 0, 1 and 3 are 1, 4 and 10.
    // The position is read just before each click because earlier taps can move units.
    const Vector3 p = UnitRoot(col * 3 + 1)->WorldPosition();
    ClickWorld(p.X, p.Y);
    Frame(8);
  }
  bool carrying = false;
  // Waits at most 4 s; the flag stays set once a single worker has been seen carrying.
  for (int f = 0; f < 240 && !carrying; ++f) {
    Frame();
    for (const auto& w : session->Hamal().Workers()) carrying = carrying || w->Phase == WorkerPhase::MovingToTrain;
  }
  Frame(20);
  EXPECT_TRUE(carrying);
  EXPECT_GE(tray->ActiveLinkSpriteCount(), 4);
  EXPECT_GE(workers->ActiveVisualCount(), 3);

  const std::filesystem::path dir = std::filesystem::path(BRINDLEMOOR_RESOURCE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(app->SaveScreenshot(dir / "trayviews_midlevel.png"));
  EXPECT_TRUE(::Brindlemoor::Testing::MatchesReference("trayviews_midlevel", ::Brindlemoor::Testing::ViewOf(app->LastFrame())));

  // The first parked unit is drawn: its face differs from open background.
  ASSERT_NE(UnitRoot(1), nullptr);
  const Engine::Screenshot& shot = app->LastFrame();
  auto pixel = [&](Vector3 world) {
    const Vector3 s = camera->WorldToScreenPoint(world);
    // Screen y counts up from the bottom and picture rows count down from the top. World (1000,
    // 1800) is screen (500, 900) in the 540 x 960 window, which is row 960 - 1 - 900 = 59.
    return shot.ColorAt(static_cast<int>(s.X), shot.Height - 1 - static_cast<int>(s.Y));
  };
  // Samples 30 world units above the unit's origin, which is 15 pixels in this window.
  const Engine::Color face = pixel(UnitRoot(1)->WorldPosition() + Vector3(0.0f, 30.0f, 0.0f));
  const Engine::Color open = pixel({1000.0f, 1800.0f, 0.0f});
  // Adds the differences of the three channels, so a change in any one of them can be enough.
  EXPECT_GT(std::fabs(face.R - open.R) + std::fabs(face.G - open.G) + std::fabs(face.B - open.B), 0.1f);
  EXPECT_EQ(scene->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::TrayViewTesting
