#include "engine/app/Application.h"
#include "engine/platform/Audio.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace Brindlemoor::Engine;

namespace {

struct FailingStartup : Component {
    void Awake() override { throw std::runtime_error("Missing Resources/Levels/levels_bundle.bytes"); }
};

TEST(EngineApplication, AFailedStartupIsDrawnInTheWindowAndAHeadlessRunExitsNonZero) {
    EngineTest::TempDir dir;
    ErrorBoundary::ResetCount();
    Application app(EngineTest::HeadlessOptions(dir.Path));
    ASSERT_TRUE(app.Ok());
    Scene scene;
    GameObject::Create("Camera")->AddComponent<Camera>()->BackgroundColor = {0, 0, 0, 1};
    testing::internal::CaptureStderr();
    GameObject::Create("Bootstrap")->AddComponent<FailingStartup>();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "error in Bootstrap/FailingStartup.Awake: Missing Resources/Levels/levels_bundle.bytes\n");
    EXPECT_NE(ErrorBoundary::StartupError().find("levels_bundle"), std::string::npos);
    EXPECT_EQ(app.Run(3), 1);
    // The message band covers the top of the frame; the rest shows the black background.
    const Screenshot s = app.Capture();
    int lit = 0;
    for (int x = 0; x < 540; ++x) lit += (s.At(x, 40) & 0xFFFFFF00u) != 0 ? 1 : 0;
    EXPECT_GT(lit, 400);
    EXPECT_EQ(s.At(270, 900), 0x000000FFu);
    ErrorBoundary::ResetCount();
}

TEST(EngineApplication, AHeadlessRunWithoutErrorsExitsZeroAfterTheFramesAsked) {
    EngineTest::TempDir dir;
    ErrorBoundary::ResetCount();
    Application app(EngineTest::HeadlessOptions(dir.Path));
    Scene scene;
    struct Count : Component {
        int Frames = 0;
        void Update() override { ++Frames; }
    };
    auto* c = GameObject::Create("C")->AddComponent<Count>();
    EXPECT_EQ(app.Run(5), 0);
    EXPECT_EQ(c->Frames, 5);
    EXPECT_TRUE(app.SaveScreenshot(dir.Path / "last.png"));
    EXPECT_TRUE(std::filesystem::file_size(dir.Path / "last.png") > 0);
    EXPECT_FALSE(app.SaveScreenshot(dir.Path / "no-such-folder" / "x.png"));
}

// The benchmarks read the callbacks' share of a frame: both Update and LateUpdate count, and
// each frame's figure is that frame's alone.
TEST(EngineApplication, TheLastFrameTimingsHoldThatFramesCallbacks) {
    EngineTest::TempDir dir;
    Application app(EngineTest::HeadlessOptions(dir.Path));
    ASSERT_TRUE(app.Ok());
    Scene scene;
    struct Slow : Component {
        int SleepMs = 10;
        void Update() override { std::this_thread::sleep_for(std::chrono::milliseconds(SleepMs)); }
        void LateUpdate() override { std::this_thread::sleep_for(std::chrono::milliseconds(SleepMs)); }
    };
    auto* slow = GameObject::Create("Slow")->AddComponent<Slow>();
    app.StepFrame();
    const FrameTimings first = app.LastFrameTimings();
    EXPECT_GE(first.CallbacksMs, 20.0);
    EXPECT_GE(first.DrawMs, 0.0);
    EXPECT_GE(first.PresentMs, 0.0);
    slow->SleepMs = 0;
    app.StepFrame();
    EXPECT_LT(app.LastFrameTimings().CallbacksMs, 20.0);
}

// A minimised or hidden window: the loop sleeps on the event queue, no callback runs and every
// sound holds where it is, until the window shows again.
using Ms = std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

struct UpdateCounter : Component {
    std::atomic<int> Updates{0};  // read by the thread that restores the window
    float LastDelta = 0.0f;
    void Update() override {
        ++Updates;
        LastDelta = Time::UnscaledDeltaTime();
    }
};

// 16-bit mono PCM WAV: `seconds` of a square wave at 22050 Hz.
std::vector<std::uint8_t> SquareWav(double seconds) {
    auto u32 = [](std::uint32_t v) { return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::vector<std::uint8_t>{std::uint8_t(v), std::uint8_t(v >> 8)}; };
    const auto samples = static_cast<std::uint32_t>(seconds * 22050);
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    auto put = [&out](const std::vector<std::uint8_t>& b) { out.insert(out.end(), b.begin(), b.end()); };
    put(u32(36 + samples * 2));
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
    put(u32(16)); put(u16(1)); put(u16(1)); put(u32(22050)); put(u32(44100)); put(u16(2)); put(u16(16));
    for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
    put(u32(samples * 2));
    for (std::uint32_t i = 0; i < samples; ++i) put(u16(static_cast<std::uint16_t>((i / 50) % 2 ? 8000 : -8000)));
    return out;
}

TEST(EngineHiddenWindow, NothingRunsAndTheSoundHoldsUntilTheWindowShowsAgain) {
    const std::pair<WindowChange, WindowChange> cases[] = {{WindowChange::Minimized, WindowChange::Restored},
                                                           {WindowChange::Hidden, WindowChange::Shown}};
    for (const auto& [hide, show] : cases) {
        SCOPED_TRACE(hide == WindowChange::Minimized ? "minimised" : "hidden");
        EngineTest::TempDir dir;
        Application app(EngineTest::HeadlessOptions(dir.Path));
        ASSERT_TRUE(app.Ok());
        ASSERT_TRUE(Audio::IsOpen());
        Scene scene;
        auto* counter = GameObject::Create("Counter")->AddComponent<UpdateCounter>();
        ASSERT_TRUE(app.StepFrame());
        // A quarter-second sound, hidden for longer than it lasts.
        AudioClip clip("blip", SquareWav(0.25));
        const int channel = Audio::PlayEffect(&clip, 1.0f);
        ASSERT_GE(channel, 0);
        EventInjector::Window(hide);
        int updatesWhileHidden = -1;
        std::thread restorer([&] {
            std::this_thread::sleep_for(Ms(600));
            updatesWhileHidden = counter->Updates;
            EventInjector::Window(show);
        });
        const Steady::time_point start = Steady::now();
        EXPECT_TRUE(app.StepFrame());
        const Steady::duration slept = Steady::now() - start;
        restorer.join();
        EXPECT_GE(slept, Ms(600)) << "the frame did not wait for the window to show";
        EXPECT_EQ(updatesWhileHidden, 1);
        EXPECT_EQ(counter->Updates, 2);  // the frame after the restore
        EXPECT_FALSE(Audio::IsPaused());
        EXPECT_EQ(Mix_Paused(channel), 0);
        EXPECT_NE(Mix_Playing(channel), 0) << "the sound played on while hidden";
        // ... and it plays out from where it held.
        const Steady::time_point resumed = Steady::now();
        while (Mix_Playing(channel) != 0 && Steady::now() - resumed < std::chrono::seconds(5)) std::this_thread::sleep_for(Ms(10));
        EXPECT_EQ(Mix_Playing(channel), 0);
    }
}

TEST(EngineHiddenWindow, AnUnfocusedWindowPlaysOnAndAQuitWhileHiddenEndsTheLoop) {
    EngineTest::TempDir dir;
    Application app(EngineTest::HeadlessOptions(dir.Path));
    ASSERT_TRUE(app.Ok());
    Scene scene;
    auto* counter = GameObject::Create("Counter")->AddComponent<UpdateCounter>();
    ASSERT_TRUE(app.StepFrame());

    // Should the loop take a lost focus for hiding, this shows the window again, so the test
    // ends and says so.
    std::promise<void> framed;
    std::atomic<bool> hadToShow{false};
    std::thread watchdog([&hadToShow, ran = framed.get_future()] {
        if (ran.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) {
            hadToShow = true;
            EventInjector::Window(WindowChange::Shown);
        }
    });
    EventInjector::Window(WindowChange::FocusLost);
    EXPECT_TRUE(app.StepFrame());
    framed.set_value();
    watchdog.join();
    EXPECT_FALSE(hadToShow) << "an unfocused window waited";
    EXPECT_EQ(counter->Updates, 2);

    EventInjector::Window(WindowChange::Minimized);
    std::thread quitter([] {
        std::this_thread::sleep_for(Ms(200));
        EventInjector::Quit();
    });
    EXPECT_FALSE(app.StepFrame());
    quitter.join();
    EXPECT_EQ(counter->Updates, 2);
    EXPECT_FALSE(Audio::IsPaused());
}

// On the real clock (a window, here on the dummy driver) the time spent hidden is no frame's:
// the first frame after the restore is as short as any other.
TEST(EngineHiddenWindow, TheFrameAfterARestoreCountsNoneOfTheTimeHidden) {
    EngineTest::TempDir dir;
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ApplicationOptions o = EngineTest::HeadlessOptions(dir.Path);
    o.Headless = false;
    o.FixedDeltaTime = 0.0f;
    o.RememberWindow = false;
    o.OpenAudio = false;
    Application app(o);
    ASSERT_TRUE(app.Ok());
    Scene scene;
    auto* counter = GameObject::Create("Counter")->AddComponent<UpdateCounter>();
    ASSERT_TRUE(app.StepFrame());
    ASSERT_TRUE(app.StepFrame());
    const float before = Time::UnscaledTime();
    EventInjector::Window(WindowChange::Minimized);
    std::thread restorer([] {
        std::this_thread::sleep_for(Ms(500));
        EventInjector::Window(WindowChange::Restored);
    });
    ASSERT_TRUE(app.StepFrame());
    restorer.join();
    EXPECT_EQ(counter->Updates, 3);
    // A frame is at most a third of a second on the real clock; hidden for half a second, the
    // frame after the restore would count that whole third.
    EXPECT_LT(counter->LastDelta, 0.2f);
    EXPECT_LT(Time::UnscaledTime() - before, 0.2f);
}

}  // namespace
