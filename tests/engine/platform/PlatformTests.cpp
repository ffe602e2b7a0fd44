/*
 * Checks resource lookup, pointer input, clock and screen values, and audio playback against real
 * SDL events and files built on the spot. The resource test fills a scratch folder, makes it the
 * root and then looks things up by path. Input tests queue events through the injector and see
 * their effect only after the app steps a frame. Audio tests pick a driver through an environment
 * variable, which has to be set before the device is opened. Root, safe area, audio device and
 * that variable are reached through static or process-wide calls, so they can outlast a single
 * test.
 */
#include "engine/app/Resources.h"
#include "engine/platform/Audio.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/Input.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace Brindlemoor::Engine;

namespace {

// 16-bit mono PCM WAV of `samples` samples of a square wave.
std::string Wav(int samples) {
    // Both helpers put the lowest byte first, as WAV requires, whatever the byte order of the
    // machine: 22050 is 0x5622 and comes out as 22 56 00 00.
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    std::string data;
    // Fifty samples low, then fifty high: a period of 100 samples, about 220 Hz at 22050 samples a
    // second. The cast keeps the two's complement bits of -8000.
    for (int i = 0; i < samples; ++i) data += u16(static_cast<std::uint16_t>((i / 50) % 2 ? 8000 : -8000));
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make the 36. The byte rate is 22050 samples of 2 bytes, 44100, and has
    // to change along with the rate or the sample width.
    return "RIFF" + u32(36 + static_cast<std::uint32_t>(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(22050) +
           u32(44100) + u16(2) + u16(16) + "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
}

// Fills the picture with one opaque colour, so a test can check any pixel. A failed ASSERT in here
// leaves only this helper; the calling test carries on.
void WritePng(const std::filesystem::path& file, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0);
    SDL_FreeSurface(s);
}

TEST(EngineResources, LookupsByPathWithoutExtensionAndMissingIsNone) {
    EngineTest::TempDir dir;
    dir.Write("Config/palette.json", "\xEF\xBB\xBF{\"a\":1}");
    // The length is given because the data holds a zero byte; without it the string would stop
    // after 4 bytes instead of 6.
    dir.Write("Levels/levels_bundle.bytes", std::string("PK\x03\x04\0\x01", 6));
    dir.Write("Materials/AntTintV2Mat.mat", "shader Brindlemoor/AntTintV2\ncolor _SoftColor 1 0.5 0.25 0.75\n");
    // Unlike the good material above, the second line says "colour" and has three numbers, not
    // four; the lookup below expects no material at all.
    dir.Write("Materials/Broken.mat", "shader Brindlemoor/AntTintV2\ncolour _X 1 1 1\n");
    dir.Write("Audio/sfx_click.wav", Wav(2205));
    WritePng(dir.Path / "Art/Atlases/atlas_board.png", 8, 4);
    dir.Write("secret.txt", "outside");
    Resources::SetRoot(dir.Path);

    EXPECT_EQ(Resources::LoadText("Config/palette"), std::optional<std::string>("{\"a\":1}"));  // mark dropped
    EXPECT_EQ(Resources::LoadBytes("Levels/levels_bundle")->size(), 6u);
    auto tex = Resources::LoadTexture("Art/Atlases/atlas_board");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 8);
    EXPECT_EQ(tex->Height(), 4);
    EXPECT_EQ(tex->Pixels()[0], 10);
    EXPECT_EQ(Resources::LoadTexture("Art/Atlases/atlas_board"), tex);  // cached
    auto mat = Resources::LoadMaterial("Materials/AntTintV2Mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_TRUE(mat->IsTint());
    EXPECT_EQ(mat->GetColor("_SoftColor"), (Color{1, 0.5f, 0.25f, 0.75f}));
    Material copy = *mat;  // a copy is a material of its own
    copy.SetColor("_SoftColor", {0, 0, 0, 0});
    EXPECT_EQ(mat->GetColor("_SoftColor").R, 1.0f);
    EXPECT_NE(Resources::LoadAudioClip("Audio/sfx_click"), nullptr);

    EXPECT_EQ(Resources::LoadText("Config/missing"), std::nullopt);
    EXPECT_EQ(Resources::LoadTexture("Art/Atlases/none"), nullptr);
    EXPECT_EQ(Resources::LoadAudioClip("Audio/none"), nullptr);
    EXPECT_EQ(Resources::LoadMaterial("Materials/Broken"), nullptr);
    // This path and the absolute one below both lead to the secret.txt written above, and both
    // must come back empty.
    EXPECT_EQ(Resources::LoadText("Config/../secret"), std::nullopt);
    EXPECT_EQ(Resources::LoadText((dir.Path / "secret").string()), std::nullopt);
    EXPECT_EQ(Resources::LoadText(""), std::nullopt);
    EXPECT_TRUE(Shader::Find(Shader::AntTint) != nullptr);
    EXPECT_TRUE(Shader::Find("Sprites/Whatever") == nullptr);
}

class EngineInput : public EngineTest::HeadlessTest {};

// The mouse press is queued first, yet the touch must be listed first. On the 540 by 960 screen
// the touch at (0.5, 0.25) becomes x 270 and y 960 - 240 = 720; the mouse at y 20 becomes 960 - 20
// = 940.
TEST_F(EngineInput, PressesComeFromTheEventQueueTouchesFirstWithOriginBottomLeft) {
    EventInjector::MouseDown(10, 20);
    EventInjector::TouchDown(0.5f, 0.25f, 7);
    // A mouse event that SDL made from a touch is ignored.
    SDL_Event synth{};
    synth.type = SDL_MOUSEBUTTONDOWN;
    synth.button.which = SDL_TOUCH_MOUSEID;
    synth.button.button = SDL_BUTTON_LEFT;
    synth.button.x = 300;
    synth.button.y = 300;
    SDL_PushEvent(&synth);
    app->StepFrame();
    const auto presses = Input::Presses();
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0], (Vector2{270, 720}));  // the touch
    EXPECT_EQ(presses[1], (Vector2{10, 940}));   // the mouse
    Vector2 first;
    ASSERT_TRUE(Input::TryGetPointerDown(first));
    EXPECT_EQ(first, presses[0]);
    // A press counts in the frame it began only; a release is no press.
    EventInjector::MouseUp(10, 20);
    app->StepFrame();
    EXPECT_TRUE(Input::Presses().empty());
    EXPECT_FALSE(Input::TryGetPointerDown(first));
    // The release still shows up as an event of this frame, though it adds nothing to the presses.
    ASSERT_EQ(Input::Events().size(), 1u);
    EXPECT_EQ(Input::Events()[0].Phase, PointerPhase::Up);
}

TEST_F(EngineInput, FixedClockScreenAndSafeAreaOverride) {
    app->StepFrame();
    app->StepFrame();
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 60.0f);
    // Time adds up from fixed steps, two frames of 1/60 s, and not from how long the test really
    // took.
    EXPECT_FLOAT_EQ(Time::UnscaledTime(), 2.0f / 60.0f);
    EXPECT_EQ(Time::FrameCount(), 2);
    EXPECT_TRUE(Application::IsHeadless());
    EXPECT_EQ(Screen::Width(), 540);
    EXPECT_EQ(Screen::Height(), 960);
    EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 540, 960}));
    Screen::SetSafeAreaOverride(Rect{0, 40, 540, 880});
    EXPECT_EQ(Screen::SafeArea(), (Rect{0, 40, 540, 880}));
    // Clears the override so that it does not carry over into later tests.
    Screen::SetSafeAreaOverride(std::nullopt);
    EventInjector::Quit();
    EXPECT_FALSE(app->StepFrame());
}

class EngineAudio : public ::testing::Test {
protected:
    // Never the real sound card from a test.
    void SetUp() override { SDL_setenv("SDL_AUDIODRIVER", "dummy", 1); }
    // Runs after a failed assertion too, so the device is closed and the driver name put back even
    // when a test had set one that does not exist.
    void TearDown() override {
        Audio::Close();
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_F(EngineAudio, AFailingDeviceFallsBackToTheDummyDriver) {
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_TRUE(Audio::Open());
    EXPECT_EQ(Audio::DriverName(), "dummy");
    EXPECT_GE(Audio::ChannelCount(), 16);
}

TEST_F(EngineAudio, WithNoDeviceAtAllItRunsSilentAfterOneWarning) {
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    // The argument replaces the fallback driver, so neither choice exists and opening fails. The
    // second call shows that a repeated failure adds no second warning line.
    EXPECT_FALSE(Audio::Open("also-no-such-driver"));
    EXPECT_FALSE(Audio::Open("also-no-such-driver"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    Scene scene;
    AudioClip clip("bgm", std::vector<std::uint8_t>(0));
    auto clipPtr = std::make_shared<AudioClip>("bgm", std::vector<std::uint8_t>{});
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->Clip = clipPtr;
    music->Loop = true;
    music->Play();
    // Without a device, playing means that Play was called and Stop was not yet.
    EXPECT_TRUE(music->IsPlaying());
    music->PlayOneShot(&clip, 0.5f);  // nothing to hear, nothing breaks
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(EngineAudio, OneShotsOverlapEachOnItsOwnChannelWithItsOwnVolume) {
    ASSERT_TRUE(Audio::Open());
    // One second of sound, long enough for the first effect to be still running when the sixteenth
    // starts; with a very short clip, channels could be freed and reused, and the count of 16
    // would fail.
    const std::string wav = Wav(22050);
    AudioClip clip("sfx", std::vector<std::uint8_t>(wav.begin(), wav.end()));
    Scene scene;
    auto* sfx = GameObject::Create("Sfx")->AddComponent<AudioSource>();
    sfx->Volume = 0.8f;
    std::set<int> channels;
    const float factors[] = {1.0f, 0.5f, 0.25f};
    for (int i = 0; i < 16; ++i) {
        const int ch = Audio::PlayEffect(&clip, sfx->Volume * factors[i % 3]);
        ASSERT_GE(ch, 0);
        channels.insert(ch);
        // The tolerance is one step of SDL's 0 to 128 volume scale: 0.8 * 0.5 = 0.4 would be 51.2
        // steps, which no whole step hits exactly.
        EXPECT_NEAR(Audio::ChannelVolume(ch), sfx->Volume * factors[i % 3], 1.0 / 128);
    }
    EXPECT_EQ(channels.size(), 16u);
    // The music source keeps a channel of its own and loops.
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    music->Clip = std::make_shared<AudioClip>("bgm", std::vector<std::uint8_t>(wav.begin(), wav.end()));
    music->Loop = true;
    music->Volume = 0.6f;
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    // More effects than free channels: the oldest is cut, nothing fails.
    for (int i = 0; i < 40; ++i) EXPECT_GE(Audio::PlayEffect(&clip, 0.1f), 0);
    // The music began before these 40 effects, so it is older than they are; cutting the oldest
    // effect must still pass over its channel.
    EXPECT_TRUE(music->IsPlaying());
    music->Stop();
    EXPECT_FALSE(music->IsPlaying());
}

}  // namespace
