// A mesh drawn as a picture must look as the mesh drawn directly, keep its place in the sorting
// order, and be drawn into its picture again exactly when something it was made from changed.

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace Brindlemoor::Engine;

namespace {

// A texture with every kind of edge the board's art has: opaque, soft, faint and empty texels,
// in colours that change across it.
std::shared_ptr<Texture> SoftTiles() {
    constexpr int W = 64, H = 32;
    std::vector<std::uint8_t> px(W * H * 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * W + x) * 4)];
            const int tx = x % 32, ty = y;
            const float dx = static_cast<float>(tx) - 15.5f, dy = static_cast<float>(ty) - 15.5f;
            const float d = std::sqrt(dx * dx + dy * dy);
            p[0] = static_cast<std::uint8_t>(40 + x * 3);
            p[1] = static_cast<std::uint8_t>(200 - y * 5);
            p[2] = static_cast<std::uint8_t>(x < 32 ? 30 : 220);
            p[3] = static_cast<std::uint8_t>(std::clamp((15.0f - d) * 60.0f, 0.0f, 255.0f));
        }
    }
    return Texture::FromPixels(W, H, std::move(px));
}

// The software renderer, or the one BRINDLEMOOR_TEST_RENDERER names (for a run by hand on
// Mesa's OpenGL: SDL_VIDEODRIVER=offscreen BRINDLEMOOR_TEST_RENDERER=opengl; its drivers leak at
// exit, so ASAN_OPTIONS=detect_leaks=0 with the sanitised build).
class MeshPictureTest : public EngineTest::HeadlessTest {
protected:
    void SetUp() override {
        ApplicationOptions o = EngineTest::HeadlessOptions(dir.Path);
        if (const char* r = std::getenv("BRINDLEMOOR_TEST_RENDERER")) o.RendererDriver = r;
        app = std::make_unique<Application>(o);
        ASSERT_TRUE(app->Ok()) << app->InitError();
        scene = std::make_unique<Scene>();
        GameObject* camGo = GameObject::Create("Camera");
        camGo->SetLocalPosition({0, 0, -10});
        cam = camGo->AddComponent<Camera>();
        cam->OrthographicSize = 480;
        cam->BackgroundColor = {0.2f, 0.3f, 0.4f, 1};
        tiles.MainTexture = SoftTiles();

        // Something below the mesh and something over it, overlapping it.
        under = Sprite::Create(EngineTest::Flat(8, 8, 250, 240, 10), {0, 0, 8, 8}, {0.5f, 0.5f}, 8.0f / 300.0f);
        AddSprite(under.get(), {-40, 30, 0}, 5);
        over = Sprite::Create(tiles.MainTexture, {32, 0, 32, 32}, {0.5f, 0.5f}, 32.0f / 90.0f);
        AddSprite(over.get(), {60, -50, 0}, 15);

        // Cells of a board: a translucent shadow under each, then the block, at a scale that
        // shrinks the art and at positions off the pixel grid.
        const float step = 37.3f, half = 19.1f;
        for (int pass = 0; pass < 2; ++pass) {
            for (int row = 0; row < 6; ++row) {
                for (int col = 0; col < 7; ++col) {
                    const float cx = -130.0f + step * static_cast<float>(col) + (pass == 0 ? 4.4f : 0.0f);
                    const float cy = 110.0f - step * static_cast<float>(row) - (pass == 0 ? 5.2f : 0.0f);
                    const Color tint = pass == 0 ? Color::FromBytes(255, 255, 255, 90)
                                                 : Color::FromBytes((row + col) % 3 == 0 ? 120 : 255, 255, 255, 255);
                    AddQuad(cx, cy, half, half, (row * 7 + col) % 2 == 0 ? 0.0f : 0.5f, tint);
                }
            }
        }
        GameObject* go = GameObject::Create("Board");
        board = go->AddComponent<MeshRenderer>();
        board->Mesh = &mesh;
        board->Material = &tiles;
        board->SortingOrder = 10;
        board->DrawAsPicture = true;
    }

    void AddSprite(Sprite* sp, Vector3 pos, int order) {
        GameObject* go = GameObject::Create("S" + std::to_string(order));
        go->SetLocalPosition(pos);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->Sprite = sp;
        sr->SortingOrder = order;
    }

    void AddQuad(float cx, float cy, float hw, float hh, float u0, Color c) {
        const auto b = static_cast<std::uint32_t>(mesh.Vertices.size());
        mesh.Vertices.insert(mesh.Vertices.end(), {{cx - hw, cy - hh, 0}, {cx - hw, cy + hh, 0}, {cx + hw, cy + hh, 0}, {cx + hw, cy - hh, 0}});
        mesh.Uv.insert(mesh.Uv.end(), {{u0, 0}, {u0, 1}, {u0 + 0.5f, 1}, {u0 + 0.5f, 0}});
        mesh.Colors.insert(mesh.Colors.end(), 4, c);
        mesh.Indices.insert(mesh.Indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        mesh.MarkChanged();
    }

    // The frame as drawn directly and as drawn from the picture.
    Screenshot Direct() {
        board->DrawAsPicture = false;
        Screenshot s = app->Capture();
        board->DrawAsPicture = true;
        return s;
    }

    static int Compositions(const std::function<void()>& step) {
        const std::uint64_t before = Renderer2D::CompositionCount();
        step();
        return static_cast<int>(Renderer2D::CompositionCount() - before);
    }

    Camera* cam = nullptr;
    Material tiles;
    std::unique_ptr<Sprite> under, over;
    Mesh mesh;
    MeshRenderer* board = nullptr;
};

// The software renderer's blends truncate; a picture blended in and then out again comes out up
// to this many steps darker than the one blend of direct drawing.
constexpr int Tolerance = 3;

// Largest difference of any channel between two frames of the same size.
int MaxDifference(const Screenshot& a, const Screenshot& b) {
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    if (a.Rgba.size() != b.Rgba.size()) return 255;
    int worst = 0;
    for (std::size_t i = 0; i < a.Rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.Rgba[i]) - int(b.Rgba[i])));
    return worst;
}

TEST_F(MeshPictureTest, PictureLooksAsTheMeshDrawnDirectlyBetweenWhatSortsBelowAndAbove) {
    const Screenshot direct = Direct();
    const Screenshot composed = app->Capture();
    ASSERT_NE(Renderer2D::PictureOf(*board), nullptr);
    EXPECT_LE(MaxDifference(direct, composed), Tolerance);
    EXPECT_EQ(Renderer2D::LastStats().Compositions, 1);
    // The picture is only as large as what the mesh covers.
    const RenderTarget& pic = *Renderer2D::PictureOf(*board);
    // Only the software renderer lacks premultiplied blending and needs the straight copy.
    EXPECT_EQ(pic.Premultiplied(), app->RendererName() != "software") << app->RendererName();
    EXPECT_LT(pic.Width(), 300);
    EXPECT_LT(pic.Height(), 260);
    // The sprite over the board is still over it, the one under still under.
    EXPECT_EQ(composed.At(270 + 60, 480 + 50), direct.At(270 + 60, 480 + 50));
}

TEST_F(MeshPictureTest, DrawnIntoThePictureOnlyWhenWhatItWasMadeFromChanged) {
    EXPECT_EQ(Compositions([&] { app->Capture(); }), 1);
    EXPECT_EQ(Compositions([&] { for (int i = 0; i < 3; ++i) app->Capture(); }), 0) << "nothing changed";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"the mesh was refilled", [&] { mesh.Colors[5] = Color::FromBytes(255, 0, 0, 255); mesh.MarkChanged(); }},
        {"the mesh was cleared and filled", [&] { Mesh copy = mesh; mesh.Clear(); mesh.Vertices = copy.Vertices;
                                                  mesh.Uv = copy.Uv; mesh.Colors = copy.Colors; mesh.Indices = copy.Indices; }},
        {"the camera moved", [&] { cam->Owner()->SetLocalPosition({3.5f, 0, -10}); }},
        {"the camera zoomed", [&] { cam->OrthographicSize = 400; }},
        {"the mesh's object moved", [&] { board->Owner()->SetLocalPosition({-20, 7, 0}); }},
        {"the texture changed", [&] { tiles.MainTexture = SoftTiles(); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        EXPECT_EQ(Compositions([&] { app->Capture(); }), 1);
        EXPECT_EQ(Compositions([&] { app->Capture(); }), 0);
        EXPECT_LE(MaxDifference(Direct(), app->Capture()), Tolerance);
    }

    // A sprite moving over the board changes nothing of the board's own picture.
    EXPECT_EQ(Compositions([&] { AddSprite(over.get(), {0, 0, 0}, 20); app->Capture(); }), 0);
}

// Quads (six indices each) of the fixture's mesh: 42 shadows, then 42 blocks.
void EraseQuad(Mesh& m, std::size_t q) {
    m.Indices.erase(m.Indices.begin() + static_cast<std::ptrdiff_t>(6 * q), m.Indices.begin() + static_cast<std::ptrdiff_t>(6 * q + 6));
    m.MarkChanged();
}

TEST_F(MeshPictureTest, OnlyThePartsThatChangedAreDrawnAgainAndTheyMatchAWholeDrawing) {
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool part;  // drawn again in parts, not whole
    };
    const std::vector<std::uint32_t> whole = mesh.Indices;
    const Change changes[] = {
        {"a block and its shadow taken", [&] { EraseQuad(mesh, 42 + 9); EraseQuad(mesh, 9); }, true},
        {"blocks taken far apart", [&] { EraseQuad(mesh, 42 + 30); EraseQuad(mesh, 42 + 2); EraseQuad(mesh, 40); }, true},
        {"the blocks put back between the others", [&] { mesh.Indices = whole; mesh.MarkChanged(); }, true},
        {"a block dimmed", [&] { for (int k = 0; k < 4; ++k) mesh.Colors[4 * 60 + k] = Color::FromBytes(120, 120, 120, 255);
                                 mesh.MarkChanged(); }, true},
        {"two overlapping quads swapped", [&] {
             std::swap_ranges(mesh.Indices.begin() + 6 * 42, mesh.Indices.begin() + 6 * 43, mesh.Indices.begin() + 6 * 3);
             mesh.MarkChanged();
         }, false},
        {"every block dimmed", [&] { for (std::size_t k = 4 * 42; k < mesh.Colors.size(); ++k) mesh.Colors[k] = Color::FromBytes(120, 120, 120, 255);
                                     mesh.MarkChanged(); }, false},
        {"the same mesh again", [&] { mesh.MarkChanged(); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        app->Capture();
        c.apply();
        const Screenshot composed = app->Capture();
        EXPECT_EQ(Renderer2D::LastStats().Compositions, 1);
        EXPECT_EQ(Renderer2D::LastStats().PartCompositions, c.part ? 1 : 0);
        // Drawn whole afresh: not a pixel differs.
        board->Picture.reset();
        EXPECT_EQ(MaxDifference(composed, app->Capture()), 0);
        EXPECT_LE(MaxDifference(Direct(), composed), Tolerance);
    }
}

TEST_F(MeshPictureTest, AMeshRemovedFromTheScreenDrawsNothingAndComesBackWhenItReturns) {
    app->Capture();
    board->Owner()->SetLocalPosition({5000, 0, 0});
    const Screenshot away = app->Capture();
    EXPECT_LE(MaxDifference(Direct(), away), 0);
    board->Owner()->SetLocalPosition({0, 0, 0});
    EXPECT_LE(MaxDifference(Direct(), app->Capture()), Tolerance);
}

TEST_F(MeshPictureTest, AResizedWindowGetsAPictureAtItsNewPixels) {
    app->Capture();
    const int widthBefore = Renderer2D::PictureOf(*board)->Width();
    // Twice the pixels for the same world: the camera shows the same height.
    SDL_SetWindowSize(app->Window(), 1080, 1920);
    app->StepFrame();
    ASSERT_EQ(Screen::Width(), 1080) << "the headless window did not take the new size";
    EXPECT_EQ(Compositions([&] { app->Capture(); }), 0) << "already made again by the step";
    EXPECT_NEAR(Renderer2D::PictureOf(*board)->Width(), 2 * widthBefore, 2);
    EXPECT_LE(MaxDifference(Direct(), app->Capture()), Tolerance);

    // Smaller again: not drawn from the larger picture.
    SDL_SetWindowSize(app->Window(), 540, 960);
    EXPECT_EQ(Compositions([&] { app->StepFrame(); }), 1);
    EXPECT_LE(Renderer2D::PictureOf(*board)->TextureWidth(), 540);
    EXPECT_LE(MaxDifference(Direct(), app->Capture()), Tolerance);
}

TEST_F(MeshPictureTest, PicturesTheRendererLostAreDrawnAgain) {
    const Screenshot good = app->Capture();
    // Spoil what the frame copies, as a renderer that dropped its targets would leave it.
    const RenderTarget& pic = *Renderer2D::PictureOf(*board);
    std::vector<std::uint32_t> magenta(static_cast<std::size_t>(pic.TextureWidth()) * pic.TextureHeight(), 0xFFFF00FFu);
    if (pic.Premultiplied()) {
        SDL_SetRenderTarget(app->Renderer(), pic.Shown());
        SDL_SetRenderDrawColor(app->Renderer(), 255, 0, 255, 255);
        SDL_RenderClear(app->Renderer());
        SDL_SetRenderTarget(app->Renderer(), nullptr);
    } else {
        ASSERT_EQ(SDL_UpdateTexture(pic.Shown(), nullptr, magenta.data(), pic.TextureWidth() * 4), 0);
    }
    EXPECT_GT(MaxDifference(good, app->Capture()), 100) << "the spoiled picture is what is shown";

    for (const Uint32 type : {Uint32(SDL_RENDER_TARGETS_RESET), Uint32(SDL_RENDER_DEVICE_RESET)}) {
        SCOPED_TRACE(type == SDL_RENDER_TARGETS_RESET ? "targets reset" : "device reset");
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_EQ(Compositions([&] { app->StepFrame(); }), 1);
        EXPECT_EQ(Compositions([&] { app->Capture(); }), 0);
        EXPECT_LE(MaxDifference(good, app->Capture()), 0);
    }
}

TEST_F(MeshPictureTest, AnEmptyMeshMakesNoPicture) {
    mesh.Clear();
    EXPECT_EQ(Compositions([&] { app->Capture(); }), 0);
    EXPECT_EQ(Renderer2D::LastStats().WorldItems, 2);  // the two sprites
}

}  // namespace
