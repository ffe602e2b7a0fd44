/*
 * Checks a rendered picture against a text file that holds the mean colour of each square cell.
 * MatchesReference drives the work: it reduces the picture to cells, then either rewrites the
 * reference or parses it, compares the two and, on a mismatch, writes a picture of the
 * differences. Summary, file and comparison share one layout: cells row by row from the top left,
 * each 0xRRGGBB, with column and row counts rounded up so that partial cells at the right and
 * bottom edges count.
 */
#include "support/PictureReference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/PngWriter.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

constexpr const char* RegenerateHint = "cmake --build <build> --target screenshots_regen";
// Larger than any window the tests open; keeps a broken header from asking for gigabytes.
constexpr int MaxSide = 8192;
// Checked against the file size before reading. A reference made here stays far below it: at most
// 20000 cells of 6 characters, plus line ends.
constexpr std::size_t MaxReferenceBytes = 4u << 20;

// Shift 16 gives red, 8 green and 0 blue.
int Channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFFu); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `stride` is in pixels, not bytes: with stride 30, pixel (2,1) starts at byte (30 + 2) * 4 = 128.
// Nothing is checked against the buffer, so callers clip first. Alpha is always opaque.
void Put(std::vector<std::uint8_t>& out, int stride, int x, int y, std::uint32_t rgb) {
  std::uint8_t* p = out.data() + (static_cast<std::size_t>(y) * stride + x) * 4;
  p[0] = static_cast<std::uint8_t>(Channel(rgb, 16));
  p[1] = static_cast<std::uint8_t>(Channel(rgb, 8));
  p[2] = static_cast<std::uint8_t>(Channel(rgb, 0));
  p[3] = 0xFF;
}

// Through a temporary file and a rename, so a test reading the file meanwhile sees old or new.
bool WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
  std::error_code ec;
  // The error is not looked at here: without the folder the stream below cannot open, and the
  // flush reports that.
  std::filesystem::create_directories(file.parent_path(), ec);
  // Beside the target, so the rename stays within one file system.
  const std::filesystem::path part = file.string() + ".part";
  {
    // The inner block closes the stream before the file is renamed; Windows may refuse to rename
    // an open file.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return false;
  }
  std::filesystem::rename(part, file, ec);
  if (ec) std::filesystem::remove(part, ec);
  return !ec;
}

}  // namespace

// Doubles the cell from 6 until at most 20000 cells are left, which bounds the reference file.
// 540x960 gives 90 * 160 = 14400 cells and keeps 6; 1080x1920 would give 57600, so it goes to 12
// and again has 14400.
int CellSizeFor(int width, int height) {
  int cell = 6;
  while (static_cast<long long>((width + cell - 1) / cell) * ((height + cell - 1) / cell) > 20000) cell *= 2;
  return cell;
}

// Averages the colour of each cell; alpha is ignored. Unusable input returns the untouched
// default, which MatchesReference recognises by its width of 0.
CellMeans SummarisePicture(const PictureView& picture, int cell) {
  CellMeans m;
  // The byte count must fit the dimensions exactly, because the loops below index the buffer with
  // no further check.
  if (picture.Width <= 0 || picture.Height <= 0 || cell <= 0 || picture.Rgba == nullptr ||
      picture.Size != static_cast<std::size_t>(picture.Width) * picture.Height * 4)
    return m;
  m.Width = picture.Width;
  m.Height = picture.Height;
  m.Cell = cell;
  // Rounded up: a width of 100 with cell 6 gives 17 columns, the last only 4 pixels wide.
  m.Columns = (picture.Width + cell - 1) / cell;
  m.Rows = (picture.Height + cell - 1) / cell;
  m.Rgb.reserve(static_cast<std::size_t>(m.Columns) * m.Rows);
  for (int row = 0; row < m.Rows; ++row) {
    for (int col = 0; col < m.Columns; ++col) {
      const int x0 = col * cell, y0 = row * cell;
      // Edge cells are cut at the picture's border, so their mean covers only pixels that exist.
      const int x1 = std::min(x0 + cell, picture.Width), y1 = std::min(y0 + cell, picture.Height);
      std::uint64_t sum[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = picture.Rgba + (static_cast<std::size_t>(y) * picture.Width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      // Never zero, since the rounded-up counts leave at least one pixel in every cell.
      const std::uint64_t n = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
      std::uint32_t rgb = 0;
      // Adding n / 2 rounds to the nearest value: a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
      // Red is shifted in first and so ends up in the top byte.
      for (int c = 0; c < 3; ++c) rgb = (rgb << 8) | static_cast<std::uint32_t>((sum[c] + n / 2) / n);
      m.Rgb.push_back(rgb);
    }
  }
  return m;
}

// One header line, then one line per row of cells with no separators between colours.
// ParseReference must accept exactly this, so the two change together, along with the version.
std::string FormatReference(const CellMeans& cells) {
  std::string out = std::string(ReferenceFormat) + " " + std::to_string(ReferenceVersion) + " " +
                    std::to_string(cells.Width) + "x" + std::to_string(cells.Height) + " cell " +
                    std::to_string(cells.Cell) + "\n";
  out.reserve(out.size() + static_cast<std::size_t>(cells.Rows) * (cells.Columns * 6 + 1));
  // Six digits and the terminating null fit, as a cell colour never exceeds 0xFFFFFF.
  char hex[8];
  for (int row = 0; row < cells.Rows; ++row) {
    for (int col = 0; col < cells.Columns; ++col) {
      std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(cells.Rgb[static_cast<std::size_t>(row) * cells.Columns + col]));
      out += hex;
    }
    out += '\n';
  }
  return out;
}

// On failure returns nothing and puts a reason with the line in `error`; on success `error` is
// left as it was. Numbers from the header are checked before they size anything.
std::optional<CellMeans> ParseReference(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line)) {
    error = "empty file";
    return std::nullopt;
  }
  std::istringstream head(line);
  std::string format, size, cellWord, rest;
  int version = 0, cell = 0;
  // The extra read into `rest` has to fail, so words after the cell size make the header invalid.
  if (!(head >> format >> version >> size >> cellWord >> cell) || (head >> rest) || format != ReferenceFormat ||
      cellWord != "cell") {
    error = "line 1: not a \"" + std::string(ReferenceFormat) + " <version> <width>x<height> cell <n>\" header";
    return std::nullopt;
  }
  // Kept apart from the header check so that a file of another version gets a message of its own.
  if (version != ReferenceVersion) {
    error = "line 1: version " + std::to_string(version) + ", this test reads version " + std::to_string(ReferenceVersion);
    return std::nullopt;
  }
  CellMeans m;
  const std::size_t x = size.find('x');
  char* end = nullptr;
  if (x != std::string::npos && x > 0) {
    // Each strtol must stop exactly where its number should end: in "540x960" the first at the x,
    // the second at the end of the string. Otherwise the width is set to 0, which the range check
    // below turns down.
    m.Width = static_cast<int>(std::strtol(size.c_str(), &end, 10));
    const bool widthOk = end == size.c_str() + x;
    m.Height = static_cast<int>(std::strtol(size.c_str() + x + 1, &end, 10));
    if (!widthOk || *end != '\0' || x + 1 == size.size()) m.Width = 0;
  }
  if (m.Width <= 0 || m.Height <= 0 || m.Width > MaxSide || m.Height > MaxSide || cell <= 0 || cell > MaxSide) {
    error = "line 1: bad size \"" + size + "\" or cell " + std::to_string(cell);
    return std::nullopt;
  }
  m.Cell = cell;
  m.Columns = (m.Width + cell - 1) / cell;
  m.Rows = (m.Height + cell - 1) / cell;
  // Only as much as the text can hold: a header may claim far more cells than follow it.
  m.Rgb.reserve(std::min(static_cast<std::size_t>(m.Columns) * m.Rows, text.size() / 6));
  // Every row must have exactly this length: 540 pixels at cell 6 are 90 columns, so 540
  // characters. A carriage return left at the end of a row counts too and fails the check.
  const std::size_t lineLength = static_cast<std::size_t>(m.Columns) * 6;
  for (int row = 0; row < m.Rows; ++row) {
    const std::string where = "line " + std::to_string(row + 2);
    if (!std::getline(in, line)) {
      error = where + ": missing; " + std::to_string(m.Rows) + " rows of cells expected";
      return std::nullopt;
    }
    if (line.size() != lineLength) {
      error = where + ": " + std::to_string(line.size()) + " characters, " + std::to_string(lineLength) + " expected";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < lineLength; i += 6) {
      std::uint32_t rgb = 0;
      for (std::size_t k = 0; k < 6; ++k) {
        const int d = HexDigit(line[i + k]);
        if (d < 0) {
          error = where + ": '" + line.substr(i, 6) + "' is not a colour RRGGBB";
          return std::nullopt;
        }
        rgb = (rgb << 4) | static_cast<std::uint32_t>(d);
      }
      m.Rgb.push_back(rgb);
    }
  }
  // Blank lines at the end are accepted; other text there means that header and cells disagree.
  while (std::getline(in, line)) {
    if (!line.empty()) {
      error = "more than " + std::to_string(m.Rows) + " rows of cells";
      return std::nullopt;
    }
  }
  return m;
}

PictureComparison ComparePictures(const CellMeans& reference, const CellMeans& actual, const PictureTolerance& tolerance) {
  PictureComparison r;
  // Cell size and cell count must match as well, so that one index means the same area in both
  // lists.
  r.SameSize = reference.Width == actual.Width && reference.Height == actual.Height && reference.Cell == actual.Cell &&
               reference.Rgb.size() == actual.Rgb.size();
  if (!r.SameSize) {
    r.Summary = "the picture is " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) + " (cell " +
                std::to_string(actual.Cell) + "), the reference " + std::to_string(reference.Width) + "x" +
                std::to_string(reference.Height) + " (cell " + std::to_string(reference.Cell) + ")";
    return r;
  }
  r.Difference.resize(actual.Rgb.size());
  for (std::size_t i = 0; i < actual.Rgb.size(); ++i) {
    // The largest difference of the three channels, not their sum: 0x102030 against 0x182031 gives
    // 8.
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      d = std::max(d, std::abs(Channel(actual.Rgb[i], shift) - Channel(reference.Rgb[i], shift)));
    r.Difference[i] = d;
    r.CellsOverLarge += d > tolerance.Large;
    r.CellsOverSmall += d > tolerance.Small;
    // Strictly greater, so among equally bad cells the first in row order is reported.
    if (d > r.MaxDifference) {
      r.MaxDifference = d;
      // Index back to position: with 90 columns, cell 95 is column 5 of row 1.
      r.WorstColumn = static_cast<int>(i % actual.Columns);
      r.WorstRow = static_cast<int>(i / actual.Columns);
    }
  }
  // The share scales with the picture: 0.01 of 14400 cells would allow 144. The summary prints it
  // cut to a whole number, which is the effective limit because cells are counted whole.
  const double allowedSmall = tolerance.SmallShare * static_cast<double>(actual.Rgb.size());
  r.Passed = r.CellsOverLarge == 0 && r.CellsOverSmall <= allowedSmall;
  std::ostringstream s;
  s << "largest cell difference " << r.MaxDifference << "/255";
  if (r.WorstColumn >= 0)
    s << " at pixel " << r.WorstColumn * actual.Cell << "," << r.WorstRow * actual.Cell << " (cell "
      << r.WorstColumn << "," << r.WorstRow << ")";
  s << "; " << r.CellsOverLarge << " cells over " << tolerance.Large << " (none allowed), " << r.CellsOverSmall
    << " over " << tolerance.Small << " (" << static_cast<int>(allowedSmall) << " allowed) of " << actual.Rgb.size();
  r.Summary = s.str();
  return r;
}

// Three panels side by side, each as wide as the actual picture: the picture, the reference drawn
// as flat cells, and the marked differences. `width` and `height` are set on every path and
// describe the returned RGBA buffer.
std::vector<std::uint8_t> DifferenceImage(const PictureView& actual, const CellMeans& reference,
                                          const PictureComparison& comparison, const PictureTolerance& tolerance,
                                          int& width, int& height) {
  const int w = std::max(actual.Width, 0);
  const int h = std::max(actual.Height, 0);
  const bool actualOk = actual.Rgba != nullptr && actual.Size == static_cast<std::size_t>(w) * h * 4;
  width = w * 3;
  // A reference taller than the picture still shows in full height; whatever is not drawn stays
  // opaque black.
  height = std::max(h, reference.Height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4, 0);
  for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 0xFF;
  if (!actualOk || width == 0) return out;

  // Copied row by row because a row of the output is three times as long as one of the picture.
  for (int y = 0; y < h; ++y)
    std::copy_n(actual.Rgba + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4,
                out.data() + static_cast<std::size_t>(y) * width * 4);
  // The reference drawn back, clipped to its panel.
  for (int y = 0; y < std::min(reference.Height, height); ++y)
    for (int x = 0; x < std::min(reference.Width, w); ++x)
      Put(out, width, w + x, y,
          reference.Rgb[static_cast<std::size_t>(y / reference.Cell) * reference.Columns + x / reference.Cell]);
  // With different sizes the cells do not correspond and Difference was never filled, so the third
  // panel stays black.
  if (!comparison.SameSize) return out;
  // The picture at a third of its brightness under the marks, so a mark can be placed.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Each pixel takes the difference of the cell it lies in, so marks appear as whole cells.
      const std::size_t cell = static_cast<std::size_t>(y / reference.Cell) * reference.Columns + x / reference.Cell;
      const int d = comparison.Difference[cell];
      const std::uint8_t* p = actual.Rgba + (static_cast<std::size_t>(y) * w + x) * 4;
      std::uint32_t rgb = (static_cast<std::uint32_t>(p[0] / 3) << 16) | (static_cast<std::uint32_t>(p[1] / 3) << 8) | (p[2] / 3u);
      // Magenta marks cells over the large limit and yellow those over the small one only; the
      // large limit is tested first so that it wins.
      if (d > tolerance.Large) rgb = 0xFF00FFu;
      else if (d > tolerance.Small) rgb = 0xFFE000u;
      Put(out, width, 2 * w + x, y, rgb);
    }
  }
  return out;
}

ReferenceFolders DefaultReferenceFolders() {
  ReferenceFolders f;
  f.References = BRINDLEMOOR_PICTURE_REFERENCE_DIR;
  // The ".." is folded as text without touching the disk, so the folder need not exist yet.
  f.Diffs = (std::filesystem::path(BuiltResourcePath("")) / ".." / "screenshots" / "diff").lexically_normal();
  const char* regen = std::getenv("BRINDLEMOOR_REGEN_REFERENCES");
  // Only the exact value 1 turns it on; 0, an empty value or other words do not.
  f.Regenerate = regen != nullptr && std::string(regen) == "1";
  return f;
}

::testing::AssertionResult MatchesReference(const std::string& name, const PictureView& picture,
                                            const ReferenceFolders& folders, const PictureTolerance& tolerance) {
  const std::filesystem::path refFile = folders.References / (name + ".ref");
  const std::filesystem::path diffFile = folders.Diffs / (name + ".png");
  // The cell size follows from the picture alone. The reference must carry the same one, so a
  // change to CellSizeFor makes references with another cell size fail until they are rewritten.
  const CellMeans actual = SummarisePicture(picture, CellSizeFor(picture.Width, picture.Height));
  if (actual.Width == 0)
    return ::testing::AssertionFailure() << "picture " << name << ": no pixels (" << picture.Width << "x"
                                         << picture.Height << ", " << picture.Size << " bytes)";

  // Nothing is compared in this mode. A reference whose text is already equal is not written
  // again, which keeps unchanged files untouched.
  if (folders.Regenerate) {
    const std::string text = FormatReference(actual);
    if (ReadFileBytes(refFile.string()) == text) return ::testing::AssertionSuccess();
    if (!WriteWhole(refFile, text)) return ::testing::AssertionFailure() << "could not write the reference " << refFile;
    std::printf("rewrote the picture reference %s\n", refFile.string().c_str());
    return ::testing::AssertionSuccess();
  }

  std::error_code ec;
  std::filesystem::remove(diffFile, ec);  // only the failures of this run stay in the folder
  const auto fail = [&](const std::string& why) {
    return ::testing::AssertionFailure() << "picture " << name << ": " << why << "\n  reference " << refFile
                                         << "\n  rewrite the references with `" << RegenerateHint
                                         << "` when the change is meant";
  };
  std::error_code sizeError;
  // The size is asked before reading, so a missing file and an oversized one each get their own
  // message and neither is loaded.
  const auto bytes = std::filesystem::file_size(refFile, sizeError);
  if (sizeError) return fail("no reference picture");
  if (bytes > MaxReferenceBytes) return fail("the reference is " + std::to_string(bytes) + " bytes, too large");
  std::string parseError;
  const std::optional<CellMeans> reference = ParseReference(ReadFileBytes(refFile.string()), parseError);
  if (!reference) return fail("the reference is broken: " + parseError);

  const PictureComparison result = ComparePictures(*reference, actual, tolerance);
  if (result.Passed) return ::testing::AssertionSuccess();
  int w = 0, h = 0;
  // The reference comes from ParseReference, so its cell size is above zero and the divisions
  // inside are valid.
  const std::vector<std::uint8_t> diff = DifferenceImage(picture, *reference, result, tolerance, w, h);
  // The test fails whether or not the image could be written; the outcome only changes the
  // message.
  const bool written = WriteWhole(diffFile, EncodePng(w, h, diff));
  return fail("differs from its reference: " + result.Summary + "\n  actual | reference | differences: " +
              (written ? diffFile.string() : "(could not write " + diffFile.string() + ")"));
}

}  // namespace Brindlemoor::Testing
