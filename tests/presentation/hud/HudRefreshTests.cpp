// What the widgets show, when they are updated, and what the bar and level-choice buttons do.

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "HudTestScene.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Core::PropType;
using Engine::Color;

// An empty parent means a search of the whole scene; otherwise the name is looked up under that
// parent, which is needed for parts such as Badge that every prop button has. A missing object is
// reported by an EXPECT, because ASSERT cannot be used in a function that returns a value.
Engine::Image* ImageOf(HudTestScene& h, const std::string& parent, const std::string& name) {
  Engine::GameObject* go = parent.empty() ? h.Find(name) : h.Find(parent, name);
  EXPECT_NE(go, nullptr) << parent << "/" << name;
  return go != nullptr ? go->GetComponent<Engine::Image>() : nullptr;
}

// Goes the player's way, through the pause panel and its level strip, so the pause flag is set
// when the level choice opens. Tests that then check the flag is clear depend on that.
void OpenLevelChoice(HudTestScene& h) {
  h.Click("SettingsBtn");
  h.Click("LevelsStripBtn");
  ASSERT_TRUE(h.Shown("LevelsModal"));
}

TEST(HudRefresh, UpdatesOnlyWhenADisplayedValueChanges) {
  HudTestScene h;
  // The first steps may still bring widgets up to date, so the count is taken after them and
  // compared by difference.
  h.Step(2);
  const int settled = h.Hud->WidgetUpdateCount();
  h.Step(2);
  // Steps in which nothing shown has changed must not count as updates.
  EXPECT_EQ(h.Hud->WidgetUpdateCount(), settled);

  // The vibration switch alone is enough, and its slash follows without a forced refresh.
  h.Audio->ToggleVibration();
  h.Step();
  EXPECT_EQ(h.Hud->WidgetUpdateCount(), settled + 1);
  EXPECT_TRUE(h.Find("VibToggle", "Slash")->ActiveSelf());
  // The new value has to be remembered: a HUD that kept comparing with the old one would update
  // again on this step.
  h.Step();
  EXPECT_EQ(h.Hud->WidgetUpdateCount(), settled + 1);

  // Coins are polled too.
  h.Session->Coins = 4321;
  h.Step();
  EXPECT_EQ(h.StringOf("CoinTxt"), "4321");
  EXPECT_EQ(h.Hud->WidgetUpdateCount(), settled + 2);
}

// Two different words share "Super Hard". The ordinary level and a word the HUD does not know both
// show nothing, so raw text from the level data does not reach the player.
TEST(HudRefresh, DifficultyWordsShowInEnglish) {
  const std::vector<std::string> words = {"普通", "困难", "超难", "超困难", "不明"};
  const std::vector<std::string> shown = {"", "Hard", "Super Hard", "Super Hard", ""};
  HudSceneOptions o;
  // One level for each word, in the same order, so level i + 1 carries words[i].
  o.Bundle = BundleWithDifficulties(std::vector<Playthrough::LevelRecipe>(words.size(), OneUnitLevel()), words);
  HudTestScene h(o);
  for (std::size_t i = 0; i < words.size(); ++i) {
    h.StartLevel(11, static_cast<int>(i) + 1);
    h.Step();
    EXPECT_EQ(h.StringOf("DiffTxt"), shown[i]) << words[i];
    EXPECT_EQ(h.StringOf("LevelTxt"), "Level " + std::to_string(i + 1));
  }
}

TEST(HudRefresh, LockedPropsShowTheirUnlockLevelOnAGreyBadge) {
  HudTestScene h;  // level 1
  // Unlock levels of the four props by button index. Other tests pick their level from these: 14
  // is enough for button 2, 18 for all four.
  const char* expected[] = {"Lv6", "Lv8", "Lv14", "Lv18"};
  for (int i = 0; i < 4; ++i) {
    const std::string button = "PropBtn_" + std::to_string(i);
    EXPECT_TRUE(h.Find(button, "Lock")->ActiveSelf()) << button;
    Engine::Text* label = h.Find(button, "BadgeTxt")->GetComponent<Engine::Text>();
    EXPECT_EQ(label->String, expected[i]);
    // The unlock text is set at 18, smaller than the 24 used for a charge count.
    EXPECT_EQ(label->FontSize, 18);
    EXPECT_EQ(ImageOf(h, button, "Badge")->Color, (Color{0.45f, 0.45f, 0.48f, 1.0f}));
    // Compares sprites by pointer, so the name and the borders must be the same as those the HUD
    // asks for.
    EXPECT_EQ(ImageOf(h, "", button)->Sprite,
              AtlasRegistry::Instance().GetSlicedSprite("UI_道具按钮_未解锁_full", {42, 42, 42, 42}));
  }
}

TEST(HudRefresh, UnlockedPropsShowTheirChargesOrAPlus) {
  HudTestScene h;
  h.StartLevel(11, 18);  // every prop unlocked, one charge each
  // Written straight into the session, so it takes the step below for the HUD to notice. Prop 1 is
  // then unlocked but empty, the case that shows a plus.
  h.Session->Props[1].Count = 0;
  h.Step();
  AtlasRegistry& atlas = AtlasRegistry::Instance();
  for (int i = 0; i < 4; ++i) {
    const std::string button = "PropBtn_" + std::to_string(i);
    EXPECT_FALSE(h.Find(button, "Lock")->ActiveSelf()) << button;
    EXPECT_EQ(ImageOf(h, "", button)->Sprite, atlas.GetSlicedSprite("UI_道具按钮_full", {42, 42, 42, 42}));
    Engine::Image* badge = ImageOf(h, button, "Badge");
    Engine::Text* label = h.Find(button, "BadgeTxt")->GetComponent<Engine::Text>();
    // The grey of the locked state must be taken off again, or the badge art would stay darkened
    // after unlocking.
    EXPECT_EQ(badge->Color, Color::White()) << button;
    if (i == 1) {
      EXPECT_EQ(badge->Sprite, atlas.GetSprite("UI_添加角标_full"));
      // The plus is part of the badge picture, so the text is emptied and no "0" is drawn over it.
      EXPECT_EQ(label->String, "");
    } else {
      EXPECT_EQ(badge->Sprite, atlas.GetSprite("UI_数量角标_full"));
      EXPECT_EQ(label->String, "1");
      EXPECT_EQ(label->FontSize, 24);
    }
  }
}

TEST(HudRefresh, GrabShowsTheBannerAndTintsItsButtonUntilCancelled) {
  HudTestScene h;
  h.StartLevel(11, 14);
  h.Step();
  // Throws away the sounds made so far, so that the click found below belongs to the prop button.
  h.TakeSounds();
  h.Click("PropBtn_2");
  // An ASSERT, as the banner, tint and cancel checks below mean nothing unless the selection has
  // begun.
  ASSERT_EQ(h.Session->ActiveSelectionProp(), PropType::Grab);
  EXPECT_TRUE(h.Shown("SelectionBanner"));
  EXPECT_EQ(h.StringOf("BannerTxt"), "GRAB: Tap any pig in the queue");
  EXPECT_EQ(ImageOf(h, "", "PropBtn_2")->Color, (Color{1.0f, 0.92f, 0.55f, 1.0f}));
  // Only the chosen button is tinted; its neighbour is checked to stay white.
  EXPECT_EQ(ImageOf(h, "", "PropBtn_0")->Color, Color::White());
  EXPECT_TRUE(HudTestScene::Has(h.TakeSounds(), "sfx_ui_click"));

  h.Click("CancelPropBtn");
  EXPECT_EQ(h.Session->ActiveSelectionProp(), PropType::None);
  EXPECT_FALSE(h.Shown("SelectionBanner"));
  EXPECT_EQ(ImageOf(h, "", "PropBtn_2")->Color, Color::White());
  // Choosing the prop does not spend its charge, so cancelling has nothing to give back.
  EXPECT_EQ(h.Session->Props[2].Count, 1);  // nothing was grabbed

  // A second press on the button cancels as well.
  h.StartLevel(11, 18);
  h.Step();
  h.Click("PropBtn_3");
  EXPECT_EQ(h.StringOf("BannerTxt"), "SUPER PIG: Tap any color on board or queue");
  h.Click("PropBtn_3");
  EXPECT_FALSE(h.Shown("SelectionBanner"));
}

TEST(HudRefresh, TheSpeedButtonSwitchesAndTheBoostBadgeShowsItsFactor) {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle({OneUnitLevel()});
  HudTestScene h(o);
  AtlasRegistry& atlas = AtlasRegistry::Instance();
  // Fetched once and read after every click: the HUD changes the sprite on this same image and
  // does not rebuild the button.
  Engine::Image* speed = ImageOf(h, "", "SpeedBtn");
  EXPECT_EQ(speed->Sprite, atlas.GetSprite("KX_主游戏模块_界面_加速按钮组_未激活"));
  h.Click("SpeedBtn");
  EXPECT_FLOAT_EQ(h.Session->Hamal().ManualSpeedMultiplier, 2.0f);
  EXPECT_EQ(speed->Sprite, atlas.GetSprite("KX_主游戏模块_界面_加速按钮组_激活"));
  // The badge belongs to the automatic boost, so doubling the speed by hand must not bring it up.
  EXPECT_FALSE(h.Shown("AutoBoostBadge"));
  h.Click("SpeedBtn");
  EXPECT_FLOAT_EQ(h.Session->Hamal().ManualSpeedMultiplier, 1.0f);

  // Sending the last unit out of the warehouse applies the end-of-level boost (3.22).
  ASSERT_TRUE(h.Session->TryTapWarehouseUnit(1, false).Accepted);
  h.Step();
  ASSERT_TRUE(h.Session->Hamal().PostExitSpeedBoostApplied());
  EXPECT_TRUE(h.Shown("AutoBoostBadge"));
  // The factor is shown as a whole number: 3.22 goes through RoundHalfToEven and becomes 3.
  EXPECT_EQ(h.StringOf("BoostTxt"), "3x");
  // The manual factor was set back to 1 above, so the active picture here comes from the boost
  // alone.
  EXPECT_EQ(speed->Sprite, atlas.GetSprite("KX_主游戏模块_界面_加速按钮组_激活"));
}

TEST(HudRefresh, BoostFactorsRoundHalfToEven) {
  // Exact halves go to the even neighbour: 2.5 to 2, 3.5 to 4 and 0.5 to 0. 2.51 is past the half
  // and goes up to 3, which rules out simply cutting off the fraction.
  const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {3.22f, 3}, {2.51f, 3}, {1.0f, 1}, {0.5f, 0}};
  for (auto [value, expected] : cases) EXPECT_EQ(GameHudController::RoundHalfToEven(value), expected) << value;
}

TEST(HudLevelChoice, PreviousLevelAtOneStaysAtOne) {
  HudTestScene h;
  OpenLevelChoice(h);
  const int starts = h.StartLevelCalls;
  h.Click("PrevLvBtn");
  // At level 1 the button still starts a level, the same one again. The number is held at 1, while
  // the panel closes and the pause ends as after any other choice.
  EXPECT_EQ(h.StartLevelCalls, starts + 1);
  EXPECT_EQ(h.Session->CurrentGroupId(), 11);
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 1);
  EXPECT_FALSE(h.Shown("LevelsModal"));
  EXPECT_FALSE(h.Paused);

  // Up to level 2 and back to 1 shows that the hold at 1 does not stop ordinary steps in either
  // direction.
  OpenLevelChoice(h);
  h.Click("NextLvBtn");
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 2);
  OpenLevelChoice(h);
  h.Click("PrevLvBtn");
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 1);
}

TEST(HudLevelChoice, TheGroupSwitchCyclesElevenFourOne) {
  HudTestScene h;
  // Starts at level 9, so that the return to level 1 on the first switch can be seen.
  h.StartLevel(11, 9);
  const std::pair<int, const char*> cycle[] = {
      {4, "Active: Group 4 (With Pipes)  |  Lv.1"},
      {1, "Active: Group 1 (Easy Intro)  |  Lv.1"},
      {11, "Active: Group 11 (Classic Hard)  |  Lv.1"},
  };
  for (auto [group, line] : cycle) {
    OpenLevelChoice(h);
    h.Click("SwitchGrpBtn");
    EXPECT_EQ(h.Session->CurrentGroupId(), group);
    EXPECT_EQ(h.Session->CurrentLevelNumber(), 1);
    EXPECT_FALSE(h.Shown("LevelsModal"));  // the level start hides it
    // Read after the panel is hidden: its line follows the level start and does not wait for the
    // next opening.
    EXPECT_EQ(h.StringOf("DrawerGroup"), line);
  }
}

TEST(HudLevelChoice, PresetsStartTheirLevel) {
  HudTestScene h;
  // The table and the buttons share an index, so Preset_7 must start the group held in entry 7.
  const GameHudController::LevelPreset& last = GameHudController::LevelPresets[7];
  EXPECT_EQ(h.StringOf("Preset_7", "Label"), "G4 Lv120: Pipe");
  const auto* rt = h.Find("Preset_7")->GetComponent<Engine::RectTransform>();
  EXPECT_FLOAT_EQ(rt->AnchorMin.X, 0.73f);
  // Compared with a tolerance, as the anchor may be the result of float arithmetic and need not
  // equal the literal exactly.
  EXPECT_NEAR(rt->AnchorMin.Y, 0.185f, 1e-6f);
  EXPECT_EQ(rt->Owner()->Parent()->Name(), "LevelsCream");

  OpenLevelChoice(h);
  h.Click("Preset_7");
  EXPECT_EQ(h.Session->CurrentGroupId(), last.GroupId);
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 120);
  EXPECT_FALSE(h.Shown("LevelsModal"));
  EXPECT_FALSE(h.Paused);
  OpenLevelChoice(h);
  // A second preset, from another group, shows that each button carries its own entry and not the
  // last one in the table.
  h.Click("Preset_5");
  EXPECT_EQ(h.Session->CurrentGroupId(), 1);
  EXPECT_EQ(h.Session->CurrentLevelNumber(), 46);
}

TEST(HudLevelChoice, TheSandboxGivesCoinsAndChargesEachTimeItTurnsOn) {
  HudTestScene h;
  // More than the sandbox hands out, to show that a larger stock is not cut down.
  h.Session->Props[0].Count = 7;
  OpenLevelChoice(h);
  EXPECT_EQ(h.StringOf("SandboxBtn", "Label"), "Sandbox Props: OFF");
  h.Click("SandboxBtn");
  EXPECT_TRUE(h.Session->SandboxPropsUnlocked);
  // The starting 100 plus a gift of 2000.
  EXPECT_EQ(h.Session->Coins, 2100);
  EXPECT_EQ(h.Session->Props[0].Count, 7);
  // This prop had fewer than five charges and is brought up to five, while prop 0 keeps its seven.
  EXPECT_EQ(h.Session->Props[3].Count, 5);
  EXPECT_EQ(h.StringOf("SandboxBtn", "Label"), "Sandbox Props: ON");
  EXPECT_EQ(h.StringOf("CoinTxt"), "2100");
  EXPECT_FALSE(h.Find("PropBtn_3", "Lock")->ActiveSelf());  // unlocked at level 1
  EXPECT_EQ(h.StringOf("PropBtn_3", "BadgeTxt"), "5");

  h.Click("SandboxBtn");
  EXPECT_FALSE(h.Session->SandboxPropsUnlocked);
  // Switching off locks the props again but takes no coins back.
  EXPECT_EQ(h.Session->Coins, 2100);
  EXPECT_TRUE(h.Find("PropBtn_3", "Lock")->ActiveSelf());
  h.Click("SandboxBtn");
  // Each switch to ON adds another 2000, so 2100 becomes 4100; the gift is not limited to the
  // first time.
  EXPECT_EQ(h.Session->Coins, 4100);
  EXPECT_TRUE(h.Shown("LevelsModal"));  // the switch keeps the panel open
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
