#pragma once

#include <vector>

#include "core/values/Float2.h"

namespace Brindlemoor::Core {

struct BoardTransform;

// Routing of worker paths round the outline of the board's rim rectangle. The outline is
// walked by a perimeter parameter running counter-clockwise from the bottom-left corner.
class RimPathService {
 public:
  // The board-local rim rectangle: the drawn board's bounds grown by marginPx on each side.
  static void GetBoardRimRect(const BoardTransform& t, float marginPx, float& minX, float& maxX,
                              float& minY, float& maxY);

  // The point of the rectangle's outline nearest to p; ties go left, right, bottom, top.
  // An empty range (minimum above maximum) collapses to its minimum, so a rectangle whose
  // bottom was raised above its top still yields a point instead of failing.
  static Float2 ClampToRim(Float2 p, float minX, float maxX, float minY, float maxY);

  // Appends the shorter way round the outline from fromRim to toRim, with the corners in
  // between; a tie goes counter-clockwise.
  static void AppendShortestRimPath(std::vector<Float2>& pts, Float2 fromRim, Float2 toRim, float minX,
                                    float maxX, float minY, float maxY);

  // Appends p unless it lies within 0.5 of the last point.
  static void AppendUnique(std::vector<Float2>& pts, Float2 p);

 private:
  static float ParamOnRim(Float2 p, float minX, float maxX, float minY, float maxY);
};

}  // namespace Brindlemoor::Core
