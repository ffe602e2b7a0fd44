// The four props on level 5 (a tray of seven), unlocked with the sandbox switch of the level-choice panel
// and used through their buttons, as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/warehouse/PigState.h"
#include "GameDriver.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::PigState;
using Core::PropType;

// Each test gets its own game on a freshly seeded store, with the props unlocked and the drawer
// closed again so play is running. A fatal failure in SetUp skips the test body, but TearDown
// still runs.
class Props : public ::testing::Test {
protected:
  void SetUp() override {
    {
      // The inner scope ends the seeding store, already saved, before the game is built on the
      // same folder and starts from these values.
      Engine::KeyValueStore seed{std::filesystem::path(store.Path())};
      seed.SetInt("kvr_save_ver", 2);
      seed.SetInt("kvr_group", 11);
      seed.SetInt("kvr_level", 5);
      seed.Save();
    }
    game = std::make_unique<Game>(store.Path());
    game->Step();
    ASSERT_TRUE(game->PressWidget("SettingsBtn"));
    ASSERT_TRUE(game->PressWidget("LevelsStripBtn"));
    ASSERT_TRUE(game->PressWidget("SandboxBtn"));
    ASSERT_TRUE(S().SandboxPropsUnlocked);
    ASSERT_TRUE(game->PressWidget("CloseDrawerBtn"));
    ASSERT_FALSE(game->Boot->IsPaused());
  }
  void TearDown() override {
    // Checked for every test, so an error the engine caught fails the test even when its own
    // expectations hold.
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    game.reset();
  }
  Core::GameSessionController& S() { return game->Session(); }
  bool PressProp(PropType p) { return game->PressWidget("PropBtn_" + std::to_string(static_cast<int>(p))); }

  // Declared before the game so that the folder outlives it: members are destroyed in reverse
  // order.
  ScratchFolder store;
  std::unique_ptr<Game> game;
};

TEST_F(Props, GrabTakesAUnitFromABackRow) {
  const int col = S().Ops().ColumnKeys()[0];
  // Index 1, the unit behind the front one, exists only in a column of two or more.
  ASSERT_GE(S().Ops().GetColumn(col).size(), 2u);
  const int back = S().Ops().GetColumn(col)[1];
  ASSERT_TRUE(PressProp(PropType::Grab));
  ASSERT_EQ(S().ActiveSelectionProp(), PropType::Grab);
  ASSERT_TRUE(game->PressUnit(back));
  // The unit leaves the warehouse with the press itself, but reaches the tray only after further
  // steps, hence the wait below.
  EXPECT_NE(S().Ops().GetUnit(back)->State, PigState::InWarehouse);
  EXPECT_EQ(S().ActiveSelectionProp(), PropType::None);
  ASSERT_TRUE(game->StepUntil([&] { return S().Ops().GetUnit(back)->State == PigState::InTray; }, 60));
}

TEST_F(Props, SuperPigClearsTheColourOfThePressedUnitWithItsBarrage) {
  const int front = S().Ops().GetFirstRowUnitIds()[0];
  const int colour = S().Ops().GetUnit(front)->Color;
  // With no blocks of this colour to begin with, the zero expected after the barrage would prove
  // nothing.
  ASSERT_GT(S().Board().CountRemainingBlocksByColor()[colour], 0);
  ASSERT_TRUE(PressProp(PropType::SuperPig));
  ASSERT_EQ(S().ActiveSelectionProp(), PropType::SuperPig);
  ASSERT_TRUE(game->PressUnit(front));
  game->Step(6);
  game->Screenshot("super_pig_barrage");
  EXPECT_EQ(S().Board().CountRemainingBlocksByColor()[colour], 0);
  EXPECT_EQ(S().ActiveSelectionProp(), PropType::None);
}

TEST_F(Props, TrayPropAddsASlotAndParkedUnitsMoveToTheNewLayout) {
  const int before = S().Ops().AvailableSlotCount;
  ASSERT_LT(before, 8);
  ASSERT_TRUE(game->BotPress());
  game->Step(30);
  const std::vector<Core::Float2> oldSlots = game->Tray().GetSlotWorldPositions();
  ASSERT_TRUE(PressProp(PropType::TrayExpand));
  game->Step(30);
  EXPECT_EQ(S().Ops().AvailableSlotCount, before + 1);
  // The new slot has a place of its own (a locked slot repeats the last open one).
  const std::vector<Core::Float2> newSlots = game->Tray().GetSlotWorldPositions();
  // The old count is also the index of the added slot: with 7 open, index 7 shares its X with
  // index 6 before the prop and lies to its right afterwards.
  const auto added = static_cast<std::size_t>(before);
  EXPECT_EQ(oldSlots[added].X, oldSlots[added - 1].X);
  EXPECT_GT(newSlots[added].X, newSlots[added - 1].X);
  const std::vector<Core::Float2> slots = game->Tray().GetSlotWorldPositions();
  for (const auto& [id, u] : S().Ops().UnitsById()) {
    // Units outside the tray are skipped, as only a parked one has to stand at its slot.
    if (u.State != PigState::InTray) continue;
    const Engine::Vector3 p = game->Tray().UnitRoot(id)->WorldPosition();
    EXPECT_NEAR(p.X, slots[static_cast<std::size_t>(u.ParkedSlotIndex)].X, 1.0f) << id;
  }
}

TEST_F(Props, ShuffleUsesAChargeAndKeepsTheWarehousesUnitsPressable) {
  auto units = [&] {
    std::vector<int> ids;
    for (int col : S().Ops().ColumnKeys())
      for (int id : S().Ops().GetColumn(col)) ids.push_back(id);
    return ids;
  };
  const std::vector<int> before = units();
  const int charges = S().Props[static_cast<int>(PropType::Shuffle)].Count;
  ASSERT_TRUE(PressProp(PropType::Shuffle));
  game->Step(10);
  std::vector<int> after = units();
  EXPECT_LT(S().Props[static_cast<int>(PropType::Shuffle)].Count, charges);
  // Sorted copies compare which units remain, not their order: 3, 1, 2 and 2, 3, 1 both become 1,
  // 2, 3, while a lost or doubled unit still shows.
  std::vector<int> a = before, b = after;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  // Every unit is drawn where its new place is: the front row answers presses.
  for (int id : S().Ops().GetFirstRowUnitIds()) {
    int x = 0, y = 0;
    EXPECT_TRUE(game->UnitOnWindow(id, x, y)) << id;
  }
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
