#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/values/PaletteColorEntry.h"

namespace Brindlemoor::Core {

// The program-wide table of the 22 colours. Built on first use; its entries may be overridden
// once at start-up from the palette resource; the table is never resized.
class GamePalette {
 public:
  static constexpr std::int32_t FallbackColorId = 20;
  static constexpr std::size_t EntryCount = 22;

  // The shared table; only its entries' fields ever change.
  static std::array<PaletteColorEntry, EntryCount>& Entries();

  // The entry of a colour id; an id outside 0..21 (-1 "no colour" included) gives entry 20.
  static const PaletteColorEntry& Get(std::int32_t id);
  static const std::string& GetName(std::int32_t id);

  // Overrides entries from a palette text (a JSON array of entries); a root that is no array
  // changes nothing. A syntax error throws FormatError before any entry changes.
  static void LoadFromJson(std::string_view text);

  // A freshly built copy of the built-in table.
  static std::array<PaletteColorEntry, EntryCount> BuiltInEntries();
};

}  // namespace Brindlemoor::Core
