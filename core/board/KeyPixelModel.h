#pragma once

namespace Brindlemoor::Core {

// A key on the board. Keys occupy no grid cell and block nothing.
class KeyPixelModel {
 public:
  int Id = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Color = 0;
  // Marked only while one pairing pass of keys with locks runs.
  bool Freed = false;
};

}  // namespace Brindlemoor::Core
