// One frame of the engine alone at 540x960: 3000 sprites over 20 textures, one mesh of 2000
// quads and 30 cached texts, against the floor of the same renderer (clear, one full-window
// textured copy, present). Software renderer and Mesa's OpenGL through the offscreen driver.
// Separately: the worker tint bake of one body frame.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TintBaker.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include "BenchRenderer.h"

namespace {

using namespace Brindlemoor::Engine;
namespace Bench = Brindlemoor::Bench;

using Bench::Backend;
using Bench::Fastest;
using Bench::LastBackend;
using Bench::Mesa;
using Bench::Pattern;
using Bench::Software;

std::unique_ptr<Application> Open(Backend backend) {
    ApplicationOptions o;
    o.Headless = true;
    o.Width = 540;
    o.Height = 960;
    o.OpenAudio = false;
    o.DataDir = std::filesystem::temp_directory_path() / "brindlemoor-bench";
    Bench::UseBackend(o, backend);
    auto app = std::make_unique<Application>(o);
    if (!app->Ok()) return nullptr;
    return app;
}

struct FrameScene {
    Scene scene;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Sprite>> sprites;
    Mesh mesh;
    Material boardMaterial;

    FrameScene() {
        GameObject* camGo = GameObject::Create("Camera");
        camGo->SetLocalPosition({540, 960, -10});
        camGo->AddComponent<Camera>()->OrthographicSize = 960;  // the 1080x1920 design space
        for (int t = 0; t < 20; ++t) {
            textures.push_back(Pattern(64, 64, t));
            sprites.push_back(Sprite::Create(textures.back(), {0, 0, 64, 64}, {0.5f, 0.5f}, 1.0f));
        }
        // One texture per sorting order, so a frame draws in 20 runs (as atlases do).
        std::uint32_t rng = 12345;
        for (int i = 0; i < 3000; ++i) {
            rng = rng * 1664525u + 1013904223u;
            GameObject* go = GameObject::Create("S");
            go->SetLocalPosition({static_cast<float>(rng % 1080), static_cast<float>((rng >> 11) % 1920), 0});
            auto* sr = go->AddComponent<SpriteRenderer>();
            sr->Sprite = sprites[static_cast<std::size_t>(i % 20)].get();
            sr->SortingOrder = i % 20;
        }
        // A 40 x 50 board of 2000 quads of 20 units.
        boardMaterial.MainTexture = textures[0];
        for (int r = 0; r < 50; ++r) {
            for (int c = 0; c < 40; ++c) {
                const auto b = static_cast<std::uint32_t>(mesh.Vertices.size());
                const float x = 140.0f + c * 20.0f, y = 500.0f + r * 20.0f;
                mesh.Vertices.insert(mesh.Vertices.end(), {{x, y, 0}, {x + 20, y, 0}, {x + 20, y + 20, 0}, {x, y + 20, 0}});
                mesh.Uv.insert(mesh.Uv.end(), {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}});
                mesh.Indices.insert(mesh.Indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
            }
        }
        auto* mr = GameObject::Create("Board")->AddComponent<MeshRenderer>();
        mr->Mesh = &mesh;
        mr->Material = &boardMaterial;
        mr->SortingOrder = -1;
        GameObject* canvasGo = GameObject::Create("Canvas");
        canvasGo->AddComponent<Canvas>()->SortingOrder = 200;
        for (int i = 0; i < 30; ++i) {
            GameObject* go = GameObject::Create("T", canvasGo);
            auto* rt = go->AddComponent<RectTransform>();
            rt->AnchoredPosition = {static_cast<float>((i % 3) * 300 - 300), static_cast<float>((i / 3) * 150 - 700)};
            rt->SizeDelta = {280, 80};
            auto* t = go->AddComponent<Text>();
            t->String = "Level " + std::to_string(i + 1);
            t->FontSize = 44;
            t->Bold = true;
            t->Alignment = TextAnchor::MiddleCenter;
            t->Color = {1, 1, 1, 1};
            go->AddComponent<Outline>();
        }
    }
};

void BM_EngineFrame(benchmark::State& state) {
    auto app = Open(static_cast<Backend>(state.range(0)));
    if (!app) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    FrameScene frame;
    // Synced: the frame is read back before it is presented, so a GPU driver has to finish it
    // (llvmpipe otherwise returns before drawing); the floor does the same.
    app->SetReadBackEveryFrame(state.range(1) != 0);
    app->StepFrame();  // textures uploaded, texts rasterised
    for (auto _ : state) app->StepFrame();
    state.SetLabel(app->RendererName() + ", " + std::to_string(Renderer2D::LastStats().GeometryCalls) + " world calls");
}
BENCHMARK(BM_EngineFrame)->ArgsProduct({benchmark::CreateDenseRange(Software, LastBackend, 1), {0, 1}})->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

void BM_EngineFloor(benchmark::State& state) {
    auto app = Open(static_cast<Backend>(state.range(0)));
    if (!app) {
        state.SkipWithError("renderer unavailable");
        return;
    }
    Bench::Floor floor(app->Renderer());
    const bool synced = state.range(1) != 0;
    for (auto _ : state) floor.Frame(synced);
    state.SetLabel(app->RendererName());
}
BENCHMARK(BM_EngineFloor)->ArgsProduct({benchmark::CreateDenseRange(Software, LastBackend, 1), {0, 1}})->ComputeStatistics("min", Fastest)->Unit(benchmark::kMillisecond);

// One worker body frame (72x72 in the game's art; 256x256 for comparison) baked with a new colour
// each time: the three tables plus the pass over the texels.
void BM_TintBake(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    auto body = Pattern(size, size, 5);
    float g = 0.0f;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size * size * 4));
    for (auto _ : state) {
        g = g > 0.9f ? 0.0f : g + 0.01f;  // a different colour each time: never a cache hit
        const auto tables = TintBaker::BuildTables({0.9f, g, 0.2f, 0.6f}, {0.9f, g, 0.2f, 0.4f}, {0.9f, g, 0.2f, 0.5f});
        TintBaker::BakeRegion(*body, 0, 0, size, size, tables, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TintBake)->Arg(72)->Arg(256)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

// What a drawn body costs once its colour is in use: the cached bake's lookup.
void BM_TintBakeCached(benchmark::State& state) {
    auto atlas = Pattern(512, 512, 5);
    auto frame = Sprite::Create(atlas, {72, 144, 72, 72});
    const Color soft{0.9f, 0.5f, 0.2f, 0.6f}, soft2{0.9f, 0.5f, 0.2f, 0.4f}, mul{0.9f, 0.5f, 0.2f, 0.5f};
    TintBaker::Bake(*frame, soft, soft2, mul);
    for (auto _ : state) benchmark::DoNotOptimize(TintBaker::Bake(*frame, soft, soft2, mul));
}
BENCHMARK(BM_TintBakeCached)->ComputeStatistics("min", Fastest)->Unit(benchmark::kMicrosecond);

}  // namespace
