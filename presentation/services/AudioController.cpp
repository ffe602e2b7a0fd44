/*
 * Plays one looping music track and one-shot effects through two audio sources on the owning
 * object, gated by switches kept in the key-value store. Awake has to run before playback, since
 * it reads the switches and creates the sources. An effect passes its switch, a per-key throttle
 * and then the clip cache, which the music shares. The toggles flip a switch, store and save it,
 * and the ones that touch music then start or stop the track.
 */
#include "presentation/services/AudioController.h"

#include "engine/app/Application.h"
#include "engine/app/Resources.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Time.h"
#include "engine/scene/GameObject.h"

namespace Brindlemoor::Presentation {

namespace {
constexpr const char* KeyBgm = "kvr_bgm";
constexpr const char* KeySfx = "kvr_sfx";
constexpr const char* KeyVib = "kvr_vib";

// Runs without a display (the headless tooling): nothing is played, no throttle time is kept.
bool WithoutDisplay() { return Engine::Application::IsHeadless(); }

// Sets the value without saving; the toggles call Save afterwards, so ToggleSound stores both
// switches with one save.
void StoreSwitch(const char* key, bool on) { Engine::KeyValueStore::Current().SetInt(key, on ? 1 : 0); }
}  // namespace

void AudioController::Awake() {
  const Engine::KeyValueStore& store = Engine::KeyValueStore::Current();
  // A key never stored counts as on; a stored value other than 1 counts as off.
  _bgmEnabled = store.GetInt(KeyBgm, 1) == 1;
  _sfxEnabled = store.GetInt(KeySfx, 1) == 1;
  _vibrationEnabled = store.GetInt(KeyVib, 1) == 1;

  _bgmSource = Owner()->AddComponent<Engine::AudioSource>();
  _bgmSource->Loop = true;
  _bgmSource->PlayOnAwake = false;
  _bgmSource->Volume = BgmVolume;

  _sfxSource = Owner()->AddComponent<Engine::AudioSource>();
  _sfxSource->Loop = false;
  _sfxSource->PlayOnAwake = false;
  _sfxSource->Volume = SfxVolume;
}

float AudioController::GetClipVolume(const std::string& clipKey) {
  if (clipKey == "sfx_pixel_pickup") return 0.22f;
  if (clipKey == "sfx_train_load") return 0.26f;
  if (clipKey == "sfx_pig_move" || clipKey == "sfx_pig_place") return 0.5f;
  return 0.78f;
}

std::shared_ptr<Engine::AudioClip> AudioController::GetClip(const std::string& clipKey) {
  if (auto it = _clips.find(clipKey); it != _clips.end()) return it->second;
  auto clip = Engine::Resources::LoadAudioClip("Audio/" + clipKey);
  _clips[clipKey] = clip;
  return clip;
}

void AudioController::PlaySfx(const std::string& clipKey) {
  if (!_sfxEnabled || clipKey.empty() || WithoutDisplay()) return;
  const float now = Engine::Time::UnscaledTime();
  // For calls at 0, 0.03 and 0.06 s the second is dropped and the third plays, since its gap is
  // measured from the first.
  if (auto it = _lastSfxTime.find(clipKey); it != _lastSfxTime.end() && now - it->second < SfxRepeatInterval) {
    return;  // a dropped repeat does not extend the window
  }
  // Stamped before the lookup, so a key without a clip is throttled too.
  _lastSfxTime[clipKey] = now;
  auto clip = GetClip(clipKey);
  if (clip && _sfxSource != nullptr) _sfxSource->PlayOneShot(clip, GetClipVolume(clipKey));
}

void AudioController::StartBgm() {
  if (!_bgmEnabled || WithoutDisplay() || _bgmSource == nullptr) return;
  auto clip = GetClip(BgmKey);
  if (!clip) return;
  // Leaves a running track alone, so a repeated call does not start it again.
  if (_bgmSource->IsPlaying() && _bgmSource->Clip == clip) return;
  _bgmSource->Clip = clip;
  _bgmSource->Play();
}

void AudioController::StopBgm() {
  if (_bgmSource != nullptr) _bgmSource->Stop();
}

void AudioController::ToggleMusic() {
  _bgmEnabled = !_bgmEnabled;
  StoreSwitch(KeyBgm, _bgmEnabled);
  Engine::KeyValueStore::Current().Save();
  if (_bgmEnabled) {
    // StartBgm tests the flag itself, so the flip has to come first.
    StartBgm();
  } else {
    StopBgm();
  }
}

void AudioController::ToggleSfx() {
  _sfxEnabled = !_sfxEnabled;
  StoreSwitch(KeySfx, _sfxEnabled);
  Engine::KeyValueStore::Current().Save();
}

void AudioController::ToggleVibration() {
  _vibrationEnabled = !_vibrationEnabled;
  StoreSwitch(KeyVib, _vibrationEnabled);
  Engine::KeyValueStore::Current().Save();
}

void AudioController::ToggleSound() {
  // With only music on this is false: the first press silences both, the next turns both on.
  const bool on = !_bgmEnabled && !_sfxEnabled;
  _bgmEnabled = on;
  _sfxEnabled = on;
  StoreSwitch(KeyBgm, on);
  StoreSwitch(KeySfx, on);
  Engine::KeyValueStore::Current().Save();
  if (on) {
    StartBgm();
  } else {
    StopBgm();
  }
}

}  // namespace Brindlemoor::Presentation
