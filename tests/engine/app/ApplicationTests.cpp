#include "engine/app/Application.h"
#include "engine/render/Camera.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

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

}  // namespace
