/*
 * Builds the in-game HUD as a tree of canvas objects and keeps its layout and toast current. Bind
 * is the entry: it stores its collaborators, destroys the widgets of an earlier binding, builds
 * the canvas and forces a refresh. The build methods share a small kit that creates a rectangle
 * and adds an image, text or button to it, and they keep references in members for later changes.
 * ApplySafeAreaLayout then replaces the build-time offsets of the bars with ones derived from a
 * PlayfieldLayout. Update refreshes the UI and counts the toast down, and does nothing while no
 * session is bound.
 */
#include "presentation/hud/GameHudController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/session/GameSessionController.h"
#include "engine/platform/Time.h"
#include "engine/render/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Engine::Color;
using Engine::GameObject;
using Engine::Image;
using Engine::RectTransform;
using Engine::Sprite;
using Engine::TextAnchor;
using Engine::Vector2;
using Engine::Vector4;

const Color GameHudController::OutlineBrown{0.28f, 0.14f, 0.08f, 0.62f};

namespace {

constexpr Color White{1, 1, 1, 1};
constexpr Color ShadowBrown{0.2f, 0.1f, 0.05f, 0.45f};

// Nine-slice borders (left, bottom, right, top) in texels, as the art is cut.
constexpr Vector4 CoinPillBorder{34, 16, 34, 16};
// On the 820 by 76 selection banner the top and bottom borders take at most 60 of the 76 units,
// which leaves a middle strip to stretch.
constexpr Vector4 InfoStripBorder{48, 30, 48, 30};
constexpr Vector4 PropButtonBorder{42, 42, 42, 42};
// At one unit per texel these borders need 160 by 104, more than the 144 by 56 Cancel button, so
// at that size they depend on being shrunk.
constexpr Vector4 ColouredButtonBorder{80, 52, 80, 52};

// Anchor x of the four prop buttons along the bottom edge.
constexpr float PropButtonAnchorX[4] = {0.132f, 0.322f, 0.512f, 0.702f};

Sprite* FindSprite(const std::string& name) { return AtlasRegistry::Instance().GetSprite(name); }
Sprite* FindSliced(const std::string& name, Vector4 border) {
  return AtlasRegistry::Instance().GetSlicedSprite(name, border);
}

// An empty reference is skipped, so callers need not check that the widget was built.
void SetActive(const Engine::Ref<GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

}  // namespace

// Drops what refers to the old widget tree, along with the toast's remaining time and the last
// refresh key. A new widget member belongs here too, or it would keep its old value after a second
// Bind. The session, audio, host and font are left alone because Bind assigns them itself.
void GameHudController::ResetFields() {
  _canvas = nullptr;
  _coinPillRt = _levelRt = _diffRt = _speedRt = _toastRt = _selectionBannerRt = _footerRt = _gearRt = nullptr;
  _propBtnRts.fill(nullptr);
  _levelText = _difficultyText = _coinText = nullptr;
  _speedBg = nullptr;
  _speedBoostBadge = nullptr;
  _speedBoostBadgeText = nullptr;
  _propBgImages.fill(nullptr);
  _propLockIcons.fill(nullptr);
  _propBadgeBgImages.fill(nullptr);
  _propBadgeTexts.fill(nullptr);
  _selectionBanner = nullptr;
  _selectionBannerText = nullptr;
  _pauseModal = _musicSlash = _sfxSlash = _vibSlash = _winModal = _failModal = _levelsModal = nullptr;
  _winSubtitleText = _failInfoText = _sandboxBtnText = _drawerGroupText = nullptr;
  _toastGo = nullptr;
  _toastText = nullptr;
  _toastTimer = 0.0f;
  _lastRefreshKey.clear();
}

void GameHudController::Bind(Core::GameSessionController* session, AudioController* audio, IHudHost* bootstrap) {
  _session = session;
  _audio = audio;
  _bootstrap = bootstrap;

  // A second binding starts from nothing.
  GameObject* self = Owner();
  // The loop walks a local list, so destroying a child cannot disturb the iteration. Children go
  // in reverse order, the last built first, and ResetFields follows once they are all destroyed.
  std::vector<GameObject*> children = self->Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->Destroy();
  ResetFields();

  _uiFont = Engine::Font::BuiltIn();
  // Reached when neither the built-in family nor the fallback inside Resolve gave a file. The
  // result can still be null; Text::Prepare then asks for the built-in font itself and returns no
  // texture if that fails too.
  if (_uiFont == nullptr) _uiFont = Engine::Font::FromOs("Arial", 32);

  // Harmless when start-up already did it; lets the HUD stand without a bootstrap.
  AtlasRegistry::Instance().EnsureInitialized();

  // The font and the atlas have to be ready by now: the build methods look sprites up as they go
  // and choose flat colours where one is missing, and CreateText copies _uiFont into each text.
  BuildCanvasHierarchy();
  RefreshUI(true);
}

void GameHudController::BuildCanvasHierarchy() {
  GameObject* canvasGo = GameObject::Create("GameHudCanvas", Owner());
  _canvas = canvasGo->AddComponent<Engine::Canvas>();
  _canvas->SortingOrder = CanvasSortingOrder;
  _canvas->ReferenceResolution = {1080.0f, 1920.0f};
  _canvas->MatchWidthOrHeight = 0.0f;
  // With 1 here, a sliced border is drawn at its texel size divided by the image's own multiplier,
  // which is what ApplySliced computes.
  _canvas->ReferencePixelsPerUnit = 1.0f;
  // Hits are found by the scene's event system, which walks every active canvas.

  RectTransform* canvasRt = canvasGo->GetComponent<RectTransform>();
  // Anchors 0 to 1 with no size delta make this root cover the whole canvas. The insets are not
  // applied to it but to the single bars, in ApplySafeAreaLayout.
  RectTransform* root = CreateRect("SafeAreaRoot", canvasRt, {0, 0}, {1, 1}, {0, 0}, {0, 0});

  // Building order is drawing order: panels come last so they cover the bars.
  BuildTopBar(root);
  BuildSelectionBanner(root);
  BuildBottomPropBar(root);
  BuildToast(root);
  BuildPauseModal(root);
  BuildWinModal(root);
  BuildFailModal(root);
  BuildLevelsModal(root);

  // The bootstrap's current layout is the one computed for this screen.
  ApplySafeAreaLayout(ComputePlayfieldLayout());
}

// ---- widget kit ----

RectTransform* GameHudController::CreateRect(const std::string& name, RectTransform* parent, Vector2 anchorMin,
                                             Vector2 anchorMax, Vector2 anchoredPosition, Vector2 size) {
  // Without a parent rectangle the object is created with no parent.
  GameObject* go = GameObject::Create(name, parent != nullptr ? parent->Owner() : nullptr);
  auto* rt = go->AddComponent<RectTransform>();
  rt->AnchorMin = anchorMin;
  rt->AnchorMax = anchorMax;
  rt->AnchoredPosition = anchoredPosition;
  // With equal anchors this is the size itself; with spread anchors it is added to their span, so
  // {0, 114} on anchors 0 to 1 in x means full width. The pivot stays at its default centre, so
  // positions given to the kit are those of an element's centre.
  rt->SizeDelta = size;
  return rt;
}

Engine::Text* GameHudController::CreateText(const std::string& name, RectTransform* parent, Vector2 anchor,
                                            Vector2 position, Vector2 size, const std::string& text, int fontSize,
                                            Color color, TextAnchor alignment) {
  RectTransform* rt = CreateRect(name, parent, anchor, anchor, position, size);
  auto* t = rt->Owner()->AddComponent<Engine::Text>();
  t->Font = _uiFont;
  t->FontSize = fontSize;
  t->Bold = true;
  t->Color = color;
  t->Alignment = alignment;
  t->String = text;
  // Labels lie over their buttons, so they must not take the pointer hits meant for the button's
  // image.
  t->RaycastTarget = false;
  return t;
}

Engine::Text* GameHudController::CreateText(const std::string& name, RectTransform* parent, Vector2 anchor,
                                            Vector2 size, const std::string& text, int fontSize, Color color,
                                            TextAnchor alignment) {
  return CreateText(name, parent, anchor, {0, 0}, size, text, fontSize, color, alignment);
}

Engine::Text* GameHudController::CreateOutlinedText(const std::string& name, RectTransform* parent, Vector2 anchor,
                                                    Vector2 position, Vector2 size, const std::string& text,
                                                    int fontSize, Color color, TextAnchor alignment) {
  Engine::Text* t = CreateText(name, parent, anchor, position, size, text, fontSize, color, alignment);
  // The order matters: effects apply in the order they were added, so the shadow falls behind the
  // outlined text rather than behind the bare glyphs.
  auto* outline = t->Owner()->AddComponent<Engine::Outline>();
  outline->EffectColor = OutlineBrown;
  outline->EffectDistance = {1.8f, -1.8f};
  auto* shadow = t->Owner()->AddComponent<Engine::Shadow>();
  shadow->EffectColor = ShadowBrown;
  shadow->EffectDistance = {0.0f, -2.5f};
  return t;
}

Engine::Text* GameHudController::CreateOutlinedText(const std::string& name, RectTransform* parent, Vector2 anchor,
                                                    Vector2 size, const std::string& text, int fontSize, Color color,
                                                    TextAnchor alignment) {
  return CreateOutlinedText(name, parent, anchor, {0, 0}, size, text, fontSize, color, alignment);
}

Engine::Button* GameHudController::CreateButton(const std::string& name, RectTransform* parent, Vector2 anchorMin,
                                                Vector2 anchorMax, Vector2 position, Vector2 size, Color tint,
                                                Sprite* sprite, const std::string& label, int fontSize,
                                                Engine::Text** outLabel) {
  RectTransform* rt = CreateRect(name, parent, anchorMin, anchorMax, position, size);
  auto* image = rt->Owner()->AddComponent<Image>();
  image->Color = tint;
  image->Type = Engine::ImageType::Simple;
  image->Sprite = sprite;
  auto* button = rt->Owner()->AddComponent<Engine::Button>();
  button->TargetGraphic = image;

  Engine::Text* labelText = nullptr;
  // A font size above zero creates the label even when its string is empty, so SettingsBtn with a
  // gear sprite still has an empty one. SpeedBtn passes "" and 0 and gets none, and outLabel would
  // then receive nullptr.
  if (fontSize > 0 || !label.empty()) {
    // The label is inset from the button: 112 by 112 leaves 100 by 104 for the text.
    labelText = CreateOutlinedText("Label", rt, {0.5f, 0.5f}, {size.X - 12.0f, size.Y - 8.0f}, label, fontSize, White,
                                   TextAnchor::MiddleCenter);
  }
  if (outLabel != nullptr) *outLabel = labelText;
  return button;
}

Engine::Button* GameHudController::CreateSlicedButton(const std::string& name, RectTransform* parent,
                                                      Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                                                      Vector2 size, Sprite* slicedSprite, Color fallbackTint,
                                                      const std::string& label, int fontSize,
                                                      Engine::Text** outLabel) {
  RectTransform* rt = CreateRect(name, parent, anchorMin, anchorMax, position, size);
  auto* image = rt->Owner()->AddComponent<Image>();
  if (slicedSprite != nullptr) {
    ApplySliced(image, slicedSprite, size.X, size.Y);
    // White leaves the art untinted. The fallback tint is for the flat rectangle drawn when there
    // is no sprite, where it is the only colour the button has.
    image->Color = White;
  } else {
    image->Sprite = nullptr;
    image->Color = fallbackTint;
  }
  auto* button = rt->Owner()->AddComponent<Engine::Button>();
  button->TargetGraphic = image;

  Engine::Text* labelText = nullptr;
  if (fontSize > 0 || !label.empty()) {
    // A little above centre: the button art has its lip at the bottom.
    labelText = CreateOutlinedText("Label", rt, {0.5f, 0.54f}, {size.X - 24.0f, size.Y - 14.0f}, label, fontSize,
                                   White, TextAnchor::MiddleCenter);
  }
  if (outLabel != nullptr) *outLabel = labelText;
  return button;
}

GameObject* GameHudController::BuildSettingToggle(RectTransform* parent, const std::string& name, float anchorX,
                                                  Sprite* boxSprite, const std::string& iconSpriteName,
                                                  std::function<void()> onClick) {
  // An empty label and font size 0 give a button without text; the icon and the slash are its
  // content.
  Engine::Button* button = CreateSlicedButton(name, parent, {anchorX, 0.5f}, {anchorX, 0.5f}, {0, 0}, {174, 174},
                                              boxSprite, White, "", 0, nullptr);
  auto* rt = button->Owner()->GetComponent<RectTransform>();
  // Without the icon's sprite no icon object is made, and the button and slash still work.
  if (Sprite* icon = FindSprite(iconSpriteName)) CreateIcon("Icon", rt, {0.5f, 0.52f}, {104, 104}, icon);

  RectTransform* slashRt = CreateRect("Slash", rt, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {118, 118});
  auto* slash = slashRt->Owner()->AddComponent<Image>();
  slash->Sprite = FindSprite("N5R_新设置模块_按钮内容_禁止符号");
  slash->PreserveAspect = true;
  slash->RaycastTarget = false;
  // Created after the icon so that it draws over it, and hidden at first. The object is returned
  // so the caller can show or hide it with the setting's state.
  slashRt->Owner()->SetActive(false);

  button->AddListener(std::move(onClick));
  return slashRt->Owner();
}

void GameHudController::ApplySliced(Image* image, Sprite* sprite, float targetWidth, float targetHeight) {
  if (image == nullptr || sprite == nullptr) return;
  image->Sprite = sprite;
  image->Type = Engine::ImageType::Sliced;
  // Borders shrink with a target smaller than the art, by the tighter direction; they never grow.
  const float spriteW = sprite->WorldSize().X;
  const float spriteH = sprite->WorldSize().Y;
  // Targets of 1 or less are ignored, which also keeps zero out of the division. A 408 by 99
  // sprite on a 204 by 66 target gives a = 2 and b = 1.5; the larger wins, and a border of 34
  // texels is drawn 17 units wide.
  const float a = (targetWidth > 1.0f && targetWidth < spriteW) ? spriteW / targetWidth : 1.0f;
  const float b = (targetHeight > 1.0f && targetHeight < spriteH) ? spriteH / targetHeight : 1.0f;
  image->PixelsPerUnitMultiplier = std::max(a, b);
}

Image* GameHudController::CreateIcon(const std::string& name, RectTransform* parent, Vector2 anchor, Vector2 size,
                                     Sprite* sprite) {
  RectTransform* rt = CreateRect(name, parent, anchor, anchor, {0, 0}, size);
  auto* image = rt->Owner()->AddComponent<Image>();
  image->Sprite = sprite;
  image->PreserveAspect = true;
  // Icons sit on buttons and bars, and a hit on one has to reach what lies behind it.
  image->RaycastTarget = false;
  return image;
}

// ---- bars, banner, toast ----

void GameHudController::BuildTopBar(RectTransform* root) {
  // Anchored to the top left corner. The centre is 152 from the left edge, so the 204 wide pill
  // spans 50 to 254. The -136 holds until ApplySafeAreaLayout puts the layout's own value there,
  // as for the other offsets of this bar.
  _coinPillRt = CreateRect("CoinPill", root, {0, 1}, {0, 1}, {152, -136}, {204, 66});
  auto* pill = _coinPillRt->Owner()->AddComponent<Image>();
  if (Sprite* s = FindSliced("UI_金币栏底板_full", CoinPillBorder)) {
    ApplySliced(pill, s, 204, 66);
  } else {
    pill->Color = {0.28f, 0.22f, 0.18f, 0.65f};
  }

  Sprite* coin = FindSprite("模版_UI_金币");
  // A second sprite name is tried before giving up; with neither, the coin and its plus are left
  // out and the amount is still shown.
  if (coin == nullptr) coin = FindSprite("通用资源_道具_金币_等级1");
  if (coin != nullptr) {
    Image* icon = CreateIcon("CoinIcon", _coinPillRt.Get(), {0, 0.5f}, {76, 76}, coin);
    // CreateIcon centres an icon on its anchor, so the small shift is applied afterwards.
    icon->Owner()->GetComponent<RectTransform>()->AnchoredPosition = {-4, 2};
    if (Sprite* plus = FindSprite("UI_添加角标_full")) {
      // A child of the coin icon, so it follows the icon. On 76 by 76 its centre lies about 62
      // from the left and 14 from the bottom, in the lower right corner.
      CreateIcon("CoinPlus", icon->Owner()->GetComponent<RectTransform>(), {0.82f, 0.18f}, {28, 28}, plus);
    }
  }
  _coinText = CreateOutlinedText("CoinTxt", _coinPillRt.Get(), {0.58f, 0.5f}, {130, 54}, "100", 30, White,
                                 TextAnchor::MiddleCenter);

  _levelText = CreateOutlinedText("LevelTxt", root, {0.5f, 1}, {0, -136}, {360, 72}, "Level 1", 42, White,
                                  TextAnchor::MiddleCenter);
  _levelRt = _levelText->Owner()->GetComponent<RectTransform>();
  _difficultyText = CreateOutlinedText("DiffTxt", root, {0.5f, 1}, {0, -176}, {240, 36}, "", 22,
                                       {1.0f, 0.86f, 0.35f, 1.0f}, TextAnchor::MiddleCenter);
  _diffRt = _difficultyText->Owner()->GetComponent<RectTransform>();

  Engine::Button* speed = CreateButton("SpeedBtn", root, {1, 1}, {1, 1}, {-134, -136}, {194, 84}, White,
                                       FindSprite("KX_主游戏模块_界面_加速按钮组_未激活"), "", 0, nullptr);
  _speedRt = speed->Owner()->GetComponent<RectTransform>();
  _speedBg = speed->Owner()->GetComponent<Image>();
  _speedBg->PreserveAspect = true;
  // The listener captures the bare this pointer, as do the others in this class, so the controller
  // has to exist for as long as its buttons can be pressed.
  speed->AddListener([this] { OnSpeedClicked(); });

  RectTransform* badgeRt = CreateRect("AutoBoostBadge", _speedRt.Get(), {0.14f, 0.86f}, {0.14f, 0.86f}, {0, 0}, {54, 32});
  auto* badge = badgeRt->Owner()->AddComponent<Image>();
  badge->Color = {0.95f, 0.55f, 0.12f, 0.96f};
  badge->RaycastTarget = false;
  // The object is kept besides its text because showing or hiding the badge switches the whole
  // group.
  _speedBoostBadge = badgeRt->Owner();
  _speedBoostBadgeText = CreateOutlinedText("BoostTxt", badgeRt, {0.5f, 0.5f}, {50, 30}, "3x", 20, White,
                                            TextAnchor::MiddleCenter);
  _speedBoostBadge->SetActive(false);
}

void GameHudController::BuildSelectionBanner(RectTransform* root) {
  _selectionBannerRt = CreateRect("SelectionBanner", root, {0.5f, 0}, {0.5f, 0}, {0, 232}, {820, 76});
  auto* image = _selectionBannerRt->Owner()->AddComponent<Image>();
  if (Sprite* s = FindSliced("N5R_新设置模块_设置_信息分栏_底", InfoStripBorder)) {
    ApplySliced(image, s, 820, 76);
  } else {
    image->Color = {0.32f, 0.18f, 0.12f, 0.94f};
  }
  _selectionBanner = _selectionBannerRt->Owner();
  // Anchored at 0.41 instead of the centre to make room for Cancel: the text spans about 36 to 636
  // of the 820 units, and the button 664 to 808.
  _selectionBannerText = CreateOutlinedText("BannerTxt", _selectionBannerRt.Get(), {0.41f, 0.5f}, {600, 60},
                                            "Select Target", 26, {1.0f, 0.94f, 0.55f, 1.0f},
                                            TextAnchor::MiddleCenter);
  Engine::Button* cancel = CreateSlicedButton("CancelPropBtn", _selectionBannerRt.Get(), {1, 0.5f}, {1, 0.5f}, {-84, 0},
                                              {144, 56}, FindSliced("UI_模版按钮_红_full", ColouredButtonBorder),
                                              {0.85f, 0.28f, 0.28f, 1.0f}, "Cancel", 24, nullptr);
  cancel->AddListener([this] { OnCancelPropClicked(); });
  _selectionBanner->SetActive(false);
}

void GameHudController::BuildBottomPropBar(RectTransform* root) {
  _footerRt = CreateRect("FooterBg", root, {0, 0}, {1, 0}, {0, 0}, {0, 114});
  // With the pivot on the bottom edge a taller footer grows upwards only, which lets
  // ApplySafeAreaLayout extend it by the bottom inset without moving it.
  _footerRt->Pivot = {0.5f, 0.0f};
  auto* footer = _footerRt->Owner()->AddComponent<Image>();
  footer->RaycastTarget = false;
  if (Sprite* s = FindSprite(BottomBackgroundSprite)) {
    footer->Sprite = s;
    footer->Color = White;
  } else {
    footer->Color = Color::FromBytes(186, 118, 94);
  }

  Sprite* propBg = FindSliced("UI_道具按钮_full", PropButtonBorder);
  Sprite* lockSprite = FindSprite("道具模块_游戏内道具按钮_图标_锁");
  Sprite* countBadge = FindSprite("UI_数量角标_full");
  for (int i = 0; i < 4; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    // An anchor is a fraction of the width. On a canvas 1080 units wide the first two centres lie
    // at about 142.6 and 347.8, so buttons 186 wide leave a gap of about 19.
    const float x = PropButtonAnchorX[i];
    Engine::Button* button = CreateSlicedButton("PropBtn_" + std::to_string(i), root, {x, 0}, {x, 0}, {0, 100},
                                                {186, 186}, propBg, White, "", 0, nullptr);
    RectTransform* rt = button->Owner()->GetComponent<RectTransform>();
    _propBtnRts[idx] = rt;
    _propBgImages[idx] = button->Owner()->GetComponent<Image>();

    // The sprite names count from 1 while the index counts from 0, so button 0 shows the icon
    // ending in 1.
    if (Sprite* icon = FindSprite("通用资源_道具_内部道具" + std::to_string(i + 1))) {
      CreateIcon("Icon", rt, {0.5f, 0.52f}, {112, 112}, icon);
    }
    _propLockIcons[idx] = CreateIcon("Lock", rt, {0.5f, 0.52f}, {60, 60}, lockSprite);

    Image* badge = CreateIcon("Badge", rt, {0.86f, 0.16f}, {56, 56}, countBadge);
    // Without the art the badge is a flat rectangle, and its default white would hide the white
    // count on top.
    if (countBadge == nullptr) badge->Color = {0.18f, 0.68f, 0.25f, 1.0f};
    _propBadgeBgImages[idx] = badge;
    _propBadgeTexts[idx] = CreateOutlinedText("BadgeTxt", badge->Owner()->GetComponent<RectTransform>(),
                                              {0.5f, 0.52f}, {52, 40}, "1", 22, White, TextAnchor::MiddleCenter);

    // The button's position is its prop type, so the order on screen has to follow the values 0 to
    // 3 of Core::PropType. The listener copies the type because it runs long after the loop has
    // ended.
    const auto type = static_cast<Core::PropType>(i);
    button->AddListener([this, type] { OnPropClicked(type); });
  }

  Sprite* gear = FindSprite("UI_设置按钮_full");
  Engine::Button* settings = CreateButton("SettingsBtn", root, {0.892f, 0}, {0.892f, 0}, {0, 94}, {112, 112}, White,
                                          gear, gear != nullptr ? "" : "Pause", 20, nullptr);
  _gearRt = settings->Owner()->GetComponent<RectTransform>();
  settings->Owner()->GetComponent<Image>()->PreserveAspect = true;
  settings->AddListener([this] { OnSettingsClicked(); });
}

void GameHudController::BuildToast(RectTransform* root) {
  _toastRt = CreateRect("Toast", root, {0.5f, 1}, {0.5f, 1}, {0, -220}, {680, 66});
  auto* image = _toastRt->Owner()->AddComponent<Image>();
  image->Color = {0.16f, 0.12f, 0.1f, 0.88f};
  image->RaycastTarget = false;
  _toastGo = _toastRt->Owner();
  _toastText = CreateOutlinedText("ToastTxt", _toastRt.Get(), {0.5f, 0.5f}, {640, 56}, "", 26, White,
                                  TextAnchor::MiddleCenter);
  // Hidden until ShowToast gives it a message.
  _toastGo->SetActive(false);
}

// ---- layout, toast, frame ----

void GameHudController::ApplySafeAreaLayout(const PlayfieldLayout& layout) {
  // An unset layout (all zeros) would pull the top bar off the screen.
  const PlayfieldLayout use = layout.TopHudCenterFromTop > 1.0f ? layout : ComputePlayfieldLayout();
  // A layout whose top value is 1 or less is replaced as a whole, so its bottom inset is not used
  // either.
  const float t = use.TopHudCenterFromTop;
  const float b = use.BottomInset;

  // Sides keep their build-time x, and y is negative because the anchor is the top edge and y
  // points up. With t = 160 the pill, level and speed button sit at -160, the difficulty at -200
  // and the toast at -256.
  if (_coinPillRt) _coinPillRt->AnchoredPosition = {152, -t};
  if (_levelRt) _levelRt->AnchoredPosition = {0, -t};
  if (_diffRt) _diffRt->AnchoredPosition = {0, -40.0f - t};
  if (_speedRt) _speedRt->AnchoredPosition = {-134, -t};
  if (_toastRt) _toastRt->AnchoredPosition = {0, -96.0f - t};
  if (_footerRt) {
    _footerRt->AnchoredPosition = {0, 0};
    // The inset raises the footer's top edge and the controls above it alike: with b = 40 the
    // footer is 154 high, the prop buttons sit at 140, the gear at 134 and the banner at 272.
    _footerRt->SizeDelta = {0, b + 114.0f};
  }
  for (const Engine::Ref<RectTransform>& rt : _propBtnRts) {
    if (rt) rt->AnchoredPosition = {0, b + 100.0f};
  }
  if (_gearRt) _gearRt->AnchoredPosition = {0, b + 94.0f};
  if (_selectionBannerRt) _selectionBannerRt->AnchoredPosition = {0, b + 232.0f};
}

void GameHudController::ShowToast(const std::string& message) {
  if (!_toastGo || !_toastText) return;
  _toastText->String = message;
  _toastGo->SetActive(true);
  // A new message replaces the one showing and starts the full time again; messages are not
  // queued.
  _toastTimer = ToastSeconds;
}

void GameHudController::Update() {
  if (_session == nullptr) return;
  RefreshUI(false);
  if (_toastTimer > 0.0f) {
    // Real time: the toast runs out while paused and at any game speed.
    _toastTimer -= Engine::Time::UnscaledDeltaTime();
    // Hides the toast once: with 0.01 s left, a frame of 0.016 s takes the timer below zero, and
    // the outer test then skips this block until the next ShowToast.
    if (_toastTimer <= 0.0f) SetActive(_toastGo, false);
  }
}

}  // namespace Brindlemoor::Presentation
