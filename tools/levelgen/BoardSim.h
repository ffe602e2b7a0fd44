#pragma once

#include <vector>

#include "LevelSource.h"

namespace Brindlemoor::LevelGen {

// A plain stand-in for the board's rules, enough to plan a level: which blocks a worker
// can reach now, and the chain a removal sets off (mystery masks revealed by a removal next
// to them, gift boxes and biscuits counting down, the first pipe of the colour refilling
// the emptied cell, keys freed once an open, reachable cell touches them). Timing (the
// refill's invincibility, walking) is left out.
class BoardSim {
 public:
  explicit BoardSim(const LevelSource& level);

  int Cols() const { return _cols; }
  int Rows() const { return _rows; }

  // Blocks a worker could lift now, row by row from the bottom.
  std::vector<int> CarriableCells() const;
  bool IsCarriable(int cell) const;
  int ColorAt(int cell) const { return _block[static_cast<size_t>(cell)]; }

  // Lifts the block of a carriable cell and runs the chain; returns its colour.
  int Remove(int cell);

  int RemainingBlocks() const;
  int RemainingPipeContent() const;
  // Colours that some alive pipe holds in a stage after its current one.
  std::vector<int> LaterPipeStageColors() const;
  bool Cleared() const { return RemainingBlocks() == 0 && RemainingPipeContent() == 0; }

  // Keys whose rectangle touches an empty cell with a way to the border (or the board's
  // edge). A freed key stays freed here; the game hands it to a lock then.
  bool IsKeyFree(size_t key) const;
  size_t KeyCount() const { return _keys.size(); }

 private:
  struct Mask {
    Rect Area;
    bool Alive = true;
  };
  struct Unlock {
    Rect Area;
    bool GiftBox = false;
    int Color = -1;
    int Remaining = 0;
    bool Alive = true;
  };
  struct Pipe {
    int X = 0, Y = 0, Width = 1;
    std::vector<PipeStage> Stages;
    size_t Index = 0;
    int Left = 0;
    bool Alive = false;
    int CurrentColor() const { return Alive ? Stages[Index].Color : -1; }
  };

  bool OnBoard(int x, int y) const { return x >= 0 && y >= 0 && x < _cols && y < _rows; }
  int Index(int x, int y) const { return x + y * _cols; }
  void Footprint(const Rect& r, int delta);
  void RebuildPipeCells();
  void ComputeReach() const;
  bool IsWalkable(int cell) const;
  void Open(Unlock& u);
  void AdvancePipe(Pipe& p, bool consumed);

  int _cols;
  int _rows;
  std::vector<int> _block;
  std::vector<int> _coverCount;
  std::vector<int> _owner;  // mystery mask laid last over the cell, -1 none
  std::vector<int> _pipeCount;
  std::vector<Mask> _masks;
  std::vector<Unlock> _biscuits;
  std::vector<Unlock> _gifts;
  std::vector<Pipe> _pipes;
  std::vector<Rect> _keys;

  mutable std::vector<char> _reach;  // open cell reachable from the border
  mutable bool _reachDirty = true;
};

}  // namespace Brindlemoor::LevelGen
