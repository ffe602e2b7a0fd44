#pragma once

#include "core/values/Float2.h"

namespace Brindlemoor::Presentation {

// Where the track, the tray, the warehouse rows and the board sit on the current screen, in
// design units (x 0..1080, y upward from the screen's bottom). A taller screen shows more
// height; the width is always the design's.
struct PlayfieldLayout {
  float VisibleHeight = 0.0f;
  float TopInset = 0.0f;
  float BottomInset = 0.0f;
  float TopHudCenterFromTop = 0.0f;
  float TrackCenterY = 0.0f;
  float TrayCenterY = 0.0f;
  float WarehouseFrontRowY = 0.0f;
  float WarehouseRowStepY = 0.0f;
  Core::Float2 BoardOrigin;
  float BoardWidth = 0.0f;
  float BoardHeight = 0.0f;
};

// The layout for a screen of screenW x screenH pixels whose safe area is (x, y, width, height)
// in pixels, y counted from the bottom. A safe area without width or height means the whole
// screen. Single-precision throughout, so every platform lands on the same pixels.
PlayfieldLayout ComputePlayfieldLayoutFor(int screenW, int screenH, float safeX, float safeY, float safeWidth,
                                          float safeHeight);

// The layout for the engine's current screen and safe area. The HUD calls this when it has no
// layout from the bootstrap.
PlayfieldLayout ComputePlayfieldLayout();

}  // namespace Brindlemoor::Presentation
