/*
 * Draws small scenes without a window and checks the result by reading pixels back. The usual path
 * is that the fixture sets up a camera, a test adds sprites or meshes, app->Capture() renders
 * them, and the colours at chosen world points are compared with packed constants. Some tests also
 * read Renderer2D::LastStats(), which describes the latest capture and so has to be read before
 * the next one. The last two tests go another way: one checks camera conversions as plain numbers,
 * the other compares two saved image files byte by byte.
 */
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

using namespace Brindlemoor::Engine;
using EngineTest::Flat;

namespace {

// 540x960 with one world unit per pixel, world (0, 0) at the screen's centre.
class EngineRenderTest : public EngineTest::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        GameObject* camGo = GameObject::Create("Camera");
        camGo->SetLocalPosition({0, 0, -10});
        cam = camGo->AddComponent<Camera>();
        // Half the visible height in world units: 960 rows / (2 * 480) gives 1 pixel a unit. At()
        // counts on this and on the camera standing at x 0, y 0.
        cam->OrthographicSize = 480;
        cam->BackgroundColor = {0, 0, 0, 1};
    }

    // size is the sprite's width in world units; the height follows the texture's shape. The last
    // argument of Sprite::Create is texels per unit, so a 4 texel texture at size 100 passes 0.04,
    // and 4 / 0.04 = 100.
    SpriteRenderer* AddSprite(const std::shared_ptr<Texture>& tex, Vector3 pos, int order, float size = 100) {
        sprites.push_back(Sprite::Create(tex, {0, 0, static_cast<float>(tex->Width()), static_cast<float>(tex->Height())},
                                         {0.5f, 0.5f}, static_cast<float>(tex->Width()) / size));
        GameObject* go = GameObject::Create("S" + std::to_string(sprites.size()));
        go->SetLocalPosition(pos);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->Sprite = sprites.back().get();
        sr->SortingOrder = order;
        return sr;
    }
    // Colour at a world point (y up).
    std::uint32_t At(const Screenshot& s, float wx, float wy) const {
        // Screenshot rows run downwards, so world y is subtracted: (100, 160) reads column 370,
        // row 320. The casts drop fractions, so probes should stay clear of edges. It holds only
        // for the camera as SetUp leaves it.
        return s.At(static_cast<int>(270 + wx), static_cast<int>(480 - wy));
    }

    Camera* cam = nullptr;
    // Renderers are given raw pointers to these, so the sprites must live as long as they are
    // drawn. Holding them by unique_ptr keeps those pointers valid when the vector grows.
    std::vector<std::unique_ptr<Sprite>> sprites;
};

// Packed as RGBA with red in the highest byte and alpha in the lowest. Black is the opaque
// background, so it stands for "nothing drawn here".
constexpr std::uint32_t Red = 0xFF0000FF, Green = 0x00FF00FF, Blue = 0x0000FFFF, Black = 0x000000FF;

TEST_F(EngineRenderTest, OverlapIsWonBySortingOrderThenNearerZThenLaterCreation) {
    struct Case {
        const char* name;
        int orderA, orderB;
        float zA, zB;
        std::uint32_t top;
    };
    // A is red and made first, B is green and made second. The camera looks from z -10, so the
    // smaller z is the nearer one. In the last row B's z of -50 is behind the camera, yet green
    // must still show at x 70: z sorts sprites here and does not hide them.
    const Case cases[] = {
        {"higher order wins over creation", 5, 1, 0, 0, Red},
        {"same order, nearer z wins", 0, 0, -1, 3, Red},
        {"same order, z farther is below even when created later", 0, 0, 2, -2, Green},
        {"same order and z: created later wins", 0, 0, 0, 0, Green},
        {"order beats z", 1, 0, 50, -50, Red},
    };
    auto red = Flat(4, 4, 255, 0, 0);
    auto green = Flat(4, 4, 0, 255, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer* a = AddSprite(red, {0, 0, c.zA}, c.orderA);
        // A covers x -50 to 50 and B covers -20 to 80, so x 10 lies in both, while -40 and 70 each
        // lie in one.
        SpriteRenderer* b = AddSprite(green, {30, 0, c.zB}, c.orderB);  // overlap over x in [-20, 50]
        const Screenshot s = app->Capture();
        EXPECT_EQ(At(s, 10, 0), c.top);
        EXPECT_EQ(At(s, -40, 0), Red);    // only A
        EXPECT_EQ(At(s, 70, 0), Green);  // only B
        // Both must be gone before the next case puts its pair in the same place, or the old
        // sprites would take part in the ordering.
        a->Owner()->Destroy();
        b->Owner()->Destroy();
        scene->EndFrame();
    }
}

TEST_F(EngineRenderTest, NeighboursSharingATextureAreOneGeometryCall) {
    auto red = Flat(4, 4, 255, 0, 0);
    auto blue = Flat(4, 4, 0, 0, 255);
    // Drawing order red, red, red, blue, blue, red: three runs.
    const std::shared_ptr<Texture>* order[] = {&red, &red, &red, &blue, &blue, &red};
    // Centres run from -100 to 100 in steps of 40 with sprites 100 wide, so neighbours overlap.
    // The last red covers part of both blues, so joining it to the first three reds would change
    // the picture.
    for (int i = 0; i < 6; ++i) AddSprite(*order[i], {static_cast<float>(i * 40 - 100), 0, 0}, i);
    app->Capture();
    EXPECT_EQ(Renderer2D::LastStats().WorldItems, 6);
    EXPECT_EQ(Renderer2D::LastStats().GeometryCalls, 3);
}

TEST_F(EngineRenderTest, InactiveDisabledAndSpritelessRenderersDrawNothing) {
    auto red = Flat(4, 4, 255, 0, 0);
    AddSprite(red, {-150, 0, 0}, 0)->Owner()->SetActive(false);
    AddSprite(red, {0, 0, 0}, 0)->Enabled = false;
    AddSprite(red, {150, 0, 0}, 0)->Sprite = nullptr;
    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    // This sprite is itself active and enabled; only its parent's state hides it.
    AddSprite(red, {0, 200, 0}, 0)->Owner()->SetParent(parent);
    const Screenshot s = app->Capture();
    for (auto [x, y] : {std::pair{-150.f, 0.f}, {0.f, 0.f}, {150.f, 0.f}, {0.f, 200.f}}) EXPECT_EQ(At(s, x, y), Black);
    // Black pixels alone could also come from drawing something invisible; a count of 0 shows the
    // four never became draw items.
    EXPECT_EQ(Renderer2D::LastStats().WorldItems, 0);
}

TEST_F(EngineRenderTest, SpriteRectangleCountsRowsFromTheTextureBottomAndPivotPlacesIt) {
    // 2x2 texture, top row red|green, bottom row blue|white (rows stored top first).
    auto tex = Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // Rect (0, 1, 1, 1): left column, one row up from the bottom = the red texel.
    sprites.push_back(Sprite::Create(tex, {0, 1, 1, 1}, {0, 0}, 1.0f / 50.0f));  // 50 units a texel
    GameObject* go = GameObject::Create("Cut");
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->Sprite = sprites.back().get();
    const Screenshot s = app->Capture();
    // Pivot (0, 0): the sprite spans x, y in [0, 50].
    EXPECT_EQ(At(s, 25, 25), Red);
    EXPECT_EQ(At(s, -10, 25), Black);
    EXPECT_EQ(At(s, 25, -10), Black);
    // A window inside one texel (off the texel grid) still shows that texel.
    sprites.push_back(Sprite::Create(tex, {0.2f, 1.2f, 0.6f, 0.6f}, {0, 0}, 0.6f / 50.0f));
    // The window is 0.6 texel wide at 0.6 / 50 texels a unit, so the sprite still covers 50 units
    // and the same probe fits.
    sr->Sprite = sprites.back().get();
    EXPECT_EQ(At(app->Capture(), 25, 25), Red);
}

TEST_F(EngineRenderTest, UprightSpritesAreCopiedUnscaledAtTheSizeTheyAreShown) {
    // 40x40 texels, left half red, right half blue.
    std::vector<std::uint8_t> px(40 * 40 * 4);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * 40 + x) * 4)];
            // Green is not written: the vector starts out zeroed.
            p[0] = x < 20 ? 255 : 0, p[2] = x < 20 ? 0 : 255, p[3] = 255;
        }
    }
    auto halves = Texture::FromPixels(40, 40, px);
    struct Case {
        const char* name;
        float shown;  // world units = screen pixels here
        Vector3 at;
    };
    const Case cases[] = {
        {"at its texels' size, off the pixel grid", 40, {10.4f, -20.3f, 0}},
        {"shrunk", 23, {-60, 30, 0}},
        {"grown", 100, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer* sr = AddSprite(halves, c.at, 0, c.shown);
        const Screenshot s = app->Capture();
        // Exactly 1 also needs the previous case's sprite to be gone, which is why each case
        // destroys its own.
        EXPECT_EQ(Renderer2D::LastStats().ExactSprites, 1);
        // A quarter of the width from the centre is the middle of each colour half. The outer
        // probes sit 2 pixels beyond the edges, leaving room for rounding to the pixel grid.
        const float quarter = c.shown / 4.0f;
        EXPECT_EQ(At(s, c.at.X - quarter, c.at.Y), Red);
        EXPECT_EQ(At(s, c.at.X + quarter, c.at.Y), Blue);
        EXPECT_EQ(At(s, c.at.X - c.shown / 2.0f - 2.0f, c.at.Y), Black);
        EXPECT_EQ(At(s, c.at.X + c.shown / 2.0f + 2.0f, c.at.Y), Black);
        sr->Owner()->Destroy();
    }
    // A turned sprite is left to the renderer.
    SpriteRenderer* turned = AddSprite(halves, {0, 0, 0}, 0, 100);
    turned->Owner()->SetLocalRotationZ(30);
    app->Capture();
    EXPECT_EQ(Renderer2D::LastStats().ExactSprites, 0);
}

TEST_F(EngineRenderTest, AnOpaquePictureIsCopiedButStillBlendsWhenFaded) {
    auto white = Flat(20, 20, 255, 255, 255);
    white->SetOpaque(true);
    SpriteRenderer* sr = AddSprite(white, {0, 0, 0}, 0, 20);
    EXPECT_EQ(At(app->Capture(), 0, 0), 0xFFFFFFFFu);
    // The texture stays marked opaque while the renderer's colour now has alpha 0.5, so the mark
    // alone must not switch blending off: 255 * 0.5 is about 128, not 255.
    sr->Color = {1, 1, 1, 0.5f};
    const std::uint32_t half = At(app->Capture(), 0, 0);
    EXPECT_NEAR(static_cast<int>(half >> 24), 128, 3);  // half white over black
}

TEST_F(EngineRenderTest, ColourMultipliesAndScaledRotatedParentsPlaceTheQuad) {
    auto white = Flat(4, 4, 255, 255, 255);
    SpriteRenderer* sr = AddSprite(white, {0, 0, 0}, 0, 20);
    sr->Color = {0, 1, 0, 1};
    GameObject* parent = GameObject::Create("P");
    parent->SetLocalPosition({100, 100, 0});
    parent->SetLocalScale({3, 1, 1});
    parent->SetLocalRotationZ(90);  // local x now points up
    // With false the child keeps its own local scale and rotation, so the parent's apply on top.
    // The centre lands at (100, 100 + 20 * 3) = (100, 160), and the quad covers x 90 to 110, y 130
    // to 190.
    sr->Owner()->SetParent(parent, false);
    sr->Owner()->SetLocalPosition({20, 0, 0});  // 20 local units along x -> 20 * 3 up
    const Screenshot s = app->Capture();
    EXPECT_EQ(At(s, 100, 160), Green);
    // Rotated 90 degrees with x scaled 3: the 20-unit quad is 60 tall and 20 wide.
    EXPECT_EQ(At(s, 100, 160 + 25), Green);
    EXPECT_EQ(At(s, 100 + 15, 160), Black);
}

TEST_F(EngineRenderTest, MeshDrawsWithThirtyTwoBitIndicesAndVFromTheBottom) {
    // Texture: top half red, bottom half blue.
    std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    Material mat;
    mat.MainTexture = Texture::FromPixels(2, 2, std::move(px));
    Mesh mesh;
    // 70000 unused vertices first, so the quad's indices do not fit in 16 bits.
    mesh.Vertices.assign(70000, Vector3{0, 0, 0});
    mesh.Uv.assign(70000, Vector2{0, 0});
    // Taken before the quad is added, so it is the index of its first corner. Cut to 16 bits,
    // 70000 would become 4464, one of the unused vertices at the origin; the triangles would
    // shrink to a point and the probe at (40, 40) would miss.
    const std::uint32_t b = static_cast<std::uint32_t>(mesh.Vertices.size());
    mesh.Vertices.insert(mesh.Vertices.end(), {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
    // Only the upper half of the texture (v 0.5..1, from the bottom) -> red.
    mesh.Uv.insert(mesh.Uv.end(), {{0.1f, 0.6f}, {0.9f, 0.6f}, {0.9f, 0.9f}, {0.1f, 0.9f}});
    mesh.Indices = {b, b + 1, b + 2, b, b + 2, b + 3};
    GameObject* go = GameObject::Create("Mesh");
    auto* mr = go->AddComponent<MeshRenderer>();
    mr->Mesh = &mesh;
    mr->Material = &mat;
    const Screenshot s = app->Capture();
    EXPECT_EQ(At(s, 0, 0), Red);
    EXPECT_EQ(At(s, 40, 40), Red);
    EXPECT_EQ(At(s, 60, 0), Black);

    // Without a texture the vertex colours alone are drawn.
    Mesh flat;
    // These corners run clockwise with y up, while the quad above runs counter-clockwise; both
    // must show, so neither winding may be culled.
    flat.Vertices = {{100, 100, 0}, {100, 150, 0}, {150, 150, 0}, {150, 100, 0}};  // the board's corner order
    flat.Colors.assign(4, Color{0, 1, 0, 1});
    flat.Indices = {0, 1, 2, 0, 2, 3};
    auto* fr = GameObject::Create("Flat")->AddComponent<MeshRenderer>();
    fr->Mesh = &flat;
    const Screenshot s2 = app->Capture();
    EXPECT_EQ(At(s2, 125, 125), Green);
    EXPECT_EQ(At(s2, 0, 0), Red);
}

TEST_F(EngineRenderTest, CameraConvertsBothWaysWithWorldYUp) {
    cam->Owner()->SetLocalPosition({100, -50, -10});
    cam->OrthographicSize = 240;  // 2 pixels a unit on 960 rows
    struct Case {
        Vector3 world;
        Vector2 screen;
    };
    // Screen y counts from the bottom. World (0, 0) gives x 270 + (0 - 100) * 2 = 70 and y 480 +
    // (0 + 50) * 2 = 580; the last two rows are the screen's top right and bottom left corners.
    const Case cases[] = {{{100, -50, 0}, {270, 480}}, {{0, 0, 0}, {70, 580}}, {{235, 190, 0}, {540, 960}}, {{-35, -290, 0}, {0, 0}}};
    for (const Case& c : cases) {
        const Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_FLOAT_EQ(s.X, c.screen.X);
        EXPECT_FLOAT_EQ(s.Y, c.screen.Y);
        const Vector3 w = cam->ScreenToWorldPoint({c.screen.X, c.screen.Y, 0});
        EXPECT_NEAR(w.X, c.world.X, 1e-4);
        EXPECT_NEAR(w.Y, c.world.Y, 1e-4);
    }
    // What the conversion says is what is drawn.
    auto red = Flat(2, 2, 255, 0, 0);
    AddSprite(red, {0, 0, 0}, 0, 4);
    const Screenshot s = app->Capture();
    const Vector3 p = cam->WorldToScreenPoint({0, 0, 0});
    // The camera has moved, so At() does not apply. Point (70, 580) is flipped to row 380. The
    // sprite is 4 units, or 8 pixels, wide, so 6 pixels from its centre is already outside.
    EXPECT_EQ(s.At(static_cast<int>(p.X), 960 - static_cast<int>(p.Y)), Red);
    EXPECT_EQ(s.At(static_cast<int>(p.X) + 6, 960 - static_cast<int>(p.Y)), Black);
}

TEST_F(EngineRenderTest, ScreenshotOfTheSameSceneIsIdenticalOverTwoRuns) {
    auto makeAndShoot = [&](const std::filesystem::path& file) {
        Scene local;
        GameObject* camGo = GameObject::Create("Camera");
        auto* c = camGo->AddComponent<Camera>();
        c->OrthographicSize = 480;
        auto tex = Flat(8, 8, 200, 100, 50, 180);
        std::vector<std::unique_ptr<Sprite>> keep;
        for (int i = 0; i < 40; ++i) {
            keep.push_back(Sprite::Create(tex, {0, 0, 8, 8}, {0.5f, 0.5f}, 0.1f));
            GameObject* go = GameObject::Create("S");
            // Everything derives from i, so both runs build the same scene: i = 10 gives x -90, y
            // 370 % 300 - 150 = -80 and a turn of 130 degrees. Sprites are 80 units wide and 9
            // apart, so many overlap with equal order and z.
            go->SetLocalPosition({static_cast<float>(i * 9 - 180), static_cast<float>((i * 37) % 300 - 150), 0});
            go->SetLocalRotationZ(static_cast<float>(i * 13));
            auto* sr = go->AddComponent<SpriteRenderer>();
            sr->Sprite = keep.back().get();
            sr->SortingOrder = i % 3;
        }
        app->StepFrame();
        ASSERT_TRUE(app->SaveScreenshot(file));
    };
    makeAndShoot(dir.Path / "a.png");
    makeAndShoot(dir.Path / "b.png");
    auto read = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string a = read(dir.Path / "a.png");
    // A failed ASSERT_TRUE leaves only the lambda, and reading a file that did not open gives an
    // empty string. Without this check two empty reads would count as identical.
    EXPECT_GT(a.size(), 100u);
    EXPECT_EQ(a, read(dir.Path / "b.png"));
}

}  // namespace
