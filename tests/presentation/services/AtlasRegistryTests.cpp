#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/Resources.h"
#include "presentation/services/AtlasRegistry.h"
#include "presentation/shell/TestPng.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Presentation::Testing {
namespace {

using Brindlemoor::Testing::ScratchFolder;

std::string Entry(const std::string& atlas, int x, int y, int w, int h, int aw, int ah) {
  return "{\"atlas\":\"" + atlas + "\",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
         ",\"w\":" + std::to_string(w) + ",\"h\":" + std::to_string(h) + ",\"aw\":" + std::to_string(aw) +
         ",\"ah\":" + std::to_string(ah) + "}";
}

// A resource root of its own with a manifest; the registry under test is not the shared one.
class AtlasRegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Engine::Resources::SetRoot(root.Path());
    Engine::Resources::ClearCache();
  }
  void TearDown() override { Engine::Resources::ClearCache(); }
  void Manifest(const std::string& members) { root.WriteFile("Art/sprite_manifest.json", "{" + members + "}"); }
  void Png(const std::string& path, int w, int h) { root.WriteFile(path + ".png", SolidPng(w, h)); }

  ScratchFolder root;
  AtlasRegistry reg;
};

TEST_F(AtlasRegistryTest, EmptyNameGivesNothingWithoutInitialising) {
  Manifest("\"a\":" + Entry("atl", 0, 0, 1, 1, 1, 1));
  EXPECT_EQ(reg.GetSprite(""), nullptr);
  EXPECT_EQ(reg.UnlitSpriteMaterial(), nullptr);
  EXPECT_TRUE(reg.Entries().empty());
}

TEST_F(AtlasRegistryTest, SpritesComeFromTheirAtlasOrStandAlone) {
  Manifest("\"a\":" + Entry("atl", 10, 20, 30, 40, 100, 200) + ",\"number\":5,\"solo\":[1]");
  Png("Art/Atlases/atl", 100, 200);
  Png("Art/Standalone/loose", 16, 8);
  Png("Art/Standalone/a", 4, 4);  // a listed name never comes from here

  Engine::Sprite* a = reg.GetSprite("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->TextureRect, (Engine::Rect{10, 20, 30, 40}));
  EXPECT_EQ(a->Pivot, (Engine::Vector2{0.5f, 0.5f}));
  EXPECT_EQ(a->PixelsPerUnit, 1.0f);
  EXPECT_EQ(a->Name, "a");
  EXPECT_EQ(a->Texture->Width(), 100);
  EXPECT_EQ(reg.GetSprite("a"), a);
  EXPECT_EQ(reg.Entries().size(), 1u);  // members that are not objects are skipped

  Engine::Sprite* loose = reg.GetSprite("loose");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->TextureRect, (Engine::Rect{0, 0, 16, 8}));
  EXPECT_EQ(reg.GetSprite("nowhere"), nullptr);
  ASSERT_NE(reg.UnlitSpriteMaterial(), nullptr);
  EXPECT_EQ(reg.UnlitSpriteMaterial()->ShaderName(), Engine::Shader::UnlitSprite);
}

TEST_F(AtlasRegistryTest, MissingAtlasIsLookedUpAgainLater) {
  Manifest("\"a\":" + Entry("late", 0, 0, 8, 8, 8, 8));
  EXPECT_EQ(reg.GetSprite("a"), nullptr);
  EXPECT_EQ(reg.GetAtlasTexture("late"), nullptr);
  Engine::Material* mat = reg.GetAtlasUnlitMaterial("late");
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->MainTexture, nullptr);

  Png("Art/Atlases/late", 8, 8);
  EXPECT_NE(reg.GetSprite("a"), nullptr);
  EXPECT_NE(reg.GetAtlasTexture("late"), nullptr);
  // The material was made once, without texture, and stays so.
  EXPECT_EQ(reg.GetAtlasUnlitMaterial("late"), mat);
  EXPECT_EQ(mat->MainTexture, nullptr);
  // A fresh atlas material shows its texture.
  EXPECT_NE(reg.GetAtlasUnlitMaterial("late2"), nullptr);
}

TEST_F(AtlasRegistryTest, SlicedSpritesShareOneKeyPerRoundedBorder) {
  Manifest("\"panel\":" + Entry("atl", 0, 0, 100, 100, 128, 128));
  Png("Art/Atlases/atl", 128, 128);
  Engine::Sprite* s1 = reg.GetSlicedSprite("panel", {42, 42, 42, 42});
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->Name, "panel_sliced");
  EXPECT_EQ(s1->Border, (Engine::Vector4{42, 42, 42, 42}));
  EXPECT_NE(s1, reg.GetSprite("panel"));
  EXPECT_EQ(reg.GetSlicedSprite("panel", {42.04f, 42, 42, 42}), s1);
  Engine::Sprite* s2 = reg.GetSlicedSprite("panel", {42.5f, 42, 42, 42});
  EXPECT_NE(s2, s1);
  EXPECT_EQ(reg.GetSlicedSprite("missing", {1, 1, 1, 1}), nullptr);
}

TEST(AtlasRegistrySliceKey, NumbersHaveOneDecimalAtMostAndAPoint) {
  EXPECT_EQ(AtlasRegistry::SliceKey("p", {42, 42.04f, 42.5f, 0}), "p|42,42,42.5,0");
  // Halves round away from zero on the float's exact value; whole results drop the point.
  EXPECT_EQ(AtlasRegistry::SliceKey("p", {0.25f, 1.96f, -1.25f, 12.75f}), "p|0.3,2,-1.3,12.8");
  EXPECT_EQ(AtlasRegistry::SliceKey("p", {0.04f, -0.5f, 100000, 7.15f}), "p|0,-0.5,100000,7.2");
}

TEST_F(AtlasRegistryTest, UvRectFromTheManifestAlone) {
  Manifest("\"a\":" + Entry("atl", 10, 20, 30, 40, 100, 200));
  Engine::Rect uv;
  float w = 0, h = 0;
  std::string atlas = "x";
  ASSERT_TRUE(reg.TryGetUVRect("a", uv, w, h, atlas));  // no texture needed
  EXPECT_FLOAT_EQ(uv.X, 0.1f);
  EXPECT_FLOAT_EQ(uv.Y, 0.1f);
  EXPECT_FLOAT_EQ(uv.Width, 0.3f);
  EXPECT_FLOAT_EQ(uv.Height, 0.2f);
  EXPECT_EQ(w, 30.0f);
  EXPECT_EQ(h, 40.0f);
  EXPECT_EQ(atlas, "atl");

  Png("Art/Standalone/solo", 4, 4);
  EXPECT_FALSE(reg.TryGetUVRect("solo", uv, w, h, atlas));
  EXPECT_EQ(uv, (Engine::Rect{0, 0, 1, 1}));
  EXPECT_EQ(w, 64.0f);
  EXPECT_EQ(h, 64.0f);
  EXPECT_EQ(atlas, "");
}

TEST_F(AtlasRegistryTest, BrokenRectanglesGiveNoSpriteAndNoUvRect) {
  Manifest("\"ok\":" + Entry("atl", 0, 0, 8, 8, 64, 64) +         //
           ",\"zero_w\":" + Entry("atl", 0, 0, 0, 8, 64, 64) +    //
           ",\"neg_h\":" + Entry("atl", 0, 0, 8, -8, 64, 64) +    //
           ",\"zero_aw\":" + Entry("atl", 0, 0, 8, 8, 0, 64) +    //
           ",\"past_right\":" + Entry("atl", 60, 0, 8, 8, 64, 64) +  //
           ",\"below\":" + Entry("atl", 0, -1, 8, 8, 64, 64) +    //
           ",\"overflow\":" + Entry("atl", 2147483647, 0, 8, 8, 64, 64) +
           // Inside the atlas size the manifest claims, outside the real (32 wide) texture.
           ",\"past_texture\":" + Entry("atl", 40, 0, 8, 8, 64, 64));
  Png("Art/Atlases/atl", 32, 64);
  EXPECT_NE(reg.GetSprite("ok"), nullptr);
  for (const char* name : {"zero_w", "neg_h", "zero_aw", "past_right", "below", "overflow", "past_texture"}) {
    EXPECT_EQ(reg.GetSprite(name), nullptr) << name;
  }
  Engine::Rect uv;
  float w = 0, h = 0;
  std::string atlas;
  for (const char* name : {"zero_w", "neg_h", "zero_aw", "past_right", "below", "overflow"}) {
    EXPECT_FALSE(reg.TryGetUVRect(name, uv, w, h, atlas)) << name;
    EXPECT_TRUE(std::isfinite(uv.X) && std::isfinite(uv.Width)) << name;
  }
}

TEST_F(AtlasRegistryTest, EntryWithoutAKeyStopsTheReadingOnce) {
  Manifest("\"first\":" + Entry("atl", 0, 0, 8, 8, 8, 8) +
           ",\"broken\":{\"atlas\":\"atl\",\"x\":0,\"y\":0,\"w\":8,\"h\":8,\"aw\":8}"
           ",\"after\":" + Entry("atl", 0, 0, 8, 8, 8, 8));
  EXPECT_ANY_THROW(reg.EnsureInitialized());
  EXPECT_NE(reg.UnlitSpriteMaterial(), nullptr);  // made before the manifest
  EXPECT_EQ(reg.Entries().count("first"), 1u);
  EXPECT_EQ(reg.Entries().count("after"), 0u);
  EXPECT_NO_THROW(reg.EnsureInitialized());
  EXPECT_NO_THROW(reg.GetSprite("after"));
}

TEST_F(AtlasRegistryTest, TintMaterialFromItsTemplateOrTheShader) {
  root.WriteFile("Materials/AntTintV2Mat.mat", "shader Brindlemoor/AntTintV2\ncolor _MulColor 1 0 0 1\n");
  reg.EnsureInitialized();
  ASSERT_NE(reg.AntTintMaterial(), nullptr);
  EXPECT_TRUE(reg.AntTintMaterial()->IsTint());
  EXPECT_EQ(reg.AntTintMaterial()->GetColor("_MulColor"), (Engine::Color{1, 0, 0, 1}));

  ScratchFolder bare;
  Engine::Resources::SetRoot(bare.Path());
  AtlasRegistry withoutTemplate;
  withoutTemplate.EnsureInitialized();
  ASSERT_NE(withoutTemplate.AntTintMaterial(), nullptr);
  EXPECT_EQ(withoutTemplate.AntTintMaterial()->ShaderName(), Engine::Shader::AntTint);
}

TEST_F(AtlasRegistryTest, TheArtSetNearestAboveTheWindowKeepsEverySpritesWorldSize) {
  Manifest("\"a\":" + Entry("atl", 10, 20, 30, 40, 100, 200) + ",\"ant\":" + Entry("atlas_ant_body", 0, 0, 8, 8, 8, 8));
  Png("Art/Atlases/atl", 100, 200);
  Png("Art/Atlases/atlas_ant_body", 8, 8);
  root.WriteFile("Art/Scale50/sprite_manifest.json",
                 "{\"a\":" + Entry("atl", 2, 4, 15, 20, 50, 100) + ",\"ant\":" + Entry("atlas_ant_body", 0, 0, 4, 4, 4, 4) + "}");
  Png("Art/Scale50/Atlases/atl", 50, 100);
  Png("Art/Scale50/Atlases/atlas_ant_body", 4, 4);
  // Broken: passed over for the design size.
  root.WriteFile("Art/Scale75/sprite_manifest.json", "{\"a\":{\"atlas\":\"atl\"}}");

  Engine::Sprite* a = reg.GetSprite("a");
  ASSERT_NE(a, nullptr);
  Engine::Sprite* sliced = reg.GetSlicedSprite("a", {10, 10, 9, 10});
  ASSERT_NE(sliced, nullptr);
  Engine::Material* designMat = reg.GetAtlasUnlitMaterial("atl");
  EXPECT_EQ(reg.ArtScale(), 1.0f);

  struct Case {
    float windowPpu;
    float scale;
    Engine::Rect rect;
    int atlasW;
    Engine::Vector4 border;
  };
  const Case cases[] = {
      {0.5f, 0.5f, {2, 4, 15, 20}, 50, {5, 5, 5, 5}},      // 540x960: exactly the half set (9 * 0.5 rounds up)
      {0.7f, 1.0f, {10, 20, 30, 40}, 100, {10, 10, 9, 10}},  // the 0.75 set is broken: the design size
      {0.3f, 0.5f, {2, 4, 15, 20}, 50, {5, 5, 5, 5}},      // smaller than every set: the smallest
      {2.0f, 1.0f, {10, 20, 30, 40}, 100, {10, 10, 9, 10}},  // larger than the design: the design
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowPpu);
    reg.UseScaleFor(c.windowPpu);
    EXPECT_EQ(reg.ArtScale(), c.scale);
    // The same sprites, pointed at the set in place, the same size in the world.
    EXPECT_EQ(reg.GetSprite("a"), a);
    EXPECT_EQ(a->TextureRect, c.rect);
    EXPECT_EQ(a->Texture->Width(), c.atlasW);
    EXPECT_EQ(a->WorldSize(), (Engine::Vector2{30, 40}));
    EXPECT_EQ(sliced->Border, c.border);
    EXPECT_EQ(sliced->WorldSize(), (Engine::Vector2{30, 40}));
    // Each set has its material with that set's texture; the design's keeps one for a mesh
    // built from it.
    EXPECT_EQ(reg.GetAtlasUnlitMaterial("atl")->MainTexture, a->Texture);
    EXPECT_EQ(designMat->MainTexture->Width(), 100);
    Engine::Rect uv;
    float w = 0, h = 0;
    std::string atlas;
    ASSERT_TRUE(reg.TryGetUVRect("a", uv, w, h, atlas));
    EXPECT_FLOAT_EQ(uv.X, c.rect.X / static_cast<float>(c.atlasW));
    EXPECT_FLOAT_EQ(uv.Width, c.rect.Width / static_cast<float>(c.atlasW));
    EXPECT_EQ(w, 30.0f);  // the design size, whatever the set
    EXPECT_EQ(h, 40.0f);
    EXPECT_EQ(atlas, "atl");
  }
  // The workers' atlas is held back until after the first frame, yet a worker asked for before
  // that is drawn from it, never missing.
  reg.UseScaleFor(0.5f);
  Engine::Sprite* ant = reg.GetSprite("ant");
  ASSERT_NE(ant, nullptr);
  EXPECT_EQ(ant->Texture->Width(), 4);
  EXPECT_EQ(ant->WorldSize(), (Engine::Vector2{8, 8}));
  reg.DecodeDeferredAtlases();
  EXPECT_EQ(reg.GetSprite("ant"), ant);
}


// The quick reader of the art tool's layout and the general JSON reader give the same entries,
// or the same error, whatever the text: the quick one hands over whatever it does not know.
struct ManifestOutcome {
  std::map<std::string, AtlasRegistry::Entry> Entries;
  std::string Error;
};

ManifestOutcome ReadWith(const std::string& text, bool plainFirst) {
  ManifestOutcome out;
  try {
    AtlasRegistry::ReadManifestText(text, out.Entries, plainFirst);
  } catch (const std::exception& e) {
    out.Error = e.what();
  }
  return out;
}

void ExpectSameReading(const std::string& text) {
  const ManifestOutcome quick = ReadWith(text, true), general = ReadWith(text, false);
  EXPECT_EQ(quick.Error, general.Error) << text;
  ASSERT_EQ(quick.Entries.size(), general.Entries.size()) << text;
  for (const auto& [name, g] : general.Entries) {
    auto it = quick.Entries.find(name);
    ASSERT_NE(it, quick.Entries.end()) << name << " in " << text;
    const AtlasRegistry::Entry& q = it->second;
    EXPECT_EQ(std::vector<int>({q.X, q.Y, q.W, q.H, q.AtlasW, q.AtlasH}), std::vector<int>({g.X, g.Y, g.W, g.H, g.AtlasW, g.AtlasH}))
        << name << " in " << text;
    EXPECT_EQ(q.Atlas, g.Atlas) << name << " in " << text;
  }
}

TEST(AtlasManifestReading, QuickReaderAgreesWithTheGeneralOne) {
  const std::string e = Entry("atl", 1, 2, 3, 4, 5, 6);
  const std::vector<std::string> texts = {
      "", "{}", " \n{ } trailing", "[]", "{\"a\":" + e + "}", "\t{\r\n\"a\" : " + e + " ,\n \"b\":" + e + "\n}\n",
      // A name twice: the later entry stays.
      "{\"a\":" + e + ",\"a\":" + Entry("other", 9, 9, 9, 9, 9, 9) + "}",
      // Keys in another order, negative and zero numbers.
      "{\"a\":{\"ah\":-1,\"aw\":0,\"h\":-0,\"w\":7,\"y\":123456789,\"x\":2,\"atlas\":\"\"}}",
      // Layouts the quick reader hands over.
      "{\"a\":{\"atlas\":\"a\\\"b\",\"x\":1,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\\u0041\":" + e + "}", "{\"a\":{\"atlas\":\"atl\",\"x\":1.5,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":1e2,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":007,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":12345678901,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":\"12\",\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":7,\"x\":1,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":1,\"x\":9,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"a\":{\"atlas\":\"atl\",\"x\":1,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6,\"extra\":[1]}}",
      "{\"a\":" + e + ",\"number\":5,\"solo\":[1]}", "{\"a\":{\"atlas\":\"atl\",\"x\":1}}",
      "{\"ok\":" + e + ",\"a\":{\"atlas\":\"atl\",\"x\":1}}", "{\"a\":" + e + "\xC2\xA0}", "{\"a\":" + e,
      "{\"a\":" + e + ",}", "{\"a\" " + e + "}", "{\"a\":{\"atlas\":\"atl\",\"x\":-,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
      "{\"\xE5\x9B\xBE\":" + e + "}", "{\"a\":{\"atlas\":\"atl\",\"x\":true,\"y\":2,\"w\":3,\"h\":4,\"aw\":5,\"ah\":6}}",
  };
  for (const std::string& text : texts) ExpectSameReading(text);
}

TEST(AtlasManifestReading, ShippedManifestsTakeTheQuickReaderAndReadAlike) {
  for (const char* path : {"/Art/sprite_manifest.json", "/Art/Scale75/sprite_manifest.json", "/Art/Scale50/sprite_manifest.json"}) {
    std::ifstream in(std::string(BRINDLEMOOR_RESOURCE_DIR) + path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::ostringstream text;
    text << in.rdbuf();
    ExpectSameReading(text.str());
    // The art tool's own layout: the general reader is never needed for it.
    std::map<std::string, AtlasRegistry::Entry> entries;
    EXPECT_TRUE(AtlasRegistry::ReadManifestText(text.str(), entries, true)) << path;
    EXPECT_GT(entries.size(), 1000u) << path;
  }
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing

namespace Brindlemoor::Presentation::Testing {
namespace {

// A sprite the set in use lacks comes from the design size, and so do the board's texture
// coordinates and their material, said once however often it is asked for.
TEST_F(AtlasRegistryTest, ASpriteMissingFromTheSetInUseComesFromTheDesignSizeSaidOnce) {
  Manifest("\"a\":" + Entry("atl", 10, 20, 30, 40, 100, 200) + ",\"b\":" + Entry("atl", 50, 60, 10, 20, 100, 200));
  Png("Art/Atlases/atl", 100, 200);
  root.WriteFile("Art/Scale50/sprite_manifest.json", "{\"a\":" + Entry("atl", 5, 10, 15, 20, 50, 100) + "}");
  Png("Art/Scale50/Atlases/atl", 50, 100);
  reg.UseScaleFor(0.5f);
  ASSERT_EQ(reg.ArtScale(), 0.5f);

  ::testing::internal::CaptureStderr();
  struct Case {
    const char* Name;
    bool DesignSize;
    bool FromDesign;
    float U;  // the rectangle's left edge in texture coordinates
  };
  const Case cases[] = {
      {"a", false, false, 5.0f / 50.0f},
      {"a", true, false, 10.0f / 100.0f},
      {"b", false, true, 50.0f / 100.0f},
      {"b", true, false, 50.0f / 100.0f},
      {"b", false, true, 50.0f / 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + (c.DesignSize ? " at the design size" : ""));
    Engine::Rect uv;
    float w = 0, h = 0;
    std::string atlas;
    bool fromDesign = !c.FromDesign;
    ASSERT_TRUE(reg.TryGetUVRect(c.Name, uv, w, h, atlas, c.DesignSize, &fromDesign));
    EXPECT_EQ(fromDesign, c.FromDesign);
    EXPECT_FLOAT_EQ(uv.X, c.U);
    EXPECT_EQ(atlas, "atl");
  }
  Engine::Sprite* b = reg.GetSprite("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Texture->Width(), 100);
  EXPECT_EQ(b->TextureRect, (Engine::Rect{50, 60, 10, 20}));
  EXPECT_EQ(reg.GetAtlasUnlitMaterial("atl", true)->MainTexture->Width(), 100);
  EXPECT_EQ(reg.GetAtlasUnlitMaterial("atl")->MainTexture->Width(), 50);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "warning: the art drawn at 0.5 (Art/Scale50/sprite_manifest.json) has no sprite 'b': it is drawn from the "
                 "design size\n");
}

// Missing files are named once each, however often their sprites are asked for.
TEST_F(AtlasRegistryTest, AMissingManifestOrAtlasIsNamedOnce) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(reg.GetSprite("a"), nullptr);
  EXPECT_EQ(reg.GetSprite("a"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: Art/sprite_manifest.json is missing: no sprite from the atlases is drawn\n");

  AtlasRegistry other;
  Manifest("\"a\":" + Entry("gone", 0, 0, 1, 1, 1, 1));
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(other.GetSprite("a"), nullptr);
    EXPECT_EQ(other.GetAtlasTexture("gone"), nullptr);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "warning: Art/Atlases/gone.png is missing: the sprites a manifest puts in it are not drawn\n");
}

// The atlases start-up decodes are those the manifest names, read from its text before it is
// parsed: the same as its entries give.
TEST(AtlasRegistryNames, TheAtlasesAManifestNamesAreReadFromItsText) {
  struct Case {
    std::string Text;
    std::vector<std::string> Names;
  };
  const Case cases[] = {
      {"{}", {}},
      {"{\"a\":" + Entry("b", 0, 0, 1, 1, 1, 1) + ",\"c\":" + Entry("a", 0, 0, 1, 1, 1, 1) + "}", {"a", "b"}},
      {"{\"x\": {\"atlas\" :\n \"spaced\", \"w\": 1}}", {"spaced"}},
      {"{\"x\": {\"atlas\": \"\"}, \"y\": {\"atlas\": 3}}", {}},
      {"{\"x\": {\"atlas\": \"cut", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AtlasRegistry::AtlasNamesIn(c.Text), c.Names) << c.Text;
  std::map<std::string, AtlasRegistry::Entry> entries;
  AtlasRegistry::ReadManifestText(cases[1].Text, entries, true);
  EXPECT_EQ(AtlasRegistry::AtlasNamesOf(entries), cases[1].Names);
}

}  // namespace
}  // namespace Brindlemoor::Presentation::Testing
