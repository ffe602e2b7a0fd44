#pragma once

// Small boards written as text for the board tests. Rows are given top row first, as the board
// is drawn; row 0 is the last string. A digit is a normal block of that colour, '.' an empty cell.
// The other records of a level come from support/LevelBuilders.h.

#include <string>
#include <vector>

#include "core/board/BoardModel.h"
#include "core/values/LevelConfigData.h"
#include "support/LevelBuilders.h"

namespace Brindlemoor::Core::BoardText {

inline LevelConfigData Level(const std::vector<std::string>& topDown) {
  LevelConfigData cfg;
  cfg.BoardRows = static_cast<int>(topDown.size());
  cfg.BoardCols = topDown.empty() ? 0 : static_cast<int>(topDown[0].size());
  for (int r = 0; r < cfg.BoardRows; ++r) {
    const std::string& line = topDown[static_cast<std::size_t>(r)];
    const int y = cfg.BoardRows - 1 - r;
    for (int x = 0; x < static_cast<int>(line.size()); ++x) {
      const char ch = line[static_cast<std::size_t>(x)];
      if (ch < '0' || ch > '9') continue;
      cfg.NormalPixels.push_back(Testing::Block(x, y, ch - '0'));
    }
  }
  return cfg;
}

// Block states, top row first: 'I' interactive, 'i' idle, 'R' reserved, 'C' covered by a gift
// box or biscuit, '.' no block.
inline std::vector<std::string> States(const BoardModel& board) {
  std::vector<std::string> out;
  for (int y = board.Rows() - 1; y >= 0; --y) {
    std::string line;
    for (int x = 0; x < board.Cols(); ++x) {
      const BlockModel* b = board.QueryBlock(GridCoord(x, y));
      if (b == nullptr) {
        line += '.';
        continue;
      }
      switch (b->State) {
        case BlockState::Idle: line += 'i'; break;
        case BlockState::Interactive: line += 'I'; break;
        case BlockState::Reserved: line += 'R'; break;
        case BlockState::CoveredByUnlockMask: line += 'C'; break;
        default: line += '?'; break;
      }
    }
    out.push_back(line);
  }
  return out;
}

// Flow distances, top row first: a digit (or letter from 10 on, 'a' = 10), '-' unreachable.
inline std::vector<std::string> Distances(const FlowField& f) {
  std::vector<std::string> out;
  for (int y = f.Rows - 1; y >= 0; --y) {
    std::string line;
    for (int x = 0; x < f.Cols; ++x) {
      const int d = f.GetDist(GridCoord(x, y));
      line += d < 0 ? '-' : d < 10 ? static_cast<char>('0' + d) : static_cast<char>('a' + d - 10);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace Brindlemoor::Core::BoardText
