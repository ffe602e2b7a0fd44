#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TintBaker.h"
#include "engine/scene/GameObject.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

using namespace Brindlemoor::Engine;

namespace {

TEST(EngineTint, SoftLightMatchesItsDefinitionAtTheCornersAndMiddle) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {
        {0.3f, 0.5f, 0.3f},     // neutral blend
        {0.0f, 0.9f, 0.0f},     // black stays black
        {1.0f, 0.1f, 1.0f},     // white stays white
        {0.5f, 0.0f, 0.25f},    // darkest blend: a - a(1-a)
        {0.25f, 1.0f, 0.5f},    // lightest blend, low branch of g
        {0.64f, 1.0f, 0.8f},    // lightest blend, sqrt branch
    };
    for (const Case& c : cases) EXPECT_NEAR(TintBaker::SoftLight(c.a, c.b), c.expected, 1e-6) << c.a << " " << c.b;
}

TEST(EngineTint, StrengthsMixEachStepAndZeroStrengthIsIdentity) {
    // The fourth component of each colour is the strength of its step. All three are zero here, so
    // even strong colours must leave every value as it was.
    const auto id = TintBaker::BuildTables({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0});
    for (int ch = 0; ch < 3; ++ch) {
        for (int v = 0; v < 256; ++v) ASSERT_EQ(id[ch][v], v);
    }
    // Multiply alone at full strength.
    const auto mul = TintBaker::BuildTables({1, 1, 1, 0}, {1, 1, 1, 0}, {0.5f, 1, 0, 1});
    EXPECT_EQ(mul[0][200], 100);
    EXPECT_EQ(mul[1][200], 200);
    EXPECT_EQ(mul[2][200], 0);
    // Half-strength multiply by black halves.
    const auto half = TintBaker::BuildTables({1, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 0, 0.5f});
    EXPECT_EQ(half[0][200], 100);
    // The chain: soft light, then soft light on its result, then multiply.
    const float a = 0.5f;
    // The lightest blend of 0.5 is about 0.707, and half strength gives c1 near 0.604. The darkest
    // blend squares that to about 0.364, or 93 of 255. The table starts from 128 / 255 = 0.502 and
    // still rounds to 93.
    const float c1 = a + (TintBaker::SoftLight(a, 1.0f) - a) * 0.5f;
    const float c2 = TintBaker::SoftLight(c1, 0.0f);
    const auto chain = TintBaker::BuildTables({1, 1, 1, 0.5f}, {0, 0, 0, 1}, {1, 1, 1, 1});
    EXPECT_EQ(chain[0][128], static_cast<int>(c2 * 255 + 0.5f) /* 128 ~ 0.5 */) << c2;
}

TEST(EngineTint, BakesAreCachedPerColourWithABoundDroppingTheLeastRecent) {
    TintBaker::ClearCache();
    // 1x2 texture: top texel grey 200, bottom texel grey 100 (rows stored top first).
    auto tex = Texture::FromPixels(1, 2, {200, 200, 200, 255, 100, 100, 100, 128});
    auto bottom = Sprite::Create(tex, {0, 0, 1, 1});  // y from the bottom: the 100 texel
    const Color none{1, 1, 1, 0};
    auto baked = TintBaker::Bake(*bottom, none, none, {0.5f, 0.5f, 0.5f, 1});
    ASSERT_NE(baked, nullptr);
    EXPECT_EQ(baked->Width(), 1);
    EXPECT_EQ(baked->Pixels()[0], 50);
    EXPECT_EQ(baked->Pixels()[3], 128);  // alpha kept
    const std::size_t misses = TintBaker::CacheMisses();
    EXPECT_EQ(TintBaker::Bake(*bottom, none, none, {0.5f, 0.5f, 0.5f, 1}), baked);
    EXPECT_EQ(TintBaker::CacheMisses(), misses);

    // The cache holds the grey bake at this point, so red fills it. Touching grey leaves red the
    // oldest and green pushes it out. Baking red again then drops grey, which is why the last
    // comparison with `baked` is false.
    TintBaker::SetCacheBound(2);
    auto red = TintBaker::Bake(*bottom, none, none, {1, 0, 0, 1});
    TintBaker::Bake(*bottom, none, none, {0.5f, 0.5f, 0.5f, 1});  // touch: now most recent
    TintBaker::Bake(*bottom, none, none, {0, 1, 0, 1});           // evicts red
    EXPECT_EQ(TintBaker::CacheSize(), 2u);
    EXPECT_NE(TintBaker::Bake(*bottom, none, none, {1, 0, 0, 1}), red);  // baked again
    EXPECT_EQ(TintBaker::Bake(*bottom, none, none, {0.5f, 0.5f, 0.5f, 1}) == baked, false);  // evicted in turn
    TintBaker::SetCacheBound(512);
    // A rectangle outside the texture bakes nothing.
    auto outside = Sprite::Create(tex, {0, 1, 1, 2});
    EXPECT_EQ(TintBaker::Bake(*outside, none, none, none), nullptr);
}

TEST(EngineTint, BakesTakeTheSizeTheyAreShownAtAndKeepToTheirByteBound) {
    TintBaker::ClearCache();
    // 2x1: opaque red, then a transparent texel whose colour must not bleed in.
    auto tex = Texture::FromPixels(2, 1, {255, 0, 0, 255, 0, 0, 0, 0});
    auto sprite = Sprite::Create(tex, {0, 0, 2, 1});
    const Color none{1, 1, 1, 0};
    auto wide = TintBaker::Bake(*sprite, none, none, none, 8, 2);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width(), 8);
    EXPECT_EQ(wide->Height(), 2);
    const auto px = wide->Pixels();
    EXPECT_EQ(px[0], 255);  // the left edge is the red texel
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[4 * 4 + 0], 255);  // past the middle, fading, and still red rather than darker
    EXPECT_LT(px[4 * 4 + 3], 255);
    EXPECT_EQ(px[7 * 4 + 3], 0);
    EXPECT_FALSE(wide->Opaque());
    // Tinted at a size: resized, then the tint.
    auto dim = TintBaker::Bake(*sprite, none, none, {0.5f, 0.5f, 0.5f, 1}, 8, 2);
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->Pixels()[0], 128);
    EXPECT_EQ(TintBaker::Bake(*sprite, none, none, none, 8, 2), wide);
    EXPECT_NE(TintBaker::Bake(*sprite, none, none, none, 9, 2), wide);

    // 64, 64 and 72 bytes of bakes; room for 140 drops the least recent one.
    TintBaker::SetCacheByteBound(140);
    EXPECT_EQ(TintBaker::CacheSize(), 2u);
    TintBaker::SetCacheByteBound(std::size_t{32} << 20);
    TintBaker::ClearCache();
}

class EngineTintDraw : public EngineTest::HeadlessTest {};

TEST_F(EngineTintDraw, TheRendererDrawsTheBakeWithItsBlockOverTheSharedMaterial) {
    GameObject* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->OrthographicSize = 480;
    cam->BackgroundColor = {0, 0, 0, 1};
    auto tex = EngineTest::Flat(4, 4, 200, 200, 200);
    auto sprite = Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 0.1f);  // 40 units
    Material tint(Shader::AntTint);
    // White at full strength multiplies by one, so the shared material leaves grey 200 as it is.
    tint.SetColor("_MulColor", {1, 1, 1, 1});
    auto make = [&](float x) {
        GameObject* go = GameObject::Create("Body");
        go->SetLocalPosition({x, 0, 0});
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->Sprite = sprite.get();
        sr->Material = &tint;
        return sr;
    };
    SpriteRenderer* plain = make(-100);
    SpriteRenderer* blocked = make(100);
    MaterialPropertyBlock block;
    block.SetColor(Shader::PropertyToID("_MulColor"), {1, 0, 0, 1});
    blocked->SetPropertyBlock(block);
    EXPECT_EQ(blocked->EffectiveColor("_MulColor"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(plain->EffectiveColor("_MulColor"), (Color{1, 1, 1, 1}));
    const Screenshot s = app->Capture();
    // 200 is 0xC8. The plain sprite keeps it in all three channels, while the red block leaves the
    // first and brings green and blue to zero.
    EXPECT_EQ(s.At(270 - 100, 480), 0xC8C8C8FFu);
    EXPECT_EQ(s.At(270 + 100, 480), 0xC80000FFu);
}

}  // namespace
