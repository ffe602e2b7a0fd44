// The game: opens the window (or runs headless), makes the scene with its one bootstrap object
// and runs the frame loop.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ResourceRoot.h"
#include "engine/app/Application.h"
#include "engine/platform/BoundedFile.h"
#include "engine/platform/EventInjector.h"
#include "engine/platform/StartupTrace.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Messages.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/CommandLine.h"
#include "presentation/shell/GameBootstrap.h"

namespace fs = std::filesystem;
using namespace Brindlemoor;

namespace {

// Exit status for a command line that cannot run (bad option, no display).
constexpr int UsageExit = 2;
constexpr float HeadlessFrameTime = 1.0f / 60.0f;

// A window needs a display unless SDL was pointed at a driver of its own choosing.
bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// The press script: a regular file within its limit (a folder, a FIFO or /dev/zero is refused
// at once). False with the reason.
bool ReadPressScript(const std::string& path, std::string& out, std::string& why) {
  Engine::BoundedRead read = Engine::ReadBoundedFile(path, Presentation::MaxPressScriptBytes, "a press script");
  if (!read.Ok()) {
    why = read.Result == Engine::BoundedRead::Status::Missing ? "no such file" : read.Reason;
    return false;
  }
  out.assign(read.Bytes.begin(), read.Bytes.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Engine::StartupMark("main");
  const Presentation::CommandLineResult parsed =
      Presentation::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.Ok()) {
    Engine::WriteMessage("brindlemoor: " + parsed.Error);
    return UsageExit;
  }
  const Presentation::CommandLineOptions& opt = parsed.Options;
  if (opt.Help) {
    std::fputs(Presentation::CommandLineUsage().c_str(), stdout);
    return 0;
  }

  std::vector<Presentation::ScriptedPress> presses;
  if (opt.InputPath) {
    std::string text;
    std::string why;
    if (!ReadPressScript(*opt.InputPath, text, why)) {
      Engine::WriteMessage("brindlemoor: --input: cannot read '" + *opt.InputPath + "': " + why);
      return UsageExit;
    }
    Presentation::PressScriptResult script = Presentation::ParsePressScript(text);
    if (!script.Ok()) {
      Engine::WriteMessage("brindlemoor: --input " + *opt.InputPath + ": " + script.Error);
      return UsageExit;
    }
    presses = std::move(script.Presses);
  }

  if (!opt.Headless && !DisplayAvailable()) {
    Engine::WriteMessage("brindlemoor: no display to open a window on; run with --headless");
    return UsageExit;
  }

  Engine::ApplicationOptions ao;
  ao.Headless = opt.Headless;
  ao.Width = opt.Width.value_or(0);
  ao.Height = opt.Height.value_or(0);
  ao.FixedDeltaTime = opt.FixedDt.value_or(opt.Headless ? HeadlessFrameTime : 0.0f);
  if (opt.DataDir) ao.DataDir = fs::path(*opt.DataDir);
  const App::ResourceRootResult resources =
      App::FindResourceRoot(opt.ResourcesDir, App::ExecutableDir(), BRINDLEMOOR_INSTALLED_RESOURCES);
  if (!resources.Ok()) {
    Engine::WriteMessage("brindlemoor: " + resources.Error);
    return 1;
  }
  ao.ResourceRoot = resources.Root;
  ao.IconResource = App::WindowIconResource;
  // The art and levels start loading while the renderer is made.
  ao.OnWindowMade = [] { Presentation::GameBootstrap::BeginLoading(); };

  Engine::Application app(ao);
  if (!app.Ok()) {
    if (opt.Headless) {
      Engine::WriteMessage("brindlemoor: cannot start headless: " + app.InitError());
      return 1;
    }
    Engine::WriteMessage("brindlemoor: cannot open a window (" + app.InitError() + "); run with --headless");
    return UsageExit;
  }

  Engine::StartupMark("application up");
  auto scene = std::make_unique<Engine::Scene>();
  Presentation::GameBootstrap::SetSessionSeed(opt.Seed);
  // A failed start-up is reported by the engine (stderr, and drawn in the window); the loop runs on.
  Engine::GameObject::Create("GameBootstrap")->AddComponent<Presentation::GameBootstrap>();
  Engine::StartupMark("bootstrap awake");

  std::size_t nextPress = 0;
  for (int frame = 0; !opt.Frames || frame < *opt.Frames; ++frame) {
    for (; nextPress < presses.size() && presses[nextPress].Frame <= frame; ++nextPress) {
      Engine::EventInjector::Click(static_cast<int>(presses[nextPress].X), static_cast<int>(presses[nextPress].Y));
    }
    if (!app.StepFrame()) break;
    if (frame == 0 && opt.TimeFirstFrame) {
      // The steady clock is the system's monotonic one, so a parent can subtract its own reading.
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::printf("first frame %.3f\n", ms);
      std::fflush(stdout);
    }
  }

  int status = 0;
  std::string why;
  if (opt.ScreenshotPath && !app.SaveScreenshot(*opt.ScreenshotPath, &why)) {
    Engine::WriteMessage("brindlemoor: could not write the screenshot '" + *opt.ScreenshotPath + "': " + why);
    status = 1;
  }
  // A headless run is a check: any error the engine caught fails it.
  if (opt.Headless && Engine::ErrorBoundary::Count() > 0) status = 1;
  // The scene and the sprites go before the renderer their textures live on.
  scene.reset();
  Presentation::AtlasRegistry::ResetInstance();
  return status;
}
