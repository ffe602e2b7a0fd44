/*
 * Turns cell coordinates into board-local pixels and back, with one scale chosen to fit the board
 * into its area. BuildPixelBoardTransform works out scale, step and origin; the position methods
 * just read that transform. The origin is the centre of column 0 but the lower edge of row 0, so
 * vertical conversions also add or take off the scaled half block height.
 */
#include "core/board/BoardLayoutMath.h"

#include <algorithm>
#include <cstdint>

namespace Brindlemoor::Core {

namespace {
// Half the block picture's height, the lift of a cell centre above its row's lower edge.
constexpr float HalfBlockHeight = 27.0f;
}  // namespace

BoardTransform BoardLayoutMath::BuildPixelBoardTransform(int rows, int cols, float areaWidth, float areaHeight,
                                                         float maxContentWidth, float maxContentHeight,
                                                         const ArtConfigData* art) {
  rows = std::max(1, rows);
  cols = std::max(1, cols);
  const ArtConfigData& a = art != nullptr ? *art : ArtConfigData::Default();

  const float boardW = a.CellStepX * static_cast<float>(cols);
  const float boardH = a.CellStepY * static_cast<float>(rows);

  // The fit may enlarge as well as shrink, so the scale can exceed 1; the two content limits below
  // can then lower it but not raise it. A limit of zero or less is ignored.
  float scale = 1.0f;
  if (areaWidth > 0.0f && areaHeight > 0.0f && boardW > 0.0f && boardH > 0.0f) {
    scale = std::min(areaWidth / boardW, areaHeight / boardH);
  }
  if (maxContentWidth > 0.0f && boardW > 0.0f) scale = std::min(scale, maxContentWidth / boardW);
  if (maxContentHeight > 0.0f && boardH > 0.0f) scale = std::min(scale, maxContentHeight / boardH);

  BoardTransform t;
  t.Scale = scale;
  t.Rows = rows;
  t.Cols = cols;
  t.LayoutPx.BoardPx = Float2(boardW * scale, boardH * scale);
  t.LayoutPx.StepPx = Float2(a.CellStepX * scale, a.CellStepY * scale);
  if (areaWidth > 0.0f && areaHeight > 0.0f) {
    // Half a step reaches the centre of column 0 and the spare room is split evenly: a 400 wide
    // board with steps of 40 in a 500 wide area starts at 20 + 50 = 70.
    t.LayoutPx.OriginPx = Float2(t.LayoutPx.StepPx.X / 2.0f + (areaWidth - t.LayoutPx.BoardPx.X) / 2.0f,
                                 (areaHeight - t.LayoutPx.BoardPx.Y) / 2.0f);
  } else {
    t.LayoutPx.OriginPx = Float2(t.LayoutPx.StepPx.X / 2.0f, 0.0f);
  }
  t.AreaWidth = areaWidth;
  t.AreaHeight = areaHeight;
  return t;
}

Float2 BoardLayoutMath::GridCellCenterLocal(const BoardTransform& t, float fx, float fy) {
  const PixelBoardLayoutPx& l = t.LayoutPx;
  return Float2(l.OriginPx.X + l.StepPx.X * fx, l.OriginPx.Y + l.StepPx.Y * fy + t.Scale * HalfBlockHeight);
}

Float2 BoardLayoutMath::GridFootprintCenterLocal(const BoardTransform& t, int x, int y, int w, int h) {
  const Float2 c = GridCellCenterLocal(t, static_cast<float>(x), static_cast<float>(y));
  // The centre of w cells lies (w - 1) / 2 steps past the first cell's centre, so w = 3 moves it
  // by one step. Zero or negative sizes count as one cell.
  const float extraW = static_cast<float>(w > 0 ? w - 1 : 0);
  const float extraH = static_cast<float>(h > 0 ? h - 1 : 0);
  return c + Float2(t.LayoutPx.StepPx.X * extraW * 0.5f, t.LayoutPx.StepPx.Y * extraH * 0.5f);
}

Float2 BoardLayoutMath::PipeLocalPos(const BoardTransform& t, int x, int y, int width) {
  const PixelBoardLayoutPx& l = t.LayoutPx;
  const float half = static_cast<float>(width > 0 ? width - 1 : 0) * 0.5f;
  return Float2(l.OriginPx.X + l.StepPx.X * (static_cast<float>(x) + half),
                l.OriginPx.Y + l.StepPx.Y * (static_cast<float>(y) + half) + t.Scale * HalfBlockHeight);
}

Float2 BoardLayoutMath::LocalToGrid(const BoardTransform& t, float lx, float ly) {
  const PixelBoardLayoutPx& l = t.LayoutPx;
  // A transform without a positive scale or step cannot be inverted; it gives (0, 0) instead of a
  // division by zero.
  if (t.Scale <= 0.0f || l.StepPx.X <= 0.0f || l.StepPx.Y <= 0.0f) return Float2(0.0f, 0.0f);
  return Float2((lx - l.OriginPx.X) / l.StepPx.X, (ly - t.Scale * HalfBlockHeight - l.OriginPx.Y) / l.StepPx.Y);
}

void BoardLayoutMath::ComputeRenderedBoardBounds(const BoardTransform& t, float& minX, float& minY, float& maxX,
                                                 float& maxY) {
  const PixelBoardLayoutPx& l = t.LayoutPx;
  const float lift = t.Scale * HalfBlockHeight;
  minX = l.OriginPx.X - l.StepPx.X * 0.5f;
  minY = l.OriginPx.Y + lift - l.StepPx.Y * 0.5f;
  maxX = l.OriginPx.X + l.StepPx.X * static_cast<float>(t.Cols - 1) + l.StepPx.X * 0.5f;
  maxY = l.OriginPx.Y + l.StepPx.Y * static_cast<float>(t.Rows - 1) + lift + l.StepPx.Y * 0.5f;
}

int BoardLayoutMath::LocalZForGridRow(int row, int rows) {
  if (rows <= 0) return 0;
  // Lower rows get higher values: with 10 rows, row 0 gives 90 and row 9 gives 0. Rows off the
  // board take the nearest edge row's value.
  const int clamped = std::clamp(row, 0, rows - 1);
  // 32-bit wrapping product, as the original integer arithmetic gives for absurd row counts.
  const std::uint32_t z = static_cast<std::uint32_t>(rows - 1 - clamped) * 10u;
  return static_cast<int>(z);
}

int BoardLayoutMath::LocalZForSpecialCover(int row, int rows) {
  // Lands between the cover's own row and the next lower one: with 10 rows, row 4 gives 50 + 5 =
  // 55.
  return static_cast<int>(static_cast<std::uint32_t>(LocalZForGridRow(row, rows)) + 5u);
}

}  // namespace Brindlemoor::Core
