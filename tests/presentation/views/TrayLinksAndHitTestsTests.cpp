// Connectors of linked groups, revive bullets, the lock position for the key flight and the two
// hit tests the input asks, on a headless scene.

#include <cmath>

#include "TrayViewsFixture.h"
#include "core/values/GamePalette.h"
#include "engine/platform/KeyValueStore.h"
#include "presentation/shell/GameBootstrap.h"
#include "support/HeadlessGame.h"
#include "support/PictureReference.h"

namespace Brindlemoor::Presentation::TrayViewTesting {
namespace {

using Core::PigState;

GameObject* LinksRoot(GameObject* view) { return Child(Child(view, "Warehouse"), "LinkedLines"); }

class TrayLinksTest : public TrayViewsTest {};

TEST_F(TrayLinksTest, AGroupOfThreeInTheFrontRowGetsFourHalves) {
  LevelRecipe r = ColumnsLevel(3, 1);
  r.LinkedGroups.push_back({{0, 0}, {1, 0}, {2, 0}});
  Start(r);
  ASSERT_EQ(session->Ops().LinkedGroups().size(), 1u);
  ASSERT_EQ(session->Ops().LinkedGroups()[0], (std::vector<int>{1, 2, 3}));

  GameObject* links = LinksRoot(ViewObject());
  EXPECT_EQ(ChildNames(links), (std::vector<std::string>{"LinkA_1_2", "LinkB_1_2", "LinkA_2_3", "LinkB_2_3"}));
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 4);

  // Face centres 21 x scale above the roots (190 apart); each half spans 95 plus the overlap.
  const float scale = 1.01f;
  const float faceY = 536.0f + 21.0f * scale;
  GameObject* a = Child(links, "LinkA_1_2");
  GameObject* b = Child(links, "LinkB_1_2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ExpectNear3(a->WorldPosition(), {350.0f + 47.5f, faceY, 0.0f}, 1e-3f);
  ExpectNear3(b->WorldPosition(), {445.0f + 47.5f, faceY, 0.0f}, 1e-3f);
  EXPECT_NEAR(a->LocalRotationZ(), 0.0f, 1e-5f);
  SpriteRenderer* sr = RendererOf(a);
  ASSERT_NE(sr, nullptr);
  ASSERT_NE(sr->Sprite, nullptr);
  const std::string colour = Core::GamePalette::GetName(1);
  EXPECT_TRUE(sr->Sprite->Name == colour + "_像素相连" || sr->Sprite->Name == colour + "_链接头") << sr->Sprite->Name;
  EXPECT_NEAR(a->LocalScale().X, (95.0f + 2.0f) / sr->Sprite->WorldSize().X, 1e-4f);
  EXPECT_NEAR(a->LocalScale().Y, 0.92f * scale, 1e-5f);
  for (GameObject* half : links->Children()) EXPECT_EQ(RendererOf(half)->SortingOrder, 45);

  // Redrawn every pass: the same names again, new objects.
  Engine::Ref<GameObject> old = a;
  Frame();
  EXPECT_FALSE(old.Alive());
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 4);
}

TEST_F(TrayLinksTest, NoConnectorAcrossTrayAndWarehouseOrBetweenCoincidentFaces) {
  LevelRecipe r = ColumnsLevel(2, 2, 1, 20);
  r.LinkedGroups.push_back({{0, 0}, {1, 0}});
  Start(r);
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 2);

  // The whole group walks into the tray: linked there as well.
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Frame(30);
  ASSERT_EQ(Unit(1).State, PigState::InTray);
  ASSERT_EQ(Unit(3).State, PigState::InTray);
  EXPECT_EQ(ChildNames(LinksRoot(ViewObject())), (std::vector<std::string>{"LinkA_1_3", "LinkB_1_3"}));

  // One member back on the warehouse side: nothing is drawn across the bridge.
  driver->Hold = true;
  Unit(3).State = PigState::InWarehouse;
  Frame();
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 0);
  Unit(3).State = PigState::InTray;
  Frame();
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 2);

  // Both on one slot point (slot 5 repeats slot 4 in a five-slot tray): no connector.
  Unit(1).ParkedSlotIndex = 4;
  Unit(3).ParkedSlotIndex = 5;
  tray->Bind(session.get(), 694.0f, 536.0f, 148.0f);
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 0);
  EXPECT_EQ(scene->ErrorCount(), 0);
}

TEST_F(TrayLinksTest, AHiddenMemberStillGetsItsConnector) {
  LevelRecipe r = ColumnsLevel(1, 6);
  r.LinkedGroups.push_back({{0, 3}, {0, 4}});
  Start(r);
  ASSERT_TRUE(UnitRoot(4)->ActiveSelf());
  ASSERT_FALSE(UnitRoot(5)->ActiveSelf());
  EXPECT_EQ(ChildNames(LinksRoot(ViewObject())), (std::vector<std::string>{"LinkA_4_5", "LinkB_4_5"}));
  // Both hidden: none.
  r.LinkedGroups[0] = {{0, 4}, {0, 5}};
  TearDown();
  SetUp();
  Start(r);
  EXPECT_EQ(tray->ActiveLinkSpriteCount(), 0);
}

class ReviveBulletTest : public TrayViewsTest {};

struct BulletCase {
  float Speed;
  float Duration;
};

TEST_F(ReviveBulletTest, BulletsFlyFromTheirSlotToTheTopInTimeOfTheSpeed) {
  const BulletCase cases[] = {{1155.0f, 650.0f / 1155.0f}, {100.0f, 3.25f}, {5000.0f, 0.18f}};
  for (const BulletCase& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.Speed));
    TearDown();
    SetUp();
    Core::ArtConfigData values = Core::ArtConfigData::Default();
    values.ReviveBulletSpeed = c.Speed;
    Start(ColumnsLevel(2, 1), &values);
    tray->PlayReviveBullets({Core::ReviveEntry{1, 0, 1, 3}});
    ASSERT_EQ(tray->BulletCount(), 1);
    GameObject* bullet = Child(Child(ViewObject(), "TrayWarehouseVfx"), "ReviveBullet");
    ASSERT_NE(bullet, nullptr);
    ExpectNear3(bullet->WorldPosition(), {180.0f, 794.0f, -5.0f});
    EXPECT_FLOAT_EQ(bullet->LocalScale().X, 0.5f);
    EXPECT_EQ(RendererOf(bullet)->SortingOrder, 120);

    FrameOf(c.Duration * 0.5f);
    ExpectNear3(bullet->WorldPosition(), {360.0f, 1067.0f, -5.0f}, 1e-2f);
    EXPECT_NEAR(bullet->LocalScale().X, 0.625f, 1e-4f);
    FrameOf(c.Duration * 0.49f);
    ASSERT_EQ(tray->BulletCount(), 1);
    EXPECT_NEAR(bullet->LocalScale().X, 0.5f * (1.0f + 0.5f * 0.99f), 1e-4f);
    Engine::Ref<GameObject> ref = bullet;
    FrameOf(c.Duration * 0.02f);
    EXPECT_EQ(tray->BulletCount(), 0);
    EXPECT_FALSE(ref.Alive());
  }
  // The default flight lasts about 0.563 s.
  EXPECT_NEAR(650.0f / 1155.0f, 0.563f, 5e-4f);
}

TEST_F(ReviveBulletTest, ARevivedLossStartsOneBulletPerSpentUnit) {
  // Five parked units of a colour the board lacks and more at the front: the tray is full and
  // nothing can send, so the level fails.
  LevelRecipe r;
  r.Cols = 4;
  r.Rows = 4;
  r.Blocks.push_back({0, 0, 4, 4, 1});
  for (int c = 0; c < 6; ++c) r.Units.push_back({c, 0, 2, 2, false});
  r.Units.push_back({6, 0, 16, 1, false});
  Start(r);
  std::vector<Core::ReviveEntry> revived;
  session->OnReviveExecuted.Add([&](const std::vector<Core::ReviveEntry>& e) { revived = e; });
  for (int id = 1; id <= 5; ++id) ASSERT_TRUE(session->TryTapWarehouseUnit(id, false).Accepted);
  for (int f = 0; f < 300 && session->Status() == Core::SessionStatus::Playing; ++f) Frame();
  ASSERT_EQ(session->Status(), Core::SessionStatus::ParkingFail);

  ASSERT_TRUE(session->TryApplyRevive(true));
  ASSERT_EQ(revived.size(), 2u);
  ASSERT_EQ(tray->BulletCount(), 2);
  const auto bullets = Child(ViewObject(), "TrayWarehouseVfx")->Children();
  ASSERT_EQ(bullets.size(), 2u);
  const auto slots = tray->GetSlotWorldPositions();
  for (std::size_t i = 0; i < 2; ++i) {
    const Core::Float2 p = slots[static_cast<std::size_t>(revived[i].SlotIndex)];
    ExpectNear3(bullets[i]->WorldPosition(), {p.X, p.Y + 100.0f, -5.0f});
  }
  tray->PlayReviveBullets({});
  EXPECT_EQ(tray->BulletCount(), 2);
}

TEST_F(ReviveBulletTest, ABulletDestroyedFromOutsideIsDropped) {
  Start(ColumnsLevel(2, 1));
  tray->PlayReviveBullets({Core::ReviveEntry{1, 9, 1, 3}, Core::ReviveEntry{2, -4, 1, 3}});
  const auto bullets = Child(ViewObject(), "TrayWarehouseVfx")->Children();
  ASSERT_EQ(bullets.size(), 2u);
  // Out-of-range slots clamp to the last and the first slot point.
  EXPECT_FLOAT_EQ(bullets[0]->WorldPosition().X, tray->GetSlotWorldPositions()[7].X);
  EXPECT_FLOAT_EQ(bullets[1]->WorldPosition().X, 180.0f);
  bullets[0]->Destroy();
  Frame();
  EXPECT_EQ(tray->BulletCount(), 1);
  Frame(40);
  EXPECT_EQ(tray->BulletCount(), 0);
  EXPECT_EQ(scene->ErrorCount(), 0);
}

class TrayHitTest : public TrayViewsTest {};

TEST_F(TrayHitTest, TheExpansionButtonTakesTapsUpTo68UnitsFromItsCentre) {
  Start(ColumnsLevel(2, 1));
  const Engine::Vector2 c{900.0f, 688.0f};
  EXPECT_TRUE(tray->HitTestTrayExpandWorld(c));
  EXPECT_TRUE(tray->HitTestTrayExpandWorld({c.X + 68.0f, c.Y}));
  EXPECT_TRUE(tray->HitTestTrayExpandWorld({c.X, c.Y - 68.0f}));
  EXPECT_FALSE(tray->HitTestTrayExpandWorld({c.X + 68.01f, c.Y}));
  EXPECT_FALSE(tray->HitTestTrayExpandWorld({c.X + 48.5f, c.Y + 48.5f}));
}

TEST_F(TrayHitTest, TheNearestFrontUnitWithin74IsHitAndTiesGoToTheLowerId) {
  Start(ColumnsLevel(8, 6));  // columns 120 apart at x 120..960
  int id = 0;
  EXPECT_TRUE(tray->TryHitTestWarehouseWorld({120.0f, 536.0f + 74.0f}, id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(tray->TryHitTestWarehouseWorld({120.0f - 74.01f, 536.0f}, id));
  EXPECT_EQ(id, -1);
  // Nearer of two.
  EXPECT_TRUE(tray->TryHitTestWarehouseWorld({170.0f, 536.0f}, id));
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(tray->TryHitTestWarehouseWorld({190.0f, 536.0f}, id));
  EXPECT_EQ(id, 7);  // column 1's front unit (six units a column)
  // Exactly between two: the lower id.
  EXPECT_TRUE(tray->TryHitTestWarehouseWorld({180.0f, 536.0f}, id));
  EXPECT_EQ(id, 1);
  // Rows behind the front are hit too (the session then refuses them).
  EXPECT_TRUE(tray->TryHitTestWarehouseWorld({120.0f, 536.0f - 168.0f}, id));
  EXPECT_EQ(id, 2);
  // A hidden row never is.
  const float row4 = 536.0f - 148.0f * 4 - 20.0f;
  EXPECT_FALSE(tray->TryHitTestWarehouseWorld({120.0f, row4}, id));
  EXPECT_EQ(id, -1);
}

TEST_F(TrayHitTest, APlayersClicksReachTheUnitUnderThemAndTheExpansionButton) {
  Start(ColumnsLevel(3, 2, 1, 20));
  session->Coins = 5000;
  ClickWorld(540.0f + 30.0f, 536.0f - 20.0f);  // near the middle column's front unit
  Frame();
  EXPECT_EQ(input->TappedUnits, (std::vector<int>{3}));
  EXPECT_EQ(Unit(3).State, PigState::MovingToTray);

  ClickWorld(900.0f, 688.0f);
  Frame(2);  // the tray is laid out again in the frame after the purchase
  EXPECT_EQ(input->ButtonTaps, 1);
  EXPECT_EQ(session->Ops().AvailableSlotCount, 6);
  EXPECT_NEAR(tray->GetSlotWorldPositions()[0].X, 128.571f, 1e-3f);

  ClickWorld(540.0f, 1500.0f);  // nothing of the tray or the warehouse there
  Frame();
  EXPECT_EQ(input->TappedUnits.size(), 1u);
  EXPECT_EQ(input->ButtonTaps, 1);
}

TEST_F(TrayHitTest, UnitsInTheTrayAreNeverHit) {
  Start(ColumnsLevel(1, 1, 1, 20));
  ASSERT_TRUE(session->TryTapWarehouseUnit(1, false).Accepted);
  Frame();
  int id = 0;
  const Vector3 walking = UnitRoot(1)->WorldPosition();
  EXPECT_FALSE(tray->TryHitTestWarehouseWorld({walking.X, walking.Y}, id));
  EXPECT_EQ(id, -1);
  Frame(60);
  EXPECT_FALSE(tray->TryHitTestWarehouseWorld({180.0f, 694.0f}, id));
  EXPECT_EQ(id, -1);
}

TEST_F(TrayHitTest, LockPositionForTheKeyFlight) {
  // Before any binding: the default front row.
  GameObject* loose = GameObject::Create("LooseTray");
  auto* unbound = loose->AddComponent<TrayAndWarehouseView>();
  ExpectNear3(unbound->GetLockWorldPosOrDefault(1), {540.0f, 536.0f, 0.0f});
  int id = 0;
  EXPECT_FALSE(unbound->TryHitTestWarehouseWorld({540.0f, 536.0f}, id));
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(unbound->HitTestTrayExpandWorld({900.0f, 688.0f}));
  Frame();  // an unbound view's frame does nothing

  LevelRecipe r = ColumnsLevel(2, 1);
  r.Units[1] = {1, 0, 0, 3, true};
  Start(r, nullptr, 760.0f, 602.0f, 148.0f);
  ExpectNear3(tray->GetLockWorldPosOrDefault(2), {635.0f, 602.0f, 0.0f});
  ExpectNear3(tray->GetLockWorldPosOrDefault(99), {540.0f, 602.0f, 0.0f});
  // A refused tap on the lock shakes it, and the key flies to where it is drawn.
  EXPECT_TRUE(session->TryTapWarehouseUnit(2, false).ShookRejected);
  Frame(3);
  EXPECT_NE(tray->GetLockWorldPosOrDefault(2).X, 635.0f);
  EXPECT_EQ(scene->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::TrayViewTesting

// ---- In the whole game ----

namespace Brindlemoor::Presentation::TrayViewTesting {
namespace {

// The real start-up with a stored level that has a linked pair, a player's clicks through the
// game's own input, and a mid-level picture for a person to judge: parked units, the link,
// workers carrying blocks. Written to <build>/screenshots/.
TEST(TrayViewsInTheGame, ClicksParkUnitsAndTheMidLevelPictureShowsLinksAndCarriedBlocks) {
  // The start-up picks the art set for its 540x960 window (half the design size) in the shared
  // sprite registry, and the session seed is the bootstrap's own: neither may outlive the case.
  struct LeavesNothingBehind {
    LeavesNothingBehind() { AtlasRegistry::ResetInstance(); }
    ~LeavesNothingBehind() {
      AtlasRegistry::ResetInstance();
      Engine::Resources::ClearCache();
      GameBootstrap::SetSessionSeed(0);
    }
  } leavesNothingBehind;
  Brindlemoor::Testing::ScratchFolder folder;
  {
    Engine::KeyValueStore stored{std::filesystem::path(folder.Path())};
    stored.SetInt("kvr_save_ver", 2);
    stored.SetInt("kvr_group", 11);
    stored.SetInt("kvr_level", 18);
    stored.Save();
  }
  Engine::ApplicationOptions o =
      Brindlemoor::Testing::HeadlessGameOptions(folder.Path(), BRINDLEMOOR_RESOURCE_DIR, 540, 960, Frame60);
  Engine::Application app(o);
  app.SetReadBackEveryFrame(true);
  Engine::Scene scene;
  GameBootstrap::SetSessionSeed(Playthrough::FixedSeed);
  GameBootstrap* boot = GameObject::Create("GameBootstrap")->AddComponent<GameBootstrap>();
  ASSERT_NE(boot->Session(), nullptr);
  Core::GameSessionController& session = *boot->Session();
  ASSERT_EQ(session.CurrentLevelNumber(), 18);
  app.StepFrame();
  TrayAndWarehouseView* tray = boot->GetTrayAndWarehouseView();
  Engine::Camera* cam = boot->MainCamera();
  ASSERT_NE(tray, nullptr);
  ASSERT_NE(cam, nullptr);

  auto click = [&](int unitId) {
    GameObject* root = tray->UnitRoot(unitId);
    ASSERT_NE(root, nullptr);
    const Vector3 s = cam->WorldToScreenPoint(root->WorldPosition() + Vector3(0.0f, 20.0f, 0.0f));
    Engine::EventInjector::Click(static_cast<int>(s.X), cam->ViewportHeight() - static_cast<int>(s.Y));
    for (int f = 0; f < 15; ++f) app.StepFrame();
  };
  // A single front unit first, then a linked one (its whole group follows).
  int single = -1, linked = -1;
  for (int id : session.Ops().GetFirstRowUnitIds()) {
    const Core::WarehouseUnitModel* u = session.Ops().GetUnit(id);
    if (u->IsLock || u->IsMystery) continue;
    if (u->LinkedGroupId < 0 && single < 0) single = id;
    if (u->LinkedGroupId >= 0 && linked < 0) linked = id;
  }
  ASSERT_GT(single, 0);
  ASSERT_GT(linked, 0);
  click(single);
  EXPECT_NE(session.Ops().GetUnit(single)->State, PigState::InWarehouse);
  click(linked);
  const int group = session.Ops().GetUnit(linked)->LinkedGroupId;
  for (int id : session.Ops().LinkedGroups()[static_cast<std::size_t>(group)]) {
    EXPECT_NE(session.Ops().GetUnit(id)->State, PigState::InWarehouse) << id;
  }
  // The parked group is joined at once; how long it stays depends on the level's ammunition.
  EXPECT_GT(tray->ActiveLinkSpriteCount(), 0);

  bool carrying = false;
  for (int f = 0; f < 600 && !carrying; ++f) {
    app.StepFrame();
    for (const auto& w : session.Hamal().Workers()) carrying = carrying || w->Phase == Core::WorkerPhase::MovingToTrain;
  }
  for (int f = 0; f < 60; ++f) app.StepFrame();
  EXPECT_TRUE(carrying);

  const std::filesystem::path dir = std::filesystem::path(BRINDLEMOOR_RESOURCE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(app.SaveScreenshot(dir / "trayviews_game_midlevel.png"));
  EXPECT_TRUE(::Brindlemoor::Testing::MatchesReference("trayviews_game_midlevel", ::Brindlemoor::Testing::ViewOf(app.LastFrame())));
  EXPECT_EQ(scene.ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::TrayViewTesting
