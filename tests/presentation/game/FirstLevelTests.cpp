// The first level as a new player meets it: the first start, the first press, and a whole level
// won by pressing units, through to the next start of the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/warehouse/PigState.h"
#include "presentation/views/TrainView.h"
#include "GameDriver.h"
#include "support/PictureReference.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::PigState;
using Core::SessionStatus;

TEST(FirstStart, StartsGroup11Level1ShowsItAndStoresIt) {
  ScratchFolder store;
  Game game(store.Path());
  // One frame has to run before anything is read: the session, the HUD and the stored values are
  // checked as that frame leaves them.
  game.Step();
  game.Screenshot("first_frame");

  EXPECT_EQ(game.Session().CurrentGroupId(), 11);
  EXPECT_EQ(game.Session().CurrentLevelNumber(), 1);
  EXPECT_EQ(game.Session().Status(), SessionStatus::Playing);
  EXPECT_EQ(game.TextOf("LevelTxt"), "Level 1");
  EXPECT_EQ(game.TextOf("CoinTxt"), "100");
  EXPECT_TRUE(game.Shown("LevelTxt"));
  EXPECT_TRUE(game.Shown("CoinTxt"));
  EXPECT_FALSE(game.Shown("WinModal"));
  EXPECT_FALSE(game.Shown("FailModal"));

  // What is on disk, read the way the next start reads it.
  Engine::KeyValueStore onDisk{std::filesystem::path(store.Path())};
  // The fallback of -1 differs from every expected value, so a key that was never written fails
  // here instead of passing by its default.
  EXPECT_EQ(onDisk.GetInt("kvr_save_ver", -1), 2);
  EXPECT_EQ(onDisk.GetInt("kvr_group", -1), 11);
  EXPECT_EQ(onDisk.GetInt("kvr_level", -1), 1);

  // Every front unit of the first level is drawn inside the window, where a thumb can reach it.
  for (int id : game.Session().Ops().GetFirstRowUnitIds()) {
    // UnitOnWindow leaves x and y alone when the unit has no active drawing, hence the ASSERT
    // before the range check.
    int x = -1, y = -1;
    ASSERT_TRUE(game.UnitOnWindow(id, x, y)) << id;
    // The window is 540 x 960 with its origin at the top left, so y between 480 and 960 is the
    // lower half.
    EXPECT_TRUE(x > 0 && x < 540 && y > 480 && y < 960) << id << " at " << x << "," << y;
  }
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

// The reference's cells taken two by two each way: a comparison at twice the cell size.
Brindlemoor::Testing::CellMeans Coarser(const Brindlemoor::Testing::CellMeans& c) {
  Brindlemoor::Testing::CellMeans out;
  out.Width = c.Width, out.Height = c.Height, out.Cell = c.Cell * 2;
  out.Columns = (c.Columns + 1) / 2, out.Rows = (c.Rows + 1) / 2;
  for (int r = 0; r < out.Rows; ++r) {
    for (int col = 0; col < out.Columns; ++col) {
      // Weighted by each cell's pixels, as the picture's own means are.
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int dr = 0; dr < 2; ++dr) {
        for (int dc = 0; dc < 2; ++dc) {
          const int rr = r * 2 + dr, cc = col * 2 + dc;
          if (rr >= c.Rows || cc >= c.Columns) continue;
          const double w = std::min(c.Cell, c.Width - cc * c.Cell) * std::min(c.Cell, c.Height - rr * c.Cell);
          const std::uint32_t v = c.Rgb[static_cast<std::size_t>(rr * c.Columns + cc)];
          for (int k = 0; k < 3; ++k) sum[k] += w * ((v >> (16 - 8 * k)) & 0xFF);
          weight += w;
        }
      }
      std::uint32_t v = 0;
      for (int k = 0; k < 3; ++k) v |= static_cast<std::uint32_t>(std::lround(sum[k] / weight)) << (16 - 8 * k);
      out.Rgb.push_back(v);
    }
  }
  return out;
}

// The frame against a committed reference at twice its cell size: a set drawn from larger art
// and shrunk to the window has outlines a shade darker or lighter here and there, which the
// 6-pixel cells see and a player does not. No cell may be far off (a missing or moved sprite, a
// wrong colour), and up to 3 % a little (the board's outlines, shrunk by the renderer).
::testing::AssertionResult LooksLikeReference(Game& game, const std::string& name, const std::string& shot) {
  using namespace Brindlemoor::Testing;
  if (!game.App->SaveScreenshot(ScreenshotFolder() / (shot + ".png"))) return ::testing::AssertionFailure() << "no screenshot";
  std::ifstream in(DefaultReferenceFolders().References / (name + ".ref"));
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  const auto reference = ParseReference(text.str(), error);
  if (!reference) return ::testing::AssertionFailure() << name << ": " << error;
  const CellMeans coarse = Coarser(*reference);
  const CellMeans actual = SummarisePicture(ViewOf(game.App->LastFrame()), coarse.Cell);
  PictureTolerance tolerance;
  tolerance.SmallShare = 0.03;
  const PictureComparison c = ComparePictures(coarse, actual, tolerance);
  if (c.Passed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << shot << " against " << name << ": " << c.Summary;
}

// Every art set is the same art drawn at its own size: the first screens drawn from each look
// as the references (drawn from the set the 540x960 window picks, the half one) show them.
TEST(ArtSets, EverySetDrawsTheFirstScreensAsTheReferencesShowThem) {
  if (std::getenv("BRINDLEMOOR_REGEN_REFERENCES") != nullptr) GTEST_SKIP() << "the references come from the window's own set";
  for (const float scale : {1.0f, 0.75f, 0.5f}) {
    SCOPED_TRACE(scale);
    const std::string tag = "artset_" + std::to_string(static_cast<int>(scale * 100)) + "_";
    AtlasRegistry::ForceArtScale(scale);
    ScratchFolder store;
    Game game(store.Path());
    game.Step();
    EXPECT_EQ(AtlasRegistry::Instance().ArtScale(), scale);
    EXPECT_TRUE(LooksLikeReference(game, "first_frame", tag + "first_frame"));
    Core::GameSessionController& s = game.Session();
    const int id = Playthrough::SimpleBot::ChooseUnit(s);
    ASSERT_TRUE(game.PressUnit(id));
    ASSERT_TRUE(game.StepUntil([&] { return s.Ops().GetUnit(id)->State == PigState::InTray; }, 60));
    game.Step(20);
    ASSERT_TRUE(game.StepUntil([&] { return s.Hamal().ActiveWorkerCount() > 0; }, 120));
    EXPECT_TRUE(LooksLikeReference(game, "unit_parked_workers_out", tag + "unit_parked_workers_out"));
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  }
  AtlasRegistry::ForceArtScale(0.0f);
}

TEST(FirstPress, FrontUnitParksInSlot0AndItsWorkersCarryBlocksToTheFirstCarriage) {
  ScratchFolder store;
  Game game(store.Path());
  game.Step();
  Core::GameSessionController& s = game.Session();
  // The block count and the ammunition are noted before the press, because the later checks only
  // ask that both have gone down.
  const int blocksBefore = s.Board().CountRemainingBlocks();
  const int id = Playthrough::SimpleBot::ChooseUnit(s);
  ASSERT_GE(id, 0);
  const int ammo = s.Ops().GetUnit(id)->RemainingAmmo;

  ASSERT_TRUE(game.PressUnit(id));
  // PressUnit returning true only says that a click was sent to where the unit is drawn; the
  // changed state shows that it landed.
  EXPECT_NE(s.Ops().GetUnit(id)->State, PigState::InWarehouse) << "the press did not reach the unit";
  ASSERT_TRUE(game.StepUntil([&] { return s.Ops().GetUnit(id)->State == PigState::InTray; }, 60));
  EXPECT_EQ(s.Ops().GetUnit(id)->ParkedSlotIndex, 0);
  // Its drawing stands on slot 0.
  const Core::Float2 slot0 = game.Tray().GetSlotWorldPositions()[0];
  // The session's state decides that the unit is parked; its drawing gets 20 more frames before
  // its position is compared with the slot.
  game.Step(20);
  const Engine::Vector3 drawn = game.Tray().UnitRoot(id)->WorldPosition();
  EXPECT_NEAR(drawn.X, slot0.X, 1.0f);
  EXPECT_NEAR(drawn.Y, slot0.Y, 1.0f);

  ASSERT_TRUE(game.StepUntil([&] { return s.Hamal().ActiveWorkerCount() > 0; }, 120));
  game.Screenshot("unit_parked_workers_out");
  EXPECT_LT(s.Ops().GetUnit(id)->RemainingAmmo, ammo);

  const TrainView& train = *game.Boot->GetTrainView();
  EXPECT_EQ(train.Carriage(0).HeapSr.Get()->Sprite, nullptr) << "a heap before any block arrived";
  // 60 * 10 is 600 frames, ten seconds of game time at the fixed 1/60 s. StepUntil tests the
  // condition before each frame, so it stops as soon as a block is loaded.
  ASSERT_TRUE(game.StepUntil([&] { return s.Trains().CurrentTrain()->Carriages[0].Loaded > 0; }, 60 * 10));
  EXPECT_LT(s.Board().CountRemainingBlocks(), blocksBefore);
  // The load is read from the session, so the view gets two frames to show it.
  game.Step(2);
  EXPECT_NE(train.Carriage(0).HeapSr.Get()->Sprite, nullptr) << "the first carriage shows no heap";
  EXPECT_EQ(s.Status(), SessionStatus::Playing);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

TEST(FirstLevelWon, PressingBotWinsNextLevelStartsLevel2AndARestartResumesThere) {
  ScratchFolder store;
  {
    // The inner block destroys the first Game before the second is built, while the store folder
    // declared outside it stays for the restart.
    Game game(store.Path());
    game.Step();
    Core::GameSessionController& s = game.Session();
    // Up to 7200 frames, or 120 seconds of game time. BotPlay also returns on a loss or when the
    // frames run out, so the status check is what proves the win.
    game.BotPlay(60 * 120);
    ASSERT_EQ(s.Status(), SessionStatus::Won) << "blocks left: " << s.Board().CountRemainingBlocks();
    game.Step(30);
    game.Screenshot("win_panel");

    ASSERT_TRUE(game.Shown("WinModal"));
    EXPECT_EQ(game.TextOf("WinSub"), "Level 1 Cleared! (+100 Coins)");
    // The 100 coins of the start plus the 100 of the reward.
    EXPECT_EQ(s.Coins, 200);
    EXPECT_EQ(game.TextOf("CoinTxt"), "200");
    Engine::KeyValueStore onDisk{std::filesystem::path(store.Path())};
    // Level 2 is already stored while the win panel is still open, before the button for it is
    // pressed.
    EXPECT_EQ(onDisk.GetInt("kvr_level", -1), 2);
    EXPECT_EQ(onDisk.GetInt("kvr_group", -1), 11);

    ASSERT_EQ(game.LabelOf("NextLevelBtn"), "Next Level");
    ASSERT_TRUE(game.PressWidget("NextLevelBtn"));
    game.Step();
    EXPECT_FALSE(game.Shown("WinModal"));
    EXPECT_EQ(s.CurrentLevelNumber(), 2);
    EXPECT_EQ(s.Status(), SessionStatus::Playing);
    EXPECT_EQ(game.TextOf("LevelTxt"), "Level 2");
    // Coins last while the program runs.
    EXPECT_EQ(s.Coins, 200);
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
  }
  // The program started again on the same store.
  Game again(store.Path());
  again.Step();
  EXPECT_EQ(again.Session().CurrentGroupId(), 11);
  EXPECT_EQ(again.Session().CurrentLevelNumber(), 2);
  EXPECT_EQ(again.TextOf("LevelTxt"), "Level 2");
  // Of the first run only the level comes back: the coins stood at 200 when it ended and begin at
  // 100 again.
  EXPECT_EQ(again.Session().Coins, 100);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
