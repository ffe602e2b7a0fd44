// A level lost by pressing the wrong units, and the fail panel's revives.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/warehouse/PigState.h"
#include "GameDriver.h"
#include "support/LevelBundleBuilder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;
using Core::PigState;
using Core::SessionStatus;

class Loss : public ::testing::Test {
protected:
  void SetUp() override {
    // The game's own art, sound and settings; the level from the bundle above.
    for (const char* dir : {"Art", "Audio", "Config", "Materials"}) {
      std::filesystem::copy(Brindlemoor::Testing::BuiltResourcePath(dir), root.PathOf(dir),
                            std::filesystem::copy_options::recursive);
    }
    root.WriteFile("Levels/levels_bundle.bytes", Playthrough::BuildGroup11Bundle({Playthrough::WalledInLevel()}));
    game = std::make_unique<Game>(store.Path(), root.Path());
    game->Step();
    ASSERT_EQ(S().Board().CountRemainingBlocks(), 9);
  }
  void TearDown() override {
    EXPECT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    game.reset();
  }
  Core::GameSessionController& S() { return game->Session(); }

  // Presses the five units of colour 2 where they are drawn, and waits for the loss.
  void Jam() {
    for (const int id : S().Ops().GetFirstRowUnitIds()) {
      if (S().Ops().GetUnit(id)->Color != 2) continue;
      ASSERT_TRUE(game->PressUnit(id)) << id;
      ASSERT_NE(S().Ops().GetUnit(id)->State, PigState::InWarehouse) << id;
      game->Step(3);
    }
    ASSERT_TRUE(game->StepUntil([&] { return S().Status() == SessionStatus::ParkingFail; }, 120));
    game->Step(20);
  }
  int Parked() {
    int n = 0;
    for (const auto& [id, u] : S().Ops().UnitsById()) n += u.State == PigState::InTray;
    return n;
  }

  ScratchFolder root;
  ScratchFolder store;
  std::unique_ptr<Game> game;
};

TEST_F(Loss, FailPanelPaidReviveWithoutCoinsStaysWithAToastFreeReviveReturnsToPlay) {
  Jam();
  ASSERT_TRUE(game->Shown("FailModal"));
  game->Screenshot("fail_panel");
  EXPECT_EQ(Parked(), 5);

  // 100 coins do not buy a revive.
  ASSERT_TRUE(game->PressWidget("ReviveCoinBtn"));
  game->Step();
  EXPECT_TRUE(game->Shown("FailModal"));
  EXPECT_EQ(S().Status(), SessionStatus::ParkingFail);
  EXPECT_EQ(S().Coins, 100);
  EXPECT_TRUE(game->Shown("ToastTxt"));
  EXPECT_FALSE(game->TextOf("ToastTxt").empty());
  EXPECT_EQ(Parked(), 5);

  ASSERT_TRUE(game->PressWidget("ReviveFreeBtn"));
  EXPECT_FALSE(game->Shown("FailModal"));
  EXPECT_EQ(S().Status(), SessionStatus::Playing);
  EXPECT_EQ(Parked(), 3);
  EXPECT_GT(game->Tray().BulletCount(), 0) << "the removed units' ammunition was not fired";
  game->Step(60);
  // Their shots took the walled-in block.
  EXPECT_EQ(S().Board().CountRemainingBlocksByColor()[2], 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
