#pragma once
// The window (or a headless stand-in), the renderer and the main loop.
//
//   ApplicationOptions o; o.Headless = true; o.Width = 540; o.Height = 960; o.FixedDeltaTime = 1/60.f;
//   Application app(o);            // SDL, window, renderer, audio (dummy when headless)
//   Scene scene;                   // current scene
//   ... build objects ...
//   app.StepFrame();               // events -> input -> clock -> Update -> LateUpdate -> draw -> present -> free
//   app.SaveScreenshot("out.png"); // the last frame drawn, as PNG
//
// Headless: SDL_VIDEODRIVER and SDL_AUDIODRIVER "dummy" (unless already set, e.g. "offscreen" for
// Mesa), software renderer, no sleeping, fixed step. Windowed: resizable down to 270x480, high-DPI,
// with the icon of IconResource; it opens where the player left it or at the largest 9:16 size
// whose frame fits the display's usable bounds (WindowPlacement.h), or at Width x Height when
// given; F11 toggles desktop full screen, closing the window quits; minimised or hidden, the loop
// sleeps on the event queue with the sound held (an unfocused window plays on); vsync where it
// really paces the frames, otherwise a 60 Hz delay (FramePacer.h). A window wider than 9:16 shows
// the game in a centred portrait column (Screen.h); screenshots are of the whole window. A resize
// or an expose is drawn at once, before the frame's update. When the display's connection breaks
// the process ends with LostDisplayExitStatus (see EndAtUnexpectedExit).

#include "engine/platform/FramePacer.h"
#include "engine/platform/WindowPlacement.h"
#include "engine/scene/Math.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Brindlemoor::Engine {

class Scene;

// The exit status of a game whose display went away under it.
constexpr int LostDisplayExitStatus = 3;

struct ApplicationOptions {
    std::string Title = "Brindlemoor";
    bool Headless = false;
    // 0: headless 540x960, windowed the largest 9:16 that fits.
    int Width = 0;
    int Height = 0;
    // > 0: every frame lasts exactly this long (headless default 1/60 s); 0: the real clock, a
    // frame counting at most 1/3 s (after a stall or a dragged window).
    float FixedDeltaTime = 0.0f;
    // "" lets SDL choose (accelerated where it can); "software" forces the software renderer.
    std::string RendererDriver;
    // Folder of the key-value store (nullopt: SDL_GetPrefPath).
    std::optional<std::filesystem::path> DataDir;
    // Resources root (empty: leave Resources as it is).
    std::filesystem::path ResourceRoot;
    bool OpenAudio = true;
    // Windowed: open at the size, place and full-screen state kept in the key-value store (when
    // they still fit a display) and keep them there at exit. A given Width x Height wins over
    // the stored size. Headless runs never read or write them.
    bool RememberWindow = true;
    // Resource path (without extension) of the window's icon; empty or missing: SDL's default.
    std::string IconResource;
    // Called once the window exists and Screen holds its size in pixels, before the renderer is
    // made: start-up work that needs only the size may begin on other threads meanwhile.
    std::function<void()> OnWindowMade;
};

// Pixels read back from the renderer: RGBA bytes, row 0 at the top.
struct Screenshot {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;
    // Pixel at (x, y) with y from the TOP, as 0xRRGGBBAA.
    std::uint32_t At(int x, int yTop) const;
    Color ColorAt(int x, int yTop) const;
};

// Wall time of the parts of the last StepFrame, in milliseconds (steady clock, a few reads a
// frame). Callbacks: every component's Update and LateUpdate; Draw: the scene drawn into the
// renderer, its batched commands run; Present: the read-back (when on) and the present.
struct FrameTimings {
    double CallbacksMs = 0.0;
    double DrawMs = 0.0;
    double PresentMs = 0.0;
};

class Application {
public:
    explicit Application(const ApplicationOptions& options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Current();
    static bool IsHeadless();

    // False when the window or renderer could not be made (the message says why).
    bool Ok() const { return _renderer != nullptr; }
    const std::string& InitError() const { return _initError; }

    // One frame of Scene::Current(); false once quitting was asked for (window closed, Quit()).
    // While the window is minimised or hidden it first sleeps until it shows again; the time
    // hidden passes for nothing in the scene.
    bool StepFrame();
    // Frames until quit or maxFrames (< 0: no limit). Returns the process exit code: 0, or 1 when
    // headless and any error was caught.
    int Run(int maxFrames = -1);
    void Quit() { _quit = true; }
    bool QuitRequested() const { return _quit; }

    // The last frame drawn. SaveScreenshot writes it as PNG, replacing the file whole or not at
    // all; false on failure, with the reason in `error` when given, else said on stderr.
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);
    const Screenshot& LastFrame() const { return _lastFrame; }
    // Draws the current scene now (no update) and reads it back.
    Screenshot Capture();

    void ToggleFullscreen();
    SDL_Renderer* Renderer() const { return _renderer; }
    SDL_Window* Window() const { return _window; }
    const ApplicationOptions& Options() const { return _options; }
    const FrameTimings& LastFrameTimings() const { return _lastTimings; }
    std::string RendererName() const;
    // Whether the window was given the icon of ApplicationOptions::IconResource.
    bool HasIcon() const { return _hasIcon; }
    // Whether the recent presents waited for the display (windowed only).
    bool PresentWaits() const { return _pacer.PresentWaits(); }

    // Called when the process is made to exit while this application runs: Xlib does that from
    // inside an SDL call when the display's connection breaks. Says so in one line, keeps the
    // window's last known state and the store, joins the engine's threads and closes the sound
    // device, then leaves with LostDisplayExitStatus before any static destructor runs.
    [[noreturn]] void EndAtUnexpectedExit();

private:
    void OpenWindow();
    void ShowWindow();
    void SetIcon();
    void TrackWindowedState();
    void KeepWindowState();
    void PumpEvents();
    // The window's minimum size as a hint the window manager keeps (set again whenever the
    // hints may have been made anew).
    void HoldMinimumSize();
    // Minimised or hidden: the loop sleeps on the event queue, sound holds, nothing updates.
    void NoteVisibility(const SDL_Event& e);
    // Returns once the window shows again (true) or quitting was asked for (false).
    bool WaitWhileHidden();
    void DrawFrame(Scene* scene);
    void ShowAtNewSize();
    void ReadBack();
    void Pace(double presentSeconds, double sinceLastPresentSeconds);

    ApplicationOptions _options;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::string _initError;
    Screenshot _lastFrame;
    FrameTimings _lastTimings;
    bool _quit = false;
    FramePacer _pacer;
    // When the frame being paced began (the end of the last one's pacing).
    std::chrono::steady_clock::time_point _paceFrom;
    std::chrono::steady_clock::time_point _lastPresented;
    bool _readBackEveryFrame = false;
    std::uint64_t _lastTicks = 0;
    std::uint64_t _frameStart = 0;
    Application* _previous = nullptr;
    bool _hasIcon = false;
    bool _firstFrameShown = false;
    bool _rememberWindow = false;
    bool _hidden = false;
    // The window's last size and place while neither full screen nor maximised.
    WindowState _windowed;
    // Where the window opens for a frame of a given size, and where it was made (hidden).
    std::function<WindowState(WindowFrame)> _planWindow;
    WindowState _plannedWindow;

public:
    // Read back every frame (makes LastFrame() valid for SaveScreenshot at any time). Off by
    // default for speed; SaveScreenshot without it re-reads the last frame drawn via Capture().
    void SetReadBackEveryFrame(bool on) { _readBackEveryFrame = on; }
};

}  // namespace Brindlemoor::Engine
