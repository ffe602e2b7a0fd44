/*
 * Checks how a press becomes a board cell and what it then does to the session. The first test
 * calls the cell lookup directly with awkward fractions; the others inject mouse or touch events
 * into a whole scene and step it, since an injected event takes effect in the next step. They
 * share a 6x6 level split into two colours of 18 blocks, so a fired prop shows as a drop of 18 in
 * the block count. A prop has to be aimed before a press can remove anything.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "core/board/BoardLayoutMath.h"
#include "engine/platform/EventInjector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "presentation/shell/GameInputHandler.h"
#include "presentation/shell/ShellTestScene.h"
#include "support/LevelBundleBuilder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

TEST(GameInputHandlerCells, FractionalCellsRoundHalfToEvenAndStayOnTheBoard) {
  // Cell coordinates equal board-local ones: LocalToGrid is exact here.
  Core::BoardTransform t;
  t.Scale = 1.0f;
  t.Rows = 6;
  t.Cols = 6;
  t.LayoutPx.OriginPx = Core::Float2(0.0f, -Core::BoardLayoutMath::BlockHeightConstant * 0.5f);
  t.LayoutPx.StepPx = Core::Float2(1.0f, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float X, Y;
    std::optional<Core::GridCoord> Cell;
  };
  // Ties go to the even number: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0, which is still on the
  // board. 5.49 would round to 5, but the 5.5 beside it rounds to 6, past the last row. NaN,
  // infinity and values such as 3e9, too big for an int, must give no cell, so the range has to be
  // settled before any conversion to int.
  const Case cases[] = {
      {2.5f, 3.5f, Core::GridCoord(2, 4)},  {-0.5f, 0.4f, Core::GridCoord(0, 0)},
      {1.5f, 0.5f, Core::GridCoord(2, 0)},  {2.49f, 4.51f, Core::GridCoord(2, 5)},
      {5.49f, 5.5f, std::nullopt},          {-0.51f, 0.0f, std::nullopt},
      {6.0f, 1.0f, std::nullopt},           {nan, 1.0f, std::nullopt},
      {1.0f, inf, std::nullopt},            {3e9f, 1.0f, std::nullopt},
      {-3e38f, -3e38f, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = GameInputHandler::CellUnder(t, 6, 6, c.X, c.Y);
    // Stops the test on a mismatch, so the expected cell is known to exist when it is dereferenced
    // below.
    ASSERT_EQ(got.has_value(), c.Cell.has_value()) << c.X << "," << c.Y;
    if (got) {
      EXPECT_EQ(*got, *c.Cell) << c.X << "," << c.Y;
    }
  }
}

// Left half of the board colour 3, right half colour 5.
Playthrough::LevelRecipe TwoColourLevel() {
  Playthrough::LevelRecipe r;
  r.Name = "two";
  r.Cols = 6;
  r.Rows = 6;
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) r.Blocks.push_back({x, y, 1, 1, x < 3 ? 3 : 5});
  // 18 is 3 columns times 6 rows, the number of blocks of each colour.
  r.Units = {{0, 0, 18, 3, false}, {1, 0, 18, 5, false}};
  return r;
}

class GameInputHandlerScene : public ::testing::Test {
protected:
  void SetUp() override {
    // The bundle has to be in the folder before the scene is built on it as its resource root.
    root.WriteFile("Levels/levels_bundle.bytes", Playthrough::BuildGroup11Bundle({TwoColourLevel()}));
    SceneOptions o;
    o.ResourceRoot = root.Path();
    game = std::make_unique<ShellTestScene>(store.Path(), o);
    game->Step();
  }

  // Presses the centre of a board cell as a player would: window pixels, origin top-left.
  void PressCell(int x, int y) {
    // The cell centre is local to the board, so the board's origin is added to get the world point
    // that the camera can project.
    const Core::Float2 local = Core::BoardLayoutMath::GridCellCenterLocal(
        game->Boot->ActiveBoardTransform(), static_cast<float>(x), static_cast<float>(y));
    const Core::Float2 origin = game->Boot->ActiveLayout().BoardOrigin;
    PressWorld(origin.X + local.X, origin.Y + local.Y);
  }
  void PressWorld(float wx, float wy) {
    const Engine::Vector3 screen = game->Boot->MainCamera()->WorldToScreenPoint(Engine::Vector3(wx, wy, 0.0f));
    // The camera gives Y from the bottom of the screen while a click counts it from the top, hence
    // the subtraction from the height.
    Engine::EventInjector::Click(static_cast<int>(std::lround(screen.X)),
                                 Engine::Screen::Height() - static_cast<int>(std::lround(screen.Y)));
    game->Step();
  }
  // Normalised window coordinates of a cell's centre, as a finger reports them.
  std::pair<float, float> TouchPointOfCell(int x, int y) {
    const Core::Float2 local = Core::BoardLayoutMath::GridCellCenterLocal(
        game->Boot->ActiveBoardTransform(), static_cast<float>(x), static_cast<float>(y));
    const Core::Float2 origin = game->Boot->ActiveLayout().BoardOrigin;
    const Engine::Vector3 screen =
        game->Boot->MainCamera()->WorldToScreenPoint(Engine::Vector3(origin.X + local.X, origin.Y + local.Y, 0.0f));
    // Dividing by the screen size gives fractions from 0 to 1, and 1 - y turns the bottom-up axis
    // into a top-down one.
    return {screen.X / static_cast<float>(Engine::Screen::Width()),
            1.0f - screen.Y / static_cast<float>(Engine::Screen::Height())};
  }
  // Leaves the prop selected and waiting for a target. A failed ASSERT here returns from this
  // helper, not from the test that called it.
  void AimSuperPig() {
    Core::GameSessionController& s = game->Session();
    s.SandboxPropsUnlocked = true;
    s.Props[static_cast<size_t>(Core::PropType::SuperPig)].Count = 3;
    ASSERT_TRUE(s.TryUseOrToggleProp(Core::PropType::SuperPig, false));
    ASSERT_EQ(s.ActiveSelectionProp(), Core::PropType::SuperPig);
  }
  int Blocks() { return game->Session().Board().CountRemainingBlocks(); }

  // Members are destroyed in reverse order, so the scene goes before the two folders it was given.
  ScratchFolder root;
  ScratchFolder store;
  std::unique_ptr<ShellTestScene> game;
};

TEST_F(GameInputHandlerScene, PressOnTheBoardWithoutAPropChangesNothing) {
  const int before = Blocks();
  PressCell(4, 2);
  EXPECT_EQ(Blocks(), before);
  EXPECT_EQ(game->Session().Status(), Core::SessionStatus::Playing);
}

TEST_F(GameInputHandlerScene, AimedSuperPigClearsTheColourUnderThePress) {
  AimSuperPig();
  const int before = Blocks();
  PressCell(4, 2);  // a colour-5 cell: the right half goes
  EXPECT_EQ(Blocks(), before - 18);
  // The count alone can't tell the colours apart, as both have 18 blocks, so one cell from each
  // half is looked up.
  EXPECT_EQ(game->Session().Board().QueryBlock(Core::GridCoord(4, 2)), nullptr);
  EXPECT_NE(game->Session().Board().QueryBlock(Core::GridCoord(1, 2)), nullptr);
  EXPECT_EQ(game->Session().ActiveSelectionProp(), Core::PropType::None);
}

TEST_F(GameInputHandlerScene, AimedPressOffTheBoardIsAMiss) {
  AimSuperPig();
  const int before = Blocks();
  // Beside the board, level with its rows, and far above it.
  const Core::Float2 origin = game->Boot->ActiveLayout().BoardOrigin;
  PressWorld(origin.X - 60.0f, origin.Y + 200.0f);
  PressWorld(540.0f, game->Boot->ActiveLayout().VisibleHeight - 5.0f);
  EXPECT_EQ(Blocks(), before);
  // A miss does not use up the aim: the prop stays selected for another press.
  EXPECT_EQ(game->Session().ActiveSelectionProp(), Core::PropType::SuperPig);
}

TEST_F(GameInputHandlerScene, PressOverTheInterfaceNeverReachesTheWorld) {
  AimSuperPig();
  Engine::GameObject* canvasGo = Engine::GameObject::Create("TestCanvas");
  canvasGo->AddComponent<Engine::Canvas>();
  Engine::GameObject* veil = Engine::GameObject::Create("Veil", canvasGo);
  // Stretched over the whole canvas, the image lies above any cell the test may press.
  veil->AddComponent<Engine::RectTransform>()->Stretch();
  veil->AddComponent<Engine::Image>();
  const int before = Blocks();
  PressCell(4, 2);
  EXPECT_EQ(Blocks(), before);
  // With the veil gone, the same press fires.
  canvasGo->SetActive(false);
  // This second press shows that the first was stopped by the veil and not by a bad aim.
  PressCell(4, 2);
  EXPECT_EQ(Blocks(), before - 18);
}

TEST_F(GameInputHandlerScene, OnlyTheFirstOfTwoFingersCounts) {
  AimSuperPig();
  const int before = Blocks();
  const auto right = TouchPointOfCell(4, 2);  // colour 5
  const auto left = TouchPointOfCell(1, 2);   // colour 3
  // Both fingers go down before the step, so they arrive in the same frame.
  Engine::EventInjector::TouchDown(right.first, right.second, 1);
  Engine::EventInjector::TouchDown(left.first, left.second, 2);
  game->Step();
  EXPECT_EQ(Blocks(), before - 18);
  // Either colour would lower the count by 18; the surviving colour-3 cell proves that the first
  // finger was the one that counted.
  EXPECT_NE(game->Session().Board().QueryBlock(Core::GridCoord(1, 2)), nullptr);
}

TEST_F(GameInputHandlerScene, HeldFingerDoesNotPressAgain) {
  const int before = Blocks();
  const auto right = TouchPointOfCell(4, 2);
  Engine::EventInjector::TouchDown(right.first, right.second, 1);
  game->Step();
  // The prop is aimed after the finger's first frame has passed, so a hold or a release wrongly
  // taken as a press would now remove 18 blocks.
  AimSuperPig();
  game->Step(3);  // still held: no new press
  EXPECT_EQ(Blocks(), before);
  Engine::EventInjector::TouchUp(right.first, right.second, 1);
  game->Step();
  EXPECT_EQ(Blocks(), before);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
