// The refresh that keeps the widgets in step with the session, and what every button does.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/session/GameSessionController.h"
#include "engine/render/Sprite.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "presentation/hud/GameHudController.h"
#include "presentation/services/AtlasRegistry.h"

namespace Brindlemoor::Presentation {

using Core::PropType;
using Engine::Color;
using Engine::Sprite;

namespace {

// Copies the session's state into the HUD's widgets and turns button presses into calls on the
// session, the host and the audio. RefreshUI boils the state down to a text key and leaves the
// widgets alone while that key stays the same, unless it is forced. The handlers act first and
// then force a refresh or hide the panels, so the widgets are written from the new state. Session,
// host and audio may each be null, and a handler then skips that part of its work.
constexpr Color White{1, 1, 1, 1};
constexpr Color SelectedPropTint{1.0f, 0.92f, 0.55f, 1.0f};
constexpr Color LockedBadgeGrey{0.45f, 0.45f, 0.48f, 1.0f};
constexpr Engine::Vector4 PropButtonBorder{42, 42, 42, 42};
constexpr float PropButtonSize = 186.0f;
// Sandbox switch: what turning it on hands out.
constexpr int SandboxMinCharges = 5;
constexpr int SandboxCoinGift = 2000;

// These names serve only the refresh key and are not shown to the player; they must differ from
// one another, or a change of selection would go unnoticed.
const char* PropTypeName(PropType type) {
  switch (type) {
    case PropType::None: return "None";
    case PropType::TrayExpand: return "TrayExpand";
    case PropType::Shuffle: return "Shuffle";
    case PropType::Grab: return "Grab";
    case PropType::SuperPig: return "SuperPig";
  }
  return "Unknown";
}

const char* Bool(bool b) { return b ? "True" : "False"; }

// Coins wrap like every other coin sum of the session rather than overflowing.
int WrappingAdd(int a, int b) {
  // Added as unsigned because signed overflow is undefined: 2147483647 + 2000 wraps to
  // -2147481649.
  return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

void SetActive(const Engine::Ref<Engine::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

}  // namespace

// Two of the words share one label, and any other word, the empty one included, gives an empty
// text, so the difficulty line stays blank.
std::string GameHudController::DifficultyLabel(const std::string& difficultyWord) {
  if (difficultyWord == "超难" || difficultyWord == "超困难") return "Super Hard";
  if (difficultyWord == "困难") return "Hard";
  return "";
}

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Flooring makes this work below
// zero too: -2.5 floors to -3 with 0.5 left over, -3 is odd, and the result is -2.
int GameHudController::RoundHalfToEven(float value) {
  // NaN and the infinities have no integer value, and casting them would be undefined.
  if (!std::isfinite(value)) return 0;
  const double v = static_cast<double>(value);
  double r = std::floor(v);
  const double frac = v - r;
  // The test is against zero rather than one because fmod keeps the sign: for -3 it yields -1.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
  // Clamped before the cast, since casting a double outside int's range is undefined. A double
  // holds both limits exactly.
  r = std::clamp(r, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(r);
}

// Group 1 has no case of its own: every group other than 11 and 4 gets the last text.
std::string GameHudController::GroupDescription(int groupId) {
  if (groupId == 11) return "Classic Hard";
  if (groupId == 4) return "With Pipes";
  return "Easy Intro";
}

// Needs a session; RefreshUI checks for one first. A newly displayed value has to be added here
// too, or its change would not reach the widgets without a forced call. A key may read
// "11:26:Hard:300:False:False:True:True:True:None:False:1,0,0,2:5". The colons keep neighbours
// apart, so group 1 level 12 differs from group 11 level 2.
std::string GameHudController::BuildRefreshKey() const {
  const Core::GameSessionController& s = *_session;
  const Core::LevelConfigData* level = s.CurrentLevelConfig();
  std::string key;
  key.reserve(96);
  key += std::to_string(s.CurrentGroupId());
  key += ':';
  key += std::to_string(s.CurrentLevelNumber());
  key += ':';
  // The label shown, not the file's word: a level file may give a word of megabytes, and the key
  // is built every frame.
  key += level != nullptr ? DifficultyLabel(level->Difficulty) : std::string();
  key += ':';
  key += std::to_string(s.Coins);
  key += ':';
  // The same 1.5 threshold as in RefreshUI, so the key changes only when the button's picture
  // could, not with every small change of the multiplier.
  key += Bool(s.Hamal().ManualSpeedMultiplier > 1.5f);
  key += ':';
  key += Bool(s.Hamal().PostExitSpeedBoostApplied());
  key += ':';
  // No audio component counts as switched on, which matches the slashes staying hidden in that
  // case.
  key += Bool(_audio == nullptr || _audio->BgmEnabled());
  key += ':';
  key += Bool(_audio == nullptr || _audio->SfxEnabled());
  key += ':';
  key += Bool(_audio == nullptr || _audio->VibrationEnabled());
  key += ':';
  key += PropTypeName(s.ActiveSelectionProp());
  key += ':';
  key += Bool(s.SandboxPropsUnlocked);
  key += ':';
  for (std::size_t i = 0; i < s.Props.size(); ++i) {
    if (i > 0) key += ',';
    key += std::to_string(s.Props[i].Count);
  }
  key += ':';
  key += std::to_string(s.Ops().AvailableSlotCount);
  return key;
}

void GameHudController::RefreshUI(bool force) {
  if (_session == nullptr) return;
  std::string key = BuildRefreshKey();
  if (!force && key == _lastRefreshKey) return;
  // Stored on forced calls as well, so the next unforced call does not repeat the same update.
  _lastRefreshKey = std::move(key);
  ++_widgetUpdates;

  Core::GameSessionController& s = *_session;
  const Core::LevelConfigData* level = s.CurrentLevelConfig();
  AtlasRegistry& atlas = AtlasRegistry::Instance();

  if (_levelText) _levelText->String = "Level " + std::to_string(s.CurrentLevelNumber());
  if (_difficultyText) _difficultyText->String = level != nullptr ? DifficultyLabel(level->Difficulty) : "";
  if (_coinText) _coinText->String = std::to_string(s.Coins);

  const bool boost = s.Hamal().PostExitSpeedBoostApplied();
  // The boost lights the button even when the player's own multiplier is at or below 1.5.
  const bool fast = boost || s.Hamal().ManualSpeedMultiplier > 1.5f;
  if (_speedBg) {
    // If the picture is not found, the button keeps the one it has.
    if (Sprite* sp = atlas.GetSprite(fast ? "KX_主游戏模块_界面_加速按钮组_激活" : "KX_主游戏模块_界面_加速按钮组_未激活")) {
      _speedBg->Sprite = sp;
    }
  }
  SetActive(_speedBoostBadge, boost);
  if (boost && _speedBoostBadgeText) {
    // The badge shows a whole number, so an effective multiplier of 2.5 reads "2x". The text is
    // written only while the badge is visible.
    _speedBoostBadgeText->String = std::to_string(RoundHalfToEven(s.Hamal().EffectiveSpeedMultiplier())) + "x";
  }

  Sprite* plusBadge = atlas.GetSprite("UI_添加角标_full");
  Sprite* countBadge = atlas.GetSprite("UI_数量角标_full");
  Sprite* unlockedBg = atlas.GetSlicedSprite("UI_道具按钮_full", PropButtonBorder);
  Sprite* lockedBg = atlas.GetSlicedSprite("UI_道具按钮_未解锁_full", PropButtonBorder);
  for (std::size_t i = 0; i < 4; ++i) {
    // The index is at once the prop's enum value, its place in Props and its slot in the widget
    // arrays, so these orders have to agree.
    const auto type = static_cast<PropType>(i);
    const bool unlocked = s.IsPropUnlocked(type);
    const Core::PropInfo& info = s.Props[i];

    if (Engine::Image* lock = _propLockIcons[i].Get()) lock->Owner()->SetActive(!unlocked);
    if (Engine::Image* bg = _propBgImages[i].Get()) {
      ApplySliced(bg, unlocked ? unlockedBg : lockedBg, PropButtonSize, PropButtonSize);
      bg->Color = s.ActiveSelectionProp() == type ? SelectedPropTint : White;
    }
    Engine::Image* badge = _propBadgeBgImages[i].Get();
    Engine::Text* badgeText = _propBadgeTexts[i].Get();
    // Skips just the badge; the lock and the background of this prop are already done.
    if (badge == nullptr || badgeText == nullptr) continue;
    // The badge has three states. A locked prop shows its unlock level in grey, such as "Lv12" in
    // the smaller size; an unlocked one shows its count, or the plus picture without text when
    // there are no charges left.
    if (!unlocked) {
      if (countBadge != nullptr) badge->Sprite = countBadge;
      badge->Color = LockedBadgeGrey;
      badgeText->String = "Lv" + std::to_string(info.UnlockLevel);
      badgeText->FontSize = 18;
    } else if (info.Count >= 1) {
      if (countBadge != nullptr) badge->Sprite = countBadge;
      // White has to be set again, or the grey of the locked state would stay after the prop is
      // unlocked.
      badge->Color = White;
      badgeText->String = std::to_string(info.Count);
      badgeText->FontSize = 24;
    } else {
      if (plusBadge != nullptr) badge->Sprite = plusBadge;
      badge->Color = White;
      badgeText->String.clear();
    }
  }

  SetActive(_musicSlash, _audio != nullptr && !_audio->BgmEnabled());
  SetActive(_sfxSlash, _audio != nullptr && !_audio->SfxEnabled());
  SetActive(_vibSlash, _audio != nullptr && !_audio->VibrationEnabled());

  const PropType selection = s.ActiveSelectionProp();
  // Only these two props wait for the player to pick a target, so any other selection leaves the
  // banner hidden.
  const bool targeting = selection == PropType::Grab || selection == PropType::SuperPig;
  SetActive(_selectionBanner, targeting);
  if (targeting && _selectionBannerText) {
    _selectionBannerText->String = selection == PropType::Grab ? "GRAB: Tap any pig in the queue"
                                                               : "SUPER PIG: Tap any color on board or queue";
  }

  if (_sandboxBtnText) {
    _sandboxBtnText->String = s.SandboxPropsUnlocked ? "Sandbox Props: ON" : "Sandbox Props: OFF";
  }
  if (_drawerGroupText) {
    const int group = s.CurrentGroupId();
    // Group 4 at level 120 reads "Active: Group 4 (With Pipes)  |  Lv.120".
    _drawerGroupText->String = "Active: Group " + std::to_string(group) + " (" + GroupDescription(group) +
                               ")  |  Lv." + std::to_string(s.CurrentLevelNumber());
  }
}

// ---- click handlers ----

void GameHudController::PlayHudSfx(const char* key) {
  if (_audio != nullptr) _audio->PlaySfx(key);
}

void GameHudController::OnSpeedClicked() {
  // The session plays the switch sound itself.
  if (_bootstrap != nullptr) _bootstrap->ToggleSpeedAndSave();
  RefreshUI(true);
}

void GameHudController::OnCancelPropClicked() {
  if (_session != nullptr) _session->CancelActivePropSelection();
  RefreshUI(true);
}

void GameHudController::OnPropClicked(PropType type) {
  // The outcome is not examined here; the refresh below reads back whatever the session holds
  // after the call.
  if (_session != nullptr) _session->TryUseOrToggleProp(type, true);
  RefreshUI(true);
}

void GameHudController::OnSettingsClicked() {
  PlayHudSfx("sfx_ui_click");
  OpenPauseModal();
}

// One handler serves all three settings; the member pointer says which switch to flip. Without
// audio there is nothing to flip and only the refresh runs.
void GameHudController::OnToggleClicked(void (AudioController::*toggle)()) {
  if (_audio != nullptr) {
    (_audio->*toggle)();
    // After the switch, so turning effects off is silent.
    _audio->PlaySfx("sfx_ui_switch");
  }
  RefreshUI(true);
}

void GameHudController::OnReviveClicked(bool free) {
  // A refusal leaves the panel up; the session says why.
  if (_session != nullptr && _session->TryApplyRevive(free)) HideModals();
}

void GameHudController::OnRestartClicked() {
  PlayHudSfx("sfx_ui_btn");
  // The level is reset before HideModals lifts the pause, so play resumes on the fresh level.
  if (_session != nullptr) _session->RestartLevel();
  HideModals();
}

void GameHudController::OnNextLevelClicked() {
  PlayHudSfx("sfx_ui_btn");
  // Starting the level hides the panels.
  if (_bootstrap != nullptr) _bootstrap->LoadNextLevel();
}

void GameHudController::OnPresetClicked(const LevelPreset& preset) {
  PlayHudSfx("sfx_ui_btn");
  if (_bootstrap != nullptr) _bootstrap->StartLevel(preset.GroupId, preset.LevelNum);
  HideModals();
}

// Only the sign of the step counts: a negative one goes down a level, anything else goes up by
// one.
void GameHudController::OnLevelStepClicked(int step) {
  PlayHudSfx("sfx_ui_btn");
  if (_bootstrap != nullptr && _session != nullptr) {
    const int current = _session->CurrentLevelNumber();
    int target;
    if (step < 0) {
      // Level 1 is the floor, so stepping down from it starts level 1 again.
      target = std::max(1, current - 1);
    } else {
      // The last level number stays the last rather than overflowing.
      target = current < std::numeric_limits<int>::max() ? current + 1 : current;
    }
    _bootstrap->StartLevel(_session->CurrentGroupId(), target);
  }
  HideModals();
}

void GameHudController::OnSwitchGroupClicked() {
  PlayHudSfx("sfx_ui_switch");
  if (_bootstrap != nullptr && _session != nullptr) {
    const int group = _session->CurrentGroupId();
    // Cycles 11, 4, 1 and back to 11; a group outside the cycle also goes to 11. The new group
    // begins at level 1, whatever level was being played.
    const int next = group == 11 ? 4 : group == 4 ? 1 : 11;
    _bootstrap->StartLevel(next, 1);
  }
  RefreshUI(true);
}

void GameHudController::OnSandboxClicked() {
  PlayHudSfx("sfx_ui_switch");
  if (_session != nullptr) {
    // Flipped first, so the test below sees the new state and the gifts come only when the sandbox
    // is turned on.
    _session->SandboxPropsUnlocked = !_session->SandboxPropsUnlocked;
    if (_session->SandboxPropsUnlocked) {
      // Turning it off takes nothing back.
      for (Core::PropInfo& p : _session->Props) p.Count = std::max(p.Count, SandboxMinCharges);
      // Granted at each switch-on, so 300 coins become 2300. Charges are only raised to the
      // minimum: 2 becomes 5, while 9 stays 9.
      _session->Coins = WrappingAdd(_session->Coins, SandboxCoinGift);
    }
  }
  RefreshUI(true);
}

// Shared by the close buttons and Resume, which differ only in the sound they pass; the sound is
// requested before the panels go.
void GameHudController::OnCloseClicked(const char* sfx) {
  PlayHudSfx(sfx);
  HideModals();
}

}  // namespace Brindlemoor::Presentation
