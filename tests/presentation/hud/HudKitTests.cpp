// The widget kit, the canvas, binding without a host, binding twice, and the look without art.

#include <gtest/gtest.h>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "HudTestScene.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Engine::Color;
using Engine::TextAnchor;

// Makes an opaque white sprite for the fitting tests: four bytes a pixel, all 255, with the pivot
// in the middle, one pixel to a unit and a 20 pixel border on each side. The fixed border and the
// chosen size are what ApplySliced has to reconcile with a widget's size.
std::unique_ptr<Engine::Sprite> SpriteOf(int w, int h) {
  auto tex = Engine::Texture::FromPixels(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 255));
  return Engine::Sprite::Create(tex, Engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f},
                                1.0f, Engine::Vector4{20, 20, 20, 20});
}

// Gives the tests a real parent inside the built interface, so that widgets they create sit under
// the same canvas as the HUD's own.
Engine::RectTransform* RootOf(HudTestScene& h) {
  return h.Find("SafeAreaRoot")->GetComponent<Engine::RectTransform>();
}

TEST(HudKit, TheCanvasIsDrawnOverTheWorldAtTheReferenceSize) {
  HudTestScene h;
  Engine::Canvas* canvas = h.Hud->HudCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Owner()->Name(), "GameHudCanvas");
  EXPECT_EQ(canvas->SortingOrder, 200);
  EXPECT_EQ(canvas->ReferenceResolution, (Engine::Vector2{1080, 1920}));
  // A match of 0 scales by width alone, so the factor in the next check is 540 / 1080 = 0.5
  // whatever the window's height.
  EXPECT_FLOAT_EQ(canvas->MatchWidthOrHeight, 0.0f);
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);  // 540 pixels wide
  // Drawing order is building order: bars first, panels over them.
  std::vector<std::string> names;
  for (Engine::GameObject* c : h.Find("SafeAreaRoot")->Children()) names.push_back(c->Name());
  const std::vector<std::string> panels = {"PauseModal", "WinModal", "FailModal", "LevelsModal"};
  // Must stay an ASSERT: stepping four back from the end of a shorter list would be undefined.
  ASSERT_GE(names.size(), panels.size());
  EXPECT_TRUE(std::equal(panels.begin(), panels.end(), names.end() - 4));
  EXPECT_EQ(names.front(), "CoinPill");
}

TEST(HudKit, APlainButtonHasALabelOnlyWhenAskedFor) {
  HudTestScene h;
  // Starts from a real label, so that the null found after the call proves CreateButton cleared
  // the pointer and did not just leave it untouched.
  Engine::Text* label = h.TextOf("CoinTxt");  // anything but null
  ASSERT_NE(label, nullptr);
  Engine::Button* bare =
      h.Hud->CreateButton("Bare", RootOf(h), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 60}, Color::White(), nullptr,
                          "", 0, &label);
  EXPECT_EQ(label, nullptr);
  EXPECT_EQ(bare->Owner()->ChildCount(), 0);

  // The text is still empty, but a font size of 20 asks for a label. This is how a button gets a
  // text that is filled in later.
  h.Hud->CreateButton("Sized", RootOf(h), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 60}, Color::White(), nullptr, "",
                      20, &label);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->String, "");
  EXPECT_EQ(label->FontSize, 20);
  EXPECT_TRUE(label->Bold);
  EXPECT_FALSE(label->RaycastTarget);
  EXPECT_EQ(label->Alignment, TextAnchor::MiddleCenter);
  // The label is inset from the 100 by 60 button by 12 units across and 8 down, giving 88 by 52.
  EXPECT_EQ(label->Owner()->GetComponent<Engine::RectTransform>()->SizeDelta, (Engine::Vector2{88, 52}));
  ASSERT_NE(label->Owner()->GetComponent<Engine::Outline>(), nullptr);
  EXPECT_EQ(label->Owner()->GetComponent<Engine::Outline>()->EffectColor, GameHudController::OutlineBrown);
  EXPECT_EQ(label->Owner()->GetComponent<Engine::Shadow>()->EffectDistance, (Engine::Vector2{0, -2.5f}));
}

// The expected multiplier is the larger of sprite width / W and sprite height / H, held at 1 or
// more. A higher multiplier draws the borders smaller, so art bigger than its widget does not have
// its corners overlap.
TEST(HudKit, SlicedFittingShrinksBordersButNeverGrowsThem) {
  HudTestScene h;
  auto wide = SpriteOf(200, 100);
  struct Case {
    float W, H, Multiplier;
  };
  // For the 200 by 100 sprite: 100x100 gives max(2, 1) = 2, 150x25 gives max(1.33, 4) = 4, and
  // 300x300 gives 0.67, raised to 1. The sizes of 1 and below are the edge case: dividing would
  // give 200 or more, yet the multiplier stays at 1.
  const Case cases[] = {{100, 100, 2.0f}, {300, 300, 1.0f}, {1, 1, 1.0f}, {0.5f, 0.5f, 1.0f}, {150, 25, 4.0f}};
  for (const Case& c : cases) {
    Engine::Image* image = RootOf(h)->Owner()->AddComponent<Engine::Image>();
    GameHudController::ApplySliced(image, wide.get(), c.W, c.H);
    EXPECT_EQ(image->Sprite, wide.get());
    EXPECT_EQ(image->Type, Engine::ImageType::Sliced);
    EXPECT_FLOAT_EQ(image->PixelsPerUnitMultiplier, c.Multiplier) << c.W << "x" << c.H;
    // Each case gets a fresh image, so a multiplier left by the case before cannot make the next
    // one pass.
    image->Destroy();
  }
  // Nothing to fit: the image stays as it was.
  Engine::Image* image = RootOf(h)->Owner()->AddComponent<Engine::Image>();
  GameHudController::ApplySliced(image, nullptr, 100, 100);
  EXPECT_EQ(image->Sprite, nullptr);
  EXPECT_EQ(image->Type, Engine::ImageType::Simple);
  // A null image must be accepted as well. There is nothing to inspect afterwards; the check is
  // that the call returns.
  GameHudController::ApplySliced(nullptr, wide.get(), 100, 100);
}

// The tint passed in is a stand-by colour. With a sprite the image turns white, so the art keeps
// its own colours; without one the tint is what makes the button visible.
TEST(HudKit, ASlicedButtonIsWhiteWithItsSpriteAndItsTintWithout) {
  HudTestScene h;
  auto art = SpriteOf(240, 160);
  Engine::Text* label = nullptr;
  Engine::Button* with = h.Hud->CreateSlicedButton("With", RootOf(h), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 80},
                                                   art.get(), {0.2f, 0.4f, 0.6f, 1}, "Go", 30, &label);
  Engine::Image* img = with->Owner()->GetComponent<Engine::Image>();
  EXPECT_EQ(img->Sprite, art.get());
  EXPECT_EQ(img->Color, Color::White());
  // 240 / 120 and 160 / 80 are both 2, so the button went through the same fitting as ApplySliced.
  EXPECT_FLOAT_EQ(img->PixelsPerUnitMultiplier, 2.0f);
  ASSERT_NE(label, nullptr);
  // The label of a sliced button is anchored slightly above the middle, at 0.54, and is inset by
  // 24 and 14 units, more than the 12 and 8 of a plain button.
  EXPECT_EQ(label->Owner()->GetComponent<Engine::RectTransform>()->AnchorMin, (Engine::Vector2{0.5f, 0.54f}));
  EXPECT_EQ(label->Owner()->GetComponent<Engine::RectTransform>()->SizeDelta, (Engine::Vector2{96, 66}));

  // Label still points at the first button's text here, so the null check below shows that it was
  // reset.
  Engine::Button* without = h.Hud->CreateSlicedButton("Without", RootOf(h), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                                      {120, 80}, nullptr, {0.2f, 0.4f, 0.6f, 1}, "", 0, &label);
  img = without->Owner()->GetComponent<Engine::Image>();
  EXPECT_EQ(img->Sprite, nullptr);
  EXPECT_EQ(img->Color, (Color{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(label, nullptr);
}

TEST(HudKit, WithoutArtEveryWidgetFallsBackAndStillWorks) {
  // Declared before the scene so that it is destroyed after it: the folder exists for as long as
  // the scene may read from it.
  Brindlemoor::Testing::ScratchFolder noArt;
  noArt.MakeFolder("Art");
  HudSceneOptions o;
  o.ResourceRoot = noArt.Path();
  HudTestScene h(o);
  // Banner picture and title text replace each other: without the picture the words must appear.
  // The test with art checks the reverse.
  EXPECT_EQ(h.Find("WinBanner"), nullptr);
  EXPECT_EQ(h.StringOf("WinTitle"), "AWESOME!");
  EXPECT_EQ(h.StringOf("PauseClose", "Label"), "X");
  EXPECT_EQ(h.StringOf("DrawerClose", "Label"), "X");
  EXPECT_EQ(h.StringOf("SettingsBtn", "Label"), "Pause");
  EXPECT_EQ(h.Find("CoinIcon"), nullptr);
  EXPECT_EQ(h.Find("CoinPill")->GetComponent<Engine::Image>()->Color, (Color{0.28f, 0.22f, 0.18f, 0.65f}));
  EXPECT_EQ(h.Find("CancelPropBtn")->GetComponent<Engine::Image>()->Color, (Color{0.85f, 0.28f, 0.28f, 1.0f}));
  EXPECT_EQ(h.Find("PauseCard")->GetComponent<Engine::Image>()->Color, (Color{0.9f, 0.47f, 0.31f, 1.0f}));
  EXPECT_EQ(h.Find("PauseCard")->GetComponent<Engine::Image>()->Sprite, nullptr);
  EXPECT_EQ(h.Find("PropBtn_0", "Badge")->GetComponent<Engine::Image>()->Color, (Color{0.45f, 0.45f, 0.48f, 1.0f}));

  // The buttons work all the same.
  h.Click("SettingsBtn");
  EXPECT_TRUE(h.Shown("PauseModal"));
  h.Click("PauseClose");
  EXPECT_FALSE(h.Shown("PauseModal"));
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

TEST(HudKit, WithArtTheCloseButtonsCarryNoText) {
  HudTestScene h;
  // The rest holds for built art alone, so one known sprite is looked up first and the test is
  // skipped when it is missing.
  if (AtlasRegistry::Instance().GetSprite("UI_模版关闭按钮_full") == nullptr) GTEST_SKIP() << "no art built";
  EXPECT_EQ(h.StringOf("PauseClose", "Label"), "");
  EXPECT_NE(h.Find("WinBanner"), nullptr);
  EXPECT_EQ(h.Find("WinTitle"), nullptr);
  EXPECT_EQ(h.StringOf("SettingsBtn", "Label"), "");
}

TEST(HudKit, WithoutAHostTheLayoutComesFromTheScreenAndPanelsPauseNothing) {
  HudTestScene h;
  // The scale factor is 0.5 at 540 pixels wide, so the 30 pixels left free below are 30 / 0.5 = 60
  // canvas units.
  Engine::Screen::SetSafeAreaOverride(Engine::Rect{0, 30, 540, 930});  // 60 units at the bottom
  auto* lone = Engine::GameObject::Create("LoneHud")->AddComponent<GameHudController>();
  // With no host to supply a layout, Bind has to work one out from the screen, which is why the
  // safe area is set before this call.
  lone->Bind(h.Session.get(), nullptr, nullptr);
  Engine::GameObject* prop = nullptr;
  // Walks down from the second HUD itself, through its canvas and root, because the scene's own
  // HUD has widgets with the same names.
  for (Engine::GameObject* c : lone->Owner()->Children()[0]->Children()[0]->Children()) {
    if (c->Name() == "PropBtn_0") prop = c;
  }
  ASSERT_NE(prop, nullptr);
  EXPECT_FLOAT_EQ(prop->GetComponent<Engine::RectTransform>()->AnchoredPosition.Y, 160.0f);
  lone->OpenPauseModal();
  // The scene is the host of its own HUD but not of this one, so opening the panel here must not
  // reach its pause flag.
  EXPECT_FALSE(h.Paused);
  lone->HideModals();
  lone->Owner()->Destroy();
  h.Step();
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

TEST(HudKit, AnElementDestroyedFromOutsideIsSkipped) {
  HudTestScene h;
  // Each of these is used by a call below: the toast by ShowToast, the coin text, prop button and
  // boost badge by RefreshUI, the pause panel by OpenPauseModal and by the calls that hide it.
  for (const char* name : {"Toast", "CoinTxt", "PauseModal", "PropBtn_2", "AutoBoostBadge"}) h.Find(name)->Destroy();
  h.Step();  // frees them
  h.Hud->ShowToast("gone");
  h.Session->Coins = 5;
  // The forced refresh runs with a changed coin value, so the HUD has a reason to write to the
  // text that is gone.
  h.Hud->RefreshUI(true);
  h.Hud->OpenPauseModal();
  EXPECT_FALSE(h.Paused);  // no pause panel, nothing opened
  h.Hud->ShowFailModal();
  EXPECT_TRUE(h.Shown("FailModal"));
  h.Hud->HideModals();
  h.Step(3);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

TEST(HudKit, BindingAgainRebuildsOneInterface) {
  HudTestScene h;
  // Same session, audio and host as the first time. The step after it lets the old canvas go
  // before the children are counted.
  h.Hud->Bind(h.Session.get(), h.Audio, &h);
  h.Step();
  ASSERT_EQ(h.Hud->Owner()->ChildCount(), 1);
  EXPECT_EQ(h.Hud->Owner()->GetChild(0)->Name(), "GameHudCanvas");
  h.Click("SettingsBtn");
  EXPECT_TRUE(h.Shown("PauseModal"));
  // Opening and resuming once each shows that the rebuilt buttons reach the host as before.
  EXPECT_TRUE(h.Paused);
  h.Click("ResumeBtn");
  EXPECT_FALSE(h.Paused);
  EXPECT_EQ(Engine::ErrorBoundary::Count(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
