// The always-present bars: where they sit inside the safe area, the toast's timing, and which
// presses the interface keeps from the world.

#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "engine/ui/Image.h"
#include "HudTestScene.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Engine::Vector2;

Vector2 PositionOf(HudTestScene& h, const std::string& name) {
  Engine::GameObject* go = h.Find(name);
  EXPECT_NE(go, nullptr) << name;
  return go != nullptr ? go->GetComponent<Engine::RectTransform>()->AnchoredPosition : Vector2{-9999, -9999};
}

struct Placement {
  const char* Name;
  Vector2 At1920;        // no insets
  Vector2 AtInset60;     // 60 units below the safe area
};

TEST(HudLayout, BarsFollowTheTopRowAndTheBottomInset) {
  HudTestScene h;
  const Placement table[] = {
      {"CoinPill", {152, -165.12f}, {152, -165.12f}},
      {"LevelTxt", {0, -165.12f}, {0, -165.12f}},
      {"DiffTxt", {0, -205.12f}, {0, -205.12f}},
      {"SpeedBtn", {-134, -165.12f}, {-134, -165.12f}},
      {"Toast", {0, -261.12f}, {0, -261.12f}},
      {"PropBtn_0", {0, 100}, {0, 160}},
      {"PropBtn_3", {0, 100}, {0, 160}},
      {"SettingsBtn", {0, 94}, {0, 154}},
      {"SelectionBanner", {0, 232}, {0, 292}},
  };

  h.Hud->ApplySafeAreaLayout(ComputePlayfieldLayoutFor(1080, 1920, 0, 0, 1080, 1920));
  for (const Placement& p : table) {
    const Vector2 at = PositionOf(h, p.Name);
    EXPECT_NEAR(at.X, p.At1920.X, 1e-3f) << p.Name;
    EXPECT_NEAR(at.Y, p.At1920.Y, 1e-3f) << p.Name;
  }
  EXPECT_FLOAT_EQ(h.Find("FooterBg")->GetComponent<Engine::RectTransform>()->SizeDelta.Y, 114.0f);

  // The safe area starts 60 pixels up a 1080-wide screen: 60 design units.
  h.Hud->ApplySafeAreaLayout(ComputePlayfieldLayoutFor(1080, 1920, 0, 60, 1080, 1860));
  for (const Placement& p : table) {
    const Vector2 at = PositionOf(h, p.Name);
    EXPECT_NEAR(at.X, p.AtInset60.X, 1e-3f) << p.Name;
    EXPECT_NEAR(at.Y, p.AtInset60.Y, 1e-3f) << p.Name;
  }
  EXPECT_FLOAT_EQ(h.Find("FooterBg")->GetComponent<Engine::RectTransform>()->SizeDelta.Y, 174.0f);
}

TEST(HudLayout, OnAFullSizeScreenCanvasUnitsArePixels) {
  HudSceneOptions o;
  o.Width = 1080;
  o.Height = 1920;
  HudTestScene h(o);
  struct Case {
    const char* Name;
    float CentreX, CentreY, W, H;
  };
  const Case cases[] = {
      {"CoinPill", 152, 1920 - 165.12f, 204, 66},
      {"SpeedBtn", 1080 - 134, 1920 - 165.12f, 194, 84},
      {"PropBtn_2", 0.512f * 1080, 100, 186, 186},
      {"SettingsBtn", 0.892f * 1080, 94, 112, 112},
      {"FooterBg", 540, 57, 1080, 114},
  };
  for (const Case& c : cases) {
    const Engine::Rect r = h.Find(c.Name)->GetComponent<Engine::RectTransform>()->ScreenRect();
    EXPECT_NEAR(r.X + r.Width * 0.5f, c.CentreX, 0.01f) << c.Name;
    EXPECT_NEAR(r.Y + r.Height * 0.5f, c.CentreY, 0.01f) << c.Name;
    EXPECT_NEAR(r.Width, c.W, 0.01f) << c.Name;
    EXPECT_NEAR(r.Height, c.H, 0.01f) << c.Name;
  }
}

TEST(HudLayout, AnUnsetLayoutIsComputedFromTheScreen) {
  HudTestScene h;  // 540 x 960: two design units a pixel
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 30, 540, 930});
  h.Hud->ApplySafeAreaLayout(PlayfieldLayout{});
  EXPECT_NEAR(PositionOf(h, "PropBtn_1").Y, 160.0f, 1e-3f);
  EXPECT_NEAR(PositionOf(h, "CoinPill").Y, -165.12f, 1e-3f);

  // On the screen, the prop buttons stand on the inset: their centre 160 units up, 80 pixels.
  h.Step();
  const Engine::Rect r = h.Find("PropBtn_1")->GetComponent<Engine::RectTransform>()->ScreenRect();
  EXPECT_NEAR(r.Y + r.Height * 0.5f, 80.0f, 0.5f);
  EXPECT_NEAR(r.Width, 93.0f, 0.5f);
}

TEST(HudToast, LastsTwoSecondsOfRealTimeFromTheLatestMessage) {
  HudTestScene h;
  h.Hud->ShowToast("first");
  EXPECT_TRUE(h.Shown("Toast"));
  h.Step(90);  // 1.5 s
  h.Hud->ShowToast("second");
  EXPECT_EQ(h.StringOf("ToastTxt"), "second");
  h.Step(110);  // 1.83 s after the second
  EXPECT_TRUE(h.Shown("Toast"));
  h.Step(12);
  EXPECT_FALSE(h.Shown("Toast"));
}

TEST(HudToast, ALockedPropSaysWhenItUnlocksWithTheShakeSound) {
  HudTestScene h;  // level 1: every prop locked
  h.TakeSounds();
  h.Click("PropBtn_0");
  EXPECT_TRUE(h.Shown("Toast"));
  EXPECT_EQ(h.StringOf("ToastTxt"), "Unlocks at Level 6");
  const auto sounds = h.TakeSounds();
  EXPECT_TRUE(HudTestScene::Has(sounds, "sfx_locked_shake"));
  h.Click("PropBtn_3");
  EXPECT_EQ(h.StringOf("ToastTxt"), "Unlocks at Level 18");
}

TEST(HudHits, ThePillKeepsItsPressFromTheWorldTheFooterDoesNot) {
  HudTestScene h;
  Engine::EventSystem* events = Engine::EventSystem::Current();
  ASSERT_NE(events, nullptr);

  int x = 0, y = 0;
  HudTestScene::CentreInWindow(h.Find("CoinPill"), x, y);
  const int height = Engine::Screen::Height();
  EXPECT_TRUE(events->IsPointerOverUI({static_cast<float>(x), static_cast<float>(height - y)}));
  // The coin text on the pill takes no hits of its own, yet the pill under it does.
  HudTestScene::CentreInWindow(h.Find("CoinTxt"), x, y);
  EXPECT_TRUE(events->IsPointerOverUI({static_cast<float>(x), static_cast<float>(height - y)}));

  // Between the first two prop buttons, low on the footer strip: 245 and 30 design units.
  const float scale = static_cast<float>(Engine::Screen::Width()) / 1080.0f;
  const Vector2 footerGap{245.0f * scale, 30.0f * scale};
  EXPECT_FALSE(events->IsPointerOverUI(footerGap));

  // A real press there reaches the world's input and is not over the interface.
  Engine::EventInjector::MouseDown(static_cast<int>(footerGap.X), height - static_cast<int>(footerGap.Y));
  h.Step();
  ASSERT_EQ(Engine::Input::Presses().size(), 1u);
  EXPECT_FALSE(events->IsPointerOverUI(Engine::Input::Presses()[0]));
  Engine::EventInjector::MouseUp(static_cast<int>(footerGap.X), height - static_cast<int>(footerGap.Y));
  h.Step();

  // An open panel's veil covers everything, the footer included.
  h.Click("SettingsBtn");
  ASSERT_TRUE(h.Shown("PauseModal"));
  EXPECT_TRUE(events->IsPointerOverUI(footerGap));
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
