#pragma once

// Small level files and level bundles made in code, for tests and benchmarks.

#include <string>
#include <utility>
#include <vector>

namespace Brindlemoor::Playthrough {

struct LevelSpec {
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

// The level file text of a spec.
std::string ToLevelJson(const LevelSpec& spec);

// A zip archive (entries stored uncompressed) of (name, content) pairs, in order.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries);

// A bundle whose group 11 lists the given levels as "test/level_N.json" (N from 1); groups 1 and 4
// have no levels. Group 11's settings take `settingsJson` ("{}" for the defaults).
std::string BuildGroup11Bundle(const std::vector<LevelSpec>& levels, const std::string& settingsJson = "{}");

}  // namespace Brindlemoor::Playthrough
