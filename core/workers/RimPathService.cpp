/*
 * Routes a path along the edges of a rectangle set around the drawn board. Points are snapped onto
 * the outline, then each is measured as one distance along the perimeter, so that picking a
 * direction and finding the next corner become modular arithmetic. Results go into the caller's
 * point list, and nothing is kept between calls.
 */
#include "core/workers/RimPathService.h"

#include <algorithm>
#include <cmath>

#include "core/board/BoardLayoutMath.h"

namespace Brindlemoor::Core {

namespace {

// Clamp that is total: with lo > hi the range collapses onto lo instead of being undefined.
float ClampRange(float v, float lo, float hi) {
  if (lo > hi) return lo;
  return std::min(std::max(v, lo), hi);
}

}  // namespace

void RimPathService::GetBoardRimRect(const BoardTransform& t, float marginPx, float& minX, float& maxX,
                                     float& minY, float& maxY) {
  float bx0 = 0.0f;
  float by0 = 0.0f;
  float bx1 = 0.0f;
  float by1 = 0.0f;
  BoardLayoutMath::ComputeRenderedBoardBounds(t, bx0, by0, bx1, by1);
  minX = bx0 - marginPx;
  maxX = bx1 + marginPx;
  minY = by0 - marginPx;
  maxY = by1 + marginPx;
}

// Clamping first puts an outside point on the outline, so its nearest distance is zero; an inside
// point is pushed out to the closest side. With 0..100 by 0..50, (120, 20) becomes (100, 20) and
// (30, 10) becomes (30, 0).
Float2 RimPathService::ClampToRim(Float2 p, float minX, float maxX, float minY, float maxY) {
  const float x = ClampRange(p.X, minX, maxX);
  const float y = ClampRange(p.Y, minY, maxY);
  const float dl = std::fabs(x - minX);
  const float dr = std::fabs(maxX - x);
  const float db = std::fabs(y - minY);
  const float dt = std::fabs(maxY - y);
  // Strict comparisons keep the earlier side on a tie: left, right, bottom, top.
  int side = 0;
  float best = dl;
  if (dr < best) {
    side = 1;
    best = dr;
  }
  if (db < best) {
    side = 2;
    best = db;
  }
  if (dt < best) side = 3;
  switch (side) {
    case 0:
      return Float2(minX, y);
    case 1:
      return Float2(maxX, y);
    case 2:
      return Float2(x, minY);
    default:
      return Float2(x, maxY);
  }
}

// Bottom covers 0..w, right runs on to w + h, top to 2w + h and left to the full perimeter. The
// bottom-left corner ties between bottom and left, and bottom wins, so it reads 0 and not the
// perimeter.
float RimPathService::ParamOnRim(Float2 p, float minX, float maxX, float minY, float maxY) {
  const float w = std::max(0.001f, maxX - minX);
  const float h = std::max(0.001f, maxY - minY);
  const float db = std::fabs(p.Y - minY);
  const float dr = std::fabs(maxX - p.X);
  const float dt = std::fabs(maxY - p.Y);
  const float dl = std::fabs(p.X - minX);
  // Ties go bottom, right, top, left.
  int side = 0;
  float best = db;
  if (dr < best) {
    side = 1;
    best = dr;
  }
  if (dt < best) {
    side = 2;
    best = dt;
  }
  if (dl < best) side = 3;
  switch (side) {
    case 0:
      return ClampRange(p.X - minX, 0.0f, w);
    case 1:
      return w + ClampRange(p.Y - minY, 0.0f, h);
    case 2:
      return w + h + ClampRange(maxX - p.X, 0.0f, w);
    default:
      return 2.0f * w + h + ClampRange(maxY - p.Y, 0.0f, h);
  }
}

void RimPathService::AppendShortestRimPath(std::vector<Float2>& pts, Float2 fromRim, Float2 toRim, float minX,
                                           float maxX, float minY, float maxY) {
  // The floor keeps the perimeter above zero for fmod on a collapsed rectangle, and must match the
  // one in ParamOnRim.
  const float w = std::max(0.001f, maxX - minX);
  const float h = std::max(0.001f, maxY - minY);
  const float perimeter = 2.0f * (w + h);
  const float tFrom = ParamOnRim(fromRim, minX, maxX, minY, maxY);
  const float tTo = ParamOnRim(toRim, minX, maxX, minY, maxY);
  // Adding the perimeter keeps the dividend from going negative. With w 100 and h 50, going from
  // 290 to 20 is 30 forward and 270 backward, so the route passes the corner at 0.
  const float forward = std::fmod(perimeter + (tTo - tFrom), perimeter);
  const float backward = std::fmod(perimeter + (tFrom - tTo), perimeter);

  const Float2 corners[4] = {Float2(minX, minY), Float2(maxX, minY), Float2(maxX, maxY), Float2(minX, maxY)};
  const float cornerT[4] = {0.0f, w, w + h, 2.0f * w + h};

  AppendUnique(pts, fromRim);
  const bool ccw = forward <= backward;
  float tCur = tFrom;
  float remaining = ccw ? forward : backward;
  for (int step = 0; step < 4; ++step) {
    int pick = -1;
    float pickDist = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const float d = ccw ? std::fmod(perimeter + (cornerT[i] - tCur), perimeter)
                          : std::fmod(perimeter + (tCur - cornerT[i]), perimeter);
      // The half-unit margins skip the corner just visited and one that coincides with the
      // destination; the nearest corner left is next.
      if (d > 0.5f && d < remaining - 0.5f && (pick < 0 || d < pickDist)) {
        pick = i;
        pickDist = d;
      }
    }
    if (pick < 0) break;
    AppendUnique(pts, corners[pick]);
    tCur = cornerT[pick];
    remaining = ccw ? std::fmod(perimeter + (tTo - tCur), perimeter)
                    : std::fmod(perimeter + (tCur - tTo), perimeter);
  }
  AppendUnique(pts, toRim);
}

void RimPathService::AppendUnique(std::vector<Float2>& pts, Float2 p) {
  if (!pts.empty() && Float2::Distance(pts.back(), p) <= 0.5f) return;
  pts.push_back(p);
}

}  // namespace Brindlemoor::Core
