// The sprite atlas tool: the names the game asks for are all in the built manifest, the
// atlases are well formed and within the size limit, templates expand and parse as meant,
// and the tool refuses, by name, what it cannot make.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ArtCatalogue.h"
#include "AtlasPacker.h"
#include "RequiredNames.h"
#include "SvgTemplate.h"
#include "core/values/MiniJson.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Atlas {
namespace {

using Core::JsonMap;
using Core::MiniJson;
using Testing::BuiltResourcePath;
using Testing::ReadFileBytes;
using Testing::ScratchFolder;

// A sprite's rectangle inside an atlas, with the atlas's own size in AW and AH. Y counts upward
// from the bottom edge, as the end-to-end test below works out, while the PNG's rows run from the
// top.
struct ManifestEntry {
  std::string Atlas;
  int X, Y, W, H, AW, AH;
};

// Reads a manifest into a map keyed by sprite name. A root that is no JSON object gives an empty
// map, so callers check for emptiness or an expected count before trusting a loop over the
// entries. An entry that is no object is left out.
std::map<std::string, ManifestEntry> ReadManifest(const std::string& path) {
  std::map<std::string, ManifestEntry> out;
  Core::JsonValue root = MiniJson::Parse(ReadFileBytes(path));
  const JsonMap* map = MiniJson::AsDict(root);
  if (!map) return out;
  for (const auto& [name, v] : *map) {
    const JsonMap* e = MiniJson::AsDict(v);
    if (!e) continue;
    // Missing keys are reported here because the reads below replace them with a fallback, which
    // would hide the cause. EXPECT rather than ASSERT: a fatal gtest assertion needs a function
    // returning void, and this one returns the map.
    for (const char* key : {"atlas", "x", "y", "w", "h", "aw", "ah"}) {
      EXPECT_TRUE(e->Contains(key)) << name << " lacks " << key;
    }
    // The braces fill ManifestEntry in the order its fields are declared, so reordering the struct
    // means reordering these reads. The fallback of -1 is no valid position or size, and the
    // rectangle checks further down fail on it.
    out[name] = {MiniJson::AsString(e->Find("atlas"), ""), MiniJson::AsInt(e->Find("x"), -1),
                 MiniJson::AsInt(e->Find("y"), -1),        MiniJson::AsInt(e->Find("w"), -1),
                 MiniJson::AsInt(e->Find("h"), -1),        MiniJson::AsInt(e->Find("aw"), -1),
                 MiniJson::AsInt(e->Find("ah"), -1)};
  }
  return out;
}

// Width and height from a PNG's header; (0, 0) when the bytes are no PNG.
std::pair<int, int> PngSize(const std::string& bytes) {
  // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell PNG, then the header chunk: 4
  // bytes of length, 4 of type, width at 16 and height at 20. Reading both therefore takes 24
  // bytes, and a shorter file has to be turned away before they are indexed.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG integers are big-endian: the bytes 00 00 10 00 give 0x10 << 8, which is 4096. The casts to
  // unsigned char matter where char is signed, since a byte of 0x80 or more would otherwise widen
  // to a negative number and spoil the bits above it.
  auto be = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be(16), be(20)};
}

// ---- The built resources --------------------------------------------------------------

class BuiltArt : public ::testing::Test {
 protected:
  // gtest calls this once before the first test of the suite, so the manifest is parsed a single
  // time and shared. The tests must go on treating it as read-only, or their results would depend
  // on the order they run in.
  static void SetUpTestSuite() { _manifest = ReadManifest(BuiltResourcePath("Art/sprite_manifest.json")); }
  static std::map<std::string, ManifestEntry> _manifest;
};
// A static data member that is not inline needs this one definition outside its class.
std::map<std::string, ManifestEntry> BuiltArt::_manifest;

// A name counts as present when it is in the manifest or has a PNG of its own under
// Art/Standalone. The missing names are gathered first, so that one failure gives their number as
// well as an example.
TEST_F(BuiltArt, EveryNameTheGameAsksForExists) {
  ASSERT_FALSE(_manifest.empty()) << "no manifest at " << BuiltResourcePath("Art/sprite_manifest.json");
  std::vector<std::string> names = RequiredSpriteNames(PaletteColourNames());
  std::vector<std::string> fallbacks = FallbackSpriteNames();
  // The fallback names are held to the same rule as the required ones.
  names.insert(names.end(), fallbacks.begin(), fallbacks.end());
  std::vector<std::string> missing;
  for (const auto& n : names) {
    bool alone = std::filesystem::exists(BuiltResourcePath("Art/Standalone/" + n + ".png"));
    if (!_manifest.count(n) && !alone) missing.push_back(n);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << (missing.empty() ? "" : missing[0]);
}

// Stricter than the test above: a stand-alone PNG does not do here, nor does an entry in another
// atlas.
TEST_F(BuiltArt, BoardMeshSpritesLieInTheBoardAtlas) {
  for (const auto& n : BoardAtlasSpriteNames(PaletteColourNames())) {
    auto it = _manifest.find(n);
    // Fatal, because the next line dereferences the iterator.
    ASSERT_NE(it, _manifest.end()) << n;
    EXPECT_EQ(it->second.Atlas, "atlas_board") << n;
  }
}

TEST_F(BuiltArt, AtlasesAreWithinTheLimitAndRectanglesFitWithoutOverlap) {
  std::map<std::string, std::pair<int, int>> atlasSizes;
  std::map<std::string, std::vector<std::pair<std::string, ManifestEntry>>> byAtlas;
  // Grouped by atlas because rectangles can collide only within the same picture, and so that each
  // PNG is opened once.
  for (const auto& [name, e] : _manifest) byAtlas[e.Atlas].push_back({name, e});
  ASSERT_FALSE(byAtlas.empty());
  for (const auto& [atlas, entries] : byAtlas) {
    // The manifest gives the atlas as a bare name; the picture is that name with .png under
    // Art/Atlases. PngSize returns (0, 0) for a missing file too, since its bytes come back empty,
    // and the assertion below catches both cases.
    auto size = PngSize(ReadFileBytes(BuiltResourcePath("Art/Atlases/" + atlas + ".png")));
    ASSERT_GT(size.first, 0) << atlas << ".png is missing or no PNG";
    EXPECT_LE(size.first, MaxAtlasSize) << atlas;
    EXPECT_LE(size.second, MaxAtlasSize) << atlas;
    // A sprite overlapping another would show its neighbour's texels; aliases share one rectangle.
    std::vector<ManifestEntry> rects;
    for (const auto& [name, e] : entries) {
      // The size recorded with the sprite has to be that of the real picture, or anything dividing
      // X and W by AW to get texture coordinates would sample the wrong place.
      EXPECT_EQ(e.AW, size.first) << name;
      EXPECT_EQ(e.AH, size.second) << name;
      EXPECT_TRUE(e.X >= 0 && e.Y >= 0 && e.W > 0 && e.H > 0 && e.X + e.W <= e.AW && e.Y + e.H <= e.AH) << name;
      // Two names with exactly the same four numbers are taken for aliases and kept once. A
      // rectangle that differs in even one of them stays in the list and has to keep its distance.
      bool alias = std::any_of(rects.begin(), rects.end(), [&](const ManifestEntry& r) {
        return r.X == e.X && r.Y == e.Y && r.W == e.W && r.H == e.H;
      });
      if (!alias) rects.push_back(e);
    }
    // Sorted by left edge so that the inner loop can stop early: once a rectangle starts beyond
    // the right edge of rects[i] plus Padding, the later ones do too. With X 10 and W 20, the loop
    // ends at the first one starting at 30 + Padding or further right.
    std::sort(rects.begin(), rects.end(), [](const auto& a, const auto& b) { return a.X < b.X; });
    for (size_t i = 0; i < rects.size(); ++i) {
      for (size_t j = i + 1; j < rects.size() && rects[j].X < rects[i].X + rects[i].W + Padding; ++j) {
        const auto& a = rects[i];
        const auto& b = rects[j];
        // Being clear along one axis is enough. The loop condition has already ruled out the first
        // case, and the sort order rules out the second for positive widths, so in practice the
        // pairs that reach this line must be apart in y.
        bool apart = a.X + a.W + Padding <= b.X || b.X + b.W + Padding <= a.X || a.Y + a.H + Padding <= b.Y ||
                     b.Y + b.H + Padding <= a.Y;
        ASSERT_TRUE(apart) << atlas << ": rectangles at " << a.X << "," << a.Y << " and " << b.X << "," << b.Y;
      }
    }
  }
}

// The comparisons are strict so that at least one texel is left between the borders to stretch:
// borders of 10 and 10 need a width of 21 or more.
TEST_F(BuiltArt, NineSliceSpritesAreLargerThanTheirBorders) {
  for (const auto& n : NineSliceSprites()) {
    auto it = _manifest.find(n.Name);
    ASSERT_NE(it, _manifest.end()) << n.Name;
    EXPECT_GT(it->second.W, n.Left + n.Right) << n.Name;
    EXPECT_GT(it->second.H, n.Bottom + n.Top) << n.Name;
  }
}

TEST_F(BuiltArt, ResourceRootHoldsConfigAndTheTintMaterial) {
  // The palette has to reach the built resources byte for byte, so a reformatted copy fails even
  // if it parses to the same values.
  EXPECT_EQ(ReadFileBytes(BuiltResourcePath("Config/palette.json")),
            ReadFileBytes(Testing::SourcePath("resources/Config/palette.json")));
  EXPECT_FALSE(ReadFileBytes(BuiltResourcePath("Config/KX_美术配置.json")).empty());
  Core::JsonValue mat = MiniJson::Parse(ReadFileBytes(BuiltResourcePath("Materials/AntTintV2Mat.json")));
  // Fatal, because the next line dereferences the result of AsDict.
  ASSERT_NE(MiniJson::AsDict(mat), nullptr);
  EXPECT_EQ(MiniJson::AsString(MiniJson::AsDict(mat)->Find("shader"), ""), "Brindlemoor/AntTintV2");
  // The engine's own material text, looked up as "Materials/AntTintV2Mat".
  EXPECT_EQ(ReadFileBytes(BuiltResourcePath("Materials/AntTintV2Mat.mat")), "shader Brindlemoor/AntTintV2\n");
}

// ---- The list of names ----------------------------------------------------------------

TEST(AtlasRequiredNames, FollowTheViewsNamingRules) {
  // The lists below probe both sides of the number ranges: 32_18 has to be there, 33_1 and 1_19
  // must not be. The count at the end then closes the gaps between the probes: each layer has 576
  // + 72 + 384 + 16 = 1048 frames, so three layers make 3144.
  std::vector<std::string> names = RequiredSpriteNames(PaletteColourNames());
  std::set<std::string> set(names.begin(), names.end());
  // The set drops repeats, so a difference in size means a duplicate in the list.
  EXPECT_EQ(set.size(), names.size()) << "a name is listed twice";
  for (const char* n : {"像素块_黄色", "像素块_浅黄", "像素块_神秘", "像素火山4x4_玫红_炮口", "黄色_激活", "神秘_未激活",
                        "神秘_链接头", "浅黄_像素相连", "spine_giftbox__0_KX_棋盘模块_礼盒1_蝴蝶结",
                        "spine_giftbox__21_KX_棋盘模块_礼盒1_蝴蝶结", "数字_?", "数字_9", "KX_火车_收集堆阶段_10",
                        "KX_小人常态_17_5", "KX_小人常态高光_32_18", "KX_小人抬起皮肤_4_18", "KX_小人搬运_1_12",
                        "KX_扔动作_1_16", "KX_扔动作高光_1_1", "UI_模版按钮_绿_full", "KX_主游戏模块_主游戏_背景"}) {
    EXPECT_TRUE(set.count(n)) << n;
  }
  // Past the ends of the ranges the views clamp to.
  for (const char* n : {"KX_小人常态_33_1", "KX_小人常态_1_19", "KX_小人抬起_5_1", "KX_小人搬运_1_13", "KX_扔动作_1_17",
                        "KX_扔动作_2_1", "KX_火车_收集堆阶段_0", "spine_giftbox__22_KX_棋盘模块_礼盒1_蝴蝶结"}) {
    EXPECT_FALSE(set.count(n)) << n;
  }
  // Three layers of 32 x 18 walking, 4 x 18 lifting, 32 x 12 carrying and 16 throwing frames.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& s) { return s.rfind("KX_小人", 0) == 0 || s.rfind("KX_扔动作", 0) == 0; }),
            3 * (32 * 18 + 4 * 18 + 32 * 12 + 16));
}

TEST(AtlasRequiredNames, FollowARenamedPaletteColour) {
  std::vector<std::string> colours = PaletteColourNames();
  // Index 3 is the colour called 红色 in the default list, which is why the old name is looked for,
  // and expected to be gone, further down. Its bow carries the same 3 in its name.
  colours[3] = "Crimson";
  std::vector<std::string> names = RequiredSpriteNames(colours);
  std::set<std::string> set(names.begin(), names.end());
  EXPECT_TRUE(set.count("像素块_Crimson"));
  EXPECT_TRUE(set.count("Crimson_未激活"));
  EXPECT_FALSE(set.count("像素块_红色"));
  // The bows go by id and so do not change.
  EXPECT_TRUE(set.count("spine_giftbox__3_KX_棋盘模块_礼盒1_蝴蝶结"));
}

// ---- Templates --------------------------------------------------------------------------

TEST(AtlasTemplate, ExpandsExpressionsAndConditions) {
  // Shared by the rows below: dir is 9, c is a colour held as text, and on is 0, which a condition
  // takes as false.
  TemplateVars vars{{"dir", TemplateValue::Num(9)},
                    {"c", TemplateValue::Str("#f06771")},
                    {"pose", TemplateValue::Str("walk")},
                    {"on", TemplateValue::Num(0)}};
  struct Case {
    const char* In;
    const char* Out;
  };
  // Some rows worked through: -84.375 + 8 * 11.25 is 5.625, and 10 / 3 is cut to three decimals.
  // -1 % 4 gives 3, not C++'s -1, and sin and cos take degrees. shade halves 240, 103 and 113 to
  // 120, 51.5 and 56.5, which round up to 78, 34 and 39 in hex. mix with weight 1 yields its
  // second colour.
  const Case cases[] = {
      {"x={{dir * 2 + 1}}", "x=19"},
      {"{{-84.375 + (dir - 1) * 11.25}}", "5.625"},
      {"{{10 / 3}}", "3.333"},
      {"{{0.0004 - 0.0005}}", "0"},  // no "-0"
      {"{{7 % 3}} {{-1 % 4}}", "1 3"},
      {"{{sin(90)}} {{cos(180)}}", "1 -1"},
      {"{{min(2, max(5, 3))}} {{clamp(9, 0, 4)}} {{round(2.5)}} {{floor(-0.5)}}", "2 4 3 -1"},
      {"{{shade(c, 0.5)}} {{mix(c, '#ffffff', 1)}}", "#783439 #ffffff"},
      {"{{pose == 'walk' ? 'a' : 'b'}}{{pose != 'walk' ? 'a' : 'b'}}", "ab"},
      {"[{{if on}}yes{{else}}no{{end}}]", "[no]"},
      {"[{{if dir > 4 && !on}}A{{if pose == 'lift'}}B{{else}}C{{end}}{{end}}]", "[AC]"},
      {"[{{if on}}{{nonsense here}}{{end}}]", "[]"},  // a branch not taken is not evaluated
      {"{{ 'a' + 'b' }}", "ab"},
      {"{{let k = dir * 10}}{{k + 1}}{{if on}}{{let k = 0}}{{end}} {{k}}", "91 90"},  // let in a skipped branch is not run
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandTemplate(c.In, vars), c.Out) << c.In;
}

TEST(AtlasTemplate, RefusesBrokenTemplatesWithTheLine) {
  // One number and one text, so that a row can provoke a type error as well as a syntax error.
  TemplateVars vars{{"n", TemplateValue::Num(1)}, {"t", TemplateValue::Str("x")}};
  struct Case {
    const char* In;
    const char* Fragment;
  };
  const Case cases[] = {
      {"a\n{{nope}}", "line 2: expression 'nope': unknown variable 'nope'"},
      {"{{n +}}", "unexpected end"},
      {"{{n / 0}}", "division by zero"},
      {"{{t * 2}}", "text 'x' used as a number"},
      {"{{foo(1)}}", "unknown function 'foo'"},
      {"{{min(1)}}", "min takes 2 arguments"},
      {"{{if n}}a", "line 1: 'if' without 'end'"},
      {"a{{end}}", "'end' without 'if'"},
      {"{{if n}}{{else}}{{else}}{{end}}", "'else' without 'if'"},
      {"{{n", "'{{' without '}}'"},
      {"{{shade('red', 2)}}", "first argument is no colour"},
      {"{{let = 3}}", "'let' needs 'name = expression'"},
  };
  for (const auto& c : cases) {
    // Stays empty when nothing is thrown. No fragment is found in an empty string, so a template
    // that is wrongly accepted fails the check below without a separate test for the throw.
    std::string err;
    try {
      ExpandTemplate(c.In, vars);
    } catch (const TemplateError& e) {
      err = e.what();
    }
    EXPECT_NE(err.find(c.Fragment), std::string::npos) << c.In << " gave: " << err;
  }
}

TEST(AtlasTemplate, ChecksThatTheSvgIsWellFormed) {
  // What has to pass: either kind of quote, self-closing tags, an XML declaration and a comment
  // before the root, a CDATA section holding bare angle brackets, and an escaped ampersand.
  const char* good[] = {
      "<svg a=\"1\"><g><rect x='1'/></g></svg>",
      "<?xml version=\"1.0\"?>\n<!-- art -->\n<svg><path d=\"M0 0\"/><![CDATA[<>]]></svg>\n",
      "<svg><text>a &amp; b</text></svg>",
  };
  for (const char* t : good) EXPECT_NO_THROW(CheckSvgWellFormed(t)) << t;
  struct Case {
    const char* In;
    const char* Fragment;
  };
  // Each row breaks a single rule of well-formedness or of the expected shape, which is one svg
  // element as the root with nothing but markup around it.
  const Case bad[] = {
      {"<svg><g></svg>", "</svg> closes <g>"},
      {"<svg>", "<svg> is never closed"},
      {"<svg></svg><svg></svg>", "second root"},
      {"<rect/>", "root element is <rect>"},
      {"<svg x=1></svg>", "unquoted value of x"},
      {"<svg x=\"1\" x=\"2\"></svg>", "attribute x twice"},
      {"<svg>\n<rect x=\"1></svg>", "SVG line 2"},
      {"<svg a=\"<\"></svg>", "'<' in the value"},
      {"<svg>a & b</svg>", "bare '&'"},
      {"", "no <svg> element"},
      {"hello <svg></svg>", "text outside the root element"},
  };
  for (const auto& c : bad) {
    // As in the template test, an empty err means the text was accepted, and the row fails.
    std::string err;
    try {
      CheckSvgWellFormed(c.In);
    } catch (const TemplateError& e) {
      err = e.what();
    }
    EXPECT_NE(err.find(c.Fragment), std::string::npos) << c.In << " gave: " << err;
  }
}

// ---- The catalogue ----------------------------------------------------------------------

std::string FakeReader(const std::string&, const std::string& rel) {
  // Answers by relative path and ignores the folder, so the catalogue tests need no disk. ok.svg
  // uses w, h and c and therefore needs a colour from a palette loop or from vars; plain.svg uses
  // no variable at all.
  if (rel == "ok.svg") return "<svg width=\"{{w}}\" height=\"{{h}}\"><rect fill=\"{{c}}\"/></svg>";
  if (rel == "plain.svg") return "<svg><rect/></svg>";
  if (rel == "broken.svg") return "<svg><g></svg>";
  if (rel == "badexpr.svg") return "<svg x=\"{{missing}}\"></svg>";
  // Any other path acts as an unreadable file; the gone.svg row relies on this message coming
  // through.
  throw TemplateError("cannot read " + rel);
}

// Id, name, then red, green and blue. The second colour, 240, 103, 113, is #f06771 in hex, the
// fill expected of the red sprite below.
std::vector<ArtColour> TwoColours() { return {{0, "黄色", 255, 228, 0}, {1, "红色", 240, 103, 113}}; }

// Returns the message of the refusal, or an empty text when the catalogue is accepted, which then
// matches no fragment in the table that uses it.
std::string CatalogueError(const std::string& json) {
  try {
    ExpandCatalogueText(json, "art", TwoColours(), FakeReader);
  } catch (const TemplateError& e) {
    return e.what();
  }
  return "";
}

TEST(AtlasCatalogue, ExpandsLoopsIntoNamedSprites) {
  std::vector<SpriteJob> jobs = ExpandCatalogueText(
      R"({"sprites": [
        {"name": "块_{colour}_{k}", "svg": "ok.svg", "size": [8, 6], "atlas": "a", "for": {"colour": "palette", "k": [1, 2]}},
        {"name": "bow_{id}", "svg": "ok.svg", "size": [4, 4], "atlas": "a", "for": {"colour": "palette"}, "aliases": ["also_{id}"]},
        {"name": "d_{digit}", "svg": "plain.svg", "size": [2, 3], "standalone": true, "for": {"digit": ["?", "0"]}}
      ]})",
      "art", TwoColours(), FakeReader);
  std::vector<std::string> names;
  for (const auto& j : jobs) names.push_back(j.Name);
  // The order is part of the check: catalogue entries in turn, and within an entry the first loop
  // parameter is the slowest, so both values of k come under one colour before the next. That
  // makes 4 + 2 + 2 = 8 jobs, and the indexes below rest on it.
  EXPECT_EQ(names, (std::vector<std::string>{"块_黄色_1", "块_黄色_2", "块_红色_1", "块_红色_2", "bow_0", "bow_1", "d_?", "d_0"}));
  // Job 2 is the first sprite of the second colour: w and h come from its size of 8 by 6, and c
  // from the palette loop.
  EXPECT_EQ(jobs[2].Svg, "<svg width=\"8\" height=\"6\"><rect fill=\"#f06771\"/></svg>");
  EXPECT_EQ(jobs[5].Aliases, std::vector<std::string>{"also_1"});
  // Job 6 is the first digit, which is stand-alone and so carries an empty atlas name.
  EXPECT_EQ(jobs[6].Atlas, "");
  EXPECT_EQ(jobs[0].Atlas, "a");
}

TEST(AtlasCatalogue, RefusesByName) {
  struct Case {
    const char* Json;
    const char* Fragment;
  };
  // Messages name the sprite after its loop is expanded, so the first row expects 枝_黄色 rather than
  // the pattern. Names have to be unique across atlases: the twins clash although one is in a and
  // the other in b. An alias without a parameter clashes with itself as soon as the loop has two
  // colours.
  const Case cases[] = {
      {R"({"sprites": [{"name": "枝_{colour}", "svg": "broken.svg", "size": [4, 4], "atlas": "a", "for": {"colour": "palette"}}]})",
       "sprite '枝_黄色' (broken.svg): SVG line 1: </svg> closes <g>"},
      {R"({"sprites": [{"name": "x", "svg": "badexpr.svg", "size": [4, 4], "atlas": "a"}]})",
       "sprite 'x' (badexpr.svg): line 1: expression 'missing': unknown variable"},
      {R"({"sprites": [{"name": "twin", "svg": "ok.svg", "size": [4, 4], "atlas": "a", "vars": {"c": "#000000"}},
                       {"name": "twin", "svg": "plain.svg", "size": [4, 4], "atlas": "b"}]})",
       "sprite 'twin' comes from two sources: ok.svg and plain.svg"},
      {R"({"sprites": [{"name": "p_{colour}", "svg": "plain.svg", "size": [4, 4], "atlas": "a", "for": {"colour": "palette"}, "aliases": ["same"]}]})",
       "sprite 'same' comes from two sources"},
      {R"({"sprites": [{"name": "q_{nope}", "svg": "plain.svg", "size": [4, 4], "atlas": "a"}]})", "unknown parameter 'nope'"},
      {R"({"sprites": [{"name": "q", "svg": "gone.svg", "size": [4, 4], "atlas": "a"}]})", "cannot read gone.svg"},
      {R"({"sprites": [{"name": "q", "svg": "plain.svg", "size": [0, 4], "atlas": "a"}]})", "sprite 'q': size must be positive"},
      {R"({"sprites": [{"name": "q", "svg": "plain.svg", "size": [4, 4]}]})", "sprite 'q': no atlas and not standalone"},
      {R"({"sprites": {}})", "no \"sprites\" list"},
      {R"({"sprites": [)", "catalogue.json:"},
  };
  for (const auto& c : cases) {
    std::string err = CatalogueError(c.Json);
    EXPECT_NE(err.find(c.Fragment), std::string::npos) << c.Json << "\ngave: " << err;
  }
}

// ---- Packing ----------------------------------------------------------------------------

TEST(AtlasPacker, PlacesApartWithinPagesAndSpillsWhenFull) {
  std::vector<PackItem> items;
  // Widths run from 30 to 58 and heights from 20 to 42. The sprites alone cover roughly 40 * 44 *
  // 31 = 54560 texels against 16384 in a page of 128 x 128, so one page cannot hold them.
  for (int i = 0; i < 40; ++i) items.push_back({30 + (i % 5) * 7, 20 + (i % 3) * 11, 0, 0, 0});
  // The positions and page numbers are written back into items, which is why the checks below read
  // them from there. The last argument lowers the page limit to make the packer spill early.
  std::vector<PackPage> pages = PackItems(items, {}, 128);
  ASSERT_GT(pages.size(), 1u);  // 40 sprites of about 44 x 31 texels with borders need more than 128 x 128
  for (size_t i = 0; i < items.size(); ++i) {
    const PackItem& a = items[i];
    const PackPage& p = pages[a.Page];
    // X and Y are the corner of the sprite itself, not of its border, so a strip of Extrusion
    // texels has to fit inside the page on all four sides.
    EXPECT_TRUE(a.X >= Extrusion && a.Y >= Extrusion && a.X + a.W + Extrusion <= p.W && a.Y + a.H + Extrusion <= p.H) << i;
    for (size_t j = 0; j < i; ++j) {
      const PackItem& b = items[j];
      // Sprites on different pages may well have the same coordinates.
      if (a.Page != b.Page) continue;
      // Between two neighbours lie the border of the one, the padding, and the border of the
      // other.
      int gap = 2 * Extrusion + Padding;
      bool apart = a.X + a.W + gap <= b.X || b.X + b.W + gap <= a.X || a.Y + a.H + gap <= b.Y || b.Y + b.H + gap <= a.Y;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
  // Widths are powers of two; heights end at the lowest sprite, on a whole step.
  for (size_t pg = 0; pg < pages.size(); ++pg) {
    const PackPage& p = pages[pg];
    // A power of two has a single bit set, so 128 & 127 is 0, whereas 96 & 95 is 64.
    EXPECT_EQ(p.W & (p.W - 1), 0);
    EXPECT_EQ(p.H % HeightStep, 0);
    int lowest = 0;
    for (const PackItem& a : items)
      if (a.Page == static_cast<int>(pg)) lowest = std::max(lowest, a.Y + a.H + Extrusion);
    // Together with the whole-step check this pins the height exactly: it is the lowest border
    // edge rounded up to the next step, with less than one step left over.
    EXPECT_GT(lowest, p.H - HeightStep) << pg;
  }
}

TEST(AtlasPacker, RefusesASpriteLargerThanAnAtlasByName) {
  // 4093 is below 4096, so the refusal has to count the space kept around the sprite and not just
  // its own width. The first item fits, which shows that the message picks the right one.
  std::vector<PackItem> items = {{10, 10, 0, 0, 0}, {4093, 10, 0, 0, 0}};
  std::string err;
  try {
    // Names go with items by position, so the second name belongs to the oversized one. No limit
    // is passed; the message shows that the default is 4096.
    PackItems(items, {"small", "巨大"});
  } catch (const std::exception& e) {
    err = e.what();
  }
  EXPECT_EQ(err, "sprite '巨大' (4093x10) is larger than an atlas of 4096x4096");
}

// ---- The tool, end to end ---------------------------------------------------------------

class AtlasToolRun : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for every test, so the tests do not share this member.
  ScratchFolder _dir;

  void SetUp() override {
    _dir.WriteFile("Config/palette.json", ReadFileBytes(Testing::SourcePath("resources/Config/palette.json")));
    // The viewBox is fixed at 10 x 10 while width and height come from the catalogue, so one
    // drawing serves any size. It uses c, hence a sprite outside a palette loop has to set c in
    // its vars.
    _dir.WriteFile("art/a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{{w}}\" height=\"{{h}}\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"{{c}}\"/></svg>");
    _dir.WriteFile("art/broken.svg", "<svg><g></svg>");
  }

  // Runs the tool over art/ into out/; the exit status, with stderr in err.txt.
  int Run(const std::string& catalogue) {
    _dir.WriteFile("art/catalogue.json", catalogue);
    // The paths in the command are relative to the scratch folder. The environment setting turns
    // off the leak check of an address-sanitizer build, so that leaks do not change the exit
    // status. --allow-missing is needed because these small catalogues lack nearly all the names
    // the game asks for.
    return _dir.Run(std::string("ASAN_OPTIONS=detect_leaks=0 ") + ScratchFolder::Quote(BRINDLEMOOR_ATLAS_TOOL) +
                    " --art art --palette Config/palette.json --out out --allow-missing --quiet 2> err.txt");
  }
  // Each run overwrites err.txt, so this is the output of the latest one.
  std::string Err() const { return _dir.ReadFile("err.txt"); }
};

TEST_F(AtlasToolRun, WritesAtlasStandaloneAndManifestCountedFromTheBottom) {
  ASSERT_EQ(Run(R"({"sprites": [
      {"name": "tall_{colour}", "svg": "a.svg", "size": [20, 50], "atlas": "atlas_board", "for": {"colour": "palette"}},
      {"name": "short", "svg": "a.svg", "size": [30, 10], "atlas": "atlas_board", "vars": {"c": "#102030"}, "aliases": ["short2"]},
      {"name": "背景", "svg": "a.svg", "size": [7, 9], "standalone": true, "vars": {"c": "#ffffff"}}]})"),
            0)
      << Err();
  auto manifest = ReadManifest(_dir.PathOf("out/Art/sprite_manifest.json"));
  // One tall sprite for each of the 22 palette colours, plus short and its alias. The stand-alone
  // picture is not counted, as it gets no manifest entry.
  ASSERT_EQ(manifest.size(), 22u + 2u);
  const ManifestEntry& yellow = manifest.at("tall_黄色");
  auto size = PngSize(ReadFileBytes(_dir.PathOf("out/Art/Atlases/atlas_board.png")));
  EXPECT_EQ(std::make_pair(yellow.AW, yellow.AH), size);
  // The tallest sprites open the first shelf at the top left; the manifest counts y upward.
  EXPECT_EQ(yellow.X, Extrusion);
  // The sprite's top edge is one border below the top of the atlas and it is 50 high, so its
  // bottom edge, counted upward, is what remains. With an atlas 256 high and a border of 2, that
  // would be 204.
  EXPECT_EQ(yellow.Y, yellow.AH - Extrusion - 50);
  EXPECT_EQ(yellow.W, 20);
  const ManifestEntry& s = manifest.at("short");
  const ManifestEntry& s2 = manifest.at("short2");
  EXPECT_EQ(std::tie(s.X, s.Y, s.W, s.H), std::tie(s2.X, s2.Y, s2.W, s2.H));
  EXPECT_FALSE(manifest.count("背景"));
  // A stand-alone picture keeps its exact catalogue size, with no border added.
  EXPECT_EQ(PngSize(ReadFileBytes(_dir.PathOf("out/Art/Standalone/背景.png"))), std::make_pair(7, 9));
}

TEST_F(AtlasToolRun, DrawsTheAtlasesAgainAtEachScaleWithAManifestOfTheirOwn) {
  ASSERT_EQ(Run(R"({"sprites": [
      {"name": "odd", "svg": "a.svg", "size": [21, 50], "atlas": "atlas_board", "vars": {"c": "#102030"}},
      {"name": "tiny", "svg": "a.svg", "size": [1, 3], "atlas": "atlas_board", "vars": {"c": "#102030"}},
      {"name": "背景", "svg": "a.svg", "size": [7, 9], "standalone": true, "vars": {"c": "#ffffff"}}]})"),
            0)
      << Err();
  struct Case {
    const char* Folder;
    int OddW, OddH, TinyW, TinyH;
  };
  // Sizes rounded to whole texels, never below one.
  const Case cases[] = {{"Scale75", 16, 38, 1, 2}, {"Scale50", 11, 25, 1, 2}};
  // Worked through for odd, 21 x 50: three quarters are 15.75 and 37.5, giving 16 and 38; half is
  // 10.5 and 25, giving 11 and 25. For tiny, 1 x 3, the width would be 0.75 or 0.5 and stays 1,
  // while the heights 2.25 and 1.5 both become 2. Run passes no --scales, so these two sets are
  // what the tool makes by default.
  for (const Case& c : cases) {
    // Adds the folder to the message of any failure inside the loop.
    SCOPED_TRACE(c.Folder);
    const std::string art = std::string("out/Art/") + c.Folder;
    auto manifest = ReadManifest(_dir.PathOf(art + "/sprite_manifest.json"));
    ASSERT_EQ(manifest.size(), 2u);  // the stand-alone picture keeps its design size only
    const ManifestEntry& odd = manifest.at("odd");
    EXPECT_EQ(std::make_pair(odd.W, odd.H), std::make_pair(c.OddW, c.OddH));
    EXPECT_EQ(std::make_pair(manifest.at("tiny").W, manifest.at("tiny").H), std::make_pair(c.TinyW, c.TinyH));
    // The scaled manifest has to record the size of its own smaller atlas, not that of the
    // full-size one.
    EXPECT_EQ(PngSize(ReadFileBytes(_dir.PathOf(art + "/Atlases/atlas_board.png"))), std::make_pair(odd.AW, odd.AH));
  }
  // Without further sets, the old ones go.
  ASSERT_EQ(_dir.Run(std::string("ASAN_OPTIONS=detect_leaks=0 ") + ScratchFolder::Quote(BRINDLEMOOR_ATLAS_TOOL) +
                     " --art art --palette Config/palette.json --out out --allow-missing --quiet --scales none 2> err.txt"),
            0)
      << Err();
  // The second run reuses the catalogue and the output folder of the first, so a leftover Scale50
  // would mean that stale sets survive. The full-size manifest has to remain.
  EXPECT_FALSE(std::filesystem::exists(_dir.PathOf("out/Art/Scale50")));
  EXPECT_TRUE(std::filesystem::exists(_dir.PathOf("out/Art/sprite_manifest.json")));
}

TEST_F(AtlasToolRun, RefusesWithTheSpritesName) {
  struct Case {
    const char* Catalogue;
    const char* Fragment;
  };
  const Case cases[] = {
      {R"({"sprites": [{"name": "坏", "svg": "broken.svg", "size": [4, 4], "atlas": "x"}]})", "sprite '坏' (broken.svg)"},
      {R"({"sprites": [{"name": "huge", "svg": "a.svg", "size": [5000, 8], "atlas": "x", "vars": {"c": "#000000"}}]})",
       "sprite 'huge' (5000x8) is larger than an atlas of 4096x4096"},
      {R"({"sprites": [{"name": "one", "svg": "a.svg", "size": [4, 4], "atlas": "x", "vars": {"c": "#000000"}},
                       {"name": "one", "svg": "broken.svg", "size": [4, 4], "atlas": "x"}]})",
       "sprite 'one' comes from two sources"},
  };
  for (const auto& c : cases) {
    // The status has to be exactly 1; a crash or a shell error would give another value and not
    // pass for a refusal.
    EXPECT_EQ(Run(c.Catalogue), 1) << c.Catalogue;
    EXPECT_NE(Err().find(c.Fragment), std::string::npos) << Err();
  }
}

TEST_F(AtlasToolRun, RefusesAnArtSetThatLacksANameTheGameAsksFor) {
  // Written directly rather than through Run, because Run passes --allow-missing and that would
  // switch off the very check tested here.
  _dir.WriteFile("art/catalogue.json", R"({"sprites": [{"name": "only", "svg": "a.svg", "size": [4, 4], "atlas": "x", "vars": {"c": "#000000"}}]})");
  int status = _dir.Run(std::string("ASAN_OPTIONS=detect_leaks=0 ") + ScratchFolder::Quote(BRINDLEMOOR_ATLAS_TOOL) +
                        " --art art --palette Config/palette.json --out out --quiet 2> err.txt");
  EXPECT_NE(status, 0);
  // The fragment ends with the first name of the list, so the order in which missing names are
  // reported matters too.
  EXPECT_NE(Err().find("sprite names the game asks for have no art: KX_主游戏模块_主游戏_背景"), std::string::npos) << Err();
}

}  // namespace
}  // namespace Brindlemoor::Atlas
