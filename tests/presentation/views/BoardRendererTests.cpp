/*
 * Checks what BoardRenderer makes of a game session's board: first the mesh and overlay objects
 * themselves, then whole frames drawn through the real application. A test describes a board as a
 * LevelRecipe, starts a session from it, makes a renderer and binds the two; binding builds the
 * picture at once, and later changes to the board reach it when a frame is stepped. Expected
 * positions are worked out from the transform of the last binding, so a test binds before it
 * computes them. The first fixture uses small made-up atlas rectangles, which gives exact numbers
 * for uv and size. The second loads the generated art and compares pixels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/board/BoardModel.h"
#include "core/values/GamePalette.h"
#include "core/values/LevelConfigData.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer2D.h"
#include "presentation/views/BoardRenderer.h"
#include "presentation/views/BoardViewFixture.h"
#include "presentation/views/TrainView.h"
#include "support/HeadlessGame.h"
#include "support/PictureReference.h"

namespace Brindlemoor::Presentation {
namespace {

using Core::BoardLayoutMath;
using Core::Float2;
using Core::GamePalette;
using Core::GridCoord;
using Engine::Vector3;
using Playthrough::LevelRecipe;
using ViewTesting::kOrigin;

constexpr float kTol = 1e-3f;
// Adds two things to the shared base: a binding whose scale is known to be 1, and helpers that
// turn the flat vertex list back into rectangles that can be compared one by one.
class BoardRendererTest : public ViewTesting::BoardRendererTestBase {
 protected:

  // Binds with scale exactly 1 (the area is the board's unscaled size).
  void BindUnitScale(BoardRenderer* r, Core::GameSessionController& s) {
    // The same size is passed below as both pairs of lengths, so nothing has to shrink or grow to
    // fit. Tests that bind this way can state offsets as plain numbers, such as 30 units between
    // two digits.
    const float w = s.Art().CellStepX * static_cast<float>(s.Board().Cols());
    const float h = s.Art().CellStepY * static_cast<float>(s.Board().Rows());
    _bt = BoardLayoutMath::BuildPixelBoardTransform(s.Board().Rows(), s.Board().Cols(), w, h, w, h, &s.Art());
    // Stops before Bind when the scale is off, since the fixed numbers expected by the callers
    // hold at scale 1 alone.
    ASSERT_FLOAT_EQ(_bt.Scale, 1.0f);
    // Bind builds mesh and overlays straight away: the gift box test reads the overlay objects
    // right after this call without stepping a frame.
    r->Bind(&s, _bt, kOrigin);
  }

  // Centre in world space of a w by h cell area at grid position (x, y). It reads _bt, so it is
  // meaningful only after a binding. The position comes from the layout math, which means the
  // tests check where the renderer puts things, not the layout math itself.
  Float2 FootprintWorld(int x, int y, int w, int h) const {
    return BoardLayoutMath::GridFootprintCenterLocal(_bt, x, y, w, h) + kOrigin;
  }

  // One rectangle read back from the mesh: centre and half sizes in world units, the uv of two
  // opposite corners, and the tint. Grey is the red channel alone, which is enough for tints with
  // equal channels.
  struct Quad {
    float Cx, Cy, Hw, Hh;
    Engine::Vector2 UvMin, UvMax;
    std::uint8_t Grey, Alpha;
  };
  // Rebuilds each rectangle from vertices 4q and 4q + 2, its lower left and upper right corners.
  // Corners (10, 20) and (70, 84) give centre (40, 52) and half sizes 30 and 32. The colour is
  // taken from the first vertex only. The vertex count must be a multiple of four; an empty mesh
  // gives an empty list.
  static std::vector<Quad> Quads(const BoardRenderer* r) {
    std::vector<Quad> out;
    const Engine::Mesh& m = *r->PixelMesh();
    for (std::size_t q = 0; q * 4 < m.Vertices.size(); ++q) {
      const Engine::Vector3 lo = m.Vertices[4 * q];
      const Engine::Vector3 hi = m.Vertices[4 * q + 2];
      out.push_back(Quad{(lo.X + hi.X) / 2, (lo.Y + hi.Y) / 2, (hi.X - lo.X) / 2, (hi.Y - lo.Y) / 2, m.Uv[4 * q],
                         m.Uv[4 * q + 2], m.Colors[4 * q].R8(), m.Colors[4 * q].A8()});
    }
    return out;
  }

  // Pixel position in the 256 by 256 test atlas as uv: (2, 64) becomes (0.0078125, 0.25).
  static Engine::Vector2 UvOf(int x, int y) { return {static_cast<float>(x) / 256.0f, static_cast<float>(y) / 256.0f}; }

  static std::string BlockName(int color) { return "像素块_" + GamePalette::GetName(color); }
};

// ---------------------------------------------------------------------------------------------
// The mesh

TEST_F(BoardRendererTest, CreatesItsThreeChildrenAndDrawsNothingUntilBound) {
  BoardRenderer* r = MakeRenderer();
  EXPECT_EQ(ChildNames(r->Owner()), (std::vector<std::string>{"PixelBatchMesh", "BoardOverlays", "BoardVfx"}));
  ASSERT_NE(r->PixelMeshRenderer(), nullptr);
  EXPECT_EQ(r->PixelMeshRenderer()->Mesh, r->PixelMesh());

  // Without a session the frame step and a rebuild do nothing, and the board's flag stays set.
  LevelRecipe level;
  level.Cols = 2;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 3}};
  Core::GameSessionController& s = StartSession(level);
  // Raised by hand, so the check at the end does not depend on the state in which starting a level
  // leaves the flag.
  s.Board().IsDirty = true;
  r->RebuildAll();
  StepFrames(3);
  EXPECT_EQ(r->CurrentVertexCount(), 0);
  EXPECT_EQ(r->OverlayRoot()->ChildCount(), 0);
  EXPECT_TRUE(s.Board().IsDirty);
  EXPECT_EQ(_scene->ErrorCount(), 0);
}

TEST_F(BoardRendererTest, MeshHoldsAllShadowsThenAllBlocksFromTheTopRowDown) {
  LevelRecipe level;
  level.Cols = 3;
  level.Rows = 2;
  // The numbers of a block are x, y, width, height and colour. The colours differ from cell to
  // cell, so a quad drawn in the wrong order also shows the wrong uv below.
  level.Blocks = {{0, 0, 1, 1, 0}, {1, 0, 1, 1, 1}, {0, 1, 1, 1, 2}, {2, 1, 1, 1, 3}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);

  const Engine::Mesh& mesh = *r->PixelMesh();
  ASSERT_EQ(mesh.Vertices.size(), 32u);  // 4 shadows + 4 blocks, 4 vertices each
  // Two triangles of three indices per quad: 8 quads give 48.
  ASSERT_EQ(mesh.Indices.size(), 48u);
  EXPECT_EQ(r->CurrentVertexCount(), 32);
  EXPECT_TRUE(mesh.IsValid());
  // Both triangles of a quad share the diagonal from corner 0 to corner 2. Quad 1, for example,
  // must read 4, 5, 6 and 4, 6, 7.
  for (std::uint32_t q = 0; q < 8; ++q) {
    const std::vector<std::uint32_t> expected{4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.Indices.begin() + 6 * q, mesh.Indices.begin() + 6 * q + 6), expected);
  }
  // Corners: lower left, upper left, upper right, lower right; v counted from the bottom.
  EXPECT_LT(mesh.Vertices[0].Y, mesh.Vertices[1].Y);
  EXPECT_LT(mesh.Vertices[1].X, mesh.Vertices[2].X);
  EXPECT_GT(mesh.Vertices[2].Y, mesh.Vertices[3].Y);
  EXPECT_LT(mesh.Uv[0].Y, mesh.Uv[1].Y);

  const float sc = _bt.Scale;
  // Row 1 is the upper one and comes first, each row from left to right, with empty cells skipped.
  // The recipe lists row 0 first, so the drawing order cannot be the recipe's order. The colours
  // below follow the same sequence: cell (0, 1) has colour 2, cell (0, 0) colour 0.
  const std::vector<std::pair<int, int>> order{{0, 1}, {2, 1}, {0, 0}, {1, 0}};
  const std::vector<int> colorOf{2, 3, 0, 1};
  const std::vector<Quad> quads = Quads(r);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    const Float2 c = CellWorld(order[i].first, order[i].second);
    const Quad& shadow = quads[i];
    EXPECT_NEAR(shadow.Cx, c.X, kTol);
    EXPECT_NEAR(shadow.Cy, c.Y - 6.0f * sc, kTol);  // the default art offset is (0, -6)
    // At scale 1 the shadow is 64 high and sits 6 lower than the block, so it reaches 38 below the
    // cell's centre while the block ends at 30: 8 units stay visible under it. With every shadow
    // ahead of every block in the mesh, no shadow is painted over a neighbouring block.
    EXPECT_NEAR(shadow.Hw, sc * 30.0f, kTol);
    EXPECT_NEAR(shadow.Hh, sc * 32.0f, kTol);
    EXPECT_EQ(shadow.Grey, 255);
    EXPECT_EQ(shadow.Alpha, 90);
    EXPECT_FLOAT_EQ(shadow.UvMin.X, 0.0f);
    EXPECT_FLOAT_EQ(shadow.UvMax.Y, 64.0f / 256.0f);

    const Quad& block = quads[4 + i];
    EXPECT_NEAR(block.Cx, c.X, kTol);
    EXPECT_NEAR(block.Cy, c.Y, kTol);
    // Half of the picture's own 56 by 60 pixels, the same rectangle the uv checks below expect.
    EXPECT_NEAR(block.Hw, sc * 28.0f, kTol);
    EXPECT_NEAR(block.Hh, sc * 30.0f, kTol);
    EXPECT_EQ(block.Grey, 255);
    EXPECT_EQ(block.Alpha, 255);
    const int color = colorOf[i];
    // The test atlas places the colours 2 pixels apart, so their rectangles overlap. It is the uv,
    // not the look of the picture, that tells them apart: colour 3 starts at x = 6 and ends at 62.
    EXPECT_FLOAT_EQ(block.UvMin.X, UvOf(2 * color, 64).X);
    EXPECT_FLOAT_EQ(block.UvMin.Y, UvOf(2 * color, 64).Y);
    EXPECT_FLOAT_EQ(block.UvMax.X, UvOf(2 * color + 56, 124).X);
    EXPECT_FLOAT_EQ(block.UvMax.Y, UvOf(2 * color + 56, 124).Y);
  }

  Engine::MeshRenderer* mr = r->PixelMeshRenderer();
  EXPECT_EQ(mr->SortingOrder, 10);
  ASSERT_NE(mr->Material, nullptr);
  EXPECT_EQ(mr->Material, AtlasRegistry::Instance().GetAtlasUnlitMaterial("atlas_board"));
  EXPECT_NE(mr->Material->MainTexture, nullptr);
  // The build done while binding already cleared the flag; without that the first frame would
  // build the same board a second time.
  EXPECT_FALSE(s.Board().IsDirty);
}

// The board is one mesh on one atlas: the half-size set draws it while it has every picture the
// board needs; without one, the whole board (shadows too) comes from the design size, never a
// rectangle of the design's read from the smaller atlas.
TEST_F(BoardRendererTest, ABoardPictureMissingFromTheSetInUseDrawsTheWholeBoardAtTheDesignSize) {
  LevelRecipe level;
  level.Cols = 2;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 0}, {1, 0, 1, 1, 1}};
  // Four bytes per pixel, all 255: plain opaque white. The picture's content plays no part here,
  // only its size and the rectangles in the manifest.
  std::vector<std::uint8_t> rgba(128 * 128 * 4, 255);
  _resources.WriteFile("Art/Scale50/Atlases/atlas_board.png", Brindlemoor::Testing::EncodePng(128, 128, rgba));
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "every picture in the set" : "one block missing from the set");
    std::string json = "{";
    for (const auto& [name, r] : ViewTesting::FullTestArt()) {
      // The name left out is the block of colour 1, which this board uses. Leaving out a picture
      // the board does not need would not put the rule to the test.
      if (!complete && name == BlockName(1)) continue;
      // The text is longer than the opening brace once an entry has been written, so a comma comes
      // before every entry but the first, and the skipped name leaves no doubled comma.
      json += std::string(json.size() > 1 ? "," : "") + "\"" + name + "\":{\"atlas\":\"atlas_board\",\"x\":" +
              std::to_string(r.X / 2) + ",\"y\":" + std::to_string(r.Y / 2) + ",\"w\":" + std::to_string(r.W / 2) +
              ",\"h\":" + std::to_string(r.H / 2) + ",\"aw\":128,\"ah\":128}";
    }
    _resources.WriteFile("Art/Scale50/sprite_manifest.json", json + "}");
    // The registry and the cached files still hold the previous round's manifest and atlas. Both
    // are dropped after the new manifest is written and before the scale is chosen, so the choice
    // is made from this round's files.
    AtlasRegistry::ResetInstance();
    Engine::Resources::ClearCache();
    AtlasRegistry::Instance().UseScaleFor(0.5f);
    // Holds in both rounds: a missing block picture does not change the scale in use for the rest
    // of the art, it only moves the board to the other atlas.
    ASSERT_EQ(AtlasRegistry::Instance().ArtScale(), 0.5f);
    Core::GameSessionController& s = StartSession(level);
    BoardRenderer* r = MakeRenderer();
    BindLayout(r, s);
    const Engine::Material* material = r->PixelMeshRenderer()->Material;
    ASSERT_NE(material, nullptr);
    ASSERT_NE(material->MainTexture, nullptr);
    // The texture's width is what tells the two sets apart. The uv values below are equal
    // fractions in both rounds, 1/128 being the same as 2/256, because the half-size set halves
    // rectangle and atlas alike.
    EXPECT_EQ(material->MainTexture->Width(), complete ? 128 : 256);
    const std::vector<Quad> quads = Quads(r);
    ASSERT_EQ(quads.size(), 4u);
    // The second block, colour 1, at x = 2 in the design's atlas and 1 in the half-size one.
    EXPECT_FLOAT_EQ(quads[3].UvMin.X, complete ? 1.0f / 128.0f : UvOf(2, 64).X);
    // Guards against mixing the sets: the design's y = 64 read against the smaller atlas would
    // give 64/128 = 0.5 instead of 0.25.
    EXPECT_FLOAT_EQ(quads[3].UvMin.Y, complete ? 32.0f / 128.0f : UvOf(2, 64).Y);
    // The shadows come from the same atlas as the blocks.
    EXPECT_FLOAT_EQ(quads[0].UvMax.Y, complete ? 32.0f / 128.0f : 64.0f / 256.0f);
    // The renderer was bound to this round's session and material, so it is removed, and a frame
    // stepped, before the next round resets the registry and starts another session.
    r->Owner()->Destroy();
    StepFrames(1);
  }
}

TEST_F(BoardRendererTest, CoveredBlocksAreLeftOutAndReservedOnesDrawn) {
  LevelRecipe level;
  level.Cols = 4;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 1}, {1, 0, 1, 1, 1}, {2, 0, 1, 1, 1}, {3, 0, 1, 1, 1}};
  // Position, size and, as the last number, the counter. Two cells wide from x = 2, it covers the
  // blocks of cells 2 and 3.
  level.Biscuits = {{2, 0, 2, 1, -1, 3}};
  Core::GameSessionController& s = StartSession(level);
  ASSERT_EQ(s.Board().QueryBlock(GridCoord(2, 0))->State, Core::BlockState::CoveredByUnlockMask);
  // A reserved block is still standing on the board. It has to stay visible until it is removed,
  // unlike a covered one, which the biscuit hides.
  ASSERT_TRUE(s.Board().ReserveCell(GridCoord(0, 0), false));
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  EXPECT_EQ(r->CurrentVertexCount(), 16);  // cells 0 and 1, shadow and block each
  const std::vector<Quad> quads = Quads(r);
  // Two shadows come first, so quads 2 and 3 are the blocks of cells 0 and 1.
  EXPECT_NEAR(quads[2].Cx, CellWorld(0, 0).X, kTol);
  EXPECT_NEAR(quads[3].Cx, CellWorld(1, 0).X, kTol);
}

TEST_F(BoardRendererTest, TintsFollowMysteryMasksTheSuperPigSelectionAndInvincibility) {
  LevelRecipe level;
  level.Cols = 4;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 4}, {1, 0, 1, 1, 5}, {2, 0, 1, 1, 6}, {3, 0, 1, 1, 7}};
  level.MysteryMasks = {{1, 0, 1, 1, 0}};
  level.Biscuits = {{3, 0, 1, 1, -1, 2}};
  Core::GameSessionController& s = StartSession(level);
  // Set before the binding, so the build done there sees it. The field is not among the changes
  // listed in the trigger test below, and writing it alone should not be relied on to redraw the
  // board.
  s.Board().QueryBlock(GridCoord(2, 0))->ReviveInvincible = true;
  // A block under a live cover that is not itself marked covered (as a refill could leave it).
  s.Board().QueryBlock(GridCoord(3, 0))->State = Core::BlockState::Idle;
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);

  auto blockGreys = [&] {
    std::vector<int> g;
    const std::vector<Quad> q = Quads(r);
    // Blocks fill the second half of the list. This holds because the shadow picture is present
    // here, which gives every drawn block a shadow of its own.
    for (std::size_t i = q.size() / 2; i < q.size(); ++i) g.push_back(q[i].Grey);
    return g;
  };
  EXPECT_EQ(blockGreys(), (std::vector<int>{255, 255, 190, 255}));
  // The masked block shows the mystery picture whatever its colour.
  const std::vector<Quad> quads = Quads(r);
  // Quad 5 is cell 1 after four shadows. Its own colour 5 would start at (10, 64) in the atlas,
  // not at (64, 0).
  EXPECT_FLOAT_EQ(quads[5].UvMin.X, 64.0f / 256.0f);
  EXPECT_FLOAT_EQ(quads[5].UvMin.Y, 0.0f);

  s.SandboxPropsUnlocked = true;
  s.Props[static_cast<int>(Core::PropType::SuperPig)].Count = 5;
  ASSERT_TRUE(s.TryUseOrToggleProp(Core::PropType::SuperPig, false));
  StepFrames(1);  // the change test sees the new selection at once
  // While the prop is being aimed, the masked block and the one under the live cover drop to 120.
  // The invincible block keeps its 190 and the plain one its 255, so the two tints do not
  // multiply.
  EXPECT_EQ(blockGreys(), (std::vector<int>{255, 120, 190, 120}));

  s.CancelActivePropSelection();
  StepFrames(1);
  EXPECT_EQ(blockGreys(), (std::vector<int>{255, 255, 190, 255}));
}

TEST_F(BoardRendererTest, EmptyBoardGivesEmptyMeshAndNoOverlays) {
  LevelRecipe level;
  level.Cols = 3;
  level.Rows = 3;
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  EXPECT_EQ(r->CurrentVertexCount(), 0);
  // The index list has to be emptied along with the vertices, since an index left behind would
  // point past the end of the vertex list.
  EXPECT_TRUE(r->PixelMesh()->Indices.empty());
  EXPECT_EQ(r->OverlayRoot()->ChildCount(), 0);
}

TEST_F(BoardRendererTest, MissingPicturesLeaveOutWhatTheyDraw) {
  auto art = ViewTesting::FullTestArt();
  art.erase("像素块阴影");
  art.erase(BlockName(2));
  InstallArt(art);
  LevelRecipe level;
  level.Cols = 2;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 1}, {1, 0, 1, 1, 2}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  // No shadows at all, and no block quad for the colour the manifest lacks.
  ASSERT_EQ(r->CurrentVertexCount(), 4);
  // With no shadow quads the first quad is already a block, and it has to be the one whose picture
  // exists. The other cell is left out instead of borrowing a different picture.
  EXPECT_NEAR(Quads(r)[0].Cx, CellWorld(0, 0).X, kTol);
}

// A board above 8,191 cells needs more than 65,535 vertices: 16-bit indices would wrap and
// draw the lower rows with the upper rows' corners. Level files are refused long before that
// size, so the board is launched straight from a description here.
TEST_F(BoardRendererTest, LargeBoardsKeepEveryIndexAndReuseTheGrownBuffers) {
  // A tiny level serves only to get a running session, whose board is then replaced by the big
  // one.
  LevelRecipe small;
  small.Blocks = {{0, 0, 1, 1, 1}};
  Core::GameSessionController& s = StartSession(small);
  Core::LevelConfigData big;
  big.BoardCols = 100;
  big.BoardRows = 100;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      Core::PixelBlockConfig b;
      b.X = x;
      b.Y = y;
      // Keeps the colour within the palette indices 0 to 21.
      b.Color = (x + y) % 22;
      big.NormalPixels.push_back(b);
    }
  }
  // The board is replaced before the renderer is bound, so the transform is made for 100 by 100
  // cells and not for the small level.
  s.Board().LaunchLevel(big);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);

  const Engine::Mesh& mesh = *r->PixelMesh();
  // 10,000 cells, each with a shadow and a block: 20,000 quads, so 80,000 vertices and 120,000
  // indices.
  ASSERT_EQ(mesh.Vertices.size(), 80000u);
  ASSERT_EQ(mesh.Indices.size(), 120000u);
  EXPECT_TRUE(mesh.IsValid());
  const std::vector<std::uint32_t> last(mesh.Indices.end() - 6, mesh.Indices.end());
  // The last of 20,000 quads starts at 4 x 19,999 = 79,996. Cut to 16 bits that number would be
  // 14,460, a corner somewhere in the shadows.
  EXPECT_EQ(last, (std::vector<std::uint32_t>{79996, 79997, 79998, 79996, 79998, 79999}));
  // The last quad is the block of cell (99, 0): the lowest row, drawn last.
  const Quad q = Quads(r).back();
  EXPECT_NEAR(q.Cx, CellWorld(99, 0).X, kTol);
  EXPECT_NEAR(q.Cy, CellWorld(99, 0).Y, kTol);

  const std::size_t vcap = r->VertexCapacity();
  const std::size_t icap = r->IndexCapacity();
  // Equal capacities alone could also come from a new buffer of the same size. The address of the
  // data shows that the rebuild refills the old storage.
  const Engine::Vector3* data = mesh.Vertices.data();
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(5, 5), false));
  StepFrames(1);
  // One block less means one shadow and one block quad less, which is 8 vertices. The mesh
  // reference taken above is still used here, so a rebuild must fill the same Mesh object and not
  // put a new one in its place.
  EXPECT_EQ(mesh.Vertices.size(), 79992u);
  EXPECT_EQ(r->VertexCapacity(), vcap);
  EXPECT_EQ(r->IndexCapacity(), icap);
  EXPECT_EQ(mesh.Vertices.data(), data);
}

TEST_F(BoardRendererTest, SmallBoardsNeverGrowTheInitialBuffers) {
  LevelRecipe level;
  level.Cols = 32;
  level.Rows = 32;  // exactly 1,024 cells: the buffers' initial room
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) level.Blocks.push_back({x, y, 1, 1, 3});
  }
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  // Room for 1,024 cells before anything is bound: 8 vertices and 12 indices for each, shadow and
  // block together.
  EXPECT_EQ(r->VertexCapacity(), 8192u);
  EXPECT_EQ(r->IndexCapacity(), 12288u);
  BindLayout(r, s);
  EXPECT_EQ(r->CurrentVertexCount(), 8192);
  // Forces three full rebuilds. One that appended without clearing first would need 16,384
  // vertices on the first round and show up as a grown buffer.
  for (int i = 0; i < 3; ++i) {
    s.Board().IsDirty = true;
    StepFrames(1);
  }
  EXPECT_EQ(r->VertexCapacity(), 8192u);
  EXPECT_EQ(r->IndexCapacity(), 12288u);
}

// ---------------------------------------------------------------------------------------------
// The change test

TEST_F(BoardRendererTest, RebuildsOnEachTriggerAndOnlyThen) {
  LevelRecipe level;
  level.Cols = 4;
  level.Rows = 2;
  level.Blocks = {{0, 0, 1, 1, 1}, {1, 0, 1, 1, 1}, {2, 0, 1, 1, 2}};
  level.Keys = {{3, 1, 1, 1, 2}};
  Core::GameSessionController& s = StartSession(level);
  s.SandboxPropsUnlocked = true;
  s.Props[static_cast<int>(Core::PropType::SuperPig)].Count = 5;
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  Core::BoardModel& board = s.Board();

  // One way to make the board differ from what was last drawn. CountAlone marks a change that must
  // leave both the dirty flag and the topology version untouched.
  struct Trigger {
    const char* Name;
    std::function<void()> Apply;
    bool CountAlone = false;
  };
  // The entries run in order on the same session and their effects add up: the selection has to be
  // made before it can be dropped.
  const std::vector<Trigger> triggers{
      {"dirty flag", [&] { board.IsDirty = true; }},
      {"topology version", [&] { board.MarkTopologyDirty(); }},
      // A block added without touching the flag or the version: only the count changes.
      {"remaining count", [&] { board.AddBlock(GridCoord(3, 0), 4); }, true},
      {"selection prop", [&] { s.TryUseOrToggleProp(Core::PropType::SuperPig, false); }},
      {"selection dropped", [&] { s.CancelActivePropSelection(); }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.Name);
    // The key serves as a probe. A rebuild destroys all overlays and makes new ones under the same
    // names, so a handle to the old object dies exactly when a rebuild has happened. For the same
    // reason it is looked up again for every trigger.
    Engine::Ref<Engine::GameObject> key = Child(r->OverlayRoot(), "Key_1");
    ASSERT_TRUE(key.Alive());
    // Quiet frames first: a renderer that rebuilt on every frame would pass the checks after the
    // change but fail here.
    StepFrames(2);
    EXPECT_TRUE(key.Alive()) << "rebuilt without a change";
    const int topology = board.TopologyVersion();
    t.Apply();
    if (t.CountAlone) {
      // Shows that neither of the other two signals was given, so the rebuild that follows can
      // only come from comparing the number of blocks.
      ASSERT_FALSE(board.IsDirty);
      ASSERT_EQ(board.TopologyVersion(), topology);
    }
    StepFrames(1);
    EXPECT_FALSE(key.Alive()) << "not rebuilt";
    EXPECT_FALSE(board.IsDirty);
  }
  EXPECT_EQ(r->CurrentVertexCount(), 32);  // the added block is drawn
}

TEST_F(BoardRendererTest, RemovingABlockRedrawsTheBoardOnTheNextFrame) {
  LevelRecipe level;
  level.Cols = 3;
  level.Rows = 1;
  level.Blocks = {{0, 0, 1, 1, 1}, {1, 0, 1, 1, 1}, {2, 0, 1, 1, 1}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  ASSERT_EQ(r->CurrentVertexCount(), 24);
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(1, 0), false));
  // Removing a cell changes the board at once but not the mesh, which stays at 3 x 8 vertices
  // until the next frame step brings it to 16.
  EXPECT_EQ(r->CurrentVertexCount(), 24);
  StepFrames(1);
  EXPECT_EQ(r->CurrentVertexCount(), 16);
  EXPECT_FALSE(s.Board().IsDirty);
}

// ---------------------------------------------------------------------------------------------
// Overlays

TEST_F(BoardRendererTest, KeysAreScaledByTheirShorterSideAndTintedByColour) {
  LevelRecipe level;
  level.Cols = 10;
  level.Rows = 8;
  level.Blocks = {{9, 7, 1, 1, 0}};
  level.Keys = {{0, 0, 1, 1, 2}, {2, 0, 2, 1, -1}, {5, 0, 2, 2, 3}, {0, 2, 3, 5, 4}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);

  // Expected scale per key, in recipe order. The values fit 0.7 per cell of the shorter side with
  // a floor of 1: the 2 by 1 key has shorter side 1 and stays at 1, 2 by 2 gives 1.4, and 3 by 5
  // gives 2.1.
  const std::vector<float> factor{1.0f, 1.0f, 1.4f, 2.1f};
  const auto& keys = s.Board().Keys();
  ASSERT_EQ(keys.size(), 4u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Core::KeyPixelModel& k = *keys[i];
    SCOPED_TRACE("key " + std::to_string(k.Id));
    Engine::GameObject* go = Child(r->OverlayRoot(), "Key_" + std::to_string(k.Id));
    ASSERT_NE(go, nullptr);
    const Float2 p = FootprintWorld(k.X, k.Y, k.Width, k.Height);
    EXPECT_NEAR(go->WorldPosition().X, p.X, kTol);
    EXPECT_NEAR(go->WorldPosition().Y, p.Y, kTol);
    EXPECT_FLOAT_EQ(go->WorldPosition().Z, 0.0f);
    EXPECT_NEAR(go->LocalScale().X, factor[i] * _bt.Scale, kTol);
    EXPECT_NEAR(go->LocalScale().Y, factor[i] * _bt.Scale, kTol);
    EXPECT_FLOAT_EQ(go->LocalScale().Z, 1.0f);
    Engine::SpriteRenderer* sr = Renderer(go);
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->SortingOrder, 25);
    EXPECT_EQ(sr->Sprite->Name, "KX_棋盘模块_钥匙1_1");
    EXPECT_EQ(sr->Material, AtlasRegistry::Instance().UnlitSpriteMaterial());
    // A negative colour means the key has none. It is drawn white, which leaves the picture
    // untinted, and the palette is not asked.
    if (k.Color < 0) {
      EXPECT_EQ(sr->Color, Engine::Color::White());
    } else {
      const Core::PaletteColorEntry& e = GamePalette::Get(k.Color);
      EXPECT_EQ(sr->Color.R8(), e.R);
      EXPECT_EQ(sr->Color.G8(), e.G);
      EXPECT_EQ(sr->Color.B8(), e.B);
      EXPECT_FLOAT_EQ(sr->Color.A, 1.0f);
    }
  }

  // A freed key is not drawn.
  keys[0]->Freed = true;
  // Freed is written directly on the model here, so the flag is raised by hand to have the next
  // frame rebuild.
  s.Board().IsDirty = true;
  StepFrames(1);
  EXPECT_EQ(Child(r->OverlayRoot(), "Key_1"), nullptr);
  EXPECT_NE(Child(r->OverlayRoot(), "Key_2"), nullptr);
}

TEST_F(BoardRendererTest, PipesShowBodyHeadMuzzleAndTheirContent) {
  LevelRecipe level;
  level.Cols = 8;
  level.Rows = 6;
  level.Blocks = {{7, 5, 1, 1, 0}};
  // A pipe is x, y, size and a queue of stages, each a colour and a count. The first pipe shows
  // its first stage's colour 3 but counts the whole queue, 5 + 7 = 12.
  level.Pipes = {{1, 1, 2, {{3, 5}, {4, 7}}}, {5, 1, 2, {{6, 0}}}, {5, 4, 1, {{-1, 2}}}};
  Core::GameSessionController& s = StartSession(level);
  const auto& pipes = s.Board().Pipes();
  ASSERT_EQ(pipes.size(), 3u);
  ASSERT_TRUE(pipes[0]->Alive);
  ASSERT_FALSE(pipes[1]->Alive);  // an empty queue: dead from the start
  ASSERT_TRUE(pipes[2]->Alive);
  ASSERT_LT(pipes[2]->CurrentStageColor(), 0);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);

  const Core::PipeModel& pipe = *pipes[0];
  const std::string id = std::to_string(pipe.Id);
  const Float2 p = BoardLayoutMath::PipeLocalPos(_bt, pipe.X, pipe.Y, pipe.Width) + kOrigin;
  // The 2 is this pipe's width in cells, so a cell step of 115 would give a factor of 1. The
  // offsets of head, muzzle and digits are multiplied by it as well, which keeps the parts
  // together at any board scale.
  const float ps = _bt.LayoutPx.StepPx.X * 2.0f / 230.0f;
  const std::string n = GamePalette::GetName(3);

  struct Part {
    std::string Name, Sprite;
    float Dy;
    int Order;
  };
  const std::vector<Part> parts{{"PipeBody_" + id, "像素火山4x4_" + n + "_身", 0.0f, 26},
                                {"PipeHead_" + id, "像素火山4x4_" + n + "_头", 18.0f * ps, 27},
                                {"PipeMuzzle_" + id, "像素火山4x4_" + n + "_炮口", -22.0f * ps, 28}};
  for (const Part& part : parts) {
    SCOPED_TRACE(part.Name);
    Engine::GameObject* go = Child(r->OverlayRoot(), part.Name);
    ASSERT_NE(go, nullptr);
    EXPECT_NEAR(go->WorldPosition().X, p.X, kTol);
    EXPECT_NEAR(go->WorldPosition().Y, p.Y + part.Dy, kTol);
    EXPECT_NEAR(go->LocalScale().X, ps, kTol);
    EXPECT_EQ(Renderer(go)->SortingOrder, part.Order);
    EXPECT_EQ(Renderer(go)->Sprite->Name, part.Sprite);
  }
  Engine::GameObject* digits = Child(r->OverlayRoot(), "PipeDigits_" + id);
  ASSERT_NE(digits, nullptr);
  EXPECT_NEAR(digits->WorldPosition().Y, p.Y - 10.0f * ps, kTol);
  ASSERT_EQ(digits->ChildCount(), 2);  // "12"
  const float ds = 0.9f * _bt.Scale;
  EXPECT_EQ(Renderer(digits->GetChild(0))->Sprite->Name, "数字_1");
  EXPECT_EQ(Renderer(digits->GetChild(1))->Sprite->Name, "数字_2");
  // Digits stand 30 units apart around the middle, so two of them lie at -15 and 15 before
  // scaling.
  EXPECT_NEAR(digits->GetChild(0)->LocalPosition().X, -15.0f * ds, kTol);
  EXPECT_NEAR(digits->GetChild(1)->LocalPosition().X, 15.0f * ds, kTol);
  EXPECT_NEAR(digits->GetChild(0)->LocalScale().X, ds, kTol);
  EXPECT_EQ(Renderer(digits->GetChild(0))->SortingOrder, 30);

  // The dead pipe draws nothing; the colourless one draws in the fallback colour.
  EXPECT_EQ(Child(r->OverlayRoot(), "PipeBody_" + std::to_string(pipes[1]->Id)), nullptr);
  EXPECT_EQ(Child(r->OverlayRoot(), "PipeDigits_" + std::to_string(pipes[1]->Id)), nullptr);
  Engine::GameObject* grey = Child(r->OverlayRoot(), "PipeBody_" + std::to_string(pipes[2]->Id));
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(Renderer(grey)->Sprite->Name, "像素火山4x4_" + GamePalette::GetName(20) + "_身");
  // Body, head, muzzle and digits for each of the two live pipes.
  EXPECT_EQ(r->OverlayRoot()->ChildCount(), 8);
}

TEST_F(BoardRendererTest, PipeBodyFallsBackToTheBlockPicture) {
  auto art = ViewTesting::FullTestArt();
  const std::string n = GamePalette::GetName(3);
  art.erase("像素火山4x4_" + n + "_身");
  art.erase("像素火山4x4_" + n + "_头");
  art.erase("像素火山4x4_" + n + "_炮口");
  InstallArt(art);
  LevelRecipe level;
  level.Cols = 4;
  level.Rows = 4;
  level.Pipes = {{1, 1, 2, {{3, 5}}}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  const std::string id = std::to_string(s.Board().Pipes()[0]->Id);
  // Only the body has a substitute. Head and muzzle are simply left out when their pictures are
  // missing, while the counter stays, so the pipe remains readable.
  EXPECT_EQ(ChildNames(r->OverlayRoot()), (std::vector<std::string>{"PipeBody_" + id, "PipeDigits_" + id}));
  EXPECT_EQ(Renderer(Child(r->OverlayRoot(), "PipeBody_" + id))->Sprite->Name, "像素块_" + n);
}

TEST_F(BoardRendererTest, BiscuitsCoverTheirFootprintAndCountDown) {
  LevelRecipe level;
  level.Cols = 6;
  level.Rows = 4;
  level.Blocks = {{0, 0, 1, 1, 1}, {1, 1, 1, 1, 1}};
  level.Biscuits = {{1, 1, 3, 2, -1, 7}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  const Core::UnlockMaskModel& m = *s.Board().BiscuitMasks()[0];
  const std::string id = std::to_string(m.Id);
  const Float2 p = FootprintWorld(1, 1, 3, 2);

  Engine::GameObject* go = Child(r->OverlayRoot(), "Biscuit_" + id);
  ASSERT_NE(go, nullptr);
  EXPECT_NEAR(go->WorldPosition().X, p.X, kTol);
  EXPECT_NEAR(go->WorldPosition().Y, p.Y, kTol);
  // The 100 x 50 picture stretched over three by two cells plus 2 % and 5 %.
  EXPECT_NEAR(go->LocalScale().X, _bt.LayoutPx.StepPx.X * 3.0f * 1.02f / 100.0f, kTol);
  // The picture is stretched separately in x and y. Each factor is the wanted size divided by the
  // picture's size, so the proportions follow the footprint and not the picture.
  EXPECT_NEAR(go->LocalScale().Y, _bt.LayoutPx.StepPx.Y * 2.0f * 1.05f / 50.0f, kTol);
  EXPECT_EQ(Renderer(go)->SortingOrder, 32);
  Engine::GameObject* digits = Child(r->OverlayRoot(), "BiscuitDigits_" + id);
  ASSERT_NE(digits, nullptr);
  EXPECT_NEAR(digits->WorldPosition().X, p.X, kTol);
  ASSERT_EQ(digits->ChildCount(), 1);
  EXPECT_EQ(Renderer(digits->GetChild(0))->Sprite->Name, "数字_7");
  // The counter shrinks with the board but not below 0.45: at a board scale of 0.3 the product
  // would be 0.33, and 0.45 is used.
  EXPECT_NEAR(digits->GetChild(0)->LocalScale().X, std::max(0.45f, 1.1f * _bt.Scale), kTol);
  EXPECT_EQ(Renderer(digits->GetChild(0))->SortingOrder, 35);

  // A removal anywhere counts the biscuit down, and the counter follows.
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(0, 0), false));
  StepFrames(1);
  // The rebuild replaced the overlay objects, so the pointer from before the frame must not be
  // used again.
  digits = Child(r->OverlayRoot(), "BiscuitDigits_" + id);
  ASSERT_NE(digits, nullptr);
  EXPECT_EQ(Renderer(digits->GetChild(0))->Sprite->Name, "数字_6");
}

TEST_F(BoardRendererTest, BiscuitFallsBackToItsSecondPictureAndWithoutEitherDrawsNothing) {
  auto art = ViewTesting::FullTestArt();
  art.erase("KX_棋盘模块_障碍物_饼干");
  InstallArt(art);
  LevelRecipe level;
  level.Cols = 4;
  level.Rows = 2;
  level.Biscuits = {{0, 0, 2, 2, -1, 3}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  const std::string id = std::to_string(s.Board().BiscuitMasks()[0]->Id);
  Engine::GameObject* go = Child(r->OverlayRoot(), "Biscuit_" + id);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(Renderer(go)->Sprite->Name, "KX_棋盘模块_饼干3x6");
  EXPECT_NEAR(go->LocalScale().X, _bt.LayoutPx.StepPx.X * 2.0f * 1.02f / 90.0f, kTol);

  // The old scene is taken down before the next one is built; assigning the new one directly would
  // construct it while the first still existed. The renderer in r goes with the old scene, which
  // is why it is made again below.
  _scene.reset();
  _scene = std::make_unique<Engine::Scene>();
  art.erase("KX_棋盘模块_饼干3x6");
  InstallArt(art);
  r = MakeRenderer();
  BindLayout(r, s);
  EXPECT_EQ(r->OverlayRoot()->ChildCount(), 0);  // not even the counter
}

TEST_F(BoardRendererTest, GiftBoxesShowBoxBowSwatchAndCounter) {
  LevelRecipe level;
  level.Cols = 10;
  level.Rows = 6;
  level.Blocks = {{9, 5, 1, 1, 5}};
  // Position, size, colour and counter. Colour 30 lies outside the palette on purpose, and 120
  // gives a counter of three digits.
  level.GiftBoxes = {{1, 1, 2, 2, 5, 4}, {5, 1, 3, 2, 30, 120}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindUnitScale(r, s);
  const auto& boxes = s.Board().GiftBoxMasks();
  ASSERT_EQ(boxes.size(), 2u);
  // The board keeps the colour as given, so it is the renderer that has to cope with a value out
  // of range.
  ASSERT_EQ(boxes[1]->Color, 30);

  const float sx = _bt.LayoutPx.StepPx.X;
  const float sy = _bt.LayoutPx.StepPx.Y;
  for (const Core::UnlockMaskModel* m : boxes) {
    const std::string id = std::to_string(m->Id);
    SCOPED_TRACE("box " + id);
    const Float2 p = FootprintWorld(m->X, m->Y, m->Width, m->Height);
    // The box overlaps its cells slightly, by 4 % in width and 8 % in height. Bow, swatch and
    // digits are placed relative to this enlarged size.
    const float bx = sx * static_cast<float>(m->Width) * 1.04f;
    const float by = sy * static_cast<float>(m->Height) * 1.08f;

    Engine::GameObject* box = Child(r->OverlayRoot(), "GiftBox_" + id);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->WorldPosition().X, p.X, kTol);
    EXPECT_NEAR(box->LocalScale().X, bx / 120.0f, kTol);
    EXPECT_NEAR(box->LocalScale().Y, by / 110.0f, kTol);
    EXPECT_EQ(Renderer(box)->SortingOrder, 33);
    const Core::PaletteColorEntry& e = GamePalette::Get(m->Color);  // out of range: the fallback entry
    // The tint goes 45 % of the way from a light grey of 0.85 to the palette colour, so the box
    // stays pale: a channel of 255 gives 0.9175 and a channel of 0 gives 0.4675.
    EXPECT_NEAR(Renderer(box)->Color.R, 0.85f + 0.45f * (e.R / 255.0f - 0.85f), 1e-5f);
    EXPECT_NEAR(Renderer(box)->Color.G, 0.85f + 0.45f * (e.G / 255.0f - 0.85f), 1e-5f);
    EXPECT_NEAR(Renderer(box)->Color.B, 0.85f + 0.45f * (e.B / 255.0f - 0.85f), 1e-5f);

    Engine::GameObject* bow = Child(r->OverlayRoot(), "GiftBow_" + id);
    ASSERT_NE(bow, nullptr);
    // Bow pictures are expected for colours 0 to 21; any higher colour takes bow 0. Box 2, with
    // colour 30, runs through this case.
    const int bowColor = m->Color <= 21 ? m->Color : 0;
    EXPECT_EQ(Renderer(bow)->Sprite->Name, "spine_giftbox__" + std::to_string(bowColor) + "_KX_棋盘模块_礼盒1_蝴蝶结");
    EXPECT_NEAR(bow->WorldPosition().Y, p.Y + 0.14f * by, kTol);
    // The bow follows the shorter side and keeps its proportions. On a box of 200 by 150 it
    // becomes 82.5 units wide, a factor of about 1.03 for the 80 unit picture.
    EXPECT_NEAR(bow->LocalScale().X, std::min(bx, by) * 0.55f / 80.0f, kTol);
    EXPECT_EQ(Renderer(bow)->SortingOrder, 34);

    Engine::GameObject* swatch = Child(r->OverlayRoot(), "GiftSwatch_" + id);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(Renderer(swatch)->Sprite->Name, BlockName(m->Color));
    EXPECT_NEAR(swatch->WorldPosition().X, p.X - 0.18f * bx, kTol);
    EXPECT_NEAR(swatch->WorldPosition().Y, p.Y - 0.18f * by, kTol);
    EXPECT_NEAR(swatch->LocalScale().X, 1.1f, kTol);
    EXPECT_EQ(Renderer(swatch)->SortingOrder, 35);

    Engine::GameObject* digits = Child(r->OverlayRoot(), "GiftDigits_" + id);
    ASSERT_NE(digits, nullptr);
    EXPECT_NEAR(digits->WorldPosition().X, p.X + 0.12f * bx, kTol);
    EXPECT_NEAR(digits->WorldPosition().Y, p.Y - 0.18f * by, kTol);
  }

  // 120 at scale 1: digits 1, 2, 0 at -30, 0 and 30.
  Engine::GameObject* digits = Child(r->OverlayRoot(), "GiftDigits_" + std::to_string(boxes[1]->Id));
  ASSERT_EQ(digits->ChildCount(), 3);
  const std::vector<std::string> names{"数字_1", "数字_2", "数字_0"};
  const std::vector<float> xs{-30.0f, 0.0f, 30.0f};
  for (int i = 0; i < 3; ++i) {
    Engine::GameObject* d = digits->GetChild(i);
    EXPECT_EQ(d->Name(), "d" + std::to_string(i));
    EXPECT_EQ(Renderer(d)->Sprite->Name, names[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(d->LocalPosition().X, xs[static_cast<std::size_t>(i)], kTol);
    EXPECT_FLOAT_EQ(d->LocalPosition().Y, 0.0f);
    EXPECT_EQ(Renderer(d)->SortingOrder, 36);
  }

  // Overlays come in groups: every gift box's parts after the last biscuit, box by box.
  const std::string a = std::to_string(boxes[0]->Id);
  const std::string b = std::to_string(boxes[1]->Id);
  EXPECT_EQ(ChildNames(r->OverlayRoot()),
            (std::vector<std::string>{"GiftBox_" + a, "GiftBow_" + a, "GiftSwatch_" + a, "GiftDigits_" + a,
                                      "GiftBox_" + b, "GiftBow_" + b, "GiftSwatch_" + b, "GiftDigits_" + b}));
}

TEST_F(BoardRendererTest, CountersShowZeroForNegativeValuesAndSkipMissingDigits) {
  auto art = ViewTesting::FullTestArt();
  art.erase("数字_2");
  InstallArt(art);
  LevelRecipe level;
  level.Cols = 6;
  level.Rows = 2;
  level.Biscuits = {{0, 0, 2, 2, -1, 5}, {3, 0, 2, 2, -1, 121}};
  Core::GameSessionController& s = StartSession(level);
  // Written before the binding, so the first build already meets the negative count and has to
  // show a single 0 rather than a minus sign or nothing.
  s.Board().BiscuitMasks()[0]->RemainingCount = -5;
  BoardRenderer* r = MakeRenderer();
  BindUnitScale(r, s);

  Engine::GameObject* zero = Child(r->OverlayRoot(), "BiscuitDigits_" + std::to_string(s.Board().BiscuitMasks()[0]->Id));
  ASSERT_NE(zero, nullptr);
  ASSERT_EQ(zero->ChildCount(), 1);
  EXPECT_EQ(Renderer(zero->GetChild(0))->Sprite->Name, "数字_0");
  EXPECT_FLOAT_EQ(zero->GetChild(0)->LocalPosition().X, 0.0f);

  // "121" without a picture for 2: an empty middle place, the outer digits keep theirs.
  Engine::GameObject* gap = Child(r->OverlayRoot(), "BiscuitDigits_" + std::to_string(s.Board().BiscuitMasks()[1]->Id));
  ASSERT_NE(gap, nullptr);
  // Children are named after their place in the number, not after their position in the child
  // list. The second child is therefore d2, and the missing d1 shows where the gap is.
  EXPECT_EQ(ChildNames(gap), (std::vector<std::string>{"d0", "d2"}));
  const float ds = 1.1f;
  EXPECT_NEAR(gap->GetChild(0)->LocalPosition().X, -30.0f * ds, kTol);
  EXPECT_NEAR(gap->GetChild(1)->LocalPosition().X, 30.0f * ds, kTol);
}

TEST_F(BoardRendererTest, GroupsComeInOrderKeysPipesBiscuitsGiftBoxes) {
  LevelRecipe level;
  level.Cols = 12;
  level.Rows = 8;
  level.Blocks = {{11, 7, 1, 1, 1}};
  level.GiftBoxes = {{8, 0, 2, 2, 1, 2}};
  level.Biscuits = {{4, 0, 2, 2, -1, 2}};
  level.Pipes = {{0, 4, 2, {{2, 3}}}};
  level.Keys = {{6, 6, 1, 1, 2}};
  Core::GameSessionController& s = StartSession(level);
  BoardRenderer* r = MakeRenderer();
  BindLayout(r, s);
  std::vector<std::string> prefixes;
  // Keeps the part before the first underscore, so Key_1 becomes Key and the ids do not matter.
  for (const std::string& n : ChildNames(r->OverlayRoot())) prefixes.push_back(n.substr(0, n.find('_')));
  EXPECT_EQ(prefixes, (std::vector<std::string>{"Key", "PipeBody", "PipeHead", "PipeMuzzle", "PipeDigits", "Biscuit",
                                                "BiscuitDigits", "GiftBox", "GiftBow", "GiftSwatch", "GiftDigits"}));
  // A rebuild replaces every overlay rather than adding to them.
  s.Board().IsDirty = true;
  StepFrames(2);
  // One key, four pipe parts, two biscuit parts and four gift box parts. Adding to the old
  // overlays would give 22.
  EXPECT_EQ(r->OverlayRoot()->ChildCount(), 11);
}

}  // namespace
}  // namespace Brindlemoor::Presentation

namespace Brindlemoor::Presentation {
namespace {

// The game's own generated art, a board with every element kind, the train strip and effects in
// flight, drawn through the real camera and renderer and saved for a person to look at.
class BoardScreenshotTest : public ::testing::Test {
 protected:
  // Cached files and atlases may come from another test's resource folder, so both are dropped
  // before the application starts on the generated art.
  void SetUp() override {
    Engine::ApplicationOptions o = Brindlemoor::Testing::HeadlessGameOptions(_store.Path(), BRINDLEMOOR_RESOURCE_DIR);
    o.OpenAudio = false;
    Engine::Resources::ClearCache();
    AtlasRegistry::ResetInstance();
    _app = std::make_unique<Engine::Application>(o);
    ASSERT_TRUE(_app->Ok()) << _app->InitError();
    _scene = std::make_unique<Engine::Scene>();
  }
  // The scene goes first because its views hold pointers to the session, then the session, which
  // was built on a reference to the level store, then the store and the application. GoogleTest
  // also calls this when SetUp fails, and resetting an empty pointer does nothing.
  void TearDown() override {
    _scene.reset();
    _session.reset();
    _levels.reset();
    _app.reset();
    AtlasRegistry::ResetInstance();
    Engine::Resources::ClearCache();
  }

  // The level as the only level of group 11, started.
  Core::GameSessionController& StartLevel(const LevelRecipe& level) {
    // The store is kept in a member because the session receives it by reference and must not
    // outlive it.
    _levels = std::make_unique<Core::ZipLevelStore>(Playthrough::BuildGroup11Bundle({level}));
    _session = std::make_unique<Core::GameSessionController>(*_levels, nullptr, 1);
    _session->StartLevel(11, 1);
    return *_session;
  }

  // The game's camera over the 1080x1920 design screen.
  static void MakeCamera() {
    Engine::GameObject* cam = Engine::GameObject::Create("Main Camera");
    // Centred on the design screen, with 960 as half the visible height, so the view spans y from
    // 0 to 1920. In a 540 by 960 window one pixel is two world units.
    cam->SetWorldPosition(Vector3(540.0f, 960.0f, -100.0f));
    Engine::Camera* camera = cam->AddComponent<Engine::Camera>();
    camera->OrthographicSize = 960.0f;
    camera->BackgroundColor = Engine::Color::FromBytes(223, 202, 191);
  }

  ::Brindlemoor::Testing::ScratchFolder _store;
  std::unique_ptr<Engine::Application> _app;
  std::unique_ptr<Engine::Scene> _scene;
  std::unique_ptr<Core::ZipLevelStore> _levels;
  std::unique_ptr<Core::GameSessionController> _session;
};

TEST_F(BoardScreenshotTest, EveryElementKindOnTheGeneratedArt) {
  AtlasRegistry::Instance().EnsureInitialized();
  if (AtlasRegistry::Instance().Entries().empty()) GTEST_SKIP() << "no generated art in " << BRINDLEMOOR_RESOURCE_DIR;

  LevelRecipe level;
  level.Cols = 14;
  level.Rows = 12;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 14; ++x) {
      // Leaves the top right 3 by 3 corner free for the two keys, and the square from (1, 8) to
      // (2, 9) free for the pipe.
      const bool keyCorner = x >= 11 && y >= 9;
      const bool pipeSquare = x >= 1 && x <= 2 && y >= 8 && y <= 9;
      // Colours come in patches two cells wide and three high, from 0 up to 6 + 3 = 9, so
      // neighbouring patches can be told apart in the picture.
      if (!keyCorner && !pipeSquare) level.Blocks.push_back({x, y, 1, 1, (x / 2 + y / 3) % 22});
    }
  }
  level.MysteryMasks = {{5, 5, 3, 3, 0}};
  level.GiftBoxes = {{9, 1, 2, 2, 3, 4}};
  level.Biscuits = {{1, 1, 3, 2, -1, 12}};
  level.Keys = {{11, 9, 1, 1, 3}, {12, 10, 2, 2, -1}};
  level.Pipes = {{1, 8, 2, {{6, 5}, {2, 3}}}};
  level.Units = {{0, 0, 9, 1, false}};
  Core::GameSessionController& s = StartLevel(level);
  MakeCamera();

  TrainView* train = Engine::GameObject::Create("TrainView")->AddComponent<TrainView>();
  train->BuildVisuals(&s, 872.0f);
  BoardRenderer* board = Engine::GameObject::Create("BoardRenderer")->AddComponent<BoardRenderer>();
  const Core::BoardTransform bt =
      BoardLayoutMath::BuildPixelBoardTransform(12, 14, 886.0f, 668.88f, 886.0f, 668.88f, &s.Art());
  board->Bind(&s, bt, kOrigin);
  for (int i = 0; i < 11; ++i) s.Trains().LoadOneBlock();  // one carriage full, one half
  s.Board().QueryBlock(GridCoord(0, 11))->ReviveInvincible = true;

  // Effects caught in flight: a key on its way to the warehouse, a pipe refill, a barrage.
  Core::KeyLockMatchRequest req;
  // The flight starts from the cell of the first key in the recipe, and the refill below names the
  // id of the pipe really on the board.
  req.X = 11;
  req.Y = 9;
  req.Width = 1;
  req.Height = 1;
  board->PlayKeyFlyAnim(req, Vector3(540.0f, 536.0f, 0.0f));
  Core::PipeEmissionEvent ev;
  ev.PipeId = s.Board().Pipes()[0]->Id;
  ev.TargetCoord = GridCoord(4, 10);
  ev.Color = 6;
  board->PlayPipeEmitAnim(ev);
  std::vector<GridCoord> cleared;
  for (int x = 0; x < 14; ++x) cleared.emplace_back(x, 0);
  board->PlaySuperPigBarrage(cleared, 10);
  // The number of frames is part of the reference picture: with more or fewer, the effects would
  // be caught at other places.
  for (int i = 0; i < 8; ++i) _app->StepFrame();

  const std::filesystem::path out = std::filesystem::path(BRINDLEMOOR_RESOURCE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(out);
  // Saved before the comparison, so the picture is there to look at even when it does not match
  // the reference.
  ASSERT_TRUE(_app->SaveScreenshot(out / "board_every_element.png"));
  EXPECT_TRUE(::Brindlemoor::Testing::MatchesReference("board_every_element", ::Brindlemoor::Testing::ViewOf(_app->LastFrame())));
  EXPECT_EQ(_scene->ErrorCount(), 0);

  // Spot checks in window pixels (half the design size; y from the top).
  const Engine::Screenshot shot = _app->Capture();
  // The camera's background colour, 223, 202, 191 and full alpha, packed as red, green, blue,
  // alpha. If one of the two is changed, the other must follow, or the checks below would pass on
  // an empty screen.
  const std::uint32_t background = 0xDFCABFFFu;
  auto pixelAt = [&](Float2 world) {
    // World y grows upwards and picture rows grow downwards, hence the flip: world (540, 536) is
    // pixel (270, 692).
    return shot.At(static_cast<int>(world.X / 2.0f), static_cast<int>((1920.0f - world.Y) / 2.0f));
  };
  // Cell (7, 0) lies under none of the masks, boxes or biscuits of this level, so what is seen
  // there is a block.
  const Float2 block = BoardLayoutMath::GridCellCenterLocal(bt, 7.0f, 0.0f) + kOrigin;
  EXPECT_NE(pixelAt(block), background) << "no block drawn";
  EXPECT_NE(pixelAt(Float2(433.0f, 898.0f)), background) << "no carriage drawn";
  EXPECT_NE(pixelAt(Float2(173.0f, 874.0f)), background) << "no bridge drawn";
}

// The board's blocks and shadows are drawn once into a picture at the window's pixels and that
// picture is shown every frame: it must look as the blocks drawn one by one, and be made again
// on the frame a block goes, at a new window size, and only then.
TEST_F(BoardScreenshotTest, BoardPictureLooksAsTheBlocksDrawnOneByOneAndIsRedrawnOnlyOnChange) {
  AtlasRegistry::Instance().EnsureInitialized();
  if (AtlasRegistry::Instance().Entries().empty()) GTEST_SKIP() << "no generated art in " << BRINDLEMOOR_RESOURCE_DIR;
  LevelRecipe level;
  level.Cols = 10;
  level.Rows = 9;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Leaves diagonal gaps such as (3, 0) and (1, 1), so some shadows fall on open ground. Cell
      // (4, 4), removed further down, gives 12 % 7 = 5 and does hold a block.
      if ((x + 2 * y) % 7 != 3) level.Blocks.push_back({x, y, 1, 1, (x + y) % 22});
    }
  }
  level.MysteryMasks = {{6, 5, 2, 2, 0}};
  level.Keys = {{0, 4, 1, 1, 3}};
  level.Units = {{0, 0, 9, 1, false}};
  Core::GameSessionController& s = StartLevel(level);
  MakeCamera();
  BoardRenderer* board = Engine::GameObject::Create("BoardRenderer")->AddComponent<BoardRenderer>();
  const Core::BoardTransform bt =
      BoardLayoutMath::BuildPixelBoardTransform(9, 10, 886.0f, 668.88f, 886.0f, 668.88f, &s.Art());
  board->Bind(&s, bt, kOrigin);
  Engine::MeshRenderer& mesh = *board->PixelMeshRenderer();
  // The counts below have a meaning only while the mesh is drawn by way of its picture.
  ASSERT_TRUE(mesh.DrawAsPicture);
  _app->SetReadBackEveryFrame(true);

  // Measures the growth of a running total, so drawings made before the step are not counted.
  auto compositions = [](const std::function<void()>& step) {
    const std::uint64_t before = Engine::Renderer2D::CompositionCount();
    step();
    return static_cast<int>(Engine::Renderer2D::CompositionCount() - before);
  };
  auto maxDifference = [](const Engine::Screenshot& a, const Engine::Screenshot& b) {
    // Pictures of different size count as the worst possible difference. This keeps the loop
    // within both buffers, and no tolerance used here would let such a pair pass.
    if (a.Width != b.Width || a.Height != b.Height) return 255;
    int worst = 0;
    for (std::size_t i = 0; i < a.Rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.Rgba[i]) - int(b.Rgba[i])));
    return worst;
  };
  // Takes the same moment of the game with the blocks drawn one by one. The flag is switched back
  // before returning, because the steps and captures that follow rely on the picture.
  auto direct = [&] {
    mesh.DrawAsPicture = false;
    const Engine::Screenshot shot = _app->Capture();
    mesh.DrawAsPicture = true;
    return shot;
  };
  // The software renderer's blends truncate (its fast blender divides by 256, not 255): blended
  // into the picture and out again, a block over its shadow may come out a few steps darker than
  // blended once.
  constexpr int tolerance = 8;

  EXPECT_EQ(compositions([&] { _app->StepFrame(); }), 1);
  EXPECT_EQ(compositions([&] { for (int i = 0; i < 5; ++i) _app->StepFrame(); }), 0) << "redrawn without a change";
  EXPECT_EQ(Engine::Renderer2D::LastStats().Compositions, 0);
  // C++ does not fix which argument is evaluated first. Since direct() restores the flag, both
  // orders compare the same two pictures.
  EXPECT_LE(maxDifference(direct(), _app->Capture()), tolerance);

  // A block taken shows on the next frame; the frames after it reuse the new picture.
  const Float2 gone = BoardLayoutMath::GridCellCenterLocal(bt, 4.0f, 4.0f) + kOrigin;
  const auto pixelAt = [](const Engine::Screenshot& shot, Float2 world, float perUnit) {
    return shot.At(static_cast<int>(world.X * perUnit), static_cast<int>((1920.0f - world.Y) * perUnit));
  };
  // Read before the removal, as the colour to compare against. The factor is half a pixel per
  // world unit, matching a window of half the design size.
  const std::uint32_t before = pixelAt(_app->Capture(), gone, 0.5f);
  ASSERT_TRUE(s.Board().RemoveCell(GridCoord(4, 4), false));
  EXPECT_EQ(compositions([&] { _app->StepFrame(); }), 1);
  // The single drawing counted above must be a partial one: taking one block redraws the area
  // around it and keeps the rest of the picture.
  EXPECT_EQ(Engine::Renderer2D::LastStats().PartCompositions, 1) << "the whole picture drawn again for one block";
  // A copy, because further frames and captures follow before it is compared.
  const Engine::Screenshot partly = _app->LastFrame();
  const std::uint32_t after = pixelAt(_app->LastFrame(), gone, 0.5f);
  EXPECT_NE(after, before) << "the taken block is still shown";
  EXPECT_EQ(after, pixelAt(direct(), gone, 0.5f));
  EXPECT_EQ(compositions([&] { _app->StepFrame(); }), 0);
  EXPECT_LE(maxDifference(direct(), _app->Capture()), tolerance);
  mesh.Picture.reset();
  // With the picture dropped, this capture has to draw all of it afresh. No tolerance is given:
  // both ways pass through the same blending, so a patched picture must match a whole one byte for
  // byte.
  EXPECT_EQ(maxDifference(partly, _app->Capture()), 0) << "the part drawn again differs from a whole drawing";

  // At twice the pixels the picture is made at the new size, as sharp as drawing directly.
  SDL_SetWindowSize(_app->Window(), 1080, 1920);
  EXPECT_EQ(compositions([&] { _app->StepFrame(); }), 1);
  // Stops here if the size was not taken, since the comparison below would then only repeat the
  // one at the old size.
  ASSERT_EQ(Engine::Screen::Width(), 1080) << "the headless window did not take the new size";
  // The new picture is kept as well: the change of size costs one drawing, not one per frame.
  EXPECT_EQ(compositions([&] { _app->StepFrame(); }), 0);
  EXPECT_LE(maxDifference(direct(), _app->Capture()), tolerance);
  EXPECT_EQ(_scene->ErrorCount(), 0);
}

}  // namespace
}  // namespace Brindlemoor::Presentation
