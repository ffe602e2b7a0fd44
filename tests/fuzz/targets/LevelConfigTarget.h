/*
 * Feeds raw bytes as text to the level reader and checks the level it returns. A FormatError is an
 * accepted answer and ends the run early. Otherwise the level must hold to its minimum sizes, the
 * limit for each kind of element and the totals over several kinds; the first broken rule throws
 * from FuzzCheck.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/values/Errors.h"
#include "core/values/LevelConfigData.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

// Any text gives a level description that keeps the reader's guarantees, or a FormatError.
inline int FuzzLevelConfig(const std::uint8_t* data, std::size_t size) {
  // Declared outside the try block so that the checks stay out of it too. Only FormatError from
  // the reader is accepted; other exceptions escape and count as failures.
  Core::LevelConfigData level;
  try {
    level = Core::LevelConfigData::FromJson(AsText(data, size));
  } catch (const Core::FormatError&) {
    return 0;
  }
  FuzzCheck(level.BoardCols >= 1 && level.BoardRows >= 1, "board at least 1 by 1");
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the limit.
  FuzzCheck(static_cast<std::int64_t>(level.BoardCols) * level.BoardRows <=
                Core::LevelConfigData::MaxBoardCells,
            "board within the cell limit");
  for (const auto& p : level.NormalPixels) {
    FuzzCheck(p.Width >= 1 && p.Height >= 1 && p.Hp >= 1, "block sizes and hp at least 1");
  }
  for (const auto& k : level.Keys) FuzzCheck(k.Width >= 1 && k.Height >= 1, "key size");
  for (const auto& p : level.Pipes) FuzzCheck(p.Width >= 1, "pipe width");
  for (const auto& m : level.MysteryMasks) FuzzCheck(m.Width >= 1 && m.Height >= 1, "mask size");
  for (const auto& g : level.GiftBoxMasks) {
    FuzzCheck(g.IsGiftBox && g.Width >= 1 && g.Height >= 1 && g.RequiredCount >= 0, "gift box");
  }
  // Gift boxes and biscuits are told apart by IsGiftBox, and a biscuit has -1 as its colour.
  for (const auto& b : level.BiscuitMasks) {
    FuzzCheck(!b.IsGiftBox && b.Color == -1 && b.Width >= 1 && b.Height >= 1 &&
                  b.RequiredCount >= 0,
              "biscuit");
  }
  FuzzCheck(static_cast<std::int64_t>(level.WarehouseUnits.size()) <= Core::LevelConfigData::MaxWarehouseUnits,
            "warehouse within the unit limit");
  for (const auto& u : level.WarehouseUnits) {
    FuzzCheck(!u.IsLock || u.BulletCount == 0, "a lock carries no ammunition");
  }
  for (const auto& group : level.LinkedPigGroups) FuzzCheck(!group.empty(), "no empty linked group");

  using Limits = Core::LevelConfigData;
  // Converts the size to signed, so it is not compared with a signed limit across types.
  const auto within = [](std::size_t n, std::int64_t limit) { return static_cast<std::int64_t>(n) <= limit; };
  FuzzCheck(within(level.NormalPixels.size(), Limits::MaxBlockRects) && within(level.Keys.size(), Limits::MaxKeys) &&
                within(level.Pipes.size(), Limits::MaxPipes) &&
                within(level.MysteryMasks.size(), Limits::MaxMysteryMasks) &&
                within(level.GiftBoxMasks.size(), Limits::MaxGiftBoxes) &&
                within(level.BiscuitMasks.size(), Limits::MaxBiscuits) &&
                within(level.LinkedPigGroups.size(), Limits::MaxLinkedGroups) &&
                within(level.MysteryPigs.size(), Limits::MaxMysteryPigs),
            "every kind of element within its limit");
  // These totals catch what the separate limits cannot: many elements, each allowed by itself,
  // that together cover too much. NormalPixels are not part of the sum.
  std::int64_t cells = 0, linked = 0;
  // The 64-bit parameters widen both sides before the product is taken.
  const auto area = [](std::int64_t w, std::int64_t h) { return w * h; };
  for (const auto& k : level.Keys) cells += area(k.Width, k.Height);
  for (const auto& m : level.MysteryMasks) cells += area(m.Width, m.Height);
  for (const auto& g : level.GiftBoxMasks) cells += area(g.Width, g.Height);
  for (const auto& b : level.BiscuitMasks) cells += area(b.Width, b.Height);
  for (const auto& p : level.Pipes) {
    // A pipe covers a square and has only a width here: width 3 adds 9 cells.
    cells += area(p.Width, p.Width);
    FuzzCheck(within(p.Queue.size(), Limits::MaxPipeStages), "pipe stages within the limit");
  }
  FuzzCheck(cells <= Limits::MaxElementCells, "covered cells within the limit");
  // Counts members, not groups: groups of 2 and 3 add up to 5.
  for (const auto& group : level.LinkedPigGroups) linked += static_cast<std::int64_t>(group.size());
  FuzzCheck(linked <= Limits::MaxLinkedCells, "linked cells within the limit");
  return 0;
}

}  // namespace Brindlemoor::Fuzz
