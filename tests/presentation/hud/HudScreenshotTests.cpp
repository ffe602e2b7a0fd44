// Pictures of the interface for a person to look at: the playing bars and each panel, written
// next to the build's resources. The checks only make sure something was drawn where it belongs.

#include <gtest/gtest.h>

#include <filesystem>

#include "HudTestScene.h"
#include "support/PictureReference.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

std::filesystem::path ShotPath(const std::string& name) {
  const std::filesystem::path dir = Brindlemoor::Testing::BuiltResourcePath("../hud_screens");
  std::filesystem::create_directories(dir);
  return dir / (name + ".png");
}

// Saves the picture and checks it against its reference, hud_<name>.
void Shot(HudTestScene& h, const std::string& name) {
  EXPECT_TRUE(h.App->SaveScreenshot(ShotPath(name)));
  EXPECT_TRUE(Brindlemoor::Testing::MatchesReference("hud_" + name, Brindlemoor::Testing::ViewOf(h.App->LastFrame())));
}

// Brightness of the pixel at the widget's centre, 0 to 765.
int BrightnessAt(HudTestScene& h, const std::string& name) {
  int x = 0, y = 0;
  HudTestScene::CentreInWindow(h.Find(name), x, y);
  const Engine::Screenshot shot = h.App->Capture();
  const std::uint32_t p = shot.At(x, y);
  return static_cast<int>((p >> 24) & 0xff) + static_cast<int>((p >> 16) & 0xff) + static_cast<int>((p >> 8) & 0xff);
}

TEST(HudScreenshots, PlayingBarsAndEveryPanel) {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle(std::vector<Playthrough::LevelRecipe>(14, JammingLevel()));
  o.Level = 14;
  HudTestScene h(o);
  h.Click("PropBtn_2");  // grab: the banner and the tinted button
  h.Session->Props[0].Count = 0;
  h.Hud->ShowToast("Need 900 coins");
  h.Step(2);
  Shot(h, "playing");
  const int footerBefore = BrightnessAt(h, "PropBtn_0");

  h.Click("SettingsBtn");
  h.Step();
  Shot(h, "pause");
  EXPECT_LT(BrightnessAt(h, "PropBtn_0"), footerBefore);  // under the veil

  h.Click("LevelsStripBtn");
  h.Step();
  Shot(h, "levels");
  h.Click("CloseDrawerBtn");

  h.Session->Coins = 350;
  for (int id = 2; id <= 6; ++id) ASSERT_TRUE(h.Session->TryTapWarehouseUnit(id, true).Accepted);
  ASSERT_TRUE(h.StepUntil([&] { return h.Shown("FailModal"); }, 120));
  h.Step();
  Shot(h, "fail");

  h.Hud->ShowWinModal();
  h.Step();
  Shot(h, "win");
  EXPECT_GT(BrightnessAt(h, "NextLevelBtn"), 100);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

// Full size, level 1: every prop locked, the end-of-level boost badge on the speed button.
TEST(HudScreenshots, FullSizeLockedPropsAndTheBoostBadge) {
  HudSceneOptions o;
  o.Bundle = Playthrough::BuildGroup11Bundle({OneUnitLevel()});
  o.Width = 1080;
  o.Height = 1920;
  HudTestScene h(o);
  ASSERT_TRUE(h.Session->TryTapWarehouseUnit(1, false).Accepted);
  h.Click("PropBtn_0");  // locked: its toast
  h.Step(2);
  ASSERT_TRUE(h.Shown("AutoBoostBadge"));
  Shot(h, "playing_full_size");
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

// A tall phone with a notch above and a home bar below the safe area.
TEST(HudScreenshots, TallScreenWithInsets) {
  HudSceneOptions o;
  o.Width = 540;
  o.Height = 1200;
  HudTestScene h(o);
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 30, 540, 1125});  // 60 units below, 90 above
  h.Hud->ApplySafeAreaLayout(ComputePlayfieldLayout());
  h.Hud->ShowToast("Nothing to shuffle");
  h.Step(2);
  Shot(h, "tall_with_insets");
  // The top row keeps clear of the notch: its centre 90 + 76 units below the top at least.
  const Engine::Rect pill = h.Find("CoinPill")->GetComponent<Engine::RectTransform>()->ScreenRect();
  EXPECT_LE(pill.Y + pill.Height * 0.5f, 1200.0f - (90.0f + 76.0f) * 0.5f + 0.01f);
  const Engine::Rect footer = h.Find("FooterBg")->GetComponent<Engine::RectTransform>()->ScreenRect();
  EXPECT_NEAR(footer.Height, (60.0f + 114.0f) * 0.5f, 0.01f);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
