// The picture check itself, on tiny made-up pictures: what passes, what fails, and what a person
// gets to see when it fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "support/PictureReference.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;

  Picture(int w, int h, std::uint32_t rgb) : Width(w), Height(h), Rgba(static_cast<std::size_t>(w) * h * 4) {
    Fill(0, 0, w, h, rgb);
  }
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
        p[0] = (rgb >> 16) & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = rgb & 0xFF;
        p[3] = 0xFF;
      }
  }
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
    return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
  }
};

// A 600x360 picture, 100x60 cells of 6 pixels (as many as a small window has): a grey field with
// a dark block in it.
constexpr int W = 600;
constexpr int H = 360;
Picture Field() {
  Picture p(W, H, 0x808080);
  p.Fill(12, 12, 30, 24, 0x203040);
  return p;
}

TEST(PictureCells, MeansRoundAndEdgeCellsAverageOnlyTheirOwnPixels) {
  // 7x5 with cell 3: three columns (the last one pixel wide), two rows (the last two high).
  Picture p(7, 5, 0x000000);
  p.Fill(0, 0, 2, 1, 0x0B0000);  // two pixels of 11 red among nine: 22/9 rounds down to 2
  p.Fill(0, 1, 2, 3, 0x000200);  // four of 2 green: 8/9 rounds up to 1
  p.Fill(6, 0, 7, 5, 0xFF00FF);  // the narrow right column, alone in its cells
  p.Fill(0, 3, 3, 5, 0x00C800);
  const CellMeans m = SummarisePicture(ViewOf(p), 3);
  ASSERT_EQ(m.Columns, 3);
  ASSERT_EQ(m.Rows, 2);
  EXPECT_EQ(m.Rgb[0], 0x020100u);
  EXPECT_EQ(m.Rgb[2], 0xFF00FFu);
  EXPECT_EQ(m.Rgb[3], 0x00C800u);
  EXPECT_EQ(m.Rgb[5], 0xFF00FFu);

  Picture wrongSize(4, 4, 0);
  wrongSize.Rgba.pop_back();
  EXPECT_EQ(SummarisePicture(ViewOf(wrongSize), 3).Width, 0);
}

TEST(PictureCells, FileSizeStaysBoundedForLargeWindows) {
  EXPECT_EQ(CellSizeFor(540, 960), 6);
  EXPECT_EQ(CellSizeFor(540, 1200), 6);
  EXPECT_EQ(CellSizeFor(1080, 1920), 12);
  EXPECT_EQ(CellSizeFor(4096, 4096), 48);
}

TEST(PictureReferenceText, RoundTripsAndRefusesBrokenFiles) {
  const CellMeans m = SummarisePicture(ViewOf(Field()), 6);
  const std::string text = FormatReference(m);
  EXPECT_EQ(text.substr(0, text.find('\n')), "brindlemoor-picture-ref 1 600x360 cell 6");
  std::string error;
  const auto back = ParseReference(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Rgb, m.Rgb);
  EXPECT_EQ(back->Columns, 100);
  EXPECT_TRUE(ParseReference(text + "\n\n", error)) << "trailing blank lines are harmless";

  const std::string row = std::string(600, '8');
  const std::string rows = text.substr(text.find('\n') + 1);
  struct Case {
    const char* Why;
    std::string Text;
    const char* Says;
  };
  const Case cases[] = {
      {"empty", "", "empty"},
      {"another format", "some-other-ref 1 600x360 cell 6\n" + rows, "line 1"},
      {"newer version", "brindlemoor-picture-ref 2 600x360 cell 6\n" + rows, "version 2"},
      {"no height", "brindlemoor-picture-ref 1 600x cell 6\n" + rows, "bad size"},
      {"zero cell", "brindlemoor-picture-ref 1 600x360 cell 0\n" + rows, "bad size"},
      {"huge", "brindlemoor-picture-ref 1 99999x99999 cell 1\n", "bad size"},
      {"more cells than the text holds", "brindlemoor-picture-ref 1 8192x8192 cell 1\n" + row + "\n", "line 2: 600 characters"},
      {"extra word", "brindlemoor-picture-ref 1 600x360 cell 6 x\n" + rows, "line 1"},
      {"row cut short", text.substr(0, text.size() - 4) + "\n", "line 61: 597 characters"},
      {"rows missing", text.substr(0, text.find('\n') + 1) + row + "\n", "line 3: missing"},
      {"a row too many", text + row + "\n", "more than 60 rows"},
      {"not hex", text.substr(0, text.find('\n') + 1) + "80808G" + row.substr(6) + "\n" + rows, "line 2"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseReference(c.Text, why)) << c.Why;
    EXPECT_NE(why.find(c.Says), std::string::npos) << c.Why << ": " << why;
  }
}

TEST(PictureCompare, NoiseAndTinyTouchesPassAMovedOrRetintedPartFails) {
  const PictureTolerance tol;  // the thresholds every picture test uses
  const CellMeans ref = SummarisePicture(ViewOf(Field()), 6);
  auto compare = [&](const Picture& p) { return ComparePictures(ref, SummarisePicture(ViewOf(p), 6), tol); };

  EXPECT_TRUE(compare(Field()).Passed);
  EXPECT_EQ(compare(Field()).MaxDifference, 0);

  Picture noisy = Field();  // every other pixel one step off, as rounding would leave it
  for (std::size_t i = 0; i < noisy.Rgba.size(); i += 8) noisy.Rgba[i] = static_cast<std::uint8_t>(noisy.Rgba[i] + 1);
  EXPECT_TRUE(compare(noisy).Passed) << compare(noisy).Summary;

  Picture onePixel = Field();  // a single pixel changed moves its cell by 1/36 of the change
  onePixel.Fill(40, 30, 41, 31, 0xFFFFFF);
  EXPECT_TRUE(compare(onePixel).Passed) << compare(onePixel).Summary;

  Picture moved = Field();  // the block three pixels to the right
  moved.Fill(12, 12, 15, 24, 0x808080);
  moved.Fill(30, 12, 33, 24, 0x203040);
  const PictureComparison m = compare(moved);
  EXPECT_FALSE(m.Passed);
  EXPECT_EQ(m.CellsOverLarge, 4);  // the two columns of cells either side, two rows high
  EXPECT_NE(m.Summary.find("at pixel 12,12"), std::string::npos) << m.Summary;

  // One cell a little off is forgiven; a faint tint over a whole area is not.
  Picture oneCellTinted = Field();
  oneCellTinted.Fill(0, 0, 6, 6, 0x8C8080);
  EXPECT_TRUE(compare(oneCellTinted).Passed) << compare(oneCellTinted).Summary;
  Picture areaTinted = Field();
  areaTinted.Fill(0, 0, W, 6, 0x8C8080);
  const PictureComparison t = compare(areaTinted);
  EXPECT_FALSE(t.Passed);
  EXPECT_EQ(t.CellsOverLarge, 0);
  EXPECT_EQ(t.CellsOverSmall, 100);

  const PictureComparison size = ComparePictures(ref, SummarisePicture(ViewOf(Picture(W, 366, 0x808080)), 6), tol);
  EXPECT_FALSE(size.Passed);
  EXPECT_FALSE(size.SameSize);
  EXPECT_NE(size.Summary.find("600x366"), std::string::npos) << size.Summary;
  EXPECT_NE(size.Summary.find("600x360"), std::string::npos) << size.Summary;
}

class PictureReferenceFiles : public ::testing::Test {
 protected:
  ReferenceFolders Folders(bool regenerate = false) const {
    return ReferenceFolders{dir.PathOf("refs"), dir.PathOf("diff"), regenerate};
  }
  ScratchFolder dir;
};

TEST_F(PictureReferenceFiles, RegeneratingWritesTheFileTheNextRunPasses) {
  EXPECT_TRUE(MatchesReference("field", ViewOf(Field()), Folders(true)));
  const std::string written = dir.ReadFile("refs/field.ref");
  EXPECT_EQ(written, FormatReference(SummarisePicture(ViewOf(Field()), 6)));
  EXPECT_LT(written.size(), 70000u);
  EXPECT_TRUE(MatchesReference("field", ViewOf(Field()), Folders()));
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("diff/field.png")));
}

TEST_F(PictureReferenceFiles, FailuresNameTheTargetAndADifferenceImageShowsWhere) {
  const ::testing::AssertionResult missing = MatchesReference("field", ViewOf(Field()), Folders());
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("no reference picture"), std::string::npos) << missing.message();
  EXPECT_NE(std::string(missing.message()).find("screenshots_regen"), std::string::npos) << missing.message();

  dir.WriteFile("refs/field.ref", "brindlemoor-picture-ref 1 600x360 cell 6\n0000\n");
  const ::testing::AssertionResult broken = MatchesReference("field", ViewOf(Field()), Folders());
  EXPECT_FALSE(broken);
  EXPECT_NE(std::string(broken.message()).find("broken: line 2"), std::string::npos) << broken.message();
  EXPECT_NE(std::string(broken.message()).find("screenshots_regen"), std::string::npos) << broken.message();

  ASSERT_TRUE(MatchesReference("field", ViewOf(Field()), Folders(true)));
  Picture changed = Field();
  changed.Fill(42, 0, 48, 6, 0xFFFFFF);  // cell (7, 0) turned white
  const ::testing::AssertionResult differs = MatchesReference("field", ViewOf(changed), Folders());
  EXPECT_FALSE(differs);
  const std::string msg = differs.message();
  EXPECT_NE(msg.find("at pixel 42,0"), std::string::npos) << msg;
  EXPECT_NE(msg.find(dir.PathOf("diff/field.png")), std::string::npos) << msg;

  // Actual | reference | map side by side: the map marks that cell and only it.
  const std::string png = dir.ReadFile("diff/field.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 3u * W);
  EXPECT_EQ(be32(20), static_cast<std::uint32_t>(H));
  const CellMeans ref = SummarisePicture(ViewOf(Field()), 6);
  const PictureComparison c = ComparePictures(ref, SummarisePicture(ViewOf(changed), 6));
  int w = 0, h = 0;
  Picture diff(1, 1, 0);
  diff.Rgba = DifferenceImage(ViewOf(changed), ref, c, PictureTolerance{}, w, h);
  diff.Width = w;
  diff.Height = h;
  EXPECT_EQ(diff.At(45, 3), 0xFFFFFFu);         // the actual picture
  EXPECT_EQ(diff.At(W + 45, 3), 0x808080u);      // the reference cell drawn back
  EXPECT_EQ(diff.At(W + 15, 15), 0x203040u);
  EXPECT_EQ(diff.At(2 * W + 45, 3), 0xFF00FFu);  // marked
  EXPECT_EQ(diff.At(2 * W + 38, 3), 0x2A2A2Au);  // its neighbour, the picture dimmed

  // Back to what the reference holds: the pass removes the stale difference image.
  EXPECT_TRUE(MatchesReference("field", ViewOf(Field()), Folders()));
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("diff/field.png")));
}

TEST_F(PictureReferenceFiles, ASizeMismatchFailsAndStillShowsBothPictures) {
  ASSERT_TRUE(MatchesReference("field", ViewOf(Field()), Folders(true)));
  const ::testing::AssertionResult r = MatchesReference("field", ViewOf(Picture(W, 372, 0x808080)), Folders());
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("the picture is 600x372 (cell 6), the reference 600x360"), std::string::npos)
      << r.message();
  EXPECT_TRUE(std::filesystem::exists(dir.PathOf("diff/field.png")));
}

// The committed first frame against the real game with one thing wrong on it: the tolerance
// must not let a slipped text or a missing button through, and the difference image must point
// at it.
TEST(FirstFrameReference, CatchesAMovedTextAndAMissingButton) {
  // While the references are rewritten this one may be half way to its new picture.
  if (DefaultReferenceFolders().Regenerate) GTEST_SKIP() << "the references are being rewritten";
  ScratchFolder store, diffs;
  ReferenceFolders folders = DefaultReferenceFolders();
  folders.Diffs = diffs.Path();
  Presentation::Testing::Game game(store.Path());
  game.Step();
  ASSERT_TRUE(MatchesReference("first_frame", ViewOf(game.App->Capture()), folders))
      << "the untouched first frame must match before a change can be judged";

  struct Change {
    const char* What;
    const char* Widget;
    std::function<void(Engine::GameObject*)> Apply, Undo;
  };
  const Change changes[] = {
      {"level text 12 px down", "LevelTxt",
       [](Engine::GameObject* go) { go->GetComponent<Engine::RectTransform>()->AnchoredPosition.Y -= 24.0f; },
       [](Engine::GameObject* go) { go->GetComponent<Engine::RectTransform>()->AnchoredPosition.Y += 24.0f; }},
      {"settings button hidden", "SettingsBtn", [](Engine::GameObject* go) { go->SetActive(false); },
       [](Engine::GameObject* go) { go->SetActive(true); }},
  };
  for (const Change& c : changes) {
    Engine::GameObject* go = game.Hud(c.Widget);
    ASSERT_NE(go, nullptr) << c.Widget;
    int x = 0, y = 0;
    Presentation::Testing::Game::WidgetOnWindow(go, x, y);
    c.Apply(go);
    const Engine::Screenshot shot = game.App->Capture();
    c.Undo(go);
    const PictureComparison r = ComparePictures(
        SummarisePicture(ViewOf(shot), 6), SummarisePicture(ViewOf(game.App->Capture()), 6));
    EXPECT_FALSE(r.Passed) << c.What << ": " << r.Summary;
    // The worst cell lies on the widget (its centre within 60 pixels).
    EXPECT_LT(std::abs(r.WorstColumn * 6 - x), 60) << c.What << ": " << r.Summary;
    EXPECT_LT(std::abs(r.WorstRow * 6 - y), 60) << c.What << ": " << r.Summary;
    EXPECT_FALSE(MatchesReference("first_frame", ViewOf(shot), folders)) << c.What;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(diffs.Path()) / "first_frame.png")) << c.What;
  }
}

}  // namespace
}  // namespace Brindlemoor::Testing
