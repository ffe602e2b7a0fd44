#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/GridCoord.h"
#include "core/values/JsonValue.h"

namespace Brindlemoor::Core {

// A rectangle of normal blocks of one colour. The board makes one block per cell; Hp is unused.
struct PixelBlockConfig {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 1;
  std::int32_t Height = 1;
  std::int32_t Color = 0;
  std::int32_t Hp = 1;
};

struct KeyPixelConfig {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 1;
  std::int32_t Height = 1;
  std::int32_t Color = -1;
};

// One stage of a pipe's queue: Hp blocks of one colour.
struct PipeStageConfig {
  std::int32_t Color = 0;
  std::int32_t Hp = 0;
};

// A pipe with a square footprint of Width cells.
struct PipeConfig {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 1;
  std::vector<PipeStageConfig> Queue;
};

struct MysteryMaskConfig {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 1;
  std::int32_t Height = 1;
};

// A gift box (IsGiftBox) or a biscuit, opened after RequiredCount removals.
struct UnlockMaskConfig {
  bool IsGiftBox = false;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 1;
  std::int32_t Height = 1;
  std::int32_t Color = -1;
  std::int32_t RequiredCount = 0;
};

// A warehouse unit: a shooter, or a lock when IsLock.
struct ShooterUnitConfig {
  bool IsLock = false;
  std::int32_t Col = 0;
  std::int32_t Row = 0;
  std::int32_t BulletCount = 0;
  std::int32_t Color = -1;
};

// The description of one level as its file gives it; read-only once built.
class LevelConfigData {
 public:
  // A level asking for a larger board, more warehouse units or more columns than these is
  // refused as broken. Every frame works over the board's cells (the drawing, the paths) and the
  // units (their visuals, the front four of each column drawn), and the game must keep 60
  // frames a second (16.7 ms) on the software renderer at 540x960, where the largest shipped
  // level takes 11 ms mid-play. Measured the same way: a full 48 x 48 board 12.2 ms, 64 x 64
  // 14.1, 96 x 96 20, 1024 x 1024 1.2 s and 1.4 GB; 500 units in 20 columns 11.2 ms, 1000 in 50
  // columns 14; a level at all three caps at once 13.7 ms. The caps leave that margin and stay
  // well above the shipped levels, each of which uses at most half of every cap (tested).
  static constexpr std::int64_t MaxBoardCells = 2304;  // 48 x 48
  static constexpr std::int64_t MaxWarehouseUnits = 500;
  static constexpr std::int64_t MaxWarehouseColumns = 20;

  // Every other kind of element has a limit of its own, refused as broken too. Keys, pipes,
  // gift boxes and biscuits are sprites over the board, drawn every frame at their footprint's
  // size, so a frame costs with their number and far more with the cells they cover. Measured
  // with bench's big-level probe at 540x960 on the software renderer, mid-play, over a full
  // 48 x 48 board and 500 units in 20 columns (2.6 ms a frame alone; the largest shipped level
  // 1.9): 1000 keys of one cell 3.4 ms, of 20 x 20 cells 117; 100 keys of 20 x 20 14 ms, of
  // 10 x 10 5.3; 100 gift boxes of 20 x 20 21 ms, of 10 x 10 7.5, of 7 x 7 5.1; 1000 gift boxes
  // of one cell 8.2 ms; 100 pipes of 7 x 7 3.3 ms. A level at every limit below at once (the
  // cells spent on two gift boxes of 47 x 48 and 47 x 38, every other element of one cell, pipes
  // of 100 stages) 5.9 ms against a floor of 0.77 (a clear, one full-window copy, the present),
  // and it starts in 0.11 s. Every shipped level uses at most half of each limit (tested).
  static constexpr std::int64_t MaxKeys = 100;
  static constexpr std::int64_t MaxPipes = 100;
  static constexpr std::int64_t MaxMysteryMasks = 100;
  static constexpr std::int64_t MaxGiftBoxes = 100;
  static constexpr std::int64_t MaxBiscuits = 100;
  // The footprints of all keys, pipes, masks, gift boxes and biscuits together, in cells (each
  // counted whole, on the board or not): twice a full board, the cost of 100 gift boxes of 7 x 7.
  static constexpr std::int64_t MaxElementCells = 2 * MaxBoardCells;
  // Stages of one pipe: the win test adds up every pipe's stages each frame.
  static constexpr std::int64_t MaxPipeStages = 100;
  // Rectangles of normal blocks: one a cell draws any board; each fills its cells at the start
  // (2304 of 48 x 48 take 5.3 million cell writes).
  static constexpr std::int64_t MaxBlockRects = MaxBoardCells;
  // A unit joins one linked group at most and is hidden once: entries beyond one a unit name no
  // unit of their own, and each is looked up at every start.
  static constexpr std::int64_t MaxLinkedGroups = MaxWarehouseUnits;
  static constexpr std::int64_t MaxLinkedCells = MaxWarehouseUnits;
  static constexpr std::int64_t MaxMysteryPigs = MaxWarehouseUnits;

  std::string LevelName;
  std::string Difficulty = "普通";
  std::int32_t TraySlotCount = 6;
  std::int32_t BoardCols = 1;
  std::int32_t BoardRows = 1;
  std::vector<PixelBlockConfig> NormalPixels;
  std::vector<KeyPixelConfig> Keys;
  std::vector<PipeConfig> Pipes;
  std::vector<MysteryMaskConfig> MysteryMasks;
  std::vector<UnlockMaskConfig> GiftBoxMasks;
  std::vector<UnlockMaskConfig> BiscuitMasks;
  std::vector<ShooterUnitConfig> WarehouseUnits;
  // Warehouse cells (X column, Y row) of each linked group.
  std::vector<std::vector<GridCoord>> LinkedPigGroups;
  // Warehouse cells of the units whose colour is hidden.
  std::vector<GridCoord> MysteryPigs;

  // Reads one level file. Throws FormatError for a syntax error, for a root that is not an
  // object ("Level JSON root is not an object."), and for a level beyond any limit above (the
  // message names the limit), counted before anything is built.
  static LevelConfigData FromJson(std::string_view text);

  // (item 0, item 1) of a list of at least two under key, else (0,0).
  static GridCoord ReadCoord(const JsonMap& obj, std::string_view key);
  // Like ReadCoord, each part at least 1; (1,1) when missing.
  static GridCoord ReadSize(const JsonMap& obj, std::string_view key);
  // The first present of the three count keys, at least 0; 0 when none is present.
  static std::int32_t ReadUnlockCount(const JsonMap& obj);
};

}  // namespace Brindlemoor::Core
