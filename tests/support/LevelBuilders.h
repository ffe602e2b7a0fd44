#pragma once

// Level description records made in code, one call a record, for tests and benchmarks.
// Whatever a builder does not take keeps the record's own default.

#include <utility>
#include <vector>

#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Core::Testing {

inline PixelBlockConfig Block(int x, int y, int color, int w = 1, int h = 1) {
  PixelBlockConfig b;
  b.X = x;
  b.Y = y;
  b.Width = w;
  b.Height = h;
  b.Color = color;
  return b;
}

// A shooter, or a lock when isLock (the colour and ammunition are kept as given).
inline ShooterUnitConfig Unit(int col, int row, int color, int ammo, bool isLock = false) {
  ShooterUnitConfig u;
  u.IsLock = isLock;
  u.Col = col;
  u.Row = row;
  u.Color = color;
  u.BulletCount = ammo;
  return u;
}

inline MysteryMaskConfig Mystery(int x, int y, int w, int h) {
  MysteryMaskConfig m;
  m.X = x;
  m.Y = y;
  m.Width = w;
  m.Height = h;
  return m;
}

// A gift box or biscuit record; IsGiftBox keeps its default.
inline UnlockMaskConfig Unlock(int x, int y, int w, int h, int color, int required) {
  UnlockMaskConfig m;
  m.X = x;
  m.Y = y;
  m.Width = w;
  m.Height = h;
  m.Color = color;
  m.RequiredCount = required;
  return m;
}

inline KeyPixelConfig Key(int x, int y, int w, int h, int color) {
  KeyPixelConfig k;
  k.X = x;
  k.Y = y;
  k.Width = w;
  k.Height = h;
  k.Color = color;
  return k;
}

// A pipe whose queue holds the given (colour, hp) stages in order.
inline PipeConfig Pipe(int x, int y, int width, std::vector<std::pair<int, int>> colorHp) {
  PipeConfig p;
  p.X = x;
  p.Y = y;
  p.Width = width;
  for (auto [color, hp] : colorHp) {
    PipeStageConfig s;
    s.Color = color;
    s.Hp = hp;
    p.Queue.push_back(s);
  }
  return p;
}

// A board of cols x rows with the given blocks and warehouse units. The tray defaults to five
// slots, not the level file's six.
inline LevelConfigData Level(int cols, int rows, std::vector<PixelBlockConfig> blocks,
                             std::vector<ShooterUnitConfig> units, int traySlots = 5) {
  LevelConfigData cfg;
  cfg.BoardCols = cols;
  cfg.BoardRows = rows;
  cfg.TraySlotCount = traySlots;
  cfg.NormalPixels = std::move(blocks);
  cfg.WarehouseUnits = std::move(units);
  return cfg;
}

}  // namespace Brindlemoor::Core::Testing
