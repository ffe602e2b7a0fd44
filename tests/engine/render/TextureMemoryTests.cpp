// A texture from a file lets go of its memory copy once the renderer has one (after the first
// frame: until then it is held, since that frame resizes sprites from the atlases it uploads),
// and gets it back from the file when someone needs it; background decoding hands out the same
// textures.

#include "engine/app/Resources.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/render/TintBaker.h"
#include "engine/support/Headless.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Brindlemoor::Engine;

namespace {

// w x h, texel (x, y) = (x * 10, y * 10, 7, 255).
void WriteGradientPng(const std::filesystem::path& file, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 10);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = 7;
            p[3] = 255;
        }
    }
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, file.string().c_str()), 0);
    SDL_FreeSurface(s);
}

std::vector<std::uint8_t> Copy(std::span<const std::uint8_t> px) { return {px.begin(), px.end()}; }

// With its first frame shown, so uploads let go of the memory copy at once.
std::unique_ptr<Application> OpenApp(const EngineTest::TempDir& dir) {
    auto app = std::make_unique<Application>(EngineTest::HeadlessOptions(dir.Path));
    EXPECT_TRUE(app->Ok()) << app->InitError();
    EXPECT_TRUE(app->StepFrame());
    return app;
}

TEST(EngineTextureMemory, AtlasesUploadedBeforeTheFirstFrameIsShownKeepTheirPixelsUntilThen) {
    EngineTest::TempDir dir;
    WriteGradientPng(dir.Path / "pic.png", 6, 4);
    auto app = std::make_unique<Application>(EngineTest::HeadlessOptions(dir.Path));
    ASSERT_TRUE(app->Ok()) << app->InitError();
    auto read = Texture::Load(dir.Path / "pic.png");
    auto unread = Texture::Load(dir.Path / "pic.png");
    auto dropped = Texture::Load(dir.Path / "pic.png");
    ASSERT_NE(read->Native(app->Renderer()), nullptr);
    ASSERT_NE(unread->Native(app->Renderer()), nullptr);
    ASSERT_NE(dropped->Native(app->Renderer()), nullptr);
    // The first frame resizes a sprite from one of them: no second decode of its file.
    EXPECT_TRUE(read->HasMemoryCopy());
    EXPECT_EQ(read->Pixels().size(), 6u * 4u * 4u);
    dropped.reset();  // one going before the frame is shown leaves nothing behind
    EXPECT_TRUE(app->StepFrame());
    EXPECT_TRUE(read->HasMemoryCopy()) << "asked for: kept";
    EXPECT_FALSE(unread->HasMemoryCopy()) << "never asked for: gone once the frame is shown";
    auto later = Texture::Load(dir.Path / "pic.png");
    ASSERT_NE(later->Native(app->Renderer()), nullptr);
    EXPECT_FALSE(later->HasMemoryCopy()) << "after the first frame, gone at upload";
}

TEST(EngineTextureMemory, AFileTextureLetsGoAfterUploadAndReadsTheFileAgainWhenAsked) {
    EngineTest::TempDir dir;
    WriteGradientPng(dir.Path / "pic.png", 6, 4);
    auto tex = Texture::Load(dir.Path / "pic.png");
    ASSERT_NE(tex, nullptr);
    ASSERT_EQ(tex->Pixels().size(), 6u * 4u * 4u);
    const std::vector<std::uint8_t> original = Copy(tex->Pixels());
    EXPECT_EQ(original[(2 * 6 + 3) * 4 + 0], 30);  // x 3
    EXPECT_EQ(original[(2 * 6 + 3) * 4 + 1], 20);  // y 2, row 0 at the top

    // Asked for once: kept through the upload.
    auto app = OpenApp(dir);
    ASSERT_NE(tex->Native(app->Renderer()), nullptr);
    EXPECT_TRUE(tex->HasMemoryCopy());

    // Never asked for: gone once the renderer has it, back (and kept) when asked for.
    auto fresh = Texture::Load(dir.Path / "pic.png");
    ASSERT_NE(fresh->Native(app->Renderer()), nullptr);
    EXPECT_FALSE(fresh->HasMemoryCopy());
    EXPECT_EQ(Copy(fresh->Pixels()), original);
    EXPECT_TRUE(fresh->HasMemoryCopy());

    // A new renderer gets its copy from the file.
    auto third = Texture::Load(dir.Path / "pic.png");
    ASSERT_NE(third->Native(app->Renderer()), nullptr);
    app.reset();
    app = OpenApp(dir);
    EXPECT_NE(third->Native(app->Renderer()), nullptr);
    EXPECT_FALSE(third->HasMemoryCopy());
}

TEST(EngineTextureMemory, AGoneFileGivesNoPixelsNoBakeAndNoDrawRatherThanACrash) {
    EngineTest::TempDir dir;
    WriteGradientPng(dir.Path / "pic.png", 6, 4);
    auto tex = Texture::Load(dir.Path / "pic.png");
    auto app = OpenApp(dir);
    ASSERT_NE(tex->Native(app->Renderer()), nullptr);
    std::filesystem::remove(dir.Path / "pic.png");

    TintBaker::ClearCache();
    auto sprite = Sprite::Create(tex, {0, 0, 2, 2});
    EXPECT_EQ(TintBaker::Bake(*sprite, {1, 1, 1, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 1}), nullptr);
    EXPECT_TRUE(tex->Pixels().empty());
    app.reset();
    app = OpenApp(dir);
    EXPECT_EQ(tex->Native(app->Renderer()), nullptr);

    // A file replaced by one of another size is not taken for the old picture.
    WriteGradientPng(dir.Path / "pic.png", 3, 3);
    EXPECT_TRUE(tex->Pixels().empty());
}

TEST(EngineTextureMemory, BakesLetGoAfterUploadAndAreMadeAgainForANewRenderer) {
    EngineTest::TempDir dir;
    TintBaker::ClearCache();
    auto source = EngineTest::Flat(4, 4, 200, 100, 50);
    auto sprite = Sprite::Create(source, {0, 0, 4, 4});
    const Color none{1, 1, 1, 0}, half{0.5f, 0.5f, 0.5f, 1};
    auto app = OpenApp(dir);
    auto baked = TintBaker::Bake(*sprite, none, none, half);
    ASSERT_NE(baked, nullptr);
    ASSERT_NE(baked->Native(app->Renderer()), nullptr);
    EXPECT_FALSE(baked->HasMemoryCopy());
    EXPECT_EQ(TintBaker::Bake(*sprite, none, none, half), baked);  // cached for this renderer
    // Resized and tinted (a worker shown at another size than its texels') lets go as well.
    auto resized = TintBaker::Bake(*sprite, none, none, half, 8, 6);
    ASSERT_NE(resized, nullptr);
    ASSERT_NE(resized->Native(app->Renderer()), nullptr);
    EXPECT_FALSE(resized->HasMemoryCopy());

    app.reset();
    app = OpenApp(dir);
    auto again = TintBaker::Bake(*sprite, none, none, half);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, baked);
    EXPECT_EQ(again->Pixels()[0], 100);
    EXPECT_NE(again->Native(app->Renderer()), nullptr);
}

TEST(EngineTextureMemory, PrefetchedTexturesAreTheOnesLoadTextureHandsOut) {
    EngineTest::TempDir dir;
    WriteGradientPng(dir.Path / "Art/Atlases/b.png", 8, 2);
    WriteGradientPng(dir.Path / "Art/Atlases/a.png", 3, 5);
    WriteGradientPng(dir.Path / "Art/Atlases/c.png", 2, 2);
    dir.Write("Art/Atlases/notes.txt", "not a picture");
    dir.Write("Art/Atlases/broken.png", "not a png either");
    Resources::SetRoot(dir.Path);

    const std::vector<std::string> listed = Resources::List("Art/Atlases", ".png");
    EXPECT_EQ(listed, (std::vector<std::string>{"Art/Atlases/a", "Art/Atlases/b", "Art/Atlases/broken", "Art/Atlases/c"}));
    EXPECT_TRUE(Resources::List("Art/none", ".png").empty());
    EXPECT_TRUE(Resources::List("../", ".png").empty());

    Resources::PrefetchTextures(listed);
    Resources::PrefetchTextures({"Art/Atlases/a", "Art/Atlases/missing"});  // again, and unknown: no harm
    auto a = Resources::LoadTexture("Art/Atlases/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Width(), 3);
    EXPECT_EQ(a->Height(), 5);
    EXPECT_EQ(Copy(a->Pixels()), Copy(Texture::Load(dir.Path / "Art/Atlases/a.png")->Pixels()));
    EXPECT_EQ(Resources::LoadTexture("Art/Atlases/a"), a);
    EXPECT_EQ(Resources::LoadTexture("Art/Atlases/broken"), nullptr);
    EXPECT_EQ(Resources::LoadTexture("Art/Atlases/missing"), nullptr);

    // Clearing while some are still pending waits for them and forgets them.
    Resources::PrefetchTextures({"Art/Atlases/a", "Art/Atlases/b"});
    Resources::ClearCache();
    auto b = Resources::LoadTexture("Art/Atlases/b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Width(), 8);
    Resources::ClearCache();
}

}  // namespace
