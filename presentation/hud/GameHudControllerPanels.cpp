// The four panels: pause, win, fail and level choice, and the operations that open and hide them.

#include <string>

#include "core/session/GameSessionController.h"
#include "engine/render/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/hud/GameHudController.h"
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

namespace {

// Builds the pause, win, fail and level-choice panels out of the widget kit and switches between
// them. A build method lays a veil over the root, hangs the card and its widgets under it, keeps
// the veil's object as the panel's handle and leaves it inactive, so one SetActive on the veil
// shows or hides the whole panel. Presses go to the click handlers, which act on the session, the
// host or the audio and then hide the panels or refresh the widgets. Opening the pause or level
// panel pauses the host and HideModals releases it, while the win and fail panels leave that flag
// alone.
constexpr Color White{1, 1, 1, 1};
constexpr Color PanelInk{0.32f, 0.18f, 0.1f, 1.0f};

constexpr const char* CardSprite = "UI_模版底板_full";
constexpr const char* HeaderSprite = "UI_模版标题栏_full";
constexpr const char* InnerSprite = "模版_UI_内框";
constexpr Vector4 CardBorder{110, 110, 110, 110};
constexpr Vector4 HeaderBorder{110, 44, 110, 44};
constexpr Vector4 InnerBorder{70, 70, 70, 70};
// Flat colours that CreatePanelImage uses when a sliced sprite is not found, so a panel keeps a
// visible surface behind its texts.
constexpr Color CardFallback{0.9f, 0.47f, 0.31f, 1.0f};
constexpr Color HeaderFallback{0.99f, 0.6f, 0.41f, 1.0f};
constexpr Color InnerFallback{0.99f, 0.93f, 0.84f, 1.0f};

constexpr const char* RedButton = "UI_模版按钮_红_full";
constexpr const char* BlueButton = "UI_模版按钮_蓝_full";
constexpr const char* GreenButton = "UI_模版按钮_绿_full";
constexpr Vector4 ColouredButtonBorder{80, 52, 80, 52};
constexpr Vector4 SettingBoxBorder{48, 48, 48, 48};
constexpr Vector4 InfoStripBorder{48, 30, 48, 30};

// The result may be null, and the callers choose their own substitute: a text title, a letter on
// the button, or no icon at all.
Sprite* FindSprite(const std::string& name) { return AtlasRegistry::Instance().GetSprite(name); }
Sprite* FindSliced(const std::string& name, Vector4 border) {
  return AtlasRegistry::Instance().GetSlicedSprite(name, border);
}

// Steps from a widget to the rect on the same object, so that a freshly made image or button can
// serve as the parent of the next pieces. The component must not be null.
RectTransform* RectOf(Engine::Component* c) { return c->Owner()->GetComponent<RectTransform>(); }

// An empty handle, or one whose object is gone, tests false and is skipped, so hiding panels
// before they are built does nothing.
void Hide(const Engine::Ref<GameObject>& go) {
  if (go) go->SetActive(false);
}

}  // namespace

// The order here is the order on screen: BuildLevelsModal fills two columns row by row, so entries
// 0 and 1 share the top row and 6 and 7 the fourth. The labels are typed by hand, so a changed
// group or level number needs its label changed with it.
const std::array<GameHudController::LevelPreset, 8> GameHudController::LevelPresets{{
    {11, 1, "G11 Lv1: Start"},
    {11, 10, "G11 Lv10: Mystery"},
    {11, 26, "G11 Lv26: Linked"},
    {11, 66, "G11 Lv66: Birds"},
    {11, 74, "G11 Lv74: Fish"},
    {1, 46, "G1 Lv46: Key"},
    {1, 77, "G1 Lv77: GiftBox"},
    {4, 120, "G4 Lv120: Pipe"},
}};

// ---- panel pieces ----

RectTransform* GameHudController::CreateVeil(const std::string& name, RectTransform* root, float opacity) {
  // Anchors in opposite corners with no offset and no size of its own make the rect follow the
  // whole root, whatever the screen's shape.
  RectTransform* rt = CreateRect(name, root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* veil = rt->Owner()->AddComponent<Image>();
  veil->Color = {0, 0, 0, opacity};
  // Takes hits, so nothing under an open panel reacts to a press.
  veil->RaycastTarget = true;
  return rt;
}

Image* GameHudController::CreatePanelImage(const std::string& name, RectTransform* parent, Vector2 anchor,
                                           Vector2 position, Vector2 size, const char* slicedSprite, Vector4 border,
                                           Color fallback) {
  // Both anchors are the same point, so the size is the panel's real extent and can be passed on
  // to ApplySliced unchanged.
  RectTransform* rt = CreateRect(name, parent, anchor, anchor, position, size);
  auto* image = rt->Owner()->AddComponent<Image>();
  if (Sprite* s = FindSliced(slicedSprite, border)) {
    ApplySliced(image, s, size.X, size.Y);
  } else {
    // The fallback colour is applied only without a sprite; with one, the image keeps its default
    // colour and the picture is not tinted.
    image->Color = fallback;
  }
  return image;
}

// The anchor alone places the button, as the offset is zero. On the 860 by 820 pause card, {0.29,
// 0.14} is the point 249.4 across and 114.8 up from the lower left corner. The label is handed
// back only to callers that pass outLabel because they rewrite it later.
Engine::Button* GameHudController::CreateColouredButton(const std::string& name, RectTransform* parent,
                                                        Vector2 anchor, Vector2 size, const char* sprite,
                                                        const std::string& label, int fontSize,
                                                        Engine::Text** outLabel) {
  return CreateSlicedButton(name, parent, anchor, anchor, {0, 0}, size, FindSliced(sprite, ColouredButtonBorder),
                            White, label, fontSize, outLabel);
}

Engine::Button* GameHudController::CreateCloseButton(const std::string& name, RectTransform* parent) {
  Sprite* cross = FindSprite("UI_模版关闭按钮_full");
  // Hung on the parent's top right corner and moved 18 units inwards on both axes. Without the
  // cross picture the label becomes an X, so the button can still be recognised.
  Engine::Button* b = CreateButton(name, parent, {1, 1}, {1, 1}, {-18, -18}, {104, 104}, White, cross,
                                   cross != nullptr ? "" : "X", 34, nullptr);
  // Keeps the picture's own proportions inside the square button instead of stretching it.
  b->Owner()->GetComponent<Image>()->PreserveAspect = true;
  return b;
}

// ---- texts formatted from the rules ----

int GameHudController::ReviveUnitCount() const {
  // With no session bound, the count comes from a default-constructed config, so the fail panel
  // can still be built with a number in its text.
  return _session != nullptr ? _session->Art().ReviveDiscRemoveCount : Core::ArtConfigData{}.ReviveDiscRemoveCount;
}

namespace {
// Only exactly 1 takes the singular, so 0 gives "0 pigs".
std::string Pigs(int n) { return std::to_string(n) + (n == 1 ? " pig" : " pigs"); }
}  // namespace

// Written once, when the fail panel is built. That is enough because the cost is a constant of the
// session class and cannot change while the panel exists.
std::string GameHudController::ReviveButtonLabel() const {
  return "Revive (" + std::to_string(Core::GameSessionController::DefaultReviveCoinCost) + ")";
}

// Stands in the fail panel from its building until ShowFailModal replaces it with FailInfoText,
// which needs the session's coins.
std::string GameHudController::FailIntroText() const {
  return "Clear " + Pigs(ReviveUnitCount()) + " & matching pixels to continue!";
}

// Reads the coins at the moment of the call. With a count of 3 and 250 coins it gives "Tray Full!
// Clear 3 pigs to continue." and, on a second line, "Coins: 250".
std::string GameHudController::FailInfoText() const {
  const int coins = _session != nullptr ? _session->Coins : 0;
  return "Tray Full! Clear " + Pigs(ReviveUnitCount()) + " to continue.\nCoins: " + std::to_string(coins);
}

// Takes the level number from the session as it stands, so it has to be called before another
// level is started, or it would name the wrong one.
std::string GameHudController::WinSubtitleText() const {
  const std::string reward = std::to_string(Core::GameSessionController::WinCoinReward);
  const int level = _session != nullptr ? _session->CurrentLevelNumber() : 1;
  return "Level " + std::to_string(level) + " Cleared! (+" + reward + " Coins)";
}

// ---- panels ----

void GameHudController::BuildPauseModal(RectTransform* root) {
  RectTransform* veil = CreateVeil("PauseModal", root, 0.62f);
  // The veil's object is the handle because everything else in the panel is its descendant and
  // disappears with it.
  _pauseModal = veil->Owner();

  RectTransform* card = RectOf(
      CreatePanelImage("PauseCard", veil, {0.5f, 0.5f}, {0, 0}, {860, 820}, CardSprite, CardBorder, CardFallback));
  RectTransform* header = RectOf(CreatePanelImage("PauseHeader", card, {0.5f, 1}, {0, -6}, {490, 132}, HeaderSprite,
                                                  HeaderBorder, HeaderFallback));
  CreateOutlinedText("HeaderTxt", header, {0.5f, 0.54f}, {420, 80}, "Paused", 46, White, TextAnchor::MiddleCenter);
  CreateCloseButton("PauseClose", card)->AddListener([this] { OnCloseClicked("sfx_ui_click"); });

  RectTransform* toggles = RectOf(
      CreatePanelImage("ToggleCard", card, {0.5f, 0.62f}, {0, 0}, {740, 286}, InnerSprite, InnerBorder, InnerFallback));
  Sprite* box = FindSliced("UI_设置图标底板_full", SettingBoxBorder);
  // What comes back is the slash over the icon, not the button. RefreshUI shows it while the
  // setting is off, so the listener only has to flip the setting and refresh.
  _musicSlash = BuildSettingToggle(toggles, "MusicToggle", 0.2f, box, "N5R_新设置模块_按钮内容_音乐",
                                   [this] { OnToggleClicked(&AudioController::ToggleMusic); });
  _sfxSlash = BuildSettingToggle(toggles, "SfxToggle", 0.5f, box, "N5R_新设置模块_按钮内容_音效",
                                 [this] { OnToggleClicked(&AudioController::ToggleSfx); });
  _vibSlash = BuildSettingToggle(toggles, "VibToggle", 0.8f, box, "N5R_新设置模块_按钮内容_震动",
                                 [this] { OnToggleClicked(&AudioController::ToggleVibration); });

  // Made with no label of its own, since the icon, the left-aligned text and the arrow are added
  // as separate children below.
  Engine::Button* strip = CreateSlicedButton("LevelsStripBtn", card, {0.5f, 0.34f}, {0.5f, 0.34f}, {0, 0}, {740, 102},
                                             FindSliced("N5R_新设置模块_设置_信息分栏_底", InfoStripBorder), White, "",
                                             0, nullptr);
  RectTransform* stripRt = RectOf(strip);
  // A missing icon is simply left out; the strip still works with its text alone.
  if (Sprite* s = FindSprite("N5R_新设置模块_设置_图标_储存")) CreateIcon("Icon", stripRt, {0.08f, 0.5f}, {54, 54}, s);
  CreateOutlinedText("LevelsLabel", stripRt, {0.46f, 0.5f}, {460, 60}, "Select Level & Group", 30, White,
                     TextAnchor::MiddleLeft);
  if (Sprite* s = FindSprite("N5R_新设置模块_设置_按钮_前往")) CreateIcon("Arrow", stripRt, {0.93f, 0.5f}, {36, 44}, s);
  // HideModals is not called here: OpenLevelsModal hides the pause panel itself and keeps the host
  // paused, whereas HideModals would let the game run on.
  strip->AddListener([this] {
    PlayHudSfx("sfx_ui_click");
    OpenLevelsModal();
  });

  // Does the same as the cross in the corner, only with a different sound.
  CreateColouredButton("ResumeBtn", card, {0.29f, 0.14f}, {334, 124}, BlueButton, "Resume", 38)
      ->AddListener([this] { OnCloseClicked("sfx_ui_btn"); });
  CreateColouredButton("PauseRestartBtn", card, {0.71f, 0.14f}, {334, 124}, GreenButton, "Restart", 38)
      ->AddListener([this] { OnRestartClicked(); });

  // Panels are built closed; this one appears only through OpenPauseModal.
  _pauseModal->SetActive(false);
}

void GameHudController::BuildWinModal(RectTransform* root) {
  RectTransform* veil = CreateVeil("WinModal", root, 0.65f);
  _winModal = veil->Owner();

  RectTransform* card = RectOf(
      CreatePanelImage("WinCard", veil, {0.5f, 0.5f}, {0, 0}, {840, 700}, CardSprite, CardBorder, CardFallback));
  RectTransform* inner = RectOf(
      CreatePanelImage("WinInner", card, {0.5f, 0.56f}, {0, 0}, {730, 340}, InnerSprite, InnerBorder, InnerFallback));
  // The banner picture and the text title exclude each other, so the card has exactly one
  // headline.
  if (Sprite* banner = FindSprite("KX_胜利_结算语_Awesome")) {
    CreateIcon("WinBanner", card, {0.5f, 0.86f}, {620, 170}, banner);
  } else {
    CreateOutlinedText("WinTitle", card, {0.5f, 0.84f}, {660, 96}, "AWESOME!", 54, White, TextAnchor::MiddleCenter);
  }
  // Until a win fills it in, the subtitle names no level.
  const std::string reward = std::to_string(Core::GameSessionController::WinCoinReward);
  // ShowWinModal overwrites this text when a session is bound. Both wordings take the reward from
  // the same constant, so they name the same sum.
  _winSubtitleText = CreateText("WinSub", inner, {0.5f, 0.45f}, {660, 120}, "Level Cleared! (+" + reward + " Coins)",
                                34, PanelInk, TextAnchor::MiddleCenter);
  CreateColouredButton("NextLevelBtn", card, {0.5f, 0.16f}, {420, 128}, GreenButton, "Next Level", 40)
      ->AddListener([this] { OnNextLevelClicked(); });

  _winModal->SetActive(false);
}

// Unlike the pause and level panels this one has no close button: its buttons are two revives,
// which close it only if the session accepts, and a restart.
void GameHudController::BuildFailModal(RectTransform* root) {
  RectTransform* veil = CreateVeil("FailModal", root, 0.68f);
  _failModal = veil->Owner();

  RectTransform* card = RectOf(
      CreatePanelImage("FailCard", veil, {0.5f, 0.5f}, {0, 0}, {840, 740}, CardSprite, CardBorder, CardFallback));
  RectTransform* header = RectOf(CreatePanelImage("FailHeader", card, {0.5f, 1}, {0, -6}, {490, 128}, HeaderSprite,
                                                  HeaderBorder, HeaderFallback));
  CreateOutlinedText("FailTitle", header, {0.5f, 0.54f}, {420, 80}, "Tray Full!", 44, White,
                     TextAnchor::MiddleCenter);
  RectTransform* inner = RectOf(
      CreatePanelImage("FailInner", card, {0.5f, 0.62f}, {0, 0}, {730, 260}, InnerSprite, InnerBorder, InnerFallback));
  _failInfoText =
      CreateText("FailInfo", inner, {0.5f, 0.5f}, {660, 180}, FailIntroText(), 32, PanelInk, TextAnchor::MiddleCenter);

  // The flag tells OnReviveClicked which revive was asked for: false is the one paid with coins,
  // true the free one.
  CreateColouredButton("ReviveCoinBtn", card, {0.29f, 0.3f}, {320, 114}, BlueButton, ReviveButtonLabel(), 30)
      ->AddListener([this] { OnReviveClicked(false); });
  CreateColouredButton("ReviveFreeBtn", card, {0.71f, 0.3f}, {320, 114}, GreenButton, "Free Revive", 30)
      ->AddListener([this] { OnReviveClicked(true); });
  CreateColouredButton("RetryBtn", card, {0.5f, 0.12f}, {320, 102}, RedButton, "Restart", 32)
      ->AddListener([this] { OnRestartClicked(); });

  _failModal->SetActive(false);
}

void GameHudController::BuildLevelsModal(RectTransform* root) {
  RectTransform* veil = CreateVeil("LevelsModal", root, 0.68f);
  _levelsModal = veil->Owner();

  RectTransform* card = RectOf(
      CreatePanelImage("LevelsCard", veil, {0.5f, 0.5f}, {0, 0}, {940, 1260}, CardSprite, CardBorder, CardFallback));
  RectTransform* header = RectOf(CreatePanelImage("LevelsHeader", card, {0.5f, 1}, {0, -6}, {560, 128}, HeaderSprite,
                                                  HeaderBorder, HeaderFallback));
  CreateOutlinedText("DrawerTitle", header, {0.5f, 0.54f}, {500, 80}, "Select Level", 42, White,
                     TextAnchor::MiddleCenter);
  CreateCloseButton("DrawerClose", card)->AddListener([this] { OnCloseClicked("sfx_ui_click"); });

  RectTransform* cream = RectOf(CreatePanelImage("LevelsCream", card, {0.5f, 0.58f}, {0, 0}, {830, 700}, InnerSprite,
                                                 InnerBorder, InnerFallback));
  // Placeholder wording; the forced refresh in OpenLevelsModal writes the session's real group and
  // level over it.
  _drawerGroupText = CreateText("DrawerGroup", cream, {0.5f, 0.91f}, {780, 52}, "Active: Group 11", 28,
                                {0.35f, 0.18f, 0.1f, 1.0f}, TextAnchor::MiddleCenter);

  for (std::size_t i = 0; i < LevelPresets.size(); ++i) {
    const LevelPreset& preset = LevelPresets[i];
    // Even indexes go left and odd ones right, and the integer division i / 2 gives the row. Index
    // 5 lands at x = 0.73 and y = 0.74 - 0.185 * 2 = 0.37, the right end of the third row. A ninth
    // preset would get y = 0, the bottom edge of the cream card.
    const float x = (i % 2 == 0) ? 0.27f : 0.73f;
    const float y = 0.74f - 0.185f * static_cast<float>(i / 2);
    // The listener holds its own copy of the preset, so a later press does not depend on the
    // loop's variables.
    CreateColouredButton("Preset_" + std::to_string(i), cream, {x, y}, {360, 104}, BlueButton, preset.Label, 27)
        ->AddListener([this, preset] { OnPresetClicked(preset); });
  }

  CreateColouredButton("PrevLvBtn", card, {0.2f, 0.22f}, {236, 104}, GreenButton, "-1 Level", 28)
      ->AddListener([this] { OnLevelStepClicked(-1); });
  CreateColouredButton("NextLvBtn", card, {0.5f, 0.22f}, {236, 104}, GreenButton, "+1 Level", 28)
      ->AddListener([this] { OnLevelStepClicked(+1); });
  // The label lists the groups in the order OnSwitchGroupClicked steps through them, so the two
  // have to be changed together.
  CreateColouredButton("SwitchGrpBtn", card, {0.8f, 0.22f}, {246, 104}, BlueButton, "Group 11/4/1", 26)
      ->AddListener([this] { OnSwitchGroupClicked(); });
  // A plain pointer receives the label first, because outLabel expects a Text** and the member is
  // a Ref. RefreshUI later switches the wording between ON and OFF through that member.
  Engine::Text* sandboxLabel = nullptr;
  CreateColouredButton("SandboxBtn", card, {0.32f, 0.1f}, {390, 102}, BlueButton, "Sandbox Props: OFF", 26,
                       &sandboxLabel)
      ->AddListener([this] { OnSandboxClicked(); });
  _sandboxBtnText = sandboxLabel;
  CreateColouredButton("CloseDrawerBtn", card, {0.75f, 0.1f}, {290, 102}, RedButton, "Close", 30)
      ->AddListener([this] { OnCloseClicked("sfx_ui_click"); });

  _levelsModal->SetActive(false);
}

// ---- open and hide ----

void GameHudController::OpenPauseModal() {
  // With no panel built the host is not paused either, as there would be nothing on screen whose
  // closing could release it.
  if (!_pauseModal) return;
  Hide(_levelsModal);
  if (_bootstrap != nullptr) _bootstrap->SetPaused(true);
  _pauseModal->SetActive(true);
  // Forced, so the slashes and texts are rewritten as the panel opens even if the refresh key has
  // not changed.
  RefreshUI(true);
}

void GameHudController::OpenLevelsModal() {
  if (!_levelsModal) return;
  Hide(_pauseModal);
  // Already set when the player comes from the pause panel, but needed when this panel is opened
  // on its own.
  if (_bootstrap != nullptr) _bootstrap->SetPaused(true);
  _levelsModal->SetActive(true);
  RefreshUI(true);
}

// Closes whichever panels are open and always releases the pause, even if none was showing. The
// close, restart, preset, level-step and accepted-revive handlers all end here.
void GameHudController::HideModals() {
  Hide(_pauseModal);
  Hide(_winModal);
  Hide(_failModal);
  Hide(_levelsModal);
  if (_bootstrap != nullptr) _bootstrap->SetPaused(false);
}

void GameHudController::ShowWinModal() {
  if (!_winModal) return;
  Hide(_failModal);
  Hide(_pauseModal);
  Hide(_levelsModal);
  // Filled in before the panel is shown, and only here: RefreshUI does not touch the subtitle, so
  // it keeps this level's number while the panel is up.
  if (_winSubtitleText && _session != nullptr) _winSubtitleText->String = WinSubtitleText();
  // The session stops playing on a win by itself; the pause flag stays as it was.
  _winModal->SetActive(true);
}

// Hides the other three panels first so that this one stands alone, and like the win panel does
// not change the host's pause flag.
void GameHudController::ShowFailModal() {
  if (!_failModal) return;
  Hide(_winModal);
  Hide(_pauseModal);
  Hide(_levelsModal);
  // A snapshot of the coins at the moment of opening; RefreshUI does not rewrite this text.
  if (_failInfoText && _session != nullptr) _failInfoText->String = FailInfoText();
  _failModal->SetActive(true);
}

}  // namespace Brindlemoor::Presentation
