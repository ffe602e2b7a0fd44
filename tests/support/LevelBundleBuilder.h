#pragma once

// Small level files and level bundles made in code, for tests and benchmarks.

#include <string>
#include <utility>
#include <vector>

namespace Brindlemoor::Playthrough {

struct LevelRecipe {
  struct Rect {
    int X = 0, Y = 0, W = 1, H = 1, Color = 0;
  };
  struct Cover {
    int X = 0, Y = 0, W = 1, H = 1, Color = -1, Count = 0;
  };
  struct Pipe {
    int X = 0, Y = 0, Width = 1;
    std::vector<std::pair<int, int>> Queue;  // (colour, content)
  };
  struct Unit {
    int Col = 0, Row = 0, Ammo = 0, Color = 0;
    bool Lock = false;
  };

  std::string Name = "test";
  int Cols = 1, Rows = 1;
  int TraySlots = 5;
  std::vector<Rect> Blocks;
  std::vector<Rect> Keys;
  std::vector<Pipe> Pipes;
  std::vector<Rect> MysteryMasks;  // Color unused
  std::vector<Cover> GiftBoxes;
  std::vector<Cover> Biscuits;
  std::vector<Unit> Units;
  std::vector<std::vector<std::pair<int, int>>> LinkedGroups;  // (col, row) cells
  std::vector<std::pair<int, int>> MysteryPigs;
  // When set, the level file's text as it is, in place of the one the fields above make.
  std::string Text;
};

// A 3 x 3 board of colour 1 round one block of colour 2. Five units of colour 2 stand in front
// of columns 1 to 5: parked, they fill the five-slot tray and none can reach its block, so the
// level is lost.
LevelRecipe WalledInLevel();

// The level file text of a recipe.
std::string ToLevelJson(const LevelRecipe& recipe);

// A full side x side board of four colours in vertical stripes (one rectangle a column) and
// `units` units over `columns` columns, colours cycling, their ammunition enough for the board.
LevelRecipe FullBoardLevel(int side, int units, int columns);
// Adds `count` board or warehouse elements of one kind, spread over the board: "keys",
// "giftboxes", "biscuits", "masks" or "rects" (normal blocks) of w x h cells, "pipes" of side w
// with h stages, "links" of w units each, "mysterypigs". False for an unknown kind.
bool AddElements(LevelRecipe& recipe, const std::string& kind, int count, int w, int h);
// A level at every limit of a level file at once: the largest board drawn by the most
// rectangles, the most units in the most columns, every kind of board element at its count,
// the cells they may cover spent on two gift boxes over the board (the dearest to draw), every
// unit linked in pairs and hidden.
LevelRecipe EveryLimitLevel();
// A level text grown to at most `bytes` by copies of `element` put at the front of the board's
// layer ("基本层" or "上一层").
std::string PadLevelJson(const std::string& levelJson, const std::string& layer, const std::string& element,
                         std::size_t bytes);

// A zip archive (entries stored uncompressed) of (name, content) pairs, in order.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries);

struct GroupRecipe {
  int GroupId = 11;
  std::vector<LevelRecipe> Levels;
  std::string SettingsJson = "{}";
};

// A bundle in which each given group lists its levels as "g<group>/level_<n>.json" (n from 1).
// A group not given has no settings file and no list.
std::string BuildBundle(const std::vector<GroupRecipe>& groups);
// Shorthand for a bundle with group 11 only.
std::string BuildGroup11Bundle(const std::vector<LevelRecipe>& levels, const std::string& settingsJson = "{}");

}  // namespace Brindlemoor::Playthrough
