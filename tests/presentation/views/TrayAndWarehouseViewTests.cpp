// The tray layout, the unit visuals in their columns and rows, the walk into the tray, looks,
// digits and shakes, on a headless scene.

#include <cmath>

#include "core/values/GamePalette.h"
#include "TrayViewsFixture.h"

namespace Brindlemoor::Presentation::TrayViewTesting {
namespace {

using Core::GamePalette;
using Core::PigState;

const std::string SlotSprite = "KX_缓存区模块_托盘区_托盘";

// Builds the body sprite's name from the palette name of the colour and a suffix for the active or
// inactive look.
std::string ColourSprite(int color, bool active) {
  return GamePalette::GetName(color) + (active ? "_激活" : "_未激活");
}

class TrayLayoutTest : public TrayViewsTest {};

// The expected layout for one slot count. ButtonX is read only when Button is true.
struct TrayCase {
  int Slots;
  float Step;
  float Scale;
  float FirstX;
  bool Button;
  float ButtonX;
};

// Slots and button form one row centred on x = 540. The step is 960 divided by the number of
// places, at most 144, and the scale is step / 154, at most 0.92. Five slots and the button make
// six places: 960 / 6 = 160 is cut to 144, the first slot is at 540 - 2.5 * 144 = 180 and the
// button at 900. With eight slots the button is gone and eight places remain.
TEST_F(TrayLayoutTest, SlotsAndButtonForFiveToEightSlots) {
  const TrayCase cases[] = {
      {5, 144.0f, 0.92f, 180.0f, true, 900.0f},
      {6, 960.0f / 7.0f, (960.0f / 7.0f) / 154.0f, 128.571f, true, 951.429f},
      {7, 120.0f, 120.0f / 154.0f, 120.0f, true, 960.0f},
      {8, 120.0f, 120.0f / 154.0f, 120.0f, false, 0.0f},
  };
  for (const TrayCase& c : cases) {
    SCOPED_TRACE("slots " + std::to_string(c.Slots));
    // Each case needs a fresh scene, session and view, so the fixture is taken down and set up by
    // hand within the one test.
    TearDown();
    SetUp();
    Start(ColumnsLevel(2, 1, 1, 3, c.Slots));
    ASSERT_EQ(session->Ops().AvailableSlotCount, c.Slots);

    EXPECT_NEAR(tray->TrayScale(), c.Scale, 1e-4f);
    const auto points = tray->GetSlotWorldPositions();
    ASSERT_EQ(points.size(), 8u);
    GameObject* trayRoot = Child(ViewObject(), "ParkingTray");
    for (int i = 0; i < 8; ++i) {
      // The view returns eight points whatever the slot count, and those past the last slot repeat
      // it. With five slots, points 5 to 7 all lie at 180 + 4 * 144 = 756.
      const int laidOut = std::min(i, c.Slots - 1);
      EXPECT_NEAR(points[i].X, c.FirstX + c.Step * laidOut, 2e-3f) << "slot point " << i;
      // Units stand at 694, which is 8 above the centre of the slot picture at 686.
      EXPECT_FLOAT_EQ(points[i].Y, 694.0f);
      GameObject* slot = Child(trayRoot, "TraySlot_" + std::to_string(i));
      if (i >= c.Slots) {
        EXPECT_EQ(slot, nullptr);
        continue;
      }
      ASSERT_NE(slot, nullptr);
      ExpectNear3(slot->WorldPosition(), {c.FirstX + c.Step * i, 686.0f, 0.0f}, 2e-3f);
      EXPECT_NEAR(slot->LocalScale().X, c.Scale, 1e-4f);
      EXPECT_EQ(SpriteName(slot), SlotSprite);
      EXPECT_EQ(RendererOf(slot)->SortingOrder, 15);
    }

    GameObject* button = Child(trayRoot, "TrayExpandBtn");
    EXPECT_EQ(tray->ExpandButtonVisible(), c.Button);
    if (!c.Button) {
      EXPECT_EQ(button, nullptr);
      // This is where the button sits with seven slots. With eight, a tap there must hit nothing.
      EXPECT_FALSE(tray->HitTestTrayExpandWorld({960.0f, 688.0f}));
      continue;
    }
    ASSERT_NE(button, nullptr);
    ExpectNear3(button->WorldPosition(), {c.ButtonX, 688.0f, 0.0f}, 2e-3f);
    ASSERT_NE(RendererOf(button), nullptr);
    EXPECT_EQ(RendererOf(button)->SortingOrder, 15);
    EXPECT_FLOAT_EQ(RendererOf(button)->Color.A, 0.85f);
    GameObject* plus = Child(button, "Plus");
    ASSERT_NE(plus, nullptr);
    ExpectNear3(plus->LocalPosition(), {0.0f, 6.0f, 0.0f});
    EXPECT_EQ(RendererOf(plus)->SortingOrder, 16);
  }
}

// The model keeps 5 to 8 slots; a count outside that must neither write past the eight slot
// points nor copy one that this layout never set.
TEST_F(TrayLayoutTest, SlotCountOutsideOneToEightIsClampedByTheView) {
  Start(ColumnsLevel(2, 1));
  // Written straight into the model, past the game's own way of adding slots, to give the view a
  // count it would not otherwise get.
  session->Ops().AvailableSlotCount = 12;
  Frame();
  // The view remembers the count as it was given and clamps only for the layout, which here is the
  // one for eight slots.
  EXPECT_EQ(tray->LastSlotCount(), 12);
  EXPECT_FALSE(tray->ExpandButtonVisible());
  auto points = tray->GetSlotWorldPositions();
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(points[i].X, 120.0f + 120.0f * i, 1e-3f);
  EXPECT_EQ(Child(Child(ViewObject(), "ParkingTray"), "TraySlot_8"), nullptr);

  // Zero or negative: one slot and the button, every point on that slot.
  for (int count : {0, -7}) {
    session->Ops().AvailableSlotCount = count;
    Frame();
    points = tray->GetSlotWorldPositions();
    for (int i = 0; i < 8; ++i) {
      // One slot and the button are two places at step 144, so they sit at 540 - 72 = 468 and 540
      // + 72 = 612.
      EXPECT_FLOAT_EQ(points[i].X, 468.0f) << count << " slot " << i;
      EXPECT_FLOAT_EQ(points[i].Y, 694.0f);
    }
    EXPECT_TRUE(tray->ExpandButtonVisible());
    EXPECT_FLOAT_EQ(tray->ExpandButtonWorldPos().X, 612.0f);
  }
  EXPECT_EQ(scene->ErrorCount(), 0);
}

TEST_F(TrayLayoutTest, ExpansionDuringALevelRecentresAndParkedUnitsGlide) {
  Start(ColumnsLevel(2, 1, 1, 20));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  while (Unit(1).State != PigState::InTray) Frame();
  driver->Hold = true;  // no workers, no depletion: only the view moves from here
  // Long enough for the unit to settle on its slot, so the glide measured below starts from a
  // known place.
  Frame(120);
  const float parkedX = UnitRoot(1)->WorldPosition().X;
  ASSERT_NEAR(parkedX, 180.0f, 1e-2f);

  session->Coins = 5000;
  ASSERT_TRUE(session->TryExpandTrayByCoins());
  Frame();
  // The slot points jump to the new layout in the same frame, while the parked unit only begins to
  // move toward its point.
  const auto points = tray->GetSlotWorldPositions();
  EXPECT_NEAR(points[0].X, 128.571f, 1e-3f);
  EXPECT_NEAR(points[5].X, 814.286f, 1e-3f);
  EXPECT_NEAR(tray->ExpandButtonWorldPos().X, 951.429f, 1e-3f);
  EXPECT_NE(Child(Child(ViewObject(), "ParkingTray"), "TraySlot_5"), nullptr);
  // One frame at rate 12 covers 1 - exp(-0.2), about 18 percent of the way: from 180 toward
  // 128.571 the unit gets to about 170.7.
  const float expected = parkedX + (points[0].X - parkedX) * (1.0f - std::exp(-12.0f * Frame60));
  EXPECT_NEAR(UnitRoot(1)->WorldPosition().X, expected, 1e-2f);
  // The unit's scale follows the smaller tray.
  EXPECT_NEAR(UnitRoot(1)->LocalScale().X, 0.9f * (960.0f / 7.0f) / 154.0f, 1e-4f);
}

class UnitLayoutTest : public TrayViewsTest {};

struct ColumnCase {
  int Cols;
  float Step;
  float Scale;
};

// Columns are centred on 540 and move closer together as their number grows. The scale is (step -
// 32) / 147, kept between 0.62 and 1.01: four columns would give 1.07 and are cut to 1.01, and
// eight would give 0.60 and are raised to 0.62.
TEST_F(UnitLayoutTest, ColumnPositionsAndScaleByColumnCount) {
  const ColumnCase cases[] = {
      {1, 190.0f, 1.01f},
      {4, 190.0f, 1.01f},
      {5, 178.0f, (178.0f - 32.0f) / 147.0f},
      {6, 160.0f, 128.0f / 147.0f},
      {7, 960.0f / 7.0f, (960.0f / 7.0f - 32.0f) / 147.0f},
      {8, 120.0f, 0.62f},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE("columns " + std::to_string(c.Cols));
    TearDown();
    SetUp();
    Start(ColumnsLevel(c.Cols, 1));
    const float x0 = 540.0f - c.Step * (c.Cols - 1) / 2.0f;
    for (int col = 0; col < c.Cols; ++col) {
      // Units are numbered from 1 along the front row and then along the next, so with one row the
      // id is the column plus one. Other tests use this too: with four columns, unit 5 stands
      // behind unit 1.
      GameObject* root = UnitRoot(col + 1);
      ASSERT_NE(root, nullptr);
      ExpectNear3(root->WorldPosition(), {x0 + c.Step * col, 536.0f, 0.0f}, 2e-3f);
      EXPECT_NEAR(root->LocalScale().X, c.Scale, 1e-4f);
    }
  }
  // The figures of the four-column layout, exactly.
  TearDown();
  SetUp();
  Start(ColumnsLevel(4, 1));
  EXPECT_FLOAT_EQ(UnitRoot(1)->WorldPosition().X, 255.0f);
  EXPECT_FLOAT_EQ(UnitRoot(4)->WorldPosition().X, 825.0f);
}

TEST_F(UnitLayoutTest, RowsStepDownPastTheFirstRowGapAndTheFifthRowIsHidden) {
  Core::ArtConfigData values = Core::ArtConfigData::Default();
  values.WarehouseFirstRowExtraGap = 30.0f;
  Start(ColumnsLevel(1, 6), &values);

  // Rows are 148 apart. The extra gap of 30 comes once, below the front row, and shifts the rows
  // behind it by the same amount.
  const float rowY[] = {536.0f, 388.0f - 30.0f, 240.0f - 30.0f, 92.0f - 30.0f};
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    GameObject* root = UnitRoot(row + 1);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_FLOAT_EQ(root->WorldPosition().Y, rowY[row]);
    // Each row further back draws four orders lower, so a unit's shadow, glow and body all stay
    // behind those of the unit in front of it.
    EXPECT_EQ(RendererOf(UnitPart(row + 1, "Shadow"))->SortingOrder, 35 - 4 * row);
    EXPECT_EQ(RendererOf(UnitPart(row + 1, "Glow"))->SortingOrder, 36 - 4 * row);
    EXPECT_FALSE(RendererOf(UnitPart(row + 1, "Glow"))->Enabled);
    EXPECT_EQ(RendererOf(UnitPart(row + 1, "Main"))->SortingOrder, 37 - 4 * row);
    EXPECT_EQ(SpriteName(UnitPart(row + 1, "Main")), ColourSprite(1, row == 0));
  }
  // Rows 4 and 5 exist but are hidden and have never been given their sprites.
  for (int id : {5, 6}) {
    ASSERT_NE(UnitRoot(id), nullptr);
    EXPECT_FALSE(UnitRoot(id)->ActiveSelf());
    EXPECT_EQ(RendererOf(UnitPart(id, "Main"))->Sprite, nullptr);
  }

  // The front unit leaves: the fifth moves up into row 3 at rate 12 and shows.
  const float hiddenY = UnitRoot(5)->WorldPosition().Y;
  // The hidden row still has a position, 536 - 592 - 30 = -86. The unit can therefore rise into
  // view from there instead of appearing in place.
  EXPECT_FLOAT_EQ(hiddenY, 536.0f - 148.0f * 4 - 30.0f);
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Frame();
  EXPECT_TRUE(UnitRoot(5)->ActiveSelf());
  // The target is row 3 at 62, and one frame covers about 18 percent of the 148 units between,
  // ending near -59.
  EXPECT_NEAR(UnitRoot(5)->WorldPosition().Y, hiddenY + (rowY[3] - hiddenY) * (1.0f - std::exp(-12.0f * Frame60)),
              1e-3f);
  EXPECT_EQ(SpriteName(UnitPart(5, "Main")), ColourSprite(1, false));
  EXPECT_EQ(SpriteName(UnitPart(2, "Main")), ColourSprite(1, true));
  // Unit 6 has moved up as well, but only to the fifth row, which is not shown.
  EXPECT_FALSE(UnitRoot(6)->ActiveSelf());
}

TEST_F(UnitLayoutTest, WalkingAndParkedUnitsDrawAboveTheWarehouseAtTheTrayScale) {
  Start(ColumnsLevel(4, 2, 1, 20));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Frame();
  ASSERT_EQ(Unit(1).State, PigState::MovingToTray);
  // Run once during the walk and once after parking, because both states must have the same look.
  // The scale is the smaller of the warehouse's 1.01 and 0.9 * 0.92 = 0.828, and the orders 40 to
  // 42 lie above the front row's 35 to 37.
  auto checkTrayLook = [&] {
    EXPECT_NEAR(UnitRoot(1)->LocalScale().X, std::min(1.01f, 0.9f * 0.92f), 1e-5f);
    EXPECT_EQ(RendererOf(UnitPart(1, "Shadow"))->SortingOrder, 40);
    EXPECT_EQ(RendererOf(UnitPart(1, "Glow"))->SortingOrder, 41);
    EXPECT_EQ(RendererOf(UnitPart(1, "Main"))->SortingOrder, 42);
    EXPECT_EQ(SpriteName(UnitPart(1, "Main")), ColourSprite(1, true));
  };
  checkTrayLook();
  EXPECT_LT(UnitRoot(1)->WorldPosition().Z, 0.0f);
  while (Unit(1).State != PigState::InTray) Frame();
  Frame(60);
  checkTrayLook();
  // The approach slows as it nears the slot and comes close without landing exactly on it, hence
  // the wide tolerance.
  ExpectNear3(UnitRoot(1)->WorldPosition(), {180.0f, 694.0f, -0.5f}, 0.05f);
  // The unit behind it moved to the front and took the active look.
  EXPECT_EQ(SpriteName(UnitPart(5, "Main")), ColourSprite(1, true));
}

TEST_F(UnitLayoutTest, BindPlacesUnitsAtOnceThenTheWalkApproachesAtRate18WithAHop) {
  Start(ColumnsLevel(2, 1, 1, 20));
  // Two columns 190 apart put the first at 540 - 95 = 445. Binding sets this directly, with no
  // approach from elsewhere.
  const Vector3 start = UnitRoot(1)->WorldPosition();
  ExpectNear3(start, {445.0f, 536.0f, 0.0f});
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Frame();
  // About 0.26 for one frame, so x goes from 445 to about 376 and z to about -0.13.
  const float a = 1.0f - std::exp(-18.0f * Frame60);
  const Vector3 p = UnitRoot(1)->WorldPosition();
  EXPECT_NEAR(p.X, 445.0f + (180.0f - 445.0f) * a, 1e-3f);
  EXPECT_NEAR(p.Z, -0.5f * a, 1e-5f);
  const float noHopY = 536.0f + (694.0f - 536.0f) * a;
  // Whatever height exceeds the plain approach is the hop: 8 times the sine of half a turn scaled
  // by the walk's progress, so it is zero at both ends of the walk.
  EXPECT_NEAR(p.Y - noHopY, 8.0f * std::sin(3.14159265f * Unit(1).MoveToTrayProgress()), 1e-3f);
}

// A rebinding (a restart, a new screen size) draws everything afresh: no shake, bullet, motion
// or object of the earlier drawing carries over.
TEST_F(UnitLayoutTest, ARebindingStartsTheDrawingAfresh) {
  Start(ColumnsLevel(2, 2, 1, 20));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  // Unit 4 stands in the second row, so the tap is refused and starts a shake. With the walk and
  // the bullets, three kinds of motion are running when the view is bound again.
  EXPECT_TRUE(session->TryTapWarehouseUnit(4, false).ShookRejected);
  tray->PlayReviveBullets({Core::ReviveEntry{1, 0, 1, 3}});
  Frame(2);
  ASSERT_EQ(Unit(1).State, PigState::MovingToTray);
  // These references report when their object is destroyed, which a plain pointer could not do
  // after the binding.
  Engine::Ref<GameObject> oldRoot = UnitRoot(1);
  Engine::Ref<GameObject> oldTray = Child(ViewObject(), "ParkingTray");

  tray->Bind(session.get(), 694.0f, 536.0f, 148.0f);
  EXPECT_FALSE(oldRoot.Alive());
  EXPECT_FALSE(oldTray.Alive());
  EXPECT_EQ(ChildNames(ViewObject()), (std::vector<std::string>{"ParkingTray", "Warehouse", "TrayWarehouseVfx"}));
  EXPECT_EQ(ChildNames(Child(ViewObject(), "Warehouse")), (std::vector<std::string>{"LinkedLines", "Units"}));
  EXPECT_EQ(tray->BulletCount(), 0);
  EXPECT_TRUE(Child(ViewObject(), "TrayWarehouseVfx")->Children().empty());
  // The unit is still walking in the model, but a new visual is placed at the walk's goal. The
  // tolerance of 0 means no part of the earlier motion may remain.
  ExpectNear3(UnitRoot(1)->WorldPosition(), {180.0f, 694.0f, -0.5f}, 0.0f);
  // The second row lies 148 plus the default extra gap of 20 below the first.
  ExpectNear3(UnitRoot(4)->WorldPosition(), {635.0f, 536.0f - 148.0f - 20.0f, 0.0f}, 0.0f);
  Frame();
  EXPECT_FLOAT_EQ(UnitRoot(4)->WorldPosition().X, 635.0f);  // the shake died with the old visual
}

// The hop is a step per frame; at 60 fps it looks as tuned, at any other rate it must stay
// of the same height, and a frame of no time must not move the unit at all.
TEST_F(UnitLayoutTest, TheHopStaysTheSameHeightAtAnyFrameRate) {
  // The frame length, and the limits for how far above the tray line the unit may get on its walk.
  struct RateCase {
    float Dt;
    float MinRise, MaxRise;
  };
  const RateCase cases[] = {
      {1.0f / 60.0f, 15.7f, 16.7f},  // as tuned: about 16 units above the tray line
      {1.0f / 240.0f, 13.0f, 17.0f},
      {1.0f / 1000.0f, 13.0f, 17.0f},
      {1.0f / 20.0f, 10.0f, 26.0f},
      {0.5f, 0.0f, 26.0f},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.Dt));
    TearDown();
    SetUp();
    Start(ColumnsLevel(1, 2, 1, 20));
    driver->Hold = false;
    ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
    float highest = -1e9f;
    // Simulates about 0.8 s whatever the frame length. At 0.5 s per frame that is just two frames,
    // so the unit may hardly be seen to hop and the lower limit for that case is 0.
    for (float t = 0.0f; t < 0.8f; t += c.Dt) {
      FrameOf(c.Dt);
      highest = std::max(highest, UnitRoot(1)->WorldPosition().Y);
    }
    const float rise = highest - 694.0f;
    EXPECT_GE(rise, c.MinRise);
    EXPECT_LE(rise, c.MaxRise);
  }

  // Mid-walk, frames of no time leave the unit where it is.
  TearDown();
  SetUp();
  Start(ColumnsLevel(1, 2, 1, 20));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  FrameOf(Frame60, 5);
  ASSERT_EQ(Unit(1).State, PigState::MovingToTray);
  const Vector3 before = UnitRoot(1)->WorldPosition();
  // Anything added per frame without regard to its length would pile up over 200 frames. The exact
  // comparison catches even a small drift.
  FrameOf(0.0f, 200);
  ExpectNear3(UnitRoot(1)->WorldPosition(), before, 0.0f);
}

class UnitLookTest : public TrayViewsTest {};

struct DigitCase {
  int Ammo;
  std::vector<std::pair<std::string, float>> Digits;
};

// Digits are 30 apart and centred, so n digits start at -15 * (n - 1). The number 100 starts at
// -30, a single digit sits at 0, and an ammunition count of 0 still shows its digit.
TEST_F(UnitLookTest, DigitsShowTheAmmunitionCentredUnderTheFace) {
  const DigitCase cases[] = {
      {12, {{"数字_1", -15.0f}, {"数字_2", 15.0f}}},
      {7, {{"数字_7", 0.0f}}},
      {100, {{"数字_1", -30.0f}, {"数字_0", 0.0f}, {"数字_0", 30.0f}}},
      {0, {{"数字_0", 0.0f}}},
  };
  LevelRecipe r = ColumnsLevel(4, 1);
  for (int i = 0; i < 4; ++i) r.Units[i].Ammo = cases[i].Ammo;
  Start(r);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("ammo " + std::to_string(cases[i].Ammo));
    GameObject* digits = UnitPart(i + 1, "Digits");
    ASSERT_NE(digits, nullptr);
    ExpectNear3(digits->LocalPosition(), {0.0f, 21.0f, 0.0f});
    const auto children = digits->Children();
    // Must hold before the loop, which uses the same index for the children and the expected
    // digits.
    ASSERT_EQ(children.size(), cases[i].Digits.size());
    for (std::size_t d = 0; d < children.size(); ++d) {
      EXPECT_EQ(children[d]->Name(), cases[i].Digits[d].first);
      EXPECT_EQ(SpriteName(children[d]), cases[i].Digits[d].first);
      EXPECT_FLOAT_EQ(children[d]->LocalPosition().X, cases[i].Digits[d].second);
      EXPECT_FLOAT_EQ(children[d]->LocalScale().X, 0.78f);
      // High enough to stay above bodies in the tray at 42 and link caps at 47.
      EXPECT_EQ(RendererOf(children[d])->SortingOrder, 50);
    }
  }
}

TEST_F(UnitLookTest, DigitsAreRebuiltOnlyWhenTheNumberChanges) {
  Start(ColumnsLevel(1, 1, 1, 12));
  // Holding the driver keeps the game from changing the ammunition, so the only change is the one
  // made below.
  driver->Hold = true;
  GameObject* digits = UnitPart(1, "Digits");
  // Watches one digit object: if it survives frames with the same number, nothing was rebuilt, and
  // if it dies after the change, the old digits were removed and not just hidden.
  Engine::Ref<GameObject> first = digits->Children().at(0);
  Frame(3);
  EXPECT_TRUE(first.Alive());
  Unit(1).RemainingAmmo = 11;
  Frame();
  EXPECT_FALSE(first.Alive());
  EXPECT_EQ(ChildNames(digits), (std::vector<std::string>{"数字_1", "数字_1"}));
}

TEST_F(UnitLookTest, LocksShowNoNumberAndMysteryUnitsAQuestionMark) {
  LevelRecipe r = ColumnsLevel(3, 2);
  r.Units[0] = {0, 0, 0, 2, true};   // lock opened by colour 2
  r.Units[2] = {1, 0, 0, -1, true};  // lock opened by any key
  // Column 2 of the second row in a level three columns wide, which makes it unit 6.
  r.MysteryPigs.push_back({2, 1});   // second row: front-row mystery units are shown at once
  Start(r);

  for (int lock : {1, 3}) {
    SCOPED_TRACE("lock " + std::to_string(lock));
    EXPECT_TRUE(UnitPart(lock, "Digits")->Children().empty());
    ExpectNear3(UnitPart(lock, "Digits")->LocalPosition(), {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(SpriteName(UnitPart(lock, "Main")), "KX_缓存区模块_锁_1");
    EXPECT_EQ(SpriteName(UnitPart(lock, "Shadow")), "KX_缓存区模块_锁_阴影");
    EXPECT_EQ(SpriteName(UnitPart(lock, "Glow")), "KX_缓存区模块_锁激活描边");
  }
  // Palette channels run from 0 to 255 and renderer colours from 0 to 1. A lock tied to one colour
  // takes that colour's tint, and one that takes any key stays white.
  const auto& key = GamePalette::Get(2);
  const Engine::Color tinted = RendererOf(UnitPart(1, "Main"))->Color;
  EXPECT_FLOAT_EQ(tinted.R, key.R / 255.0f);
  EXPECT_FLOAT_EQ(tinted.G, key.G / 255.0f);
  EXPECT_FLOAT_EQ(tinted.B, key.B / 255.0f);
  EXPECT_EQ(RendererOf(UnitPart(3, "Main"))->Color, Engine::Color::White());

  const int mystery = 6;
  ASSERT_TRUE(Unit(mystery).IsMystery);
  EXPECT_EQ(ChildNames(UnitPart(mystery, "Digits")), (std::vector<std::string>{"数字_?"}));
  EXPECT_EQ(SpriteName(UnitPart(mystery, "Main")), "神秘_未激活");
  EXPECT_EQ(SpriteName(UnitPart(mystery, "Shadow")), "通用_阴影");
  EXPECT_FLOAT_EQ(RendererOf(UnitPart(mystery, "Shadow"))->Color.A, 0.75f);
}

TEST_F(UnitLookTest, LinkedUnitsWearACapAndLiftTheirDigits) {
  LevelRecipe r = ColumnsLevel(4, 2);
  // One pair in the front row and one in the second, because the cap and the digits sit lower on
  // units behind the front.
  r.LinkedGroups.push_back({{0, 0}, {1, 0}});
  r.LinkedGroups.push_back({{2, 1}, {3, 1}});
  Start(r);
  const auto& units = session->Ops().UnitsById();
  // The ids are looked up by group and row instead of being assumed. They start at 1, so -1 stands
  // for not found and the checks below stop the test.
  int front = -1, second = -1, plain = -1;
  for (const auto& [id, u] : units) {
    int col = -1, row = -1;
    session->Ops().FindWarehousePos(id, col, row);
    if (u.LinkedGroupId >= 0 && row == 0 && front < 0) front = id;
    if (u.LinkedGroupId >= 0 && row == 1 && second < 0) second = id;
    if (u.LinkedGroupId < 0 && plain < 0) plain = id;
  }
  ASSERT_GT(front, 0);
  ASSERT_GT(second, 0);
  ASSERT_GT(plain, 0);

  GameObject* cap = UnitPart(front, "LinkCap");
  EXPECT_TRUE(RendererOf(cap)->Enabled);
  EXPECT_EQ(SpriteName(cap), GamePalette::GetName(1) + "_链接头");
  // The digits sit 8 above the cap in both rows: 15 and 23 in front, 5 and 13 behind. The cap's
  // order of 47 puts it over the body and under the digits.
  ExpectNear3(cap->LocalPosition(), {0.0f, 15.0f, 0.0f});
  EXPECT_FLOAT_EQ(cap->LocalScale().X, 0.94f);
  EXPECT_EQ(RendererOf(cap)->SortingOrder, 47);
  ExpectNear3(UnitPart(front, "Digits")->LocalPosition(), {0.0f, 23.0f, 0.0f});

  ExpectNear3(UnitPart(second, "LinkCap")->LocalPosition(), {0.0f, 5.0f, 0.0f});
  ExpectNear3(UnitPart(second, "Digits")->LocalPosition(), {0.0f, 13.0f, 0.0f});

  // A unit outside a group has the cap object too, only with its renderer switched off.
  EXPECT_FALSE(RendererOf(UnitPart(plain, "LinkCap"))->Enabled);
}

TEST_F(UnitLookTest, GrabOrSuperPigLightsEveryVisibleRow) {
  Start(ColumnsLevel(1, 3));
  driver->Hold = true;
  // The unlock and the coins are there so that the props can be chosen in this level.
  session->SandboxPropsUnlocked = true;
  session->Coins = 100000;
  for (Core::PropType prop : {Core::PropType::Grab, Core::PropType::SuperPig}) {
    SCOPED_TRACE(static_cast<int>(prop));
    // Checked at the start of both rounds, so the second also shows that cancelling the first prop
    // left no lit rows behind.
    EXPECT_EQ(SpriteName(UnitPart(2, "Main")), ColourSprite(1, false));
    ASSERT_TRUE(session->TryUseOrToggleProp(prop, true));
    ASSERT_EQ(session->ActiveSelectionProp(), prop);
    Frame();
    for (int id : {1, 2, 3}) EXPECT_EQ(SpriteName(UnitPart(id, "Main")), ColourSprite(1, true)) << id;
    EXPECT_FLOAT_EQ(UnitPart(3, "Digits")->LocalPosition().Y, 21.0f);
    // The rows must go dark again on the next frame, apart from the front one, which is active by
    // its position.
    session->CancelActivePropSelection();
    Frame();
    EXPECT_EQ(SpriteName(UnitPart(1, "Main")), ColourSprite(1, true));
    for (int id : {2, 3}) EXPECT_EQ(SpriteName(UnitPart(id, "Main")), ColourSprite(1, false)) << id;
  }
}

TEST_F(UnitLookTest, ARefusedTapShakesTheUnitSidewaysAndDiesAwayAfter028Seconds) {
  Start(ColumnsLevel(1, 2));
  driver->Hold = true;
  const Vector3 home = UnitRoot(2)->WorldPosition();
  EXPECT_TRUE(session->TryTapWarehouseUnit(2, false).ShookRejected);  // not at the front
  float widest = 0.0f;
  // The shake lasts 0.28 s, or 16.8 frames. These 16 lie inside it and the next one is past its
  // end, where the unit must be back exactly at home.
  for (int f = 0; f < 16; ++f) {
    Frame();
    const Vector3 p = UnitRoot(2)->WorldPosition();
    EXPECT_FLOAT_EQ(p.Y, home.Y);
    EXPECT_LE(std::fabs(p.X - home.X), 14.0f);
    widest = std::max(widest, std::fabs(p.X - home.X));
  }
  // The upper limit alone would also pass for a unit that never moved.
  EXPECT_GT(widest, 5.0f);
  Frame();  // 17 frames > 0.28 s
  EXPECT_FLOAT_EQ(UnitRoot(2)->WorldPosition().X, home.X);

  // A second refusal 0.1 s into a shake starts it again from the full 0.28 s.
  EXPECT_TRUE(session->TryTapWarehouseUnit(2, false).ShookRejected);
  Frame(6);
  EXPECT_TRUE(session->TryTapWarehouseUnit(2, false).ShookRejected);
  float late = 0.0f;
  for (int f = 0; f < 16; ++f) {
    Frame();
    // Index 11 is the twelfth frame after the second refusal and the eighteenth after the first,
    // 0.3 s on. Movement seen from here can only come from the restarted shake.
    if (f >= 11) late = std::max(late, std::fabs(UnitRoot(2)->WorldPosition().X - home.X));
  }
  EXPECT_GT(late, 0.5f);  // still shaking after the first would have ended
  Frame();
  EXPECT_FLOAT_EQ(UnitRoot(2)->WorldPosition().X, home.X);
}

TEST_F(UnitLookTest, SpentUnitsAndDepartedGroupsLoseTheirVisuals) {
  // With a single round each, the units are soon spent. Units 2 and 3 are linked, so tapping unit
  // 2 also sends unit 3 walking.
  LevelRecipe r = ColumnsLevel(3, 1, 1, 1);
  r.LinkedGroups.push_back({{1, 0}, {2, 0}});
  Start(r);
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  ASSERT_TRUE(session->TryTapWarehouseUnit(2, false).Accepted);
  ASSERT_EQ(Unit(3).State, PigState::MovingToTray);
  // Kept from before the units are spent, to tell whether the objects themselves were destroyed.
  Engine::Ref<GameObject> a = UnitRoot(1), b = UnitRoot(2), c = UnitRoot(3);
  // Stops after 600 frames, so a unit that never runs out fails the checks below instead of
  // hanging the test.
  for (int f = 0; f < 600 && (Unit(1).State != PigState::Depleted || Unit(2).State != PigState::Depleted); ++f) {
    Frame();
    // A visual stays while its unit lives.
    if (Unit(1).State != PigState::Depleted) {
      EXPECT_TRUE(a.Alive());
    }
  }
  ASSERT_EQ(Unit(1).State, PigState::Depleted);
  ASSERT_EQ(Unit(2).State, PigState::Depleted);
  // Gives the view one frame to see the final states and drop the visuals. Unit 3 must go along
  // with its group.
  Frame();
  EXPECT_FALSE(a.Alive());
  EXPECT_FALSE(b.Alive());
  EXPECT_FALSE(c.Alive());
  EXPECT_EQ(UnitRoot(2), nullptr);
  EXPECT_EQ(Child(Child(Child(ViewObject(), "Warehouse"), "Units"), "Unit_3"), nullptr);
  EXPECT_EQ(scene->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::TrayViewTesting
