/*
 * Checks the train strip by driving a real game session and reading back the scene objects the
 * view makes: their names, order, positions, sprites and draw order. Most tests start a session,
 * create the view, call BuildVisuals with a track height, push blocks into the train controller
 * and then step frames. The session holds the train state and the view polls it, so heaps and
 * slides change on a stepped frame and not at the moment a block is loaded. Building records which
 * train is current, and a later change of that index is what starts a slide. The final test runs
 * the whole game scene instead and compares view and model on each frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/workers/TrainController.h"
#include "engine/platform/EventInjector.h"
#include "engine/render/Camera.h"
#include "presentation/shell/ShellTestScene.h"
#include "presentation/views/BoardViewFixture.h"
#include "presentation/views/TrainView.h"
#include "presentation/views/TrayAndWarehouseView.h"

namespace Brindlemoor::Presentation {
namespace {

using Core::Float2;
using Engine::Vector3;
using Playthrough::LevelRecipe;
using ViewTesting::BoardViewTest;

// Loose enough for expected values written to three decimals, such as the bridge's 173.055.
constexpr float kTol = 1e-3f;

// The played-level test at the end uses plain TEST without the fixture, so it can't reach the
// fixture's protected RootX and needs this one.
float RootXOf(const TrainView* v) { return v->TrainRoot()->WorldPosition().X; }

class TrainViewTest : public BoardViewTest {
 protected:
  // 42 blocks: every carriage of the seven trains takes two.
  static LevelRecipe FortyTwoBlocks() {
    // The last value of a block is (x + y) % 4, so it runs 0 to 3 along a row and two neighbouring
    // cells never share it.
    LevelRecipe level;
    level.Cols = 7;
    level.Rows = 6;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 7; ++x) level.Blocks.push_back({x, y, 1, 1, (x + y) % 4});
    }
    return level;
  }

  // The component belongs to an object in the current scene. A test that replaces _scene must call
  // this again, because the old pointer dies with the old scene.
  TrainView* MakeView() {
    Engine::GameObject* go = Engine::GameObject::Create("TrainView");
    return go->AddComponent<TrainView>();
  }

  // Changes the model only; the view catches up on the next StepFrames. Six blocks fill a train
  // (three carriages of two), so 7 blocks from the start leave train 1 current with one block in
  // it.
  void Load(Core::GameSessionController& s, int blocks) {
    for (int i = 0; i < blocks; ++i) s.Trains().LoadOneBlock();
  }

  // The root rests at 560. A smaller value means a train still coming in from the left, a larger
  // one a train leaving to the right.
  static float RootX(const TrainView* v) { return v->TrainRoot()->WorldPosition().X; }

  // The heap picture's stage for each carriage, 0 for none.
  static std::vector<int> HeapStages(const TrainView* v) {
    std::vector<int> out;
    for (int i = 0; i < 3; ++i) {
      const Engine::SpriteRenderer* heap = v->Carriage(i).HeapSr.Get();
      if (heap == nullptr || heap->Sprite == nullptr) {
        // A missing renderer gives -1 and an empty one 0, so a comparison with {0, 0, 0} still
        // fails when a heap object was not built.
        out.push_back(heap == nullptr ? -1 : 0);
        continue;
      }
      const std::string prefix = "KX_火车_收集堆阶段_";
      // With a start position of 0, rfind can match only at the beginning, so this is a prefix
      // test. The size used below counts bytes, which is also what substr expects for these
      // multi-byte names.
      EXPECT_EQ(heap->Sprite->Name.rfind(prefix, 0), 0u);
      out.push_back(std::stoi(heap->Sprite->Name.substr(prefix.size())));
    }
    return out;
  }
};

TEST_F(TrainViewTest, BuildsTheStripAtTheDefaultTrack) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  EXPECT_FLOAT_EQ(v->TrackCenterY, 872.0f);
  EXPECT_EQ(v->Owner()->ChildCount(), 0);  // nothing before the first build
  v->BuildVisuals(&s, 872.0f);

  EXPECT_EQ(ChildNames(v->Owner()), (std::vector<std::string>{"TrackAndBridge", "ActiveTrain"}));
  std::vector<std::string> expected;
  // Seven tiles 173 apart, from -60 to -60 + 6 * 173 = 978. Each position has a track piece
  // followed by its cover, and that order is what the index arithmetic below relies on.
  for (int x : {-60, 113, 286, 459, 632, 805, 978}) {
    expected.push_back("Track_" + std::to_string(x));
    expected.push_back("TrackCover_" + std::to_string(x));
  }
  expected.push_back("Bridge");
  expected.push_back("WaitingCarriage");
  Engine::GameObject* track = v->TrackRoot();
  // Stops the test on a mismatch, since the loop below fetches the first 14 children by index.
  ASSERT_EQ(ChildNames(track), expected);
  for (int i = 0; i < 14; ++i) {
    Engine::GameObject* tile = track->GetChild(i);
    SCOPED_TRACE(tile->Name());
    // Integer division pairs the children: 4 and 5 both give 2, hence x = -60 + 346 = 286.
    EXPECT_EQ(tile->WorldPosition(), Vector3(-60.0f + 173.0f * static_cast<float>(i / 2), 872.0f, 0.0f));
    EXPECT_EQ(tile->LocalScale(), Vector3(1.0f, 1.0f, 1.0f));
    // Track pieces draw at 2 and covers at 10, which leaves the train's layers, 6 to 9, between
    // them.
    EXPECT_EQ(Renderer(tile)->SortingOrder, i % 2 == 0 ? 2 : 10);
  }

  Engine::GameObject* bridge = Child(track, "Bridge");
  EXPECT_NEAR(bridge->WorldPosition().X, 173.055f, kTol);
  EXPECT_NEAR(bridge->WorldPosition().Y, 874.5f, kTol);
  EXPECT_EQ(bridge->LocalScale(), Vector3(2.0f, 2.0f, 1.0f));  // the 101 x 114 art drawn 202 x 228
  EXPECT_EQ(Renderer(bridge)->SortingOrder, 195);

  Engine::GameObject* waiting = Child(track, "WaitingCarriage");
  // Carriages stand 26 above the track line: 872 + 26 = 898. The waiting carriage and the train
  // share this height.
  EXPECT_EQ(waiting->WorldPosition(), Vector3(24.0f, 898.0f, 0.0f));
  EXPECT_EQ(ChildNames(waiting), (std::vector<std::string>{"WaitBack", "WaitFront"}));
  EXPECT_EQ(Renderer(Child(waiting, "WaitBack"))->SortingOrder, 6);
  EXPECT_EQ(Renderer(Child(waiting, "WaitFront"))->SortingOrder, 9);
  EXPECT_FLOAT_EQ(Child(waiting, "WaitFront")->LocalScale().X, 0.88f);

  Engine::GameObject* train = v->TrainRoot();
  EXPECT_EQ(train->WorldPosition(), Vector3(560.0f, 898.0f, 0.0f));
  EXPECT_EQ(ChildNames(train), (std::vector<std::string>{"Engine", "Carriage_0", "Carriage_1", "Carriage_2"}));
  Engine::GameObject* engine = Child(train, "Engine");
  EXPECT_EQ(engine->WorldPosition(), Vector3(864.0f, 898.0f, 0.0f));
  EXPECT_EQ(engine->LocalScale(), Vector3(0.88f, 0.88f, 1.0f));
  EXPECT_EQ(Renderer(engine)->SortingOrder, 8);
  EXPECT_EQ(Renderer(engine)->Sprite->Name, "KX_火车_头");
  // Carriages are 132 apart. Measured from the root at 560 they sit at -127, 5 and 137, so they
  // move along when a slide shifts the root.
  const std::vector<float> xs{433.0f, 565.0f, 697.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("carriage " + std::to_string(i));
    Engine::GameObject* c = Child(train, "Carriage_" + std::to_string(i));
    EXPECT_EQ(c->WorldPosition(), Vector3(xs[static_cast<std::size_t>(i)], 898.0f, 0.0f));
    EXPECT_EQ(ChildNames(c), (std::vector<std::string>{"Back", "Heap", "Front"}));
    EXPECT_EQ(Renderer(Child(c, "Back"))->SortingOrder, 6);
    // The heap must lie between the back at 6 and the front at 9, or it would cover the front wall
    // or vanish behind the back one.
    EXPECT_EQ(Renderer(Child(c, "Heap"))->SortingOrder, 7);
    EXPECT_EQ(Renderer(Child(c, "Front"))->SortingOrder, 9);
    EXPECT_EQ(Child(c, "Heap")->LocalPosition(), Vector3(0.0f, 22.0f, 0.0f));
    EXPECT_EQ(v->Carriage(i).HeapSr.Get(), Renderer(Child(c, "Heap")));
    EXPECT_EQ(Renderer(Child(c, "Back"))->Material, AtlasRegistry::Instance().UnlitSpriteMaterial());
  }
  EXPECT_EQ(HeapStages(v), (std::vector<int>{0, 0, 0}));
  EXPECT_FALSE(v->IsSliding());
}

TEST_F(TrainViewTest, ExportedPointsFollowTheTrackHeightOnly) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  struct Case {
    float TrackY;
  };
  // The same view is built three times, up and then down again, so the offsets must come from the
  // height given and not add up over the builds.
  for (const Case c : {Case{872.0f}, Case{972.0f}, Case{924.0f}}) {
    SCOPED_TRACE("track " + std::to_string(c.TrackY));
    v->BuildVisuals(&s, c.TrackY);
    // Becomes 0, 100 and 52. At track 972, for example, the drop points move from 966 to 1066
    // while their x stays the same.
    const float dy = c.TrackY - 872.0f;
    const std::vector<Float2> drops = v->GetCarriageDropWorldPositions();
    const std::vector<Float2> inside = v->GetCarriageInteriorWorldPositions();
    ASSERT_EQ(drops.size(), 3u);
    ASSERT_EQ(inside.size(), 3u);
    const std::vector<float> xs{433.0f, 565.0f, 697.0f};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(drops[i].X, xs[i]);
      EXPECT_FLOAT_EQ(drops[i].Y, 966.0f + dy);
      EXPECT_FLOAT_EQ(inside[i].X, xs[i]);
      EXPECT_FLOAT_EQ(inside[i].Y, 906.0f + dy);
    }
    EXPECT_FLOAT_EQ(v->GetBridgeSouthWorld().X, 173.055f);
    // The bridge ends lie 102 below and 106 above the track line, and the entry point shares the
    // height of the north end.
    EXPECT_FLOAT_EQ(v->GetBridgeSouthWorld().Y, 770.0f + dy);
    EXPECT_FLOAT_EQ(v->GetBridgeNorthWorld().X, 173.055f);
    EXPECT_FLOAT_EQ(v->GetBridgeNorthWorld().Y, 978.0f + dy);
    EXPECT_FLOAT_EQ(v->GetBridgeEntryWorld().Y, 978.0f + dy);
    EXPECT_FLOAT_EQ(v->BridgeWorldY(), c.TrackY);
    EXPECT_FLOAT_EQ(v->TrainRoot()->WorldPosition().Y, c.TrackY + 26.0f);
    EXPECT_FLOAT_EQ(Child(v->TrackRoot(), "Track_978")->WorldPosition().Y, c.TrackY);
  }
  // Rebuilding replaces the strip; it never piles up.
  EXPECT_EQ(ChildNames(v->Owner()), (std::vector<std::string>{"TrackAndBridge", "ActiveTrain"}));
}

TEST_F(TrainViewTest, ANewTrainSlidesInFromTheLeftWithItsHeapsAlreadyShown) {
  struct Case {
    float Speed;
    int FramesToHalfway;  // 0.025 s frames: 0.175 s of effect time
  };
  for (const Case c : {Case{1.0f, 7}, Case{2.0f, 4}}) {
    SCOPED_TRACE("speed " + std::to_string(c.Speed));
    // The old scene has to go before the new one is made. With the assignment alone, make_unique
    // would construct the second scene while the first was still alive.
    _scene.reset();
    _scene = std::make_unique<Engine::Scene>();
    Core::GameSessionController& s = StartSession(FortyTwoBlocks());
    s.Hamal().ManualSpeedMultiplier = c.Speed;
    TrainView* v = MakeView();
    // Loading before the build makes train 2 the view's starting point, so the two frames that
    // follow must not start a slide.
    Load(s, 12);  // trains 0 and 1 full
    v->BuildVisuals(&s, 872.0f);
    ASSERT_EQ(s.Trains().CurrentTrainIndex(), 2);
    StepFrames(2);
    EXPECT_FLOAT_EQ(RootX(v), 560.0f);

    // Six blocks complete train 2 and the seventh goes into the first carriage of train 3, whose
    // half-full stage is 5. That heap must be there from the first frame of the slide.
    Load(s, 7);  // train 2 leaves; train 3 gets one block
    ASSERT_EQ(s.Trains().CurrentTrainIndex(), 3);
    StepFrames(1);
    EXPECT_TRUE(v->IsSliding());
    EXPECT_LT(RootX(v), -250.0f);  // jumped to the start, -320
    EXPECT_EQ(HeapStages(v), (std::vector<int>{5, 0, 0}));
    if (c.Speed == 1.0f) {
      // The frame that started the slide already counted, so six more make seven: 7 * 0.025 =
      // 0.175 s. That is half of the slide, and (-320 + 560) / 2 = 120.
      StepFrames(c.FramesToHalfway - 1);
      EXPECT_NEAR(RootX(v), 120.0f, 0.01f);
      StepFrames(c.FramesToHalfway + 1);
    } else {
      // At double speed the frame at 0.2 s of effect time lies past halfway.
      StepFrames(c.FramesToHalfway - 1);
      // At double speed a frame is worth 0.05 s, so four give 0.2 s. Three more reach 0.35 s, the
      // full length of the slide.
      EXPECT_GT(RootX(v), 120.0f);
      StepFrames(3);
    }
    EXPECT_FLOAT_EQ(RootX(v), 560.0f);
    EXPECT_FALSE(v->IsSliding());
    EXPECT_FLOAT_EQ(v->TrainRoot()->WorldPosition().Y, 898.0f);
  }
}

TEST_F(TrainViewTest, TheLastTrainLeavesToTheRightShowingFullHeaps) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  Load(s, 36);
  v->BuildVisuals(&s, 872.0f);
  ASSERT_EQ(s.Trains().CurrentTrainIndex(), 6);
  Load(s, 6);
  // The index is now one past the last train (they run 0 to 6), yet the view must still draw the
  // train that is leaving, with its three full heaps.
  ASSERT_EQ(s.Trains().CurrentTrainIndex(), 7);
  ASSERT_TRUE(s.Trains().AllCompleted());
  StepFrames(1);
  EXPECT_TRUE(v->IsSliding());
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 10, 10}));
  StepFrames(6);  // 0.175 s
  // The way out runs from 560 to 1500, so its middle is 1030, reached after the same seven frames
  // as on the way in.
  EXPECT_NEAR(RootX(v), 1030.0f, 0.01f);
  StepFrames(8);
  EXPECT_FLOAT_EQ(RootX(v), 1500.0f);
  EXPECT_FALSE(v->IsSliding());
  StepFrames(5);
  EXPECT_FLOAT_EQ(RootX(v), 1500.0f);  // stays gone until the next build
}

TEST_F(TrainViewTest, AllTrainsDepartingAtOnceStartsNoSlide) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  // Twelve blocks fill two trains. The other three put two in carriage 0 and one in carriage 1 of
  // train 2, which gives stages 10 and 5.
  Load(s, 15);  // train 2: carriage 0 full, carriage 1 half
  v->BuildVisuals(&s, 872.0f);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 5, 0}));
  s.Trains().DepartAll();
  ASSERT_TRUE(s.Trains().AllCompleted());
  // DepartAll completes the trains without moving the index. Completion alone must therefore not
  // set off a slide, and the train stays in place with its heaps as they were.
  ASSERT_EQ(s.Trains().CurrentTrainIndex(), 2);
  StepFrames(3);
  EXPECT_FALSE(v->IsSliding());
  EXPECT_FLOAT_EQ(RootX(v), 560.0f);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 5, 0}));
}

TEST_F(TrainViewTest, HeapsFollowTheCarriagesStagesFrameByFrame) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  v->BuildVisuals(&s, 872.0f);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{0, 0, 0}));  // stage 0 shows no heap
  Load(s, 1);
  // No frame has run since the load, so the picture is still the old one.
  EXPECT_EQ(HeapStages(v), (std::vector<int>{0, 0, 0}));
  StepFrames(1);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{5, 0, 0}));
  Load(s, 2);
  StepFrames(1);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 5, 0}));  // a full carriage shows stage 10
  EXPECT_FALSE(v->IsSliding());
}

TEST_F(TrainViewTest, WithoutCarriageArtTheHeapsStillShow) {
  auto art = ViewTesting::FullTestArt();
  // Without the front half no waiting carriage is made at all, while the train's own carriages are
  // kept and only lose their Front child. The engine falls back to another sprite.
  art.erase("KX_火车_车厢拆分_前");
  art.erase("KX_火车_头");
  InstallArt(art);
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  Load(s, 3);
  v->BuildVisuals(&s, 872.0f);
  EXPECT_EQ(Child(v->TrackRoot(), "WaitingCarriage"), nullptr);
  Engine::GameObject* engine = Child(v->TrainRoot(), "Engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(Renderer(engine)->Sprite->Name, "spine_train__绿色_火车头");
  for (int i = 0; i < 3; ++i) {
    Engine::GameObject* c = Child(v->TrainRoot(), "Carriage_" + std::to_string(i));
    EXPECT_EQ(ChildNames(c), (std::vector<std::string>{"Back", "Heap"}));
    EXPECT_FALSE(v->Carriage(i).FrontSr.Alive());
  }
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 5, 0}));

  // Only the scene is replaced. The session keeps its three loaded blocks, so the second view has
  // to show the same stages as the first.
  _scene.reset();
  _scene = std::make_unique<Engine::Scene>();
  // Removes the remaining strip art, including the engine's fallback sprite. The engine and the
  // track pieces are then not created, but the carriages must exist because they carry the heaps.
  for (const char* name : {"KX_主游戏模块_火车轨道", "KX_主游戏模块_火车轨道遮挡", "KX_主游戏模块_桥",
                           "KX_火车_车厢拆分_后", "spine_train__绿色_火车头"}) {
    art.erase(name);
  }
  InstallArt(art);
  v = MakeView();
  v->BuildVisuals(&s, 872.0f);
  EXPECT_EQ(v->TrackRoot()->ChildCount(), 0);
  EXPECT_EQ(ChildNames(v->TrainRoot()), (std::vector<std::string>{"Carriage_0", "Carriage_1", "Carriage_2"}));
  EXPECT_EQ(HeapStages(v), (std::vector<int>{10, 5, 0}));
}

// The last train is still sliding out when the next level starts: the new level's first train
// must stand in place, not follow the old slide off the screen.
TEST_F(TrainViewTest, ANewLevelEndsASlideStillRunning) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  v->BuildVisuals(&s, 872.0f);
  // All seven trains fill between two frames. The view sees only the jump from index 0 to 7, and
  // takes it as the last train leaving.
  Load(s, 42);
  StepFrames(3);
  ASSERT_TRUE(v->IsSliding());
  ASSERT_GT(RootX(v), 560.0f);

  s.RestartLevel();
  ASSERT_EQ(s.Trains().CurrentTrainIndex(), 0);
  v->BuildVisuals(&s, 872.0f);
  EXPECT_FALSE(v->IsSliding());
  // Half a second, longer than a whole slide, so an old slide that had survived the build would
  // have moved the root by now.
  StepFrames(20);
  EXPECT_FLOAT_EQ(RootX(v), 560.0f);
  EXPECT_EQ(HeapStages(v), (std::vector<int>{0, 0, 0}));
}

// A screen change rebuilds the same level: a slide under way carries on to its end.
TEST_F(TrainViewTest, ARebuildOfTheSameLevelLetsTheSlideFinish) {
  Core::GameSessionController& s = StartSession(FortyTwoBlocks());
  TrainView* v = MakeView();
  v->BuildVisuals(&s, 872.0f);
  Load(s, 7);
  StepFrames(3);
  ASSERT_TRUE(v->IsSliding());
  const float x = RootX(v);
  ASSERT_LT(x, 560.0f);

  // The new height applies at once (924 + 26 = 950) while the horizontal motion goes on from where
  // it was.
  v->BuildVisuals(&s, 924.0f);
  EXPECT_TRUE(v->IsSliding());
  StepFrames(1);
  EXPECT_GT(RootX(v), x);
  EXPECT_LT(RootX(v), 560.0f);
  EXPECT_FLOAT_EQ(v->TrainRoot()->WorldPosition().Y, 950.0f);
  // With the frame above this is 13 frames, or 0.325 s, since the rebuild. A slide begun anew
  // there would still be moving, so coming to rest shows that the old one went on.
  StepFrames(12);
  EXPECT_FLOAT_EQ(RootX(v), 560.0f);
  EXPECT_FALSE(v->IsSliding());
}

TEST_F(TrainViewTest, DoesNothingWithoutASession) {
  TrainView* v = MakeView();
  StepFrames(3);
  EXPECT_EQ(v->Owner()->ChildCount(), 0);
  // The drop points are computed from the track height, 872 + 94, and need neither a session nor a
  // built strip.
  EXPECT_EQ(v->GetCarriageDropWorldPositions()[1].Y, 966.0f);  // the default track still answers
  EXPECT_EQ(_scene->ErrorCount(), 0);
}

// The first level played by tapping the warehouse's front row: the heaps always show the
// carriages' stages of the frame, and each new train slides in and comes to rest.
TEST(PlayedTrainTest, TheTrainFillsAndTheNextOneSlidesInWhileTheLevelIsPlayed) {
  ::Brindlemoor::Testing::ScratchFolder store;
  Testing::ShellTestScene game(store.Path());
  game.Step(3);
  auto* view = Engine::Scene::Current()->FindFirst<TrainView>();
  auto* tray = Engine::Scene::Current()->FindFirst<TrayAndWarehouseView>();
  if (view == nullptr || tray == nullptr) GTEST_SKIP() << "the bootstrap does not make the real views yet";
  Core::GameSessionController& s = game.Session();
  Engine::Camera* camera = game.Boot->MainCamera();

  int slidesSeen = 0;
  // Taken before the loop so that only a change of train during play counts as a slide.
  int lastIndex = s.Trains().CurrentTrainIndex();
  bool slideFinished = false;
  // The frame limit ends the test even if the level never leaves the Playing state. One tap every
  // 20 frames gives at most 90 taps.
  for (int frame = 0; frame < 1800 && s.Status() == Core::SessionStatus::Playing; ++frame) {
    if (frame % 20 == 0) {
      const std::vector<int> front = s.Ops().GetFirstRowUnitIds();
      if (!front.empty()) {
        // Goes round the front row from tap to tap: with four units in front, the sixth tap (frame
        // 100) picks 5 % 4 = 1. The row is read afresh each time because units leave it.
        const Vector3 w = tray->GetLockWorldPosOrDefault(front[static_cast<std::size_t>(frame / 20) % front.size()]);
        const Vector3 p = camera->WorldToScreenPoint(w);
        // The click counts y from the top and the camera from the bottom, so a point at 700 is
        // clicked at 960 - 700 = 260.
        Engine::EventInjector::Click(static_cast<int>(p.X), 960 - static_cast<int>(p.Y));
      }
    }
    game.Step(1);

    // There is no current train once the last has gone, hence the null test in the loop condition.
    const Core::TrainInstanceState* current = s.Trains().CurrentTrain();
    for (int i = 0; i < 3 && current != nullptr; ++i) {
      const int stage = current->Carriages[static_cast<std::size_t>(i)].ProgressStage();
      const Engine::SpriteRenderer* heap = view->Carriage(i).HeapSr.Get();
      ASSERT_NE(heap, nullptr);
      // Compares two conditions: the sprite must be missing exactly when the stage is 0.
      ASSERT_EQ(heap->Sprite == nullptr, stage == 0) << "frame " << frame << ", carriage " << i;
      if (stage > 0) {
        ASSERT_EQ(heap->Sprite->Name, "KX_火车_收集堆阶段_" + std::to_string(stage));
      }
    }
    const int index = s.Trains().CurrentTrainIndex();
    // The last departure is left out, because that train goes right and its x would be above 560.
    if (index != lastIndex && !s.Trains().AllCompleted()) {
      ++slidesSeen;
      EXPECT_TRUE(view->IsSliding()) << "train " << index;
      EXPECT_LT(RootXOf(view), 560.0f);
    }
    lastIndex = index;
    if (slidesSeen > 0 && !view->IsSliding() && !s.Trains().AllCompleted()) {
      EXPECT_FLOAT_EQ(RootXOf(view), 560.0f);
      slideFinished = true;
    }
  }
  // Without these two checks the test would pass even if no train had ever changed or come to
  // rest.
  EXPECT_GT(slidesSeen, 0);
  EXPECT_TRUE(slideFinished);
  EXPECT_EQ(game.SceneHolder->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation
