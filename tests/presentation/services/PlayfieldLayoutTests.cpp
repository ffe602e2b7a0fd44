#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "presentation/services/PlayfieldLayout.h"

namespace Brindlemoor::Presentation {
namespace {

struct LayoutRow {
  const char* Name;
  int W, H;
  float SafeX, SafeY, SafeW, SafeH;
  float V, TopInset, BottomInset, TopHud, Track, Tray, FrontRow, BoardAboveTrack, BoardH;
};

// Phones and tablets the layout must fit, with what each must give.
const LayoutRow kRows[] = {
    {"design", 1080, 1920, 0, 0, 1080, 1920, 1920, 0, 0, 165.12f, 872, 694, 536, 136, 668.88f},
    {"tall_notch", 1080, 2400, 0, 0, 1080, 2310, 2400, 90, 0, 206.4f, 924, 694, 536, 343.8f, 760},
    {"hidpi_insets", 1440, 3200, 0, 48, 1440, 3056, 2400, 72, 36, 206.4f, 960, 730, 572, 325.8f, 760},
    {"both_insets", 1080, 2340, 0, 66, 1080, 2154, 2340, 120, 66, 201.24f, 988.4f, 760, 602, 276.68f, 760},
    {"wide_tablet", 1536, 2048, 0, 0, 1536, 2048, 1920, 0, 0, 165.12f, 872, 694, 536, 136, 668.88f},
    {"empty_safe_area", 720, 1280, 0, 0, 0, 0, 1920, 0, 0, 165.12f, 872, 694, 536, 136, 668.88f},
};

class LayoutTable : public ::testing::TestWithParam<LayoutRow> {};

TEST_P(LayoutTable, MatchesTheScreen) {
  const LayoutRow& r = GetParam();
  const PlayfieldLayout l = ComputePlayfieldLayoutFor(r.W, r.H, r.SafeX, r.SafeY, r.SafeW, r.SafeH);
  // A few float ulps at these magnitudes; a wrong formula is off by whole units.
  constexpr float tol = 0.001f;
  EXPECT_NEAR(l.VisibleHeight, r.V, tol);
  EXPECT_NEAR(l.TopInset, r.TopInset, tol);
  EXPECT_NEAR(l.BottomInset, r.BottomInset, tol);
  EXPECT_NEAR(l.TopHudCenterFromTop, r.TopHud, tol);
  EXPECT_NEAR(l.TrackCenterY, r.Track, tol);
  EXPECT_NEAR(l.TrayCenterY, r.Tray, tol);
  EXPECT_NEAR(l.WarehouseFrontRowY, r.FrontRow, tol);
  EXPECT_NEAR(l.BoardOrigin.Y - l.TrackCenterY, r.BoardAboveTrack, tol);
  EXPECT_NEAR(l.BoardHeight, r.BoardH, tol);
  EXPECT_EQ(l.BoardOrigin.X, 97.0f);
  EXPECT_EQ(l.BoardWidth, 886.0f);
  EXPECT_EQ(l.WarehouseRowStepY, 148.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LayoutRow>& i) { return std::string(i.param.Name); });

TEST(PlayfieldLayout, TallRoomCentresTheCappedBoard) {
  // 1080x2400: room 935.6 above the board's bottom, board capped at 760, 87.8 above the bottom.
  const PlayfieldLayout l = ComputePlayfieldLayoutFor(1080, 2400, 0, 0, 1080, 2310);
  const float roomBottom = l.TrackCenterY + 136.0f + 120.0f;
  EXPECT_NEAR(l.BoardOrigin.Y - roomBottom, 87.8f, 0.001f);
}

TEST(PlayfieldLayout, BoardNeverShrinksBelowItsMinimumRoom) {
  // A huge top inset leaves almost no room above the track; the board keeps 520.
  const PlayfieldLayout l = ComputePlayfieldLayoutFor(1080, 1920, 0, 0, 1080, 1000);
  EXPECT_EQ(l.BoardHeight, 520.0f);
  EXPECT_GT(l.BoardOrigin.Y + l.BoardHeight, l.VisibleHeight - l.TopHudCenterFromTop);
}

TEST(PlayfieldLayout, DegenerateScreensStayFinite) {
  // Zero or negative sizes count as one pixel; a NaN safe area counts as the whole screen.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{-5, 100}, std::pair{1, 1}}) {
    const PlayfieldLayout l = ComputePlayfieldLayoutFor(w, h, 0, 0, 0, 0);
    EXPECT_TRUE(std::isfinite(l.VisibleHeight) && std::isfinite(l.BoardOrigin.Y) && std::isfinite(l.BoardHeight))
        << w << "x" << h;
    EXPECT_GE(l.VisibleHeight, 1920.0f);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const PlayfieldLayout l = ComputePlayfieldLayoutFor(1080, 1920, nan, nan, nan, nan);
  EXPECT_EQ(l.TopInset, 0.0f);
  EXPECT_EQ(l.BottomInset, 0.0f);
}

}  // namespace
}  // namespace Brindlemoor::Presentation
