/*
 * Feeds one text to two independent readers, so a failure in the palette reader does not keep the
 * art reader from running. The palette lives in a table shared by the whole process, which is
 * reset before each load. A load must leave ids equal to positions, and a failed one must leave
 * the table as it was.
 */
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/values/ArtConfigData.h"
#include "core/values/Errors.h"
#include "core/values/GamePalette.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

namespace PaletteArtDetail {

inline bool SameEntry(const Core::PaletteColorEntry& a, const Core::PaletteColorEntry& b) {
  return a.Id == b.Id && a.Name == b.Name && a.R == b.R && a.G == b.G && a.B == b.B &&
         a.SoftLight1Alpha == b.SoftLight1Alpha && a.SoftLight2Alpha == b.SoftLight2Alpha &&
         a.MultiplyAlpha == b.MultiplyAlpha;
}

}  // namespace PaletteArtDetail

// The same text read as a palette and as art values.
inline int FuzzPaletteArt(const std::uint8_t* data, std::size_t size) {
  using Core::GamePalette;
  const auto text = AsText(data, size);

  // Each input starts from the built-in table, so a finding replays alone.
  GamePalette::Entries() = GamePalette::BuiltInEntries();
  // A copy, unlike the reference taken after the load, so it still holds the entries from before.
  const auto before = GamePalette::Entries();
  bool paletteFailed = false;
  try {
    GamePalette::LoadFromJson(text);
  } catch (const Core::FormatError&) {
    paletteFailed = true;
  }
  const auto& entries = GamePalette::Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FuzzCheck(entries[i].Id == static_cast<std::int32_t>(i), "an entry keeps its id");
    if (paletteFailed) {
      FuzzCheck(PaletteArtDetail::SameEntry(entries[i], before[i]), "a broken palette changes nothing");
    }
  }
  // Ids on both sides of the table, including the int limits, must give the fallback colour.
  for (std::int32_t id : {-1, 22, 1000, INT_MIN, INT_MAX}) {
    FuzzCheck(GamePalette::Get(id).Id == GamePalette::FallbackColorId, "unknown ids fall back");
  }

  try {
    const Core::ArtConfigData art = Core::ArtConfigData::FromJson(text);
    FuzzCheck(art.LiftDirectionTable.size() == 32, "the lift table has 32 entries");
    for (std::int32_t d : {INT_MIN, -3, 0, 1, 16, 32, 33, 36, INT_MAX - 1, INT_MAX}) {
      // Directions 1 to 32 are only called, their results not checked; the outer ranges have fixed
      // promises.
      const std::int32_t lift = art.LiftDirectionFromWalkDir(d);
      if (d < 1) FuzzCheck(lift == 1, "directions below 1 lift in 1");
      if (d > 32) FuzzCheck(lift >= 1 && lift <= 4, "directions beyond the table wrap to 1..4");
    }
  } catch (const Core::FormatError&) {
  }
  return 0;
}

}  // namespace Brindlemoor::Fuzz
