/*
 * Checks the audio component through what it leaves behind: the engine's count of started effects,
 * the state of its music source and the integers in the key-value store. The fixture gives each
 * test its own store and resource folder, and a scene to hold the component. Tests that depend on
 * stored switches fill the store before making the component. Time is advanced by hand, so the
 * window for repeated effects is tested without waiting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/Resources.h"
#include "engine/platform/Audio.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AudioController.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

// A short silent 16-bit mono WAV.
std::string TinyWav() {
  // Appends the lowest `bytes` bytes of v, least significant first, as WAV headers require
  // whatever the host's byte order.
  auto le = [](std::string& s, unsigned v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const unsigned samples = 64, rate = 22050;
  std::string w = "RIFF";
  // The RIFF size leaves out its own field and the tag before it: 36 header bytes plus 64 * 2 of
  // sound gives 164.
  le(w, 36 + samples * 2, 4);
  w += "WAVEfmt ";
  le(w, 16, 4);
  le(w, 1, 2);
  le(w, 1, 2);
  le(w, rate, 4);
  // Bytes per second: one channel of two-byte samples, so 22050 * 2 = 44100.
  le(w, rate * 2, 4);
  le(w, 2, 2);
  le(w, 16, 2);
  w += "data";
  le(w, samples * 2, 4);
  w.append(samples * 2, '\0');
  return w;
}

// The component on a scene without a window: effects are counted by the engine even when no
// sound device is open, so what was started can be read back.
class AudioControllerTest : public ::testing::Test {
protected:
  void SetUp() override {
    Engine::KeyValueStore::OpenCurrent(std::filesystem::path(store.Path()));
    Engine::Resources::SetRoot(root.Path());
    Engine::Resources::ClearCache();
    // "sfx_unlock" is left out on purpose: the missing clip test needs a key without a file.
    for (const char* key : {"sfx_pig_move", "sfx_win", "sfx_ui_click", "bgm_ingame"}) AddClip(key);
    Engine::Time::Reset();
  }
  void TearDown() override {
    Engine::Resources::ClearCache();
    // Runs before the members are destroyed, so the current store is switched while its folder
    // object still exists.
    Engine::KeyValueStore::OpenCurrent(std::nullopt);
  }
  void AddClip(const std::string& key) { root.WriteFile("Audio/" + key + ".wav", TinyWav()); }
  AudioController* Make() {
    return Engine::GameObject::Create("AudioController")->AddComponent<AudioController>();
  }
  // Effects started by one request.
  int Started(AudioController* a, const std::string& key) {
    // The counter belongs to the engine and keeps running, so only the difference tells what this
    // request started.
    const int before = Engine::Audio::EffectsStarted();
    a->PlaySfx(key);
    return Engine::Audio::EffectsStarted() - before;
  }

  ScratchFolder store;
  ScratchFolder root;
  // Declared last and so destroyed first, before the two folders.
  Engine::Scene scene;
};

TEST_F(AudioControllerTest, SwitchesAreOnExactlyWhenStoredAsOne) {
  struct Case {
    std::optional<int> Stored;
    bool On;
  };
  for (const Case c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}, Case{-1, false}}) {
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Current();
    // Without this the values of an earlier case would remain, and a case with nothing stored
    // would not test the default.
    kv.DeleteAll();
    if (c.Stored) {
      kv.SetInt("kvr_bgm", *c.Stored);
      kv.SetInt("kvr_sfx", *c.Stored);
      kv.SetInt("kvr_vib", *c.Stored);
    }
    AudioController* a = Make();
    // -99 only labels the case with nothing stored in a failure message.
    EXPECT_EQ(a->BgmEnabled(), c.On) << (c.Stored ? *c.Stored : -99);
    EXPECT_EQ(a->SfxEnabled(), c.On);
    EXPECT_EQ(a->VibrationEnabled(), c.On);
    // Nothing plays yet.
    EXPECT_FALSE(a->BgmSource()->IsPlaying());
    EXPECT_TRUE(a->BgmSource()->Loop);
    EXPECT_FLOAT_EQ(a->BgmSource()->Volume, 0.6f);
    EXPECT_FALSE(a->SfxSource()->Loop);
    EXPECT_FLOAT_EQ(a->SfxSource()->Volume, 0.85f);
  }
}

TEST_F(AudioControllerTest, RepeatOfOneKeyWithinTheWindowIsDropped) {
  AudioController* a = Make();
  EXPECT_EQ(Started(a, "sfx_pig_move"), 1);  // t = 0
  EXPECT_EQ(Started(a, "sfx_win"), 1);       // another key in the same frame plays
  Engine::Time::Advance(0.03f);
  EXPECT_EQ(Started(a, "sfx_pig_move"), 0);  // 0.03 s later: dropped
  Engine::Time::Advance(0.03f);
  // 0.06 s after the first: the dropped request did not extend the window.
  EXPECT_EQ(Started(a, "sfx_pig_move"), 1);
  // Measured from the start at 0.06 s. Dropped at 0.054 s but played after 0.06 s, the request
  // places the window's length between the two.
  Engine::Time::Advance(0.054f);
  EXPECT_EQ(Started(a, "sfx_pig_move"), 0);
  EXPECT_EQ(Started(a, ""), 0);
}

TEST_F(AudioControllerTest, ThrottleRunsOnUnscaledTime) {
  AudioController* a = Make();
  // At scale zero scaled time stands still, so a throttle using it would drop the second request.
  Engine::Time::SetTimeScale(0.0f);
  EXPECT_EQ(Started(a, "sfx_ui_click"), 1);
  Engine::Time::Advance(0.06f);
  EXPECT_EQ(Started(a, "sfx_ui_click"), 1);
  // The scale is global to the process, so it is put back for whatever runs next.
  Engine::Time::SetTimeScale(1.0f);
}

TEST_F(AudioControllerTest, EffectsOffPlaysNothingAndRecordsNoTime) {
  AudioController* a = Make();
  a->ToggleSfx();
  EXPECT_FALSE(a->SfxEnabled());
  // The fallback of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(Engine::KeyValueStore::Current().GetInt("kvr_sfx", -1), 0);
  EXPECT_EQ(Started(a, "sfx_win"), 0);
  a->ToggleSfx();
  // Well inside the window: had the request made while off been recorded, the next one would be
  // dropped.
  Engine::Time::Advance(0.01f);
  EXPECT_EQ(Started(a, "sfx_win"), 1);  // no time was kept while off
  EXPECT_EQ(Engine::KeyValueStore::Current().GetInt("kvr_sfx", -1), 1);
}

TEST_F(AudioControllerTest, MissingClipIsLookedUpOncePerRun) {
  AudioController* a = Make();
  EXPECT_EQ(Started(a, "sfx_unlock"), 0);
  AddClip("sfx_unlock");
  // Far past the repeat window, so the throttle cannot explain the zero that follows; the
  // remembered miss does.
  Engine::Time::Advance(1.0f);
  EXPECT_EQ(Started(a, "sfx_unlock"), 0);
}

TEST_F(AudioControllerTest, MusicStartsOnceAndFollowsItsSwitch) {
  AudioController* a = Make();
  a->StartBgm();
  ASSERT_TRUE(a->BgmSource()->IsPlaying());
  auto clip = a->BgmSource()->Clip;
  ASSERT_NE(clip, nullptr);
  a->StartBgm();
  EXPECT_EQ(a->BgmSource()->Clip, clip);
  EXPECT_TRUE(a->BgmSource()->IsPlaying());

  a->ToggleMusic();
  EXPECT_FALSE(a->BgmEnabled());
  EXPECT_FALSE(a->BgmSource()->IsPlaying());
  EXPECT_EQ(Engine::KeyValueStore::Current().GetInt("kvr_bgm", -1), 0);
  a->StartBgm();  // off stays off
  EXPECT_FALSE(a->BgmSource()->IsPlaying());
  // Switching on starts the music by itself, with no further StartBgm.
  a->ToggleMusic();
  EXPECT_TRUE(a->BgmSource()->IsPlaying());
  EXPECT_EQ(Engine::KeyValueStore::Current().GetInt("kvr_bgm", -1), 1);

  a->ToggleVibration();
  EXPECT_FALSE(a->VibrationEnabled());
  EXPECT_EQ(Engine::KeyValueStore::Current().GetInt("kvr_vib", -1), 0);
}

TEST_F(AudioControllerTest, ToggleSoundSetsBothTogether) {
  struct Case {
    bool Bgm, Sfx, After;
  };
  // If either switch is on, both go off; only from both off do both go on. Music on with effects
  // off therefore ends silent, not swapped.
  for (const Case c : {Case{true, true, false}, Case{true, false, false}, Case{false, true, false},
                       Case{false, false, true}}) {
    Engine::KeyValueStore& kv = Engine::KeyValueStore::Current();
    kv.SetInt("kvr_bgm", c.Bgm ? 1 : 0);
    kv.SetInt("kvr_sfx", c.Sfx ? 1 : 0);
    AudioController* a = Make();
    a->ToggleSound();
    EXPECT_EQ(a->BgmEnabled(), c.After) << c.Bgm << c.Sfx;
    EXPECT_EQ(a->SfxEnabled(), c.After);
    EXPECT_EQ(a->BgmSource()->IsPlaying(), c.After);
    EXPECT_EQ(kv.GetInt("kvr_bgm", -1), c.After ? 1 : 0);
    EXPECT_EQ(kv.GetInt("kvr_sfx", -1), c.After ? 1 : 0);
  }
}

TEST(AudioControllerVolumes, PerKeyFactors) {
  EXPECT_FLOAT_EQ(AudioController::GetClipVolume("sfx_pixel_pickup"), 0.22f);
  EXPECT_FLOAT_EQ(AudioController::GetClipVolume("sfx_train_load"), 0.26f);
  EXPECT_FLOAT_EQ(AudioController::GetClipVolume("sfx_pig_move"), 0.5f);
  EXPECT_FLOAT_EQ(AudioController::GetClipVolume("sfx_pig_place"), 0.5f);  // nothing asks for it
  // Keys match exactly, case included: "SFX_PIG_MOVE" gets the general factor 0.78, not 0.5.
  for (const char* key : {"sfx_win", "sfx_ui_btn", "anything", "SFX_PIG_MOVE", ""})
    EXPECT_FLOAT_EQ(AudioController::GetClipVolume(key), 0.78f) << key;
}

TEST(AudioControllerHeadless, WithoutDisplayNothingPlays) {
  ScratchFolder store;
  Engine::ApplicationOptions o;
  o.Headless = true;
  o.Width = 54;
  o.Height = 96;
  o.DataDir = std::filesystem::path(store.Path());
  // Made before the scene and the component, and so destroyed after the scene.
  Engine::Application app(o);
  Engine::Scene scene;
  auto* a = Engine::GameObject::Create("AudioController")->AddComponent<AudioController>();
  const int before = Engine::Audio::EffectsStarted();
  a->PlaySfx("sfx_win");
  a->StartBgm();
  EXPECT_EQ(Engine::Audio::EffectsStarted(), before);
  EXPECT_FALSE(a->BgmSource()->IsPlaying());
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
