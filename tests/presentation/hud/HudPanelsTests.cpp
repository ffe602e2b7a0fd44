// The pause, level-choice, win and fail panels, opened and answered by clicks, and the pause
// flag they set or leave alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/KeyValueStore.h"

#include "HudTestScene.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Core::SessionStatus;

// A level of the jamming kind, lost: the fail panel is up.
void LoseTheLevel(HudTestScene& h) {
  // Five units are sent out, as many as the tray has slots, and that jams it. A failed ASSERT in
  // here returns from this helper and not from the test that called it.
  for (int id = 2; id <= 6; ++id) ASSERT_TRUE(h.Session->TryTapWarehouseUnit(id, true).Accepted);
  ASSERT_TRUE(h.StepUntil([&] { return h.Session->Status() == SessionStatus::ParkingFail; }, 120));
  // One more step after the status changes, so that the HUD has had a frame to react before the
  // panel is checked.
  h.Step();
  ASSERT_TRUE(h.Shown("FailModal"));
}

// A bundle with this single level, so the scene's first level is the jamming one and LoseTheLevel
// can be called straight away.
HudSceneOptions Jamming() {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle({JammingLevel()});
  return o;
}

// Which panels each operation shows or hides, and what it does to the pause flag, starting
// from every panel shown so that "unchanged" is visible.
TEST(HudPanels, EachOperationSetsPanelsAndThePauseFlagAsItsRowSays) {
  // For a panel, On and Same both mean visible afterwards, because every panel starts shown. For
  // the pause flag all three differ, because each row runs once from false and once from true.
  enum Keep { Off, On, Same };  // hidden or cleared, shown or set, unchanged
  struct Row {
    const char* Op;
    // A member pointer lets one loop drive all five operations, so an operation added to the table
    // must take no arguments and return nothing.
    void (GameHudController::*Call)();
    Keep Pause, Win, Fail, Levels, Paused;
  };
  const Row rows[] = {
      {"OpenPauseModal", &GameHudController::OpenPauseModal, On, Same, Same, Off, On},
      {"OpenLevelsModal", &GameHudController::OpenLevelsModal, Off, Same, Same, On, On},
      {"HideModals", &GameHudController::HideModals, Off, Off, Off, Off, Off},
      {"ShowWinModal", &GameHudController::ShowWinModal, Off, On, Off, Off, Same},
      {"ShowFailModal", &GameHudController::ShowFailModal, Off, Off, On, Off, Same},
  };
  HudTestScene h;
  // The order must match that of the Keep fields Pause, Win, Fail and Levels, since the loop below
  // pairs names and expectations by index.
  const char* panels[] = {"PauseModal", "WinModal", "FailModal", "LevelsModal"};
  for (const Row& row : rows) {
    for (const bool pausedBefore : {false, true}) {
      // Shown again before every run, as the operation before has hidden some of them.
      for (const char* p : panels) h.Find(p)->SetActive(true);
      h.Paused = pausedBefore;
      (h.Hud->*row.Call)();
      const Keep expected[] = {row.Pause, row.Win, row.Fail, row.Levels};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.Shown(panels[i]), expected[i] != Off) << row.Op << " " << panels[i];
      }
      // ShowWinModal is Same: it must give true from true and false from false. HideModals is Off
      // and must give false from both.
      EXPECT_EQ(h.Paused, row.Paused == Same ? pausedBefore : row.Paused == On) << row.Op << " " << pausedBefore;
    }
  }
}

TEST(HudPauseModal, StopsTheSessionWhileTheToastRunsOut) {
  HudTestScene h;
  h.Click("PropBtn_1");  // locked at level 1: a toast
  ASSERT_TRUE(h.Shown("Toast"));

  h.Click("SettingsBtn");
  ASSERT_TRUE(h.Shown("PauseModal"));
  EXPECT_TRUE(h.Paused);
  // The session's tick count is the measure of the pause: it must not move over the next 125
  // steps, though the HUD goes on running and the toast times out in that span.
  const int ticks = h.Ticks;
  h.Step(125);
  EXPECT_EQ(h.Ticks, ticks);
  EXPECT_FALSE(h.Shown("Toast"));

  h.Click("ResumeBtn");
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_FALSE(h.Paused);
  h.Step(3);
  // Resuming has to restart the ticks as well as clear the flag.
  EXPECT_GT(h.Ticks, ticks);
}

TEST(HudPauseModal, TheLevelStripSwapsPanelsAndStaysPausedUntilClosed) {
  HudTestScene h;
  h.Click("SettingsBtn");
  h.Click("LevelsStripBtn");
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_TRUE(h.Shown("LevelsModal"));
  // Swapping one panel for the other must not let the session run in between, so the flag is still
  // set here and is cleared on closing.
  EXPECT_TRUE(h.Paused);
  EXPECT_EQ(h.StringOf("DrawerGroup"), "Active: Group 11 (Classic Hard)  |  Lv.1");

  h.Click("CloseDrawerBtn");
  EXPECT_FALSE(h.Shown("LevelsModal"));
  EXPECT_FALSE(h.Paused);

  // The corner cross closes both panels too.
  h.Click("SettingsBtn");
  h.Click("PauseClose");
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_FALSE(h.Paused);
  h.Click("SettingsBtn");
  h.Click("LevelsStripBtn");
  h.Click("DrawerClose");
  EXPECT_FALSE(h.Shown("LevelsModal"));
  EXPECT_FALSE(h.Paused);
}

TEST(HudPauseModal, RestartStartsTheLevelAgainAndResumes) {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle({OneUnitLevel()});
  HudTestScene h(o);
  // Sends out the level's one unit, so that finding a unit in the warehouse at the end can come
  // only from the restart.
  ASSERT_TRUE(h.Session->TryTapWarehouseUnit(1, true).Accepted);
  h.Click("SettingsBtn");
  h.Click("PauseRestartBtn");
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_FALSE(h.Paused);
  EXPECT_TRUE(h.Session->Ops().HasAnyWarehouseUnits());  // the tapped unit is back in line
}

TEST(HudSwitches, EachSwitchFlipsItsSettingAndItsSlash) {
  HudTestScene h;
  h.Click("SettingsBtn");
  struct Case {
    const char* Toggle;
    // Getter for the setting, read after each click to show that the switch reached the audio
    // controller and did not just redraw itself.
    bool (AudioController::*On)() const;
    const char* Key;
  };
  const Case cases[] = {
      {"MusicToggle", &AudioController::BgmEnabled, "kvr_bgm"},
      {"SfxToggle", &AudioController::SfxEnabled, "kvr_sfx"},
      {"VibToggle", &AudioController::VibrationEnabled, "kvr_vib"},
  };
  for (const Case& c : cases) {
    // The slash marks a setting that is off, and all three settings start on.
    EXPECT_FALSE(h.Find(c.Toggle, "Slash")->ActiveSelf()) << c.Toggle;
    h.Click(c.Toggle);
    EXPECT_FALSE((h.Audio->*c.On)()) << c.Toggle;
    EXPECT_TRUE(h.Find(c.Toggle, "Slash")->ActiveSelf()) << c.Toggle;
    // The fallback of -1 tells a stored 0 apart from a key that was not written at all.
    EXPECT_EQ(Engine::KeyValueStore::Current().GetInt(c.Key, -1), 0) << c.Toggle;
    // A second click must restore the setting and hide the slash again, which shows the switch
    // toggles both ways.
    h.Click(c.Toggle);
    EXPECT_TRUE((h.Audio->*c.On)()) << c.Toggle;
    EXPECT_FALSE(h.Find(c.Toggle, "Slash")->ActiveSelf()) << c.Toggle;
  }
  // Six clicks on switches later the panel is still open: a switch does not count as an answer to
  // it.
  EXPECT_TRUE(h.Shown("PauseModal"));
}

TEST(HudFailModal, APaidReviveWithoutCoinsKeepsThePanelOpen) {
  HudTestScene h(Jamming());
  LoseTheLevel(h);
  EXPECT_FALSE(h.Paused);  // the loss stops the session on its own
  // The scene starts with 100 coins against a price of 900, so the paid revive below is bound to
  // be refused.
  EXPECT_EQ(h.StringOf("FailInfo"), "Tray Full! Clear 2 pigs to continue.\nCoins: 100");
  EXPECT_EQ(h.StringOf("ReviveCoinBtn", "Label"), "Revive (900)");

  h.Click("ReviveCoinBtn");
  EXPECT_TRUE(h.Shown("FailModal"));
  // A refused revive changes nothing in the session: still lost, still 100 coins. The toast is the
  // one visible answer.
  EXPECT_EQ(h.Session->Status(), SessionStatus::ParkingFail);
  EXPECT_EQ(h.Session->Coins, 100);
  EXPECT_TRUE(h.Shown("Toast"));
  EXPECT_EQ(h.StringOf("ToastTxt"), "Need 900 coins");
}

TEST(HudFailModal, ThePanelShowsTheBalanceItOpensWith) {
  HudTestScene h(Jamming());
  // Changed after the panel was built but before the loss, so a balance written once at building
  // time would show up as the old 100.
  h.Session->Coins = 350;
  LoseTheLevel(h);
  const std::string info = h.StringOf("FailInfo");
  // Takes all that follows the first line break. With no break, npos + 1 wraps to 0 and the whole
  // text is compared, which fails as it should.
  EXPECT_EQ(info.substr(info.find('\n') + 1), "Coins: 350");
  // Exactly one break means the balance line was put in once and not added to an earlier one.
  EXPECT_EQ(std::count(info.begin(), info.end(), '\n'), 1);
}

TEST(HudFailModal, APaidReviveWithCoinsAndAFreeOneReturnToPlay) {
  for (const bool paid : {true, false}) {
    HudTestScene h(Jamming());
    if (paid) h.Session->Coins = 950;
    LoseTheLevel(h);
    h.Click(paid ? "ReviveCoinBtn" : "ReviveFreeBtn");
    EXPECT_FALSE(h.Shown("FailModal")) << paid;
    EXPECT_EQ(h.Session->Status(), SessionStatus::Playing) << paid;
    // Paying takes 900 from 950 and leaves 50; the free revive leaves the starting 100 alone.
    EXPECT_EQ(h.Session->Coins, paid ? 50 : 100) << paid;
    // The tray was full, and the revive takes out two units, the number the panel's text promises.
    EXPECT_EQ(h.Session->Ops().CountAvailableSlots(), 2) << paid;
    EXPECT_FALSE(h.Paused);
  }
}

TEST(HudFailModal, TheTextsFollowTheRevivesOwnRules) {
  HudSceneOptions o = Jamming();
  Core::ArtConfigData art;
  art.ReviveDiscRemoveCount = 1;
  o.Art = art;
  HudTestScene h(o);
  // Before any loss the panel holds a general text, which must already use the configured count
  // and the singular "pig".
  EXPECT_EQ(h.StringOf("FailInfo"), "Clear 1 pig & matching pixels to continue!");
  LoseTheLevel(h);
  EXPECT_EQ(h.StringOf("FailInfo"), "Tray Full! Clear 1 pig to continue.\nCoins: 100");
  h.Click("ReviveFreeBtn");
  EXPECT_EQ(h.Session->Ops().CountAvailableSlots(), 1);  // one unit went, as the panel said
}

TEST(HudFailModal, RestartFromTheFailPanelPlaysTheLevelAgain) {
  HudTestScene h(Jamming());
  LoseTheLevel(h);
  h.Click("RetryBtn");
  EXPECT_FALSE(h.Shown("FailModal"));
  EXPECT_EQ(h.Session->Status(), SessionStatus::Playing);
  // A restart empties the whole tray of five, where a revive would free two slots.
  EXPECT_EQ(h.Session->Ops().CountAvailableSlots(), 5);
}

TEST(HudWinModal, ShowsTheLevelAndRewardAndNextLevelStartsTheNext) {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle({OneUnitLevel(), OneUnitLevel()});
  HudTestScene h(o);
  ASSERT_TRUE(h.Session->TryTapWarehouseUnit(1, true).Accepted);
  // The win is not immediate: the unit has to finish its work first, for which up to 1800 steps
  // are allowed.
  ASSERT_TRUE(h.StepUntil([&] { return h.Session->Status() == SessionStatus::Won; }, 60 * 30));
  h.Step();
  ASSERT_TRUE(h.Shown("WinModal"));
  EXPECT_FALSE(h.Paused);
  EXPECT_EQ(h.StringOf("WinSub"), "Level 1 Cleared! (+100 Coins)");
  // The starting 100 plus the 100 the panel announces, so the reward is paid by the time the panel
  // is up and not on the click.
  EXPECT_EQ(h.Session->Coins, 200);

  // Compared as a difference, since the scene may have started levels before this point. One click
  // must cause exactly one start.
  const int starts = h.StartLevelCalls;
  h.Click("NextLevelBtn");
  EXPECT_EQ(h.StartLevelCalls, starts + 1);
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 2);
  EXPECT_EQ(h.Session->Status(), SessionStatus::Playing);
  EXPECT_FALSE(h.Shown("WinModal"));
  EXPECT_EQ(h.StringOf("LevelTxt"), "Level 2");
}

TEST(HudWinModal, NamesTheLevelWonAndLeavesThePauseFlagAlone) {
  HudTestScene h;
  h.StartLevel(11, 7);
  // Called directly, without winning, so the text has to come from the session's current level, 7,
  // and the pause flag can be seen to stay clear.
  h.Hud->ShowWinModal();
  EXPECT_EQ(h.StringOf("WinSub"), "Level 7 Cleared! (+100 Coins)");
  EXPECT_FALSE(h.Paused);
  // Over an open pause panel the win panel takes its place, and the flag stays set.
  h.Hud->HideModals();
  h.Click("SettingsBtn");
  h.Hud->ShowWinModal();
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_TRUE(h.Shown("WinModal"));
  EXPECT_TRUE(h.Paused);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
