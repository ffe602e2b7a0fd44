#pragma once

#include <map>
#include <string>
#include <vector>

namespace Brindlemoor::LevelGen {

// One level as its author writes it: a pixel picture with a colour legend, the board
// elements as lines, and either explicit units or the rules to generate them.
// Board coordinates: X the column, Y the row, row 0 the lowest (the picture's last line).

struct Rect {
  int X = 0;
  int Y = 0;
  int Width = 1;
  int Height = 1;
};

struct UnlockCover {
  Rect Area;
  int Color = -1;  // gift box only
  int Count = 0;
};

struct KeySpec {
  Rect Area;
  int Color = -1;
};

struct PipeStage {
  int Color = 0;
  int Hp = 0;
};

struct PipeSpec {
  int X = 0;
  int Y = 0;
  int Width = 1;
  std::vector<PipeStage> Stages;
};

struct UnitPlan {
  bool IsLock = false;
  int Col = 0;
  int Row = 0;
  int Color = 0;
  int Ammo = 0;
};

// A lock the generator inserts into a column of generated units.
struct LockSpec {
  int Col = 0;
  int Row = 0;
  int Color = -1;
};

struct Cell {
  int Col = 0;
  int Row = 0;
};

struct LevelSource {
  std::string FileName;  // source file name, for messages
  std::string Name;
  std::string Difficulty = "普通";
  int TraySlots = 6;
  int Cols = 0;
  int Rows = 0;
  // Colour per cell, index X + Y * Cols; -1 = empty.
  std::vector<int> Pixels;

  std::vector<Rect> MysteryMasks;
  std::vector<UnlockCover> GiftBoxes;
  std::vector<UnlockCover> Biscuits;
  std::vector<KeySpec> Keys;
  std::vector<PipeSpec> Pipes;

  // Explicit units; when empty the generator makes them.
  std::vector<UnitPlan> Units;
  int UnitColumns = 3;
  int Split = 10;  // most ammunition in one generated unit
  // Generated units dealt in runs over the columns without locks (the first column the
  // earliest in the queue) instead of one by one, so most fronts are not yet within reach.
  bool Stack = false;
  // Each generated unit may come up to this many places later in the queue than its blocks
  // come within reach (a fixed pseudo-random draw per unit), so fronts of unreachable colours
  // stand among the rest.
  int Scramble = 0;
  std::vector<LockSpec> Locks;
  // Warehouse cells that get a unit of the colours to come within reach last (the n-th line
  // the n-th latest unit of the queue), pushing the column's units behind it back. Such a unit
  // cannot work until late, so whoever reaches it must decide to park it for a long time to
  // uncover what stands behind: the decision that asks for planning.
  std::vector<Cell> Buried;

  std::vector<Cell> MysteryUnits;
  std::vector<std::vector<Cell>> LinkedGroups;

  int PixelAt(int x, int y) const { return Pixels[static_cast<size_t>(x + y * Cols)]; }
};

// Settings of one level group, from the group's "group.txt".
struct GroupSource {
  int GroupId = 0;
  int InitialIndex = 0;
  int LoopStart = 0;
  int LoopEnd = 0;
  int TrayPropLimit = 1;
  int RandomAlgorithm = 0;
};

// Reads a level source text. Throws std::runtime_error with file and line on a bad line.
LevelSource ParseLevelSource(const std::string& text, const std::string& fileName);
GroupSource ParseGroupSource(const std::string& text, const std::string& fileName);

// Lays a frame of one colour, t cells thick, around the board; the elements move with the
// picture, so their lines keep the picture's own coordinates.
void AddFrame(LevelSource& level, int color, int t);

// The built-in colour letters of the picture legend (palette ids 0..21).
const std::map<char, int>& DefaultLegend();

}  // namespace Brindlemoor::LevelGen
