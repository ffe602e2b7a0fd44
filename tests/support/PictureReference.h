#pragma once
// Pictures checked against references kept in the repository as text: the mean colour of every
// small cell of the window. A missing text, a moved panel, a wrong sprite or tint moves some cell
// means a long way; rounding noise moves them a little, and the tolerance lets that pass.
//
//   EXPECT_TRUE(MatchesReference("first_frame", ViewOf(app.LastFrame())));
//
// With BRINDLEMOOR_REGEN_REFERENCES=1 in the environment the reference is written instead
// (the `screenshots_regen` target does that for every picture test).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Brindlemoor::Testing {

// RGBA bytes, rows top to bottom; alpha is ignored.
struct PictureView {
  int Width = 0;
  int Height = 0;
  const std::uint8_t* Rgba = nullptr;
  std::size_t Size = 0;  // bytes behind Rgba
};
// Anything with Width, Height and an Rgba byte vector (the engine's screenshot, a test's picture).
template <class Shot>
PictureView ViewOf(const Shot& shot) {
  return PictureView{shot.Width, shot.Height, shot.Rgba.data(), shot.Rgba.size()};
}

// Mean colour of each cell x cell square (smaller at the right and bottom edges), row by row.
struct CellMeans {
  int Width = 0;
  int Height = 0;
  int Cell = 0;
  int Columns = 0;
  int Rows = 0;
  std::vector<std::uint32_t> Rgb;  // 0xRRGGBB, Columns * Rows
};

// 6 pixels, doubled for large pictures so a reference file stays near 100 KB.
int CellSizeFor(int width, int height);
// Empty (Width 0) when the view does not hold width x height x 4 bytes.
CellMeans SummarisePicture(const PictureView& picture, int cell);

inline constexpr const char* ReferenceFormat = "brindlemoor-picture-ref";
inline constexpr int ReferenceVersion = 1;
// Header "brindlemoor-picture-ref 1 540x960 cell 6", then one line of RRGGBB per row of cells.
std::string FormatReference(const CellMeans& cells);
// nullopt with the reason (and line) in `error` when the text is not a whole reference.
std::optional<CellMeans> ParseReference(const std::string& text, std::string& error);

// Per cell, the largest channel difference. A picture passes when no cell is over Large and at
// most SmallShare of the cells are over Small.
struct PictureTolerance {
  int Large = 24;
  int Small = 6;
  double SmallShare = 0.002;
};

struct PictureComparison {
  bool Passed = false;
  bool SameSize = false;
  int MaxDifference = 0;
  int WorstColumn = -1;
  int WorstRow = -1;
  int CellsOverLarge = 0;
  int CellsOverSmall = 0;
  std::vector<int> Difference;  // per cell, when SameSize
  std::string Summary;          // one line for a person
};
PictureComparison ComparePictures(const CellMeans& reference, const CellMeans& actual,
                                  const PictureTolerance& tolerance = {});

// Side by side: the actual picture, the reference cells drawn back at full size, and the
// difference map (the picture dimmed, cells over Small yellow, over Large magenta).
// RGBA, (3 x actual width) x max height.
std::vector<std::uint8_t> DifferenceImage(const PictureView& actual, const CellMeans& reference,
                                          const PictureComparison& comparison,
                                          const PictureTolerance& tolerance, int& width, int& height);

struct ReferenceFolders {
  std::filesystem::path References;  // <name>.ref, in the source tree
  std::filesystem::path Diffs;       // <name>.png written when a comparison fails
  bool Regenerate = false;
};
// The committed references, <build>/screenshots/diff, and BRINDLEMOOR_REGEN_REFERENCES.
ReferenceFolders DefaultReferenceFolders();

// Compares against <References>/<name>.ref (or writes it when regenerating). On failure the
// message names the difference image and the target that rewrites the references.
::testing::AssertionResult MatchesReference(const std::string& name, const PictureView& picture,
                                            const ReferenceFolders& folders = DefaultReferenceFolders(),
                                            const PictureTolerance& tolerance = {});

}  // namespace Brindlemoor::Testing
