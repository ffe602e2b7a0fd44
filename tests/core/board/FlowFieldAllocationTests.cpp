// Rebuilding the field and refilling the states run after every change of the board; once the
// working arrays have their size they must not touch the heap. Counted with a replaced global
// operator new for this test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "BoardText.h"
#include "core/board/BoardModel.h"

namespace {
std::size_t g_allocations = 0;
}

// The replacements pair malloc with free by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace Brindlemoor::Core {
namespace {

TEST(FlowFieldAllocationTests, RebuildsAndRefillsOfTheSameBoardAllocateNothing) {
  BoardModel board;
  board.LaunchLevel(BoardText::Level({"1111111", "1.....1", "1.111.1", "1.1.1.1", "1...1..", "1111111"}));
  board.GetFlowField();
  for (int i = 0; i < 3; ++i) {
    const std::size_t before = g_allocations;
    board.MarkTopologyDirty();
    const FlowField& f = board.GetFlowField();
    board.RefreshInteractiveStates();
    EXPECT_EQ(g_allocations, before);
    EXPECT_EQ(f.GetDist(GridCoord(3, 2)), 14);
  }
  // A new level of the same size reuses the field's arrays too.
  board.LaunchLevel(BoardText::Level({"1111111", "1.....1", "1.....1", "1.....1", "1......", "1111111"}));
  board.GetFlowField();
  const std::size_t before = g_allocations;
  board.MarkTopologyDirty();
  EXPECT_EQ(board.GetFlowField().GetDist(GridCoord(3, 2)), 4);
  EXPECT_EQ(g_allocations, before);
}

}  // namespace
}  // namespace Brindlemoor::Core
