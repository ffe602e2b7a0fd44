// The panels and switches a player reaches with presses: pause, level choice, the speed switch,
// and the fail panel with its revives.

#include <gtest/gtest.h>

#include <vector>

#include "core/warehouse/PigState.h"
#include "GameDriver.h"
#include "engine/ui/Image.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::PigState;
using Core::SessionStatus;

// Copies the positions, so a list taken earlier stays as it was while the workers move on.
std::vector<Core::Float2> WorkerPositions(const Core::GameSessionController& s) {
  std::vector<Core::Float2> out;
  for (const auto& w : s.Hamal().Workers()) out.push_back(w->Position);
  return out;
}

// Compares worker by worker in list order and without a tolerance: a frozen worker may not move at
// all, and a worker added or gone counts as a change too.
bool Same(const std::vector<Core::Float2>& a, const std::vector<Core::Float2>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

// Finds the level-choice shortcut with this label.
std::string PresetNamed(Game& game, const std::string& label) {
  // Looks through Preset_0 to Preset_7. LabelOf answers a missing button with a placeholder text,
  // which simply does not match.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Preset_" + std::to_string(i);
    if (game.LabelOf(name) == label) return name;
  }
  return "";
}

class Panels : public ::testing::Test {
protected:
  void SetUp() override {
    game = std::make_unique<Game>(store.Path());
    game->Step();
  }
  void TearDown() override {
    // Each new Game sets the count back to zero, so after a restart within a test this covers the
    // latest Game only.
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    game.reset();
  }
  Core::GameSessionController& S() { return game->Session(); }
  // A unit parked and its workers walking.
  void WorkersOut() {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(game->BotPress());
    ASSERT_TRUE(game->StepUntil([&] { return S().Hamal().ActiveWorkerCount() > 0; }, 120));
    game->Step(10);
  }

  ScratchFolder store;
  std::unique_ptr<Game> game;
};

TEST_F(Panels, PauseFreezesTheWorkersAndResumeLetsThemGo) {
  WorkersOut();
  ASSERT_TRUE(game->PressWidget("SettingsBtn"));
  ASSERT_TRUE(game->Shown("PauseModal"));
  EXPECT_TRUE(game->Boot->IsPaused());
  // PressWidget has already run the frame that handles the click, so the pause holds when this
  // snapshot is taken. The same snapshot serves twice: equal after 60 paused frames, different 10
  // frames after resuming.
  const auto frozen = WorkerPositions(S());
  const int blocks = S().Board().CountRemainingBlocks();
  game->Step(60);
  game->Screenshot("pause_panel");
  EXPECT_TRUE(Same(WorkerPositions(S()), frozen)) << "workers moved under the pause panel";
  EXPECT_EQ(S().Board().CountRemainingBlocks(), blocks);
  // A press on the world under the veil does nothing.
  const int front = Playthrough::SimpleBot::ChooseUnit(S());
  // The bot may find no unit to press, and then there is nothing to try here.
  if (front >= 0) {
    // The result is not checked, since the click may be sent or not; what counts is that the unit
    // stays in the warehouse.
    game->PressUnit(front);
    EXPECT_EQ(S().Ops().GetUnit(front)->State, PigState::InWarehouse);
  }

  ASSERT_TRUE(game->PressWidget("ResumeBtn"));
  EXPECT_FALSE(game->Shown("PauseModal"));
  EXPECT_FALSE(game->Boot->IsPaused());
  game->Step(10);
  EXPECT_FALSE(Same(WorkerPositions(S()), frozen)) << "workers still frozen after resuming";
}

TEST_F(Panels, LevelChoicePresetGroupSwitchAndLevelSteps) {
  ASSERT_TRUE(game->PressWidget("SettingsBtn"));
  ASSERT_TRUE(game->PressWidget("LevelsStripBtn"));
  ASSERT_TRUE(game->Shown("LevelsModal"));
  // The level choice takes the place of the pause panel, but the game stays paused beneath it.
  EXPECT_FALSE(game->Shown("PauseModal"));
  EXPECT_TRUE(game->Boot->IsPaused());
  game->Step(5);
  game->Screenshot("level_choice_panel");

  // The button is looked up by its label, so the test does not depend on the preset's place in the
  // list.
  const std::string pipe = PresetNamed(*game, "G4 Lv120: Pipe");
  ASSERT_FALSE(pipe.empty());
  ASSERT_TRUE(game->PressWidget(pipe));
  game->Step();
  EXPECT_FALSE(game->Shown("LevelsModal"));
  EXPECT_FALSE(game->Boot->IsPaused());
  EXPECT_EQ(S().CurrentGroupId(), 4);
  EXPECT_EQ(S().CurrentLevelNumber(), 120);
  EXPECT_FALSE(S().Board().Pipes().empty()) << S().CurrentResolvedLevelPath();
  EXPECT_EQ(game->TextOf("LevelTxt"), "Level 120");
  // A second store object on the same folder reads what was written to disk, not what the running
  // game holds in memory.
  Engine::KeyValueStore onDisk{std::filesystem::path(store.Path())};
  EXPECT_EQ(onDisk.GetInt("kvr_group", -1), 4);
  EXPECT_EQ(onDisk.GetInt("kvr_level", -1), 120);
  game->Step(30);
  game->Screenshot("pipe_level");

  // Reaches the level choice by the player's way, through the pause panel. The lambda returns
  // nothing, as the ASSERT macros require.
  auto openLevels = [&] {
    ASSERT_TRUE(game->PressWidget("SettingsBtn"));
    ASSERT_TRUE(game->PressWidget("LevelsStripBtn"));
    ASSERT_TRUE(game->Shown("LevelsModal"));
  };
  struct Step {
    const char* Button;
    int Group;
    int Level;
  };
  // From group 4 level 120: the steps, then the group switch's cycle 4 -> 1 -> 11 -> 4, each at
  // level 1, and a step down from level 1 stays there.
  for (const Step& st : {Step{"NextLvBtn", 4, 121}, Step{"PrevLvBtn", 4, 120}, Step{"SwitchGrpBtn", 1, 1},
                         Step{"SwitchGrpBtn", 11, 1}, Step{"PrevLvBtn", 11, 1}, Step{"SwitchGrpBtn", 4, 1}}) {
    // Every one of these buttons closes the panel, so it is opened again for each step.
    openLevels();
    ASSERT_TRUE(game->PressWidget(st.Button)) << st.Button;
    game->Step();
    EXPECT_EQ(S().CurrentGroupId(), st.Group) << st.Button;
    EXPECT_EQ(S().CurrentLevelNumber(), st.Level) << st.Button;
    EXPECT_EQ(S().Status(), SessionStatus::Playing) << st.Button;
    EXPECT_EQ(game->TextOf("LevelTxt"), "Level " + std::to_string(st.Level)) << st.Button;
    EXPECT_FALSE(game->Shown("LevelsModal")) << st.Button;
    EXPECT_FALSE(game->Boot->IsPaused()) << st.Button;
  }
}

TEST_F(Panels, SpeedSwitchIsStoredAndShowsItsActiveSprite) {
  Engine::GameObject* btn = game->Hud("SpeedBtn");
  ASSERT_NE(btn, nullptr);
  // Captures btn by reference, so after the restart below it reads the new game's button once btn
  // is set again.
  auto shownSprite = [&]() -> std::string {
    Engine::Image* img = btn->GetComponent<Engine::Image>();
    return img != nullptr && img->Sprite != nullptr ? img->Sprite->Name : "<none>";
  };
  EXPECT_EQ(shownSprite(), "KX_主游戏模块_界面_加速按钮组_未激活");

  ASSERT_TRUE(game->PressWidget("SpeedBtn"));
  game->Step();
  EXPECT_EQ(shownSprite(), "KX_主游戏模块_界面_加速按钮组_激活");
  EXPECT_EQ(S().Hamal().ManualSpeedMultiplier, 2.0f);
  {
    Engine::KeyValueStore onDisk{std::filesystem::path(store.Path())};
    EXPECT_EQ(onDisk.GetInt("kvr_speed2x", -1), 1);
  }

  // The next start reads it back.
  game.reset();
  // The old Game has to be gone before this line. Assignment alone would build the new one first,
  // and the old one's destructor would then reset the shared AtlasRegistry under it.
  game = std::make_unique<Game>(store.Path());
  game->Step();
  // The earlier pointer led into the scene that was destroyed with the first Game.
  btn = game->Hud("SpeedBtn");
  EXPECT_EQ(S().Hamal().ManualSpeedMultiplier, 2.0f);
  EXPECT_EQ(shownSprite(), "KX_主游戏模块_界面_加速按钮组_激活");

  ASSERT_TRUE(game->PressWidget("SpeedBtn"));
  game->Step();
  EXPECT_EQ(shownSprite(), "KX_主游戏模块_界面_加速按钮组_未激活");
  Engine::KeyValueStore onDisk{std::filesystem::path(store.Path())};
  // Switching off writes a 0; a key that was merely missing would read as -1.
  EXPECT_EQ(onDisk.GetInt("kvr_speed2x", -1), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
