// Windows wider than 9:16 (a landscape window, full screen on a landscape monitor): the game is
// drawn in a centred portrait column as high as the window, and every press a player makes
// lands where the thing pressed is drawn; a press on a band beside the column reaches nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "core/warehouse/PigState.h"
#include "engine/platform/EventInjector.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "GameDriver.h"
#include "presentation/hud/GameHudController.h"
#include "support/LevelBundleBuilder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::PigState;
using Core::SessionStatus;

struct WindowShape {
  const char* Name;
  int Width, Height;
  // The column: as high as the window, 9/16 of that wide (to the nearest pixel), centred.
  int ColumnX, ColumnWidth;
  // Empty: no picture taken at this size.
  const char* Picture;
};

std::string ShapeName(const ::testing::TestParamInfo<WindowShape>& info) { return info.param.Name; }
void PrintTo(const WindowShape& w, std::ostream* os) { *os << w.Width << "x" << w.Height; }

// Counts the clicks of every HUD button, by name, for as long as the buttons live.
class ClickLog {
public:
  void Watch(Game& game) {
    for (Engine::Button* b : game.Boot->GetHudController()->Owner()->GetComponentsInChildren<Engine::Button>(true)) {
      if (_watched.count(b) != 0) continue;
      _watched[b] = true;
      auto counter = _counts.try_emplace(b->Owner()->Name(), std::make_shared<int>(0)).first->second;
      b->AddListener([counter] { ++*counter; });
    }
  }
  int Of(const std::string& name) const {
    auto it = _counts.find(name);
    return it == _counts.end() ? 0 : *it->second;
  }
  int Total() const {
    int n = 0;
    for (const auto& [name, c] : _counts) n += *c;
    return n;
  }

private:
  std::map<Engine::Button*, bool> _watched;
  std::map<std::string, std::shared_ptr<int>> _counts;
};

class LandscapeWindow : public ::testing::TestWithParam<WindowShape> {
protected:
  void SetUp() override { game = std::make_unique<Game>(store.Path(), GetParam().Width, GetParam().Height); }
  void TearDown() override {
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    game.reset();
  }
  Core::GameSessionController& S() { return game->Session(); }

  // Presses the named button where it is drawn and checks that it, and no other, took the click.
  void PressButton(const std::string& name) {
    log.Watch(*game);
    ASSERT_TRUE(game->Shown(name)) << name << " is not on screen";
    const int before = log.Of(name), total = log.Total();
    ASSERT_TRUE(game->PressWidget(name)) << name;
    EXPECT_EQ(log.Of(name), before + 1) << name << " did not answer a press at its drawn position";
    EXPECT_EQ(log.Total(), total + 1) << "a press on " << name << " reached another button too";
    game->Step();
  }

  ScratchFolder store;
  std::unique_ptr<Game> game;
  ClickLog log;
};

TEST_P(LandscapeWindow, TheGameSeesAPortraitColumnLaidOutAsA9By16Screen) {
  const WindowShape& w = GetParam();
  game->Step();
  EXPECT_EQ(Engine::Screen::OutputWidth(), w.Width);
  EXPECT_EQ(Engine::Screen::Width(), w.ColumnWidth);
  EXPECT_EQ(Engine::Screen::Height(), w.Height);
  EXPECT_EQ(Engine::Screen::Column().X, w.ColumnX);
  EXPECT_EQ(Engine::Screen::SafeArea(), (Engine::Rect{0, 0, static_cast<float>(w.ColumnWidth), static_cast<float>(w.Height)}));
  // The layout the Parts compute for a 9:16 screen: no extra height, the design's full width.
  const PlayfieldLayout layout = game->Boot->ActiveLayout();
  EXPECT_NEAR(layout.VisibleHeight, 1920.0f, 1920.0f * 2 / static_cast<float>(w.ColumnWidth));
  EXPECT_FLOAT_EQ(layout.TrayCenterY, 694.0f);
  // The HUD canvas spans the column: its width is the 1080 reference.
  const auto canvases = game->Boot->GetHudController()->Owner()->GetComponentsInChildren<Engine::Canvas>(true);
  ASSERT_FALSE(canvases.empty());
  EXPECT_NEAR(canvases.front()->Size().X, 1080.0f, 0.01f);

  game->Step(10);
  if (*w.Picture != '\0') {
    game->Screenshot(w.Picture);
  } else {
    game->App->Capture();
  }
  // The frame is the whole window: the bands show the camera's background colour, the column
  // the game (the background picture, never exactly that colour over a whole row).
  const Engine::Screenshot& shot = game->App->LastFrame();
  ASSERT_EQ(shot.Width, w.Width);
  ASSERT_EQ(shot.Height, w.Height);
  const Engine::Color bg = game->Boot->MainCamera()->BackgroundColor;
  const std::uint32_t bgPixel = (std::uint32_t{bg.R8()} << 24) | (std::uint32_t{bg.G8()} << 16) | (std::uint32_t{bg.B8()} << 8) | 0xFF;
  for (int y : {2, w.Height / 2, w.Height - 3}) {
    EXPECT_EQ(shot.At(w.ColumnX / 2, y), bgPixel) << "left band at y " << y;
    EXPECT_EQ(shot.At(w.ColumnX + w.ColumnWidth + w.ColumnX / 2, y), bgPixel) << "right band at y " << y;
    EXPECT_EQ(shot.At(w.ColumnX - 1, y), bgPixel) << "the game spills onto the left band at y " << y;
    EXPECT_EQ(shot.At(w.ColumnX + w.ColumnWidth, y), bgPixel) << "the game spills onto the right band at y " << y;
  }
}

TEST_P(LandscapeWindow, APressOnABandReachesNothing) {
  const WindowShape& w = GetParam();
  game->Step();
  log.Watch(*game);
  const std::vector<int> front = S().Ops().GetFirstRowUnitIds();
  ASSERT_FALSE(front.empty());
  // Beside the outermost front units, beside the prop buttons, beside the top bar, and at the
  // column's very edges, on both sides.
  int ux = 0, unitY = 0, propY = 0, topY = 0, ignore = 0;
  ASSERT_TRUE(game->UnitOnWindow(front.front(), ux, unitY));
  Game::WidgetOnWindow(game->Hud("PropBtn_1"), ignore, propY);
  Game::WidgetOnWindow(game->Hud("SettingsBtn"), ignore, topY);
  const int rightEdge = w.ColumnX + w.ColumnWidth;
  for (int y : {unitY, propY, topY}) {
    for (int x : {w.ColumnX / 2, w.ColumnX - 1, rightEdge, rightEdge + w.ColumnX / 2}) {
      game->PressAt(x, y);
    }
  }
  // A touch on a band too.
  Engine::EventInjector::TouchDown(0.01f, 0.5f);
  Engine::EventInjector::TouchUp(0.01f, 0.5f);
  game->Step(3);
  EXPECT_EQ(log.Total(), 0) << "a band press clicked a button";
  for (const auto& [id, u] : S().Ops().UnitsById()) EXPECT_EQ(u.State, PigState::InWarehouse) << id;
  EXPECT_FALSE(game->Shown("ToastTxt"));
  EXPECT_FALSE(game->Boot->IsPaused());
  EXPECT_EQ(S().ActiveSelectionProp(), Core::PropType::None);
  // A press begun on a button and let go on a band clicks nothing and leaves it unpressed.
  int bx = 0, by = 0;
  Game::WidgetOnWindow(game->Hud("SettingsBtn"), bx, by);
  Engine::EventInjector::MouseDown(bx, by);
  game->Step();
  Engine::EventInjector::MouseUp(w.ColumnX / 2, by);
  game->Step();
  EXPECT_EQ(log.Total(), 0);
  EXPECT_FALSE(game->Hud("SettingsBtn")->GetComponent<Engine::Button>()->IsPressed());
  // A touch is mapped into the column as a mouse press is: on a front unit, it parks it.
  const float nx = static_cast<float>(ux) / static_cast<float>(w.Width);
  const float ny = static_cast<float>(unitY) / static_cast<float>(w.Height);
  Engine::EventInjector::TouchDown(nx, ny);
  Engine::EventInjector::TouchUp(nx, ny);
  game->Step();
  EXPECT_NE(S().Ops().GetUnit(front.front())->State, PigState::InWarehouse) << "a touch on a front unit did not reach it";
}

TEST_P(LandscapeWindow, EveryFrontUnitPropButtonAndPanelButtonAnswersWhereItIsDrawn) {
  game->Step();
  // Each front unit of the first level parks when pressed where it stands.
  for (const int id : S().Ops().GetFirstRowUnitIds()) {
    ASSERT_TRUE(game->PressUnit(id)) << id;
    EXPECT_NE(S().Ops().GetUnit(id)->State, PigState::InWarehouse) << "front unit " << id << " did not answer";
    game->Step(3);
  }
  ASSERT_TRUE(game->StepUntil([&] { return S().Hamal().ActiveWorkerCount() > 0; }, 120));

  // The props are locked on level 1: each answers with its toast.
  for (int p = 0; p < 4; ++p) {
    PressButton("PropBtn_" + std::to_string(p));
    EXPECT_TRUE(game->Shown("ToastTxt")) << "prop " << p;
  }
  const int speed = Game::Store().GetInt("kvr_speed2x", 0);
  PressButton("SpeedBtn");
  EXPECT_NE(Game::Store().GetInt("kvr_speed2x", 0), speed);

  // Pause panel.
  PressButton("SettingsBtn");
  ASSERT_TRUE(game->Shown("PauseModal"));
  EXPECT_TRUE(game->Boot->IsPaused());
  PressButton("ResumeBtn");
  EXPECT_FALSE(game->Shown("PauseModal"));
  EXPECT_FALSE(game->Boot->IsPaused());
  PressButton("SettingsBtn");
  PressButton("PauseRestartBtn");
  EXPECT_FALSE(game->Shown("PauseModal"));
  for (const auto& [id, u] : S().Ops().UnitsById()) EXPECT_EQ(u.State, PigState::InWarehouse) << id;

  // Level-choice panel: its level buttons start a level, which closes it.
  auto openLevels = [&] {
    PressButton("SettingsBtn");
    PressButton("LevelsStripBtn");
    ASSERT_TRUE(game->Shown("LevelsModal"));
  };
  openLevels();
  PressButton("SandboxBtn");
  EXPECT_TRUE(S().SandboxPropsUnlocked);
  PressButton("SwitchGrpBtn");
  EXPECT_EQ(S().CurrentGroupId(), 4);
  openLevels();
  PressButton("NextLvBtn");
  EXPECT_EQ(S().CurrentLevelNumber(), 2);
  openLevels();
  PressButton("PrevLvBtn");
  EXPECT_EQ(S().CurrentLevelNumber(), 1);
  openLevels();
  PressButton("CloseDrawerBtn");
  EXPECT_FALSE(game->Shown("LevelsModal"));
  EXPECT_FALSE(game->Boot->IsPaused());
  openLevels();
  PressButton("Preset_0");
  EXPECT_FALSE(game->Shown("LevelsModal"));
  EXPECT_EQ(S().Status(), SessionStatus::Playing);

  // With the props unlocked, a chosen prop shows its cancel button.
  PressButton("PropBtn_" + std::to_string(static_cast<int>(Core::PropType::SuperPig)));
  ASSERT_EQ(S().ActiveSelectionProp(), Core::PropType::SuperPig);
  PressButton("CancelPropBtn");
  EXPECT_EQ(S().ActiveSelectionProp(), Core::PropType::None);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LandscapeWindow,
                         ::testing::Values(WindowShape{"Window1280x720", 1280, 720, 437, 405, "landscape_1280x720"},
                                           // Full screen on a 1080p monitor, simulated by its size.
                                           WindowShape{"FullScreen1920x1080", 1920, 1080, 656, 608, "fullscreen_1920x1080"},
                                           WindowShape{"Window800x600", 800, 600, 231, 338, ""}),
                         ShapeName);

// The win and fail panels, reached quickly on two small levels: one unit clears the first;
// the second jams the tray.
Playthrough::LevelRecipe OneBlockLevel() {
  Playthrough::LevelRecipe r;
  r.Name = "one";
  r.Cols = 1;
  r.Rows = 1;
  r.Blocks.push_back({0, 0, 1, 1, 1});
  r.Units.push_back({0, 0, 1, 1, false});
  return r;
}

class LandscapePanels : public LandscapeWindow {
protected:
  void SetUp() override {
    for (const char* dir : {"Art", "Audio", "Config", "Materials"}) {
      std::filesystem::copy(Brindlemoor::Testing::BuiltResourcePath(dir), root.PathOf(dir),
                            std::filesystem::copy_options::recursive);
    }
    root.WriteFile("Levels/levels_bundle.bytes", Playthrough::BuildGroup11Bundle({OneBlockLevel(), Playthrough::WalledInLevel()}));
    game = std::make_unique<Game>(store.Path(), GetParam().Width, GetParam().Height, root.Path());
    game->Step();
  }
  void Jam() {
    for (const int id : S().Ops().GetFirstRowUnitIds()) {
      if (S().Ops().GetUnit(id)->Color != 2) continue;
      ASSERT_TRUE(game->PressUnit(id)) << id;
      game->Step(3);
    }
    ASSERT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::ParkingFail; }, 120));
    game->Step(20);
  }
  ScratchFolder root;
};

TEST_P(LandscapePanels, WinAndFailPanelButtonsAnswerWhereTheyAreDrawn) {
  ASSERT_EQ(S().Board().CountRemainingBlocks(), 1);
  ASSERT_TRUE(game->PressUnit(S().Ops().GetFirstRowUnitIds().front()));
  ASSERT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::Won; }, 60 * 20));
  game->Step(30);
  PressButton("NextLevelBtn");
  EXPECT_EQ(S().CurrentLevelNumber(), 2);

  Jam();
  ASSERT_TRUE(game->Shown("FailModal"));
  PressButton("ReviveCoinBtn");  // too few coins: a toast, the panel stays
  EXPECT_EQ(S().Status(), SessionStatus::ParkingFail);
  PressButton("RetryBtn");
  EXPECT_EQ(S().Status(), SessionStatus::Playing);
  Jam();
  PressButton("ReviveFreeBtn");
  EXPECT_EQ(S().Status(), SessionStatus::Playing);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LandscapePanels,
                         ::testing::Values(WindowShape{"Window1280x720", 1280, 720, 437, 405, ""},
                                           WindowShape{"FullScreen1920x1080", 1920, 1080, 656, 608, ""}),
                         ShapeName);

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
