/*
 * Turns a screen size and safe area in pixels into vertical positions in design units. The tray
 * and warehouse rows are stacked up from the bottom inset, the track also rises with extra height,
 * and the board is fitted between the track and the top HUD row.
 */
#include "presentation/services/PlayfieldLayout.h"

#include <algorithm>

#include "engine/platform/Screen.h"

namespace Brindlemoor::Presentation {

namespace {
constexpr float DesignWidth = 1080.0f;
constexpr float DesignHeight = 1920.0f;
// The board's area: full design width less a margin of 97 on each side.
constexpr float BoardAreaWidth = 886.0f;
constexpr float BoardLeft = 97.0f;
constexpr float BoardMaxHeight = 760.0f;
// Below this the board would be unreadable; it may then reach under the top HUD row.
constexpr float BoardMinRoom = 520.0f;
}  // namespace

PlayfieldLayout ComputePlayfieldLayoutFor(int screenW, int screenH, float safeX, float safeY, float safeWidth,
                                          float safeHeight) {
  (void)safeX;  // the layout only moves vertically
  const float hs = static_cast<float>(std::max(1, screenH));
  // Design units per pixel, taken from the width alone: a 1440-pixel-wide screen gives 0.75.
  const float k = DesignWidth / static_cast<float>(std::max(1, screenW));

  float y0 = 0.0f;
  float safeH = hs;
  if (safeWidth > 0.0f && safeHeight > 0.0f) {
    y0 = safeY;
    safeH = safeHeight;
  }

  PlayfieldLayout l;
  // Screens squatter than the design keep 1920 units of height, so extra is never negative.
  const float v = std::max(DesignHeight, k * hs);
  const float extra = std::max(0.0f, v - DesignHeight);
  l.VisibleHeight = v;
  l.TopInset = std::max(0.0f, k * (hs - (y0 + safeH)));
  const float b = std::max(0.0f, k * y0);
  l.BottomInset = b;
  l.TopHudCenterFromTop = std::max(l.TopInset + 76.0f, std::max(136.0f, 0.086f * v));
  l.TrackCenterY = std::min(0.12f * extra, 52.0f) + (b + 872.0f);
  l.TrayCenterY = b + 694.0f;
  l.WarehouseFrontRowY = b + 536.0f;
  l.WarehouseRowStepY = 148.0f;

  const float boardBottom = std::min(0.25f * extra, 120.0f) + (l.TrackCenterY + 136.0f);
  // At 1080 x 2400 with no insets, extra is 480, the track sits at 924 and boardBottom at 1180,
  // leaving room of 935.6.
  const float room = std::max(BoardMinRoom, (v - l.TopHudCenterFromTop - 78.0f) - boardBottom);
  l.BoardHeight = std::min(room, BoardMaxHeight);
  l.BoardWidth = BoardAreaWidth;
  // Room beyond the height cap is split evenly: 935.6 less 760 lifts the board by 87.8.
  l.BoardOrigin = Core::Float2(BoardLeft, boardBottom + (room - l.BoardHeight) * 0.5f);
  return l;
}

PlayfieldLayout ComputePlayfieldLayout() {
  const Engine::Rect safe = Engine::Screen::SafeArea();
  return ComputePlayfieldLayoutFor(Engine::Screen::Width(), Engine::Screen::Height(), safe.X, safe.Y, safe.Width,
                                   safe.Height);
}

}  // namespace Brindlemoor::Presentation
