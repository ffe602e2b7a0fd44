#include "engine/app/Application.h"

#include "engine/platform/AtomicWrite.h"
#include "engine/platform/BoundedFile.h"

#include "engine/app/Resources.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Input.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/LargePages.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SdlThreads.h"
#include "engine/platform/StartupTrace.h"
#include "engine/platform/Time.h"
#include "engine/render/PngHeader.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/Texture.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/Scene.h"
#include "engine/ui/DebugText.h"
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace Brindlemoor::Engine {

namespace {

Application* g_current = nullptr;

// A frame that took longer than this (a breakpoint, a dragged window) counts as this long.
constexpr float MaxRealDeltaTime = 1.0f / 3.0f;
// How long a new window waits for the window manager to say how large its frame is.
constexpr Uint64 FrameWaitMs = 300;
// A hidden window sleeps on the event queue; this bounds each sleep, so a hidden game wakes a
// few times a second at most. Minimised under Xvfb the whole process took 10 ms of CPU in 10 s,
// most of it the sound device's thread.
constexpr int HiddenWaitMs = 250;

void SetEnvDefault(const char* name, const char* value) {
    const char* current = SDL_getenv(name);
    if (current == nullptr || *current == '\0') SDL_setenv(name, value, 1);
}

// Xlib's handler of a broken display connection prints its message and calls exit() from inside
// the SDL call that noticed. A thread's thread_local objects are destroyed before any static one
// (and before the atexit functions registered after them), so this watch, made on the thread that
// runs the application, ends the game first: no static destructor then meets a joinable thread or
// a call into the dead display.
struct ExitWatch {
    ~ExitWatch() {
        if (g_current != nullptr) g_current->EndAtUnexpectedExit();
    }
};

void WatchForExit() {
    thread_local ExitWatch watch;
    static_cast<void>(watch);
}

}  // namespace

std::uint32_t Screenshot::At(int x, int yTop) const {
    if (x < 0 || yTop < 0 || x >= Width || yTop >= Height) return 0;
    const std::size_t i = (static_cast<std::size_t>(yTop) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{Rgba[i]} << 24) | (std::uint32_t{Rgba[i + 1]} << 16) | (std::uint32_t{Rgba[i + 2]} << 8) | Rgba[i + 3];
}

Color Screenshot::ColorAt(int x, int yTop) const {
    const std::uint32_t p = At(x, yTop);
    return Color::FromBytes(static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16),
                            static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p));
}

Application::Application(const ApplicationOptions& options) : _options(options), _previous(g_current) {
    g_current = this;
    if (_options.Headless) {
        SetEnvDefault("SDL_VIDEODRIVER", "dummy");
        SetEnvDefault("SDL_AUDIODRIVER", "dummy");
        if (_options.FixedDeltaTime <= 0.0f) _options.FixedDeltaTime = 1.0f / 60.0f;
        if (_options.Width <= 0 || _options.Height <= 0) {
            _options.Width = 540;
            _options.Height = 960;
        }
    }
    if (!_options.ResourceRoot.empty()) Resources::SetRoot(_options.ResourceRoot);
    WatchForExit();
    StartupMark("application");
    AdviseLargePagesForSdl();
    // The interface's texts need it in the first frame; it reads its files meanwhile.
    Font::PrepareInBackground();
    PrepareSdlForThreads();  // before the texture decoders or a sound device start a thread
    StartupMark("sdl threads prepared");
    // A click that activates the window also acts, as desktop games do; SDL's X11 backend
    // otherwise drops a press that comes with the focus.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        _initError = std::string("video could not start: ") + SDL_GetError();
        WriteMessage("error: " + _initError);
        return;
    }
    StartupMark("sdl video up");
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // SDL turns its own command batching off when a driver is named; the engine never touches
    // the GPU behind SDL's back, so batching is always safe.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");

    // Before the window: it may open where the store says it was left.
    KeyValueStore::OpenCurrent(_options.DataDir);
    StartupMark("store open");
    OpenWindow();
    StartupMark("window open");
    if (_window == nullptr) {
        _initError = std::string("window could not open: ") + SDL_GetError();
        WriteMessage("error: " + _initError);
        return;
    }
    if (_options.OnWindowMade) {
        // The renderer's output will be this size (a shown window may still be fitted anew).
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(_window, &pw, &ph);
        Screen::SetOutputSize(pw, ph);
        _options.OnWindowMade();
    }
    std::string driver = _options.RendererDriver;
    if (driver.empty() && _options.Headless && std::string(SDL_GetCurrentVideoDriver()) == "dummy") driver = "software";
    Uint32 rflags = 0;
    if (driver == "software") {
        rflags = SDL_RENDERER_SOFTWARE;
    } else {
        if (!driver.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
        if (!_options.Headless) rflags |= SDL_RENDERER_PRESENTVSYNC;
    }
    _renderer = SDL_CreateRenderer(_window, -1, rflags);
    if (_renderer == nullptr && rflags != SDL_RENDERER_SOFTWARE) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (_renderer == nullptr) {
        _initError = std::string("renderer could not start: ") + SDL_GetError();
        WriteMessage("error: " + _initError);
        return;
    }
    Renderer2D::BumpRendererEpoch();
    // Until the first frame is shown (see StepFrame). Only the software renderer resizes
    // sprites from the atlases' pixels.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        Texture::HoldPixelsAfterUpload(true);
    }
    StartupMark("renderer made");
    ShowWindow();
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(_renderer, &ow, &oh);
    Screen::SetOutputSize(ow, oh);

    if (_options.OpenAudio) Audio::Open();
    StartupMark("audio open");
    Input::Clear();
    Time::Reset();
    ErrorBoundary::SetStartupPhase(true);
    _lastTicks = SDL_GetPerformanceCounter();
    _paceFrom = std::chrono::steady_clock::now();
    _lastPresented = _paceFrom;
}

Application::~Application() {
    if (!_firstFrameShown) Texture::HoldPixelsAfterUpload(false);
    Font::FinishPreparing();
    KeepWindowState();
    Audio::Close();
    if (_renderer != nullptr) {
        SDL_DestroyRenderer(_renderer);
        Renderer2D::BumpRendererEpoch();  // every GPU copy died with it
    }
    if (_window != nullptr) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_current = _previous;
}

void Application::EndAtUnexpectedExit() {
    WriteMessage("error: the connection to the display was lost; the game ends");
    // SDL keeps the window's place, size and flags: reading them asks nothing of the display.
    KeepWindowState();
    Font::FinishPreparing();
    Resources::JoinDecoders();
    Audio::Close();
    std::fflush(nullptr);
    _exit(LostDisplayExitStatus);
}

Application* Application::Current() { return g_current; }
bool Application::IsHeadless() { return g_current != nullptr && g_current->_options.Headless; }

std::string Application::RendererName() const {
    SDL_RendererInfo info{};
    if (_renderer == nullptr || SDL_GetRendererInfo(_renderer, &info) != 0) return "";
    return info.name != nullptr ? info.name : "";
}

void Application::OpenWindow() {
    const bool sized = _options.Width > 0 && _options.Height > 0;
    if (_options.Headless) {
        _window = SDL_CreateWindow(_options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, _options.Width,
                                   _options.Height, SDL_WINDOW_ALLOW_HIGHDPI);
        StartupMark("window made");
        if (_window != nullptr) SetIcon();
        return;
    }
    std::vector<PixelRect> usable;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) usable.push_back({r.x, r.y, r.w, r.h});
    }
    const PixelRect first = usable.empty() ? PixelRect{0, 0, 540, 960} : usable.front();
    const std::optional<WindowState> stored =
        _options.RememberWindow && !sized ? WindowPlacement::Read(KeyValueStore::Current()) : std::nullopt;
    // The frame the window manager adds is known only once the window is mapped: open hidden
    // where it would go without one; ShowWindow, once the renderer is made (an OpenGL one may
    // make the window anew), fits it again with its real frame.
    _planWindow = [=, this](WindowFrame frame) {
        return sized ? WindowPlacement::Centred(first, frame, _options.Width, _options.Height)
                     : WindowPlacement::Choose(stored, frame, usable);
    };
    const WindowState guess = _planWindow({});
    _window = SDL_CreateWindow(_options.Title.c_str(), guess.X, guess.Y, guess.Width, guess.Height,
                               SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (_window == nullptr) return;
    HoldMinimumSize();
    SetIcon();
    _plannedWindow = guess;
}

void Application::ShowWindow() {
    if (_options.Headless || _window == nullptr) return;
    const WindowState guess = _plannedWindow;
    SDL_ShowWindow(_window);
    // A window manager gives the frame's size as it maps the window; SDL learns it from the
    // events that follow. Without one it stays 0, so the wait is bounded.
    WindowFrame frame;
    const Uint64 until = SDL_GetTicks64() + FrameWaitMs;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(_window, &frame.Top, &frame.Left, &frame.Bottom, &frame.Right) != 0) {
            frame = {};  // the video driver cannot tell
            break;
        }
        if (frame != WindowFrame{} || SDL_GetTicks64() >= until) break;
        SDL_Delay(2);
    }
    const WindowState fit = _planWindow(frame);
    if (fit.Width != guess.Width || fit.Height != guess.Height) SDL_SetWindowSize(_window, fit.Width, fit.Height);
    if (fit.X != guess.X || fit.Y != guess.Y || frame != WindowFrame{}) SDL_SetWindowPosition(_window, fit.X, fit.Y);
    _windowed = fit;
    _windowed.Fullscreen = false;
    if (fit.Fullscreen) SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Again on the window the player sees: an OpenGL renderer makes the X11 window anew, with
    // size hints that no longer hold the minimum.
    HoldMinimumSize();
    // Only a window the player saw is worth keeping.
    _rememberWindow = _options.RememberWindow;
}

void Application::HoldMinimumSize() {
    if (_window == nullptr || _options.Headless) return;
    SDL_SetWindowMinimumSize(_window, WindowPlacement::MinWidth, WindowPlacement::MinHeight);
}

void Application::SetIcon() {
    if (_options.IconResource.empty()) return;
    // Read like any other picture: bounded, and its header checked before the decoder sees it.
    constexpr std::uint64_t MaxIconFileBytes = 1 << 20;  // ours is a 128 px PNG of a few KB
    constexpr std::uint32_t MaxIconSide = 1024;
    const std::optional<std::filesystem::path> file = Resources::Find(_options.IconResource, {".png"});
    std::optional<std::vector<std::uint8_t>> bytes;
    if (file) bytes = ReadBoundedFileOrWarn(*file, MaxIconFileBytes, "the window icon");
    std::string why;
    SDL_Surface* icon = nullptr;
    if (bytes && PngHeader::Check(*bytes, MaxIconSide, why)) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        if (rw != nullptr) icon = IMG_LoadTyped_RW(rw, 1, "PNG");
    }
    if (icon == nullptr) {
        Warn("the window icon " + _options.IconResource + " could not be loaded");
        return;
    }
    SDL_SetWindowIcon(_window, icon);
    SDL_FreeSurface(icon);
    _hasIcon = true;
}

void Application::TrackWindowedState() {
    if (_window == nullptr || _options.Headless) return;
    const Uint32 flags = SDL_GetWindowFlags(_window);
    if ((flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
    SDL_GetWindowPosition(_window, &_windowed.X, &_windowed.Y);
    SDL_GetWindowSize(_window, &_windowed.Width, &_windowed.Height);
}

void Application::KeepWindowState() {
    if (!_rememberWindow || _window == nullptr || _options.Headless) return;
    TrackWindowedState();
    WindowState kept = _windowed;
    kept.Fullscreen = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
    KeyValueStore& store = KeyValueStore::Current();
    WindowPlacement::Write(store, kept);
    store.Save();
}

void Application::ToggleFullscreen() {
    if (_window == nullptr) return;
    const bool full = (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Application::NoteVisibility(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            _hidden = true;
            return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            _hidden = false;
            return;
        default:
            return;  // losing the focus is not hiding: a game beside another window plays on
    }
}

bool Application::WaitWhileHidden() {
    // A phone sends a game to the background and it stops: no update, no drawing, no sound.
    Audio::Pause();
    while (_hidden && !_quit) {
        SDL_WaitEventTimeout(nullptr, HiddenWaitMs);  // leaves the event for PumpEvents
        PumpEvents();
    }
    Audio::Resume();
    // The time spent hidden is no frame's time: the session goes on from where it stopped.
    _lastTicks = SDL_GetPerformanceCounter();
    return !_quit;
}

void Application::PumpEvents() {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    SDL_GetRendererOutputSize(_renderer, &ow, &oh);
    // Presses are mapped into the column of the size they were made on.
    Screen::SetOutputSize(ow, oh);
    bool exposed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (e.type == SDL_QUIT) {
            _quit = true;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            _quit = true;
        } else if (e.type == SDL_WINDOWEVENT &&
                   (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            TrackWindowedState();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) exposed = true;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            exposed = true;
        } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
            ToggleFullscreen();
        } else if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
            RenderTarget::ContentsLost();  // pictures drawn into textures are gone: draw them again
        }
        NoteVisibility(e);
        Input::HandleEvent(e, ww, wh, ow, oh);
    }
    SDL_GetRendererOutputSize(_renderer, &ow, &oh);
    Screen::SetOutputSize(ow, oh);
    if (exposed) ShowAtNewSize();
}

// Until something is drawn there, the part of the window a resize uncovers shows whatever the
// window system puts in it (white, for a while, under X). The frame that follows may be slow
// (the art is fitted to the new size in it), so the scene as it stands is drawn and shown now;
// what it does not cover is the camera's background.
void Application::ShowAtNewSize() {
    if (_options.Headless || !_firstFrameShown) return;
    DrawFrame(Scene::Current());
    SDL_RenderPresent(_renderer);
}

void Application::DrawFrame(Scene* scene) {
    if (scene != nullptr) {
        Renderer2D::DrawScene(*scene, _renderer);
    } else {
        SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
        SDL_RenderClear(_renderer);
    }
    // A failed start-up stays readable in the window.
    if (!ErrorBoundary::StartupError().empty()) DebugText::DrawMessage(_renderer, ErrorBoundary::StartupError());
}

void Application::ReadBack() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    _lastFrame.Width = w;
    _lastFrame.Height = h;
    _lastFrame.Rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, _lastFrame.Rgba.data(), w * 4) != 0) {
        Warn(std::string("could not read the frame back: ") + SDL_GetError());
    }
}

bool Application::StepFrame() {
    if (!Ok()) return false;
    Input::BeginFrame();
    PumpEvents();
    if (_hidden && !WaitWhileHidden()) return false;

    const std::uint64_t now = SDL_GetPerformanceCounter();
    float dt = _options.FixedDeltaTime;
    if (dt <= 0.0f) {
        dt = static_cast<float>(static_cast<double>(now - _lastTicks) / static_cast<double>(SDL_GetPerformanceFrequency()));
        dt = std::min(dt, MaxRealDeltaTime);
    }
    _lastTicks = now;
    Time::Advance(dt);
    _frameStart = now;

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const Clock::time_point t0 = Clock::now();
    StartupMark("frame: update");
    Scene* scene = Scene::Current();
    if (scene != nullptr) {
        scene->RunUpdate();
        scene->RunLateUpdate();
    }
    const Clock::time_point t1 = Clock::now();
    StartupMark("frame: draw");
    DrawFrame(scene);
    // The batched drawing runs here, so that the present is timed alone.
    SDL_RenderFlush(_renderer);
    const Clock::time_point t2 = Clock::now();
    if (_readBackEveryFrame) ReadBack();
    StartupMark("frame: present");
    const Clock::time_point presenting = Clock::now();
    SDL_RenderPresent(_renderer);
    const Clock::time_point t3 = Clock::now();
    StartupMark("frame: shown");
    if (!_firstFrameShown) {
        _firstFrameShown = true;
        // The first frame uploaded the atlases and resized sprites from some: the others' memory
        // copies can go now.
        Texture::HoldPixelsAfterUpload(false);
    }
    _lastTimings = {ms(t0, t1), ms(t1, t2), ms(t2, t3)};
    if (scene != nullptr) scene->EndFrame();
    ErrorBoundary::SetStartupPhase(false);
    Pace(std::chrono::duration<double>(t3 - presenting).count(), std::chrono::duration<double>(t3 - _lastPresented).count());
    _lastPresented = t3;
    return !_quit;
}

void Application::Pace(double presentSeconds, double sinceLastPresentSeconds) {
    if (_options.Headless) return;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(_window);
    const int refreshHz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
    _pacer.NotePresent(presentSeconds, sinceLastPresentSeconds, refreshHz);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    const double rest = _pacer.RemainingSeconds(std::chrono::duration<double>(now - _paceFrom).count());
    // Slept with the clock's precision (a whole-millisecond delay would cut every frame short).
    if (rest > 0.0) std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(rest)));
    _paceFrom = Clock::now();
}

int Application::Run(int maxFrames) {
    int frames = 0;
    while (!_quit && (maxFrames < 0 || frames < maxFrames)) {
        if (!StepFrame()) break;
        ++frames;
    }
    if (!Ok()) return 1;
    return (_options.Headless && ErrorBoundary::Count() > 0) ? 1 : 0;
}

Screenshot Application::Capture() {
    if (!Ok()) return {};
    DrawFrame(Scene::Current());
    ReadBack();
    return _lastFrame;
}

namespace {

// A PNG written by SDL_image into memory, so that the file is written (and its errors seen) by
// us: SDL_image's own file writing reports a full disk as success.
std::vector<std::uint8_t> EncodePng(SDL_Surface* surface) {
    std::vector<std::uint8_t> png;
    SDL_RWops* rw = SDL_AllocRW();
    if (rw == nullptr) return png;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &png;
    rw->size = [](SDL_RWops*) -> Sint64 { return -1; };
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* p, size_t size, size_t count) -> size_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(c->hidden.unknown.data1);
        const auto* bytes = static_cast<const std::uint8_t*>(p);
        out->insert(out->end(), bytes, bytes + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* c) {
        SDL_FreeRW(c);
        return 0;
    };
    if (IMG_SavePNG_RW(surface, rw, 1) != 0) png.clear();
    return png;
}

}  // namespace

bool Application::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    std::string why;
    if (!Ok()) {
        why = "the game did not start";
    } else {
        if (!_readBackEveryFrame || _lastFrame.Rgba.empty()) Capture();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(_lastFrame.Rgba.data(), _lastFrame.Width, _lastFrame.Height, 32,
                                                            _lastFrame.Width * 4, SDL_PIXELFORMAT_ABGR8888);
        const std::vector<std::uint8_t> png = s != nullptr ? EncodePng(s) : std::vector<std::uint8_t>{};
        if (s != nullptr) SDL_FreeSurface(s);
        why = png.empty() ? std::string("could not be encoded: ") + IMG_GetError() : WriteFileAtomically(file, png);
    }
    if (why.empty()) return true;
    if (error != nullptr) {
        *error = why;
    } else {
        WriteMessage("error: screenshot " + file.string() + " could not be written: " + why);
    }
    return false;
}

}  // namespace Brindlemoor::Engine
