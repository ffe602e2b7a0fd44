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
};

// A 3 x 3 board of colour 1 round one block of colour 2. Five units of colour 2 stand in front
// of columns 1 to 5: parked, they fill the five-slot tray and none can reach its block, so the
// level is lost.
LevelRecipe WalledInLevel();

// The level file text of a recipe.
std::string ToLevelJson(const LevelRecipe& recipe);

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
