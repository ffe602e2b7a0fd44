#include "engine/app/Application.h"
#include "engine/app/Resources.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Brindlemoor::Engine;

namespace {

constexpr int SlowFrames = 12;

// A window on SDL's dummy video driver, as the game opens it when not headless.
ApplicationOptions DummyWindow(const std::filesystem::path& dir) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ApplicationOptions o;
    o.Headless = false;
    o.Width = 270;
    o.Height = 480;
    o.RendererDriver = "software";
    o.OpenAudio = false;
    o.DataDir = dir;
    return o;
}

// A table of what the presents cost, frame after frame, and what the pacer must make of it.
TEST(EngineFramePacer, PresentsDecideWhetherVsyncPacesAndTheDecisionFollowsAChange) {
    FramePacer pacer;
    // frames presents cost `present` each, `period` apart, on a display of `hz`.
    const auto feed = [&](int frames, double present, double period, int hz) {
        for (int i = 0; i < frames; ++i) pacer.NotePresent(present, period, hz);
    };
    // Before half a second of presents is known, frames are held to 60 a second.
    feed(FramePacer::Window - 1, 0.005, 1.0 / 144, 144);
    EXPECT_FALSE(pacer.PresentWaits());
    EXPECT_DOUBLE_EQ(pacer.RemainingSeconds(0.004), 1.0 / 60.0 - 0.004);
    // Presents held for a 144 Hz display: vsync paces, no delay is added.
    feed(1, 0.005, 1.0 / 144, 144);
    EXPECT_TRUE(pacer.PresentWaits());
    EXPECT_EQ(pacer.RemainingSeconds(0.0069), 0.0);
    feed(FramePacer::Window * 2, 0.005, 1.0 / 144, 144);
    EXPECT_TRUE(pacer.PresentWaits());
    // The driver stops waiting (a new monitor, vsync turned off): within a window of frames the
    // 60 Hz hold is back, a few slow presents among them notwithstanding.
    for (int i = 0; i < FramePacer::Window; ++i) pacer.NotePresent(i % 5 == 0 ? 0.03 : 0.0001, 1.0 / 60, 144);
    EXPECT_FALSE(pacer.PresentWaits());
    EXPECT_DOUBLE_EQ(pacer.RemainingSeconds(0.001), 1.0 / 60.0 - 0.001);
    // On a 60 Hz (or unknown) display the hold stays whether presents wait or not; it never
    // lengthens a frame that already lasted the period.
    feed(FramePacer::Window, 0.012, 1.0 / 60, 60);
    EXPECT_TRUE(pacer.PresentWaits());
    EXPECT_DOUBLE_EQ(pacer.RemainingSeconds(0.010), 1.0 / 60.0 - 0.010);
    EXPECT_EQ(pacer.RemainingSeconds(0.020), 0.0);
    feed(FramePacer::Window, 0.012, 1.0 / 60, 0);
    EXPECT_DOUBLE_EQ(pacer.RemainingSeconds(0.010), 1.0 / 60.0 - 0.010);
}

// A present that costs 4 ms without waiting (a software copy to a 144 Hz display) looks like a
// wait, until frames come every 5 ms, faster than the display refreshes: the hold is back for
// a while, longer each time it is fooled, and a present that really waits is believed after it.
TEST(EngineFramePacer, APresentThatCostsButLetsFramesOutrunTheDisplayIsNotBelieved) {
    FramePacer pacer;
    const auto feed = [&](int frames, double present, double period) {
        for (int i = 0; i < frames; ++i) pacer.NotePresent(present, period, 144);
    };
    feed(FramePacer::Window, 0.004, 1.0 / 60);
    ASSERT_TRUE(pacer.PresentWaits());  // believed at first
    feed(FramePacer::Window, 0.004, 0.005);
    EXPECT_FALSE(pacer.PresentWaits());
    EXPECT_GT(pacer.RemainingSeconds(0.005), 0.0);
    feed(FramePacer::FirstDistrustFrames - 2, 0.004, 1.0 / 60);
    EXPECT_FALSE(pacer.PresentWaits());
    feed(2, 0.004, 1.0 / 60);
    ASSERT_TRUE(pacer.PresentWaits());  // tried again
    feed(FramePacer::Window, 0.004, 0.005);
    feed(FramePacer::FirstDistrustFrames, 0.004, 1.0 / 60);
    EXPECT_FALSE(pacer.PresentWaits());  // the second mistake is distrusted twice as long
    feed(FramePacer::FirstDistrustFrames, 0.004, 1.0 / 60);
    EXPECT_TRUE(pacer.PresentWaits());
    // Frames a refresh apart: the present waits, and stays believed.
    feed(FramePacer::Window * 4, 0.004, 1.0 / 144);
    EXPECT_TRUE(pacer.PresentWaits());
    EXPECT_EQ(pacer.RemainingSeconds(0.007), 0.0);
}

// Frames that are slow at first (sounds decoding, say) cost the update, not the present: the
// frames after them are still held to 60 a second in a window whose present does not wait.
TEST(EngineFramePacing, AfterSlowFirstFramesAWindowStillTakesAtLeastASixtiethOfASecondAFrame) {
    EngineTest::TempDir dir;
    ApplicationOptions o = DummyWindow(dir.Path);
    o.RememberWindow = false;
    Application app(o);
    ASSERT_TRUE(app.Ok()) << app.InitError();
    Scene scene;
    struct SlowAtFirst : Component {
        int Frames = 0;
        void Update() override {
            if (++Frames <= SlowFrames) std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    };
    GameObject::Create("Slow")->AddComponent<SlowAtFirst>();
    for (int i = 0; i < SlowFrames; ++i) ASSERT_TRUE(app.StepFrame());
    constexpr int Later = 60;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Later; ++i) ASSERT_TRUE(app.StepFrame());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, Later / 60.0);
    EXPECT_FALSE(app.PresentWaits());
}

// Xlib ends the process with exit() from inside SDL when the display's connection breaks. The
// game then says so in one line and leaves with its own status, not an abort: the font and
// texture threads are joined, the progress already saved is there and the window's state is
// written beside it.
TEST(EngineLostDisplay, AnExitFromUnderTheRunningGameEndsItCleanlyAndKeepsTheStore) {
    EngineTest::TempDir dir;
    for (int i = 0; i < 6; ++i) {
        dir.Write("resources/Art/big" + std::to_string(i) + ".png", Brindlemoor::Testing::SolidPng(1024, 1024));
    }
    const auto run = [&] {
        ApplicationOptions o = DummyWindow(dir.Path);
        o.ResourceRoot = dir.Path / "resources";
        Application app(o);
        if (!app.Ok()) std::_Exit(10);
        KeyValueStore::Current().SetInt("kvr_level", 7);
        KeyValueStore::Current().Save();
        Scene scene;
        app.StepFrame();
        Resources::PrefetchTextures({"Art/big0", "Art/big1", "Art/big2", "Art/big3", "Art/big4", "Art/big5"});
        std::exit(1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(LostDisplayExitStatus),
                "^error: the connection to the display was lost; the game ends\n$");
    std::ifstream in(dir.Path / "settings.kv");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\n7 kvr_level\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" window_width\n"), std::string::npos) << text.str();
}

}  // namespace
