// Where the window opens and what of it the settings file keeps: the largest 9:16 window whose
// frame fits, the portrait column of a wider screen, and the state left at exit restored only
// while it still fits a display.

#include "engine/app/Application.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Screen.h"
#include "engine/platform/WindowPlacement.h"
#include "engine/support/Headless.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace Brindlemoor::Engine;

namespace {

TEST(EngineScreenColumn, OutputsWiderThan9By16GetACentredColumnTallerOnesAreTheScreen) {
    struct Case {
        int W, H;
        PixelRect Column;
    };
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exactly 9:16
        {540, 1170, {0, 0, 540, 1170}},    // taller
        {1280, 720, {437, 0, 405, 720}},   // 16:9
        {1920, 1080, {656, 0, 608, 1080}}, // 607.5 rounds up
        {800, 600, {231, 0, 338, 600}},    // 4:3, 337.5 rounds up
        {541, 960, {0, 0, 540, 960}},      // one pixel too wide: a band of one pixel
        {1, 1, {0, 0, 1, 1}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Screen::ColumnFor(c.W, c.H), c.Column) << c.W << "x" << c.H;
    }
}

TEST(EngineScreenColumn, PointsMapBetweenTheOutputAndTheColumnWithTheOriginBottomLeft) {
    Screen::SetSizeOverride(std::nullopt);
    Screen::SetOutputSize(1280, 720);
    EXPECT_EQ(Screen::Width(), 405);
    EXPECT_EQ(Screen::Height(), 720);
    EXPECT_EQ(Screen::OutputWidth(), 1280);
    EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 405, 720}));
    EXPECT_EQ(Screen::FromOutput(437, 0), (Vector2{0, 720}));
    EXPECT_EQ(Screen::FromOutput(841, 719), (Vector2{404, 1}));
    EXPECT_EQ(Screen::ToOutput({404, 1}), (Vector2{841, 719}));
    EXPECT_TRUE(Screen::InColumn(437, 0));
    EXPECT_TRUE(Screen::InColumn(841.5f, 719.5f));
    EXPECT_FALSE(Screen::InColumn(436.9f, 300));
    EXPECT_FALSE(Screen::InColumn(842, 300));
    // A test's size override is the screen as it is.
    Screen::SetSizeOverride(Vector2{1280, 720});
    EXPECT_EQ(Screen::Width(), 1280);
    EXPECT_EQ(Screen::Column(), (PixelRect{0, 0, 1280, 720}));
    Screen::SetSizeOverride(std::nullopt);
    Screen::SetOutputSize(0, 0);
}

TEST(EngineWindowPlacement, TheLargest9By16WindowWhoseWholeFrameFitsTheUsableArea) {
    struct Case {
        const char* What;
        PixelRect Usable;
        WindowFrame Frame;
        WindowState Expected;
    };
    const Case cases[] = {
        {"no frame", {0, 0, 1024, 768}, {}, {296, 0, 432, 768, false}},
        // The title bar and borders come off the room: the frame's bottom is the area's.
        {"title bar", {0, 0, 1280, 1024}, {20, 1, 1, 1}, {358, 20, 564, 1003, false}},
        {"a panel above", {0, 32, 1920, 1048}, {}, {665, 32, 589, 1048, false}},
        {"narrow area: width decides", {0, 0, 400, 1200}, {}, {0, 244, 400, 711, false}},
        {"second display", {1920, 0, 1080, 1920}, {}, {1920, 0, 1080, 1920, false}},
        // Never under the minimum, and then from the top-left so the title bar can be reached.
        {"too small a display", {0, 0, 200, 300}, {24, 0, 0, 0}, {0, 24, 270, 480, false}},
    };
    for (const Case& c : cases) {
        const WindowState s = WindowPlacement::LargestFit(c.Usable, c.Frame);
        EXPECT_EQ(s, c.Expected) << c.What << ": got " << s.X << "," << s.Y << " " << s.Width << "x" << s.Height;
    }
}

TEST(EngineWindowPlacement, AStateFitsWhenItsWholeFrameLiesOnOneDisplay) {
    const std::vector<PixelRect> displays = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    const WindowFrame frame{20, 1, 1, 1};
    EXPECT_TRUE(WindowPlacement::FitsADisplay({1, 20, 1278, 1003, false}, frame, displays));   // touches every edge
    EXPECT_FALSE(WindowPlacement::FitsADisplay({1, 19, 1278, 1003, false}, frame, displays));  // title bar off the top
    EXPECT_FALSE(WindowPlacement::FitsADisplay({0, 20, 1278, 1003, false}, frame, displays));  // left border off
    EXPECT_TRUE(WindowPlacement::FitsADisplay({1400, 100, 540, 960, false}, frame, displays)); // the second display
    EXPECT_FALSE(WindowPlacement::FitsADisplay({1000, 100, 540, 800, false}, frame, displays)); // across both
    EXPECT_FALSE(WindowPlacement::FitsADisplay({2147483000, 0, 540, 960, false}, {}, displays));
    EXPECT_FALSE(WindowPlacement::FitsADisplay({0, 0, 540, 960, false}, {}, {}));
}

// ---- the settings file ----

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A real window on SDL's dummy video driver (one 1024x768 display, no window manager), as the
// game opens it when not headless.
class EngineWindowState : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override { SDL_setenv("SDL_VIDEODRIVER", "dummy", 1); }

    std::unique_ptr<Application> Open(int w = 0, int h = 0) {
        ApplicationOptions o;
        o.Headless = false;
        o.Width = w;
        o.Height = h;
        o.FixedDeltaTime = 1.0f / 60.0f;
        o.RendererDriver = "software";
        o.OpenAudio = false;
        o.DataDir = dir.Path;
        auto app = std::make_unique<Application>(o);
        EXPECT_TRUE(app->Ok()) << app->InitError();
        return app;
    }
    static WindowState Of(const Application& app) {
        WindowState s;
        SDL_GetWindowPosition(app.Window(), &s.X, &s.Y);
        SDL_GetWindowSize(app.Window(), &s.Width, &s.Height);
        s.Fullscreen = (SDL_GetWindowFlags(app.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        return s;
    }
    void Store(const std::string& lines) {
        dir.Write("settings.kv", "brindlemoor-kv 1\n1 kvr_save_ver\n7 kvr_level\n" + lines);
    }

    EngineTest::TempDir dir;
    const WindowState firstStart{296, 0, 432, 768, false};
};

TEST_F(EngineWindowState, TheFirstStartFitsTheDisplayAndTheWindowLeftIsKeptAndRestored) {
    {
        auto app = Open();
        EXPECT_EQ(Of(*app), firstStart);
        int mw = 0, mh = 0;
        SDL_GetWindowMinimumSize(app->Window(), &mw, &mh);
        EXPECT_EQ(mw, 270);
        EXPECT_EQ(mh, 480);
        // Smaller than the minimum cannot be had.
        SDL_SetWindowSize(app->Window(), 100, 100);
        app->StepFrame();
        EXPECT_EQ(Of(*app).Width, 270);
        EXPECT_EQ(Of(*app).Height, 480);
        // The player drags it to a landscape shape somewhere else.
        SDL_SetWindowSize(app->Window(), 640, 400 + 100);
        SDL_SetWindowPosition(app->Window(), 100, 50);
        app->StepFrame();
    }
    {
        KeyValueStore onDisk(dir.Path);
        EXPECT_EQ(WindowPlacement::Read(onDisk), (WindowState{100, 50, 640, 500, false}));
    }
    {
        auto app = Open();
        EXPECT_EQ(Of(*app), (WindowState{100, 50, 640, 500, false}));
        // Full screen at exit: kept with the window's own size and place underneath.
        app->ToggleFullscreen();
        app->StepFrame();
        app->StepFrame();
    }
    {
        KeyValueStore onDisk(dir.Path);
        EXPECT_EQ(WindowPlacement::Read(onDisk), (WindowState{100, 50, 640, 500, true}));
    }
    {
        auto app = Open();
        EXPECT_TRUE(Of(*app).Fullscreen);
        // F11 gives the window back (its size comes back from the window system, which the
        // dummy driver does not have).
        app->ToggleFullscreen();
        app->StepFrame();
        EXPECT_FALSE(Of(*app).Fullscreen);
    }
}

TEST_F(EngineWindowState, AStateThatNoLongerFitsADisplayIsIgnoredForTheLargestFit) {
    const char* cases[] = {
        // Left on a taller monitor that is gone.
        "0 window_x\n0 window_y\n900 window_width\n1600 window_height\n0 window_fullscreen\n",
        // Left on a second display to the right.
        "1500 window_x\n100 window_y\n432 window_width\n768 window_height\n1 window_fullscreen\n",
        // Partly off the top.
        "100 window_x\n-20 window_y\n432 window_width\n700 window_height\n0 window_fullscreen\n",
    };
    for (const char* stored : cases) {
        Store(stored);
        {
            auto app = Open();
            EXPECT_EQ(Of(*app), firstStart) << stored;
        }
        // The file the game leaves is the window it had, and the game's own settings are intact.
        KeyValueStore onDisk(dir.Path);
        EXPECT_EQ(WindowPlacement::Read(onDisk), firstStart) << stored;
        EXPECT_EQ(onDisk.GetInt("kvr_level"), 7);
    }
}

TEST_F(EngineWindowState, MalformedValuesAreIgnoredWithTheDefaults) {
    const char* cases[] = {
        "100 window_x\n50 window_y\n100 window_width\n500 window_height\n0 window_fullscreen\n",    // under the minimum
        "100 window_x\n50 window_y\n300 window_width\n-500 window_height\n0 window_fullscreen\n",   // negative
        "100 window_x\n50 window_y\n300 window_width\n2000000 window_height\n0 window_fullscreen\n", // absurd
        "100 window_x\n50 window_y\n300 window_width\n500 window_height\n2 window_fullscreen\n",    // not a switch
        "100 window_x\n300 window_width\n500 window_height\n0 window_fullscreen\n",                 // a key missing
        "-2147483648 window_x\n2147483647 window_y\n300 window_width\n500 window_height\n0 window_fullscreen\n",
    };
    for (const char* stored : cases) {
        Store(stored);
        {
            auto app = Open();
            EXPECT_EQ(Of(*app), firstStart) << stored;
        }
        KeyValueStore onDisk(dir.Path);
        EXPECT_EQ(onDisk.GetInt("kvr_level"), 7) << stored;
        EXPECT_EQ(WindowPlacement::Read(onDisk), firstStart) << stored;
    }
}

TEST_F(EngineWindowState, AGivenSizeWinsOverTheStoredOneAndHeadlessRunsNeverTouchTheKeys) {
    Store("100 window_x\n50 window_y\n300 window_width\n500 window_height\n0 window_fullscreen\n");
    {
        auto app = Open(360, 640);
        EXPECT_EQ(Of(*app), (WindowState{332, 64, 360, 640, false}));
    }
    const std::string before = ReadAll(dir.Path / "settings.kv");
    {
        ApplicationOptions o = EngineTest::HeadlessOptions(dir.Path, 800, 600);
        o.DataDir = dir.Path;
        Application app(o);
        ASSERT_TRUE(app.Ok());
        app.StepFrame();
    }
    EXPECT_EQ(ReadAll(dir.Path / "settings.kv"), before);
}

}  // namespace

namespace {

TEST(EngineWindowIcon, TheIconResourceIsLoadedAndAMissingOneIsOneWarning) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    EngineTest::TempDir dir;
    std::filesystem::create_directories(dir.Path / "resources/Art/Icon");
    // A PNG the way the build writes one (SDL_image is ready once an application runs).
    {
        ApplicationOptions o = EngineTest::HeadlessOptions(dir.Path);
        Application app(o);
        ASSERT_TRUE(app.Ok());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 90, 40, 255));
        ASSERT_EQ(IMG_SavePNG(s, (dir.Path / "resources/Art/Icon/game.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        EXPECT_FALSE(app.HasIcon());
    }
    ApplicationOptions o = EngineTest::HeadlessOptions(dir.Path);
    o.IconResource = "Art/Icon/game";
    {
        Application app(o);
        EXPECT_TRUE(app.HasIcon());
    }
    o.IconResource = "Art/Icon/missing";
    testing::internal::CaptureStderr();
    {
        Application app(o);
        EXPECT_TRUE(app.Ok());
        EXPECT_FALSE(app.HasIcon());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: the window icon Art/Icon/missing could not be loaded\n");
}

}  // namespace
