#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/session/PropType.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "presentation/services/AudioController.h"
#include "presentation/services/IHudHost.h"
#include "presentation/services/PlayfieldLayout.h"

namespace Brindlemoor::Core {
class GameSessionController;
}

namespace Brindlemoor::Presentation {

// The in-game interface, built in code when bound: coins, level and difficulty, the speed switch,
// the prop bar, the toast, the selection banner and the pause, win, fail and level-choice panels.
// It polls the session every frame and touches its widgets only when something shown changed.
// Every scene object it builds is a child of its own object and lives as long as it does; the
// HUD keeps handles to them, so one destroyed from outside is skipped, never touched.
class GameHudController : public Engine::Component {
public:
  // Colour of every text outline.
  static const Engine::Color OutlineBrown;
  // The canvas is drawn over the whole world.
  static constexpr int CanvasSortingOrder = 200;
  static constexpr float ToastSeconds = 2.0f;
  // The picture under the bottom panel (a single picture, decoded early at start-up).
  static constexpr const char* BottomBackgroundSprite = "KX_主游戏模块_背景_下";

  // One level-choice shortcut.
  struct LevelPreset {
    int GroupId;
    int LevelNum;
    const char* Label;
  };
  static const std::array<LevelPreset, 8> LevelPresets;

  GameHudController() = default;

  // Called once by start-up; a second call throws the built interface away and builds it anew.
  // The audio component and the host may be null.
  void Bind(Core::GameSessionController* session, AudioController* audio, IHudHost* bootstrap);

  // Places the bars and the toast inside the screen's safe area.
  void ApplySafeAreaLayout(const PlayfieldLayout& layout);
  // Updates the widgets when one of the displayed values changed, or always when forced.
  void RefreshUI(bool force);

  void ShowToast(const std::string& message);
  void OpenPauseModal();
  void OpenLevelsModal();
  void HideModals();
  void ShowWinModal();
  void ShowFailModal();

  void Update() override;
  std::string TypeName() const override { return "GameHudController"; }

  // The widget kit. Every text uses the HUD's font, so these are members.
  static Engine::RectTransform* CreateRect(const std::string& name, Engine::RectTransform* parent,
                                           Engine::Vector2 anchorMin, Engine::Vector2 anchorMax,
                                           Engine::Vector2 anchoredPosition, Engine::Vector2 size);
  Engine::Text* CreateText(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                           Engine::Vector2 position, Engine::Vector2 size, const std::string& text, int fontSize,
                           Engine::Color color, Engine::TextAnchor alignment);
  Engine::Text* CreateText(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                           Engine::Vector2 size, const std::string& text, int fontSize, Engine::Color color,
                           Engine::TextAnchor alignment);
  Engine::Text* CreateOutlinedText(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                                   Engine::Vector2 position, Engine::Vector2 size, const std::string& text,
                                   int fontSize, Engine::Color color, Engine::TextAnchor alignment);
  Engine::Text* CreateOutlinedText(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                                   Engine::Vector2 size, const std::string& text, int fontSize, Engine::Color color,
                                   Engine::TextAnchor alignment);
  Engine::Button* CreateButton(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchorMin,
                               Engine::Vector2 anchorMax, Engine::Vector2 position, Engine::Vector2 size,
                               Engine::Color tint, Engine::Sprite* sprite, const std::string& label, int fontSize,
                               Engine::Text** outLabel);
  Engine::Button* CreateSlicedButton(const std::string& name, Engine::RectTransform* parent,
                                     Engine::Vector2 anchorMin, Engine::Vector2 anchorMax, Engine::Vector2 position,
                                     Engine::Vector2 size, Engine::Sprite* slicedSprite, Engine::Color fallbackTint,
                                     const std::string& label, int fontSize, Engine::Text** outLabel);
  Engine::GameObject* BuildSettingToggle(Engine::RectTransform* parent, const std::string& name, float anchorX,
                                         Engine::Sprite* boxSprite, const std::string& iconSpriteName,
                                         std::function<void()> onClick);
  static void ApplySliced(Engine::Image* image, Engine::Sprite* sprite, float targetWidth, float targetHeight);

  // Texts the refresh writes, exposed because their wording is the player's.
  static std::string DifficultyLabel(const std::string& difficultyWord);
  static int RoundHalfToEven(float value);
  static std::string GroupDescription(int groupId);

  // The canvas, or null before Bind.
  Engine::Canvas* HudCanvas() const { return _canvas.Get(); }
  // Times the widgets were updated by RefreshUI (forced or not).
  int WidgetUpdateCount() const { return _widgetUpdates; }

private:
  void BuildCanvasHierarchy();
  void BuildTopBar(Engine::RectTransform* root);
  void BuildSelectionBanner(Engine::RectTransform* root);
  void BuildBottomPropBar(Engine::RectTransform* root);
  void BuildToast(Engine::RectTransform* root);
  void BuildPauseModal(Engine::RectTransform* root);
  void BuildWinModal(Engine::RectTransform* root);
  void BuildFailModal(Engine::RectTransform* root);
  void BuildLevelsModal(Engine::RectTransform* root);

  // Panel pieces.
  Engine::RectTransform* CreateVeil(const std::string& name, Engine::RectTransform* root, float opacity);
  Engine::Image* CreatePanelImage(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                                  Engine::Vector2 position, Engine::Vector2 size, const char* slicedSprite,
                                  Engine::Vector4 border, Engine::Color fallback);
  Engine::Button* CreateColouredButton(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                                       Engine::Vector2 size, const char* sprite, const std::string& label,
                                       int fontSize, Engine::Text** outLabel = nullptr);
  Engine::Button* CreateCloseButton(const std::string& name, Engine::RectTransform* parent);
  Engine::Image* CreateIcon(const std::string& name, Engine::RectTransform* parent, Engine::Vector2 anchor,
                            Engine::Vector2 size, Engine::Sprite* sprite);

  // The values the player sees, as one comparable text.
  std::string BuildRefreshKey() const;
  // Texts formatted from the session's rules so they cannot drift from them.
  std::string ReviveButtonLabel() const;
  std::string FailInfoText() const;
  std::string FailIntroText() const;
  std::string WinSubtitleText() const;
  int ReviveUnitCount() const;

  void PlayHudSfx(const char* key);
  void OnSpeedClicked();
  void OnCancelPropClicked();
  void OnPropClicked(Core::PropType type);
  void OnSettingsClicked();
  void OnToggleClicked(void (AudioController::*toggle)());
  void OnReviveClicked(bool free);
  void OnRestartClicked();
  void OnNextLevelClicked();
  void OnPresetClicked(const LevelPreset& preset);
  void OnLevelStepClicked(int step);
  void OnSwitchGroupClicked();
  void OnSandboxClicked();
  void OnCloseClicked(const char* sfx);

  void ResetFields();

  Core::GameSessionController* _session = nullptr;
  AudioController* _audio = nullptr;
  IHudHost* _bootstrap = nullptr;
  Engine::Font* _uiFont = nullptr;
  Engine::Ref<Engine::Canvas> _canvas;
  Engine::Ref<Engine::RectTransform> _coinPillRt;
  Engine::Ref<Engine::RectTransform> _levelRt;
  Engine::Ref<Engine::RectTransform> _diffRt;
  Engine::Ref<Engine::RectTransform> _speedRt;
  Engine::Ref<Engine::RectTransform> _toastRt;
  Engine::Ref<Engine::RectTransform> _selectionBannerRt;
  Engine::Ref<Engine::RectTransform> _footerRt;
  std::array<Engine::Ref<Engine::RectTransform>, 4> _propBtnRts;
  Engine::Ref<Engine::RectTransform> _gearRt;
  Engine::Ref<Engine::Text> _levelText;
  Engine::Ref<Engine::Text> _difficultyText;
  Engine::Ref<Engine::Text> _coinText;
  Engine::Ref<Engine::Image> _speedBg;
  Engine::Ref<Engine::GameObject> _speedBoostBadge;
  Engine::Ref<Engine::Text> _speedBoostBadgeText;
  std::array<Engine::Ref<Engine::Image>, 4> _propBgImages;
  std::array<Engine::Ref<Engine::Image>, 4> _propLockIcons;
  std::array<Engine::Ref<Engine::Image>, 4> _propBadgeBgImages;
  std::array<Engine::Ref<Engine::Text>, 4> _propBadgeTexts;
  Engine::Ref<Engine::GameObject> _selectionBanner;
  Engine::Ref<Engine::Text> _selectionBannerText;
  Engine::Ref<Engine::GameObject> _pauseModal;
  Engine::Ref<Engine::GameObject> _musicSlash;
  Engine::Ref<Engine::GameObject> _sfxSlash;
  Engine::Ref<Engine::GameObject> _vibSlash;
  Engine::Ref<Engine::GameObject> _winModal;
  Engine::Ref<Engine::Text> _winSubtitleText;
  Engine::Ref<Engine::GameObject> _failModal;
  Engine::Ref<Engine::Text> _failInfoText;
  Engine::Ref<Engine::GameObject> _levelsModal;
  Engine::Ref<Engine::Text> _sandboxBtnText;
  Engine::Ref<Engine::Text> _drawerGroupText;
  Engine::Ref<Engine::GameObject> _toastGo;
  Engine::Ref<Engine::Text> _toastText;
  float _toastTimer = 0.0f;
  std::string _lastRefreshKey;
  int _widgetUpdates = 0;
};

}  // namespace Brindlemoor::Presentation
