#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/platform/Audio.h"
#include "engine/scene/Component.h"

namespace Brindlemoor::Presentation {

// Music and sound effects, and the player's music, sound and vibration switches (stored).
class AudioController : public Engine::Component {
public:
  // A repeat of one effect key within this many seconds of unscaled time is dropped, so a burst
  // of workers lifting blocks in one frame costs one clip start.
  static constexpr float SfxRepeatInterval = 0.055f;
  static constexpr float BgmVolume = 0.6f;
  static constexpr float SfxVolume = 0.85f;
  static constexpr const char* BgmKey = "bgm_ingame";

  void Awake() override;

  void PlaySfx(const std::string& clipKey);
  void StartBgm();
  void ToggleMusic();
  void ToggleSfx();
  void ToggleVibration();
  // Music and effects together: both on when both were off, else both off.
  void ToggleSound();

  bool BgmEnabled() const { return _bgmEnabled; }
  bool SfxEnabled() const { return _sfxEnabled; }
  bool VibrationEnabled() const { return _vibrationEnabled; }

  // Volume factor of an effect key, on top of the effects source's volume.
  static float GetClipVolume(const std::string& clipKey);

  // The two sources (tests read their state).
  Engine::AudioSource* BgmSource() const { return _bgmSource; }
  Engine::AudioSource* SfxSource() const { return _sfxSource; }

  std::string TypeName() const override { return "AudioController"; }

private:
  std::shared_ptr<Engine::AudioClip> GetClip(const std::string& clipKey);
  void StopBgm();

  Engine::AudioSource* _bgmSource = nullptr;
  Engine::AudioSource* _sfxSource = nullptr;
  // Misses are kept too, so a missing clip is looked up once per run.
  std::map<std::string, std::shared_ptr<Engine::AudioClip>> _clips;
  std::map<std::string, float> _lastSfxTime;
  bool _bgmEnabled = true;
  bool _sfxEnabled = true;
  bool _vibrationEnabled = true;
};

}  // namespace Brindlemoor::Presentation
