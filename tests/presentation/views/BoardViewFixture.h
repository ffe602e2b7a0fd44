#pragma once

// A headless scene for the board and train views: a small art set written as a real atlas and
// manifest into a scratch resource folder, a level session over a bundle made in code, and a
// fixed frame clock.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/session/GameSessionController.h"
#include "core/values/GamePalette.h"
#include "core/values/ZipLevelStore.h"
#include "engine/app/Application.h"
#include "engine/app/Resources.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/views/BoardRenderer.h"
#include "support/HeadlessGame.h"
#include "support/LevelBundleBuilder.h"
#include "support/PngWriter.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Presentation::ViewTesting {

using Brindlemoor::Testing::EncodePng;

struct ArtRect {
  int X = 0, Y = 0, W = 1, H = 1;
};

// The test art: every sprite the two views ask for, in one 256 x 256 "atlas_board".
inline std::map<std::string, ArtRect> FullTestArt() {
  std::map<std::string, ArtRect> art;
  art["像素块阴影"] = {0, 0, 60, 64};
  art["像素块_神秘"] = {64, 0, 56, 60};
  for (int c = 0; c < 22; ++c) {
    const std::string& n = Core::GamePalette::GetName(c);
    art["像素块_" + n] = {2 * c, 64, 56, 60};
    art["像素火山4x4_" + n + "_身"] = {0, 128, 200, 180 - 80};
    art["像素火山4x4_" + n + "_头"] = {0, 128, 120, 60};
    art["像素火山4x4_" + n + "_炮口"] = {0, 128, 80, 40};
    art["spine_giftbox__" + std::to_string(c) + "_KX_棋盘模块_礼盒1_蝴蝶结"] = {128, 0, 80, 50};
  }
  art["KX_棋盘模块_钥匙1_1"] = {120, 0, 40, 60};
  art["KX_棋盘模块_障碍物_饼干"] = {0, 0, 100, 50};
  art["KX_棋盘模块_饼干3x6"] = {0, 0, 90, 45};
  art["spine_giftbox__KX_棋盘模块_礼盒"] = {0, 0, 120, 110};
  art["KX_主游戏模块_进阶物_礼盒"] = {0, 0, 100, 100};
  for (int d = 0; d < 10; ++d) art["数字_" + std::to_string(d)] = {10 * d, 240, 10, 16};
  art["KX_棋盘模块_特效_星星"] = {0, 0, 32, 32};
  art["KX_缓存区模块_子弹飞行_子弹"] = {0, 0, 16, 16};
  art["KX_主游戏模块_火车轨道"] = {0, 0, 173, 40};
  art["KX_主游戏模块_火车轨道遮挡"] = {0, 0, 173, 20};
  art["KX_主游戏模块_桥"] = {0, 0, 101, 114};
  art["KX_火车_车厢拆分_后"] = {0, 0, 140, 90};
  art["KX_火车_车厢拆分_前"] = {0, 0, 140, 60};
  art["KX_火车_头"] = {0, 0, 180, 120};
  art["spine_train__绿色_火车头"] = {0, 0, 170, 110};
  for (int k = 1; k <= 10; ++k) art["KX_火车_收集堆阶段_" + std::to_string(k)] = {0, 0, 100, 20 + k};
  return art;
}

// A fresh headless application, scene, art set and level session for each test.
class BoardViewTest : public ::testing::Test {
 protected:
  static constexpr float FrameSeconds = 0.025f;

  void SetUp() override {
    Engine::ApplicationOptions o =
        Brindlemoor::Testing::HeadlessGameOptions(_store.Path(), _resources.Path(), 540, 960, FrameSeconds);
    o.OpenAudio = false;
    InstallArt(FullTestArt());
    _app = std::make_unique<Engine::Application>(o);
    ASSERT_TRUE(_app->Ok()) << _app->InitError();
    _scene = std::make_unique<Engine::Scene>();
  }

  void TearDown() override {
    _scene.reset();
    _session.reset();
    _store11.reset();
    _app.reset();
    AtlasRegistry::ResetInstance();
    Engine::Resources::ClearCache();
  }

  // Writes the manifest and atlas of an art set and makes the registry read them afresh.
  // Call before anything borrows a sprite (the old registry's sprites go away).
  void InstallArt(const std::map<std::string, ArtRect>& art) {
    constexpr int size = 256;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 255);
    _resources.WriteFile("Art/Atlases/atlas_board.png", EncodePng(size, size, rgba));
    std::string json = "{";
    bool first = true;
    for (const auto& [name, r] : art) {
      if (!first) json += ",";
      first = false;
      json += "\"" + name + "\":{\"atlas\":\"atlas_board\",\"x\":" + std::to_string(r.X) + ",\"y\":" +
              std::to_string(r.Y) + ",\"w\":" + std::to_string(r.W) + ",\"h\":" + std::to_string(r.H) +
              ",\"aw\":256,\"ah\":256}";
    }
    json += "}";
    _resources.WriteFile("Art/sprite_manifest.json", json);
    Engine::Resources::SetRoot(std::filesystem::path(_resources.Path()));
    Engine::Resources::ClearCache();
    AtlasRegistry::ResetInstance();
  }

  // A session over a bundle holding the given level as group 11, level 1; not started yet.
  Core::GameSessionController& MakeSession(const Playthrough::LevelRecipe& level) {
    _store11 = std::make_unique<Core::ZipLevelStore>(Playthrough::BuildGroup11Bundle({level}));
    _session = std::make_unique<Core::GameSessionController>(*_store11, nullptr, 1);
    return *_session;
  }

  // The same, playing the level.
  Core::GameSessionController& StartSession(const Playthrough::LevelRecipe& level) {
    MakeSession(level).StartLevel(11, 1);
    return *_session;
  }

  void StepFrames(int n) {
    for (int i = 0; i < n; ++i) _app->StepFrame();
  }

  static Engine::SpriteRenderer* Renderer(Engine::GameObject* go) {
    return go == nullptr ? nullptr : go->GetComponent<Engine::SpriteRenderer>();
  }

  // The child of `parent` with that name, or null.
  static Engine::GameObject* Child(Engine::GameObject* parent, const std::string& name) {
    if (parent == nullptr) return nullptr;
    for (Engine::GameObject* c : parent->Children()) {
      if (c->Name() == name) return c;
    }
    return nullptr;
  }

  static std::vector<std::string> ChildNames(Engine::GameObject* parent) {
    std::vector<std::string> out;
    if (parent == nullptr) return out;
    for (Engine::GameObject* c : parent->Children()) out.push_back(c->Name());
    return out;
  }

  ::Brindlemoor::Testing::ScratchFolder _resources;
  ::Brindlemoor::Testing::ScratchFolder _store;
  std::unique_ptr<Engine::Application> _app;
  std::unique_ptr<Engine::Scene> _scene;
  std::unique_ptr<Core::ZipLevelStore> _store11;
  std::unique_ptr<Core::GameSessionController> _session;
};

// Where the 1080 x 1920 layout puts the board.
inline const Core::Float2 kOrigin{97.0f, 1008.0f};

// The board view bound as the bootstrap binds it, to the 1080 x 1920 layout's board rectangle.
class BoardRendererTestBase : public BoardViewTest {
 protected:
  BoardRenderer* MakeRenderer() {
    Engine::GameObject* go = Engine::GameObject::Create("BoardRenderer");
    return go->AddComponent<BoardRenderer>();
  }

  Core::BoardTransform LayoutFor(Core::GameSessionController& s, float w = 886.0f, float h = 668.88f) {
    return Core::BoardLayoutMath::BuildPixelBoardTransform(s.Board().Rows(), s.Board().Cols(), w, h, w, h, &s.Art());
  }

  void BindLayout(BoardRenderer* r, Core::GameSessionController& s) {
    _bt = LayoutFor(s);
    r->Bind(&s, _bt, kOrigin);
  }

  Core::Float2 CellWorld(int x, int y) const {
    return Core::BoardLayoutMath::GridCellCenterLocal(_bt, static_cast<float>(x), static_cast<float>(y)) + kOrigin;
  }

  Core::BoardTransform _bt{};
};

}  // namespace Brindlemoor::Presentation::ViewTesting
