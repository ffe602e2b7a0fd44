// The top bar's texts ("Level N" and the difficulty word) must read against the background art
// behind them: a WCAG contrast of at least 3:1 between each text's colour and every background
// pixel where the text is drawn, measured on the rendered frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/platform/Screen.h"
#include "engine/scene/ErrorBoundary.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Text.h"
#include "presentation/hud/GameHudController.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/GameBootstrap.h"
#include "support/HeadlessGame.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(double r, double g, double b) { return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b); }
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Measured {
  double Lowest = 0.0;
  int Pixels = 0;
};

// Frame of the game with the two texts drawn and without them: the pixels that differ are
// where the text is drawn (glyphs, outline and shadow), grown by two pixels; the frame without
// the text says what lies behind them.
class TopBar {
public:
  TopBar(int w, int h, std::optional<Engine::Rect> safeArea = std::nullopt) {
    Engine::Screen::SetSafeAreaOverride(safeArea);
    Engine::ErrorBoundary::ResetCount();
    AtlasRegistry::ResetInstance();
    App = std::make_unique<Engine::Application>(Brindlemoor::Testing::HeadlessGameOptions(
        store.Path(), Brindlemoor::Testing::BuiltResourcePath(""), w, h, 1.0f / 60.0f));
    SceneHolder = std::make_unique<Engine::Scene>();
    GameBootstrap::SetSessionSeed(7);
    Boot = Engine::GameObject::Create("GameBootstrap")->AddComponent<GameBootstrap>();
    App->StepFrame();
  }
  ~TopBar() {
    SceneHolder.reset();
    AtlasRegistry::ResetInstance();
    App.reset();
    Engine::Screen::SetSafeAreaOverride(std::nullopt);
  }

  Engine::Text* Find(const std::string& name) {
    Engine::GameObject* go = Brindlemoor::Testing::FindBelow(Boot->GetHudController()->Owner(), name);
    return go != nullptr ? go->GetComponent<Engine::Text>() : nullptr;
  }

  Measured Measure(Engine::Text* text) {
    App->StepFrame();
    const Engine::Screenshot with = App->Capture();
    text->Owner()->SetActive(false);
    App->StepFrame();
    const Engine::Screenshot without = App->Capture();
    text->Owner()->SetActive(true);
    const int w = with.Width, h = with.Height;
    std::vector<bool> drawn(static_cast<std::size_t>(w * h), false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (with.At(x, y) != without.At(x, y))
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
              if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h)
                drawn[static_cast<std::size_t>((y + dy) * w + x + dx)] = true;
    const Engine::Color c = text->Color;
    const double lt = Luminance(c.R, c.G, c.B);
    Measured m{1e9, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (!drawn[static_cast<std::size_t>(y * w + x)]) continue;
        const std::uint32_t p = without.At(x, y);
        const double lb = Luminance((p >> 24 & 255) / 255.0, (p >> 16 & 255) / 255.0, (p >> 8 & 255) / 255.0);
        m.Lowest = std::min(m.Lowest, Contrast(lt, lb));
        ++m.Pixels;
      }
    return m;
  }

  Brindlemoor::Testing::ScratchFolder store;
  std::unique_ptr<Engine::Application> App;
  std::unique_ptr<Engine::Scene> SceneHolder;
  GameBootstrap* Boot = nullptr;
};

struct Screen {
  int W, H;
  std::optional<Engine::Rect> SafeArea;  // bottom-left origin, as SDL reports it
};

TEST(TopBarContrast, LevelAndDifficultyReadAtLeastThreeToOneOnTheBackground) {
  const Screen screens[] = {
      {540, 960, std::nullopt},
      {1080, 1920, std::nullopt},
      {720, 1600, std::nullopt},                            // a taller phone
      {1080, 2340, Engine::Rect{0, 60, 1080, 2160}},        // and one with a notch
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H));
    TopBar bar(s.W, s.H, s.SafeArea);
    ASSERT_EQ(Engine::ErrorBoundary::Count(), 0) << Engine::ErrorBoundary::LastMessage();
    Engine::Text* level = bar.Find("LevelTxt");
    Engine::Text* difficulty = bar.Find("DiffTxt");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(difficulty, nullptr);
    // The longest word the difficulty shows.
    difficulty->String = "Super Hard";
    for (Engine::Text* t : {level, difficulty}) {
      SCOPED_TRACE(t->String);
      const Measured m = bar.Measure(t);
      EXPECT_GT(m.Pixels, 100);
      EXPECT_GE(m.Lowest, 3.0) << "lowest contrast " << m.Lowest << " over " << m.Pixels << " pixels";
    }
  }
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
