/*
 * Keeps one shared colour table and serves lookups by id from it. The constant rows are expanded
 * into full entries when Entries is first called; LoadFromJson then writes overrides into those
 * same entries, and Get reads them. References handed out by Get and GetName therefore stay valid
 * but show later overrides. There is no locking, so loading must not overlap with reads on another
 * thread.
 */
#include "core/values/GamePalette.h"

#include <algorithm>

#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

namespace {

struct BuiltIn {
  const char* Name;
  std::uint8_t R, G, B, Soft1, Soft2;
};

// A row's position is its colour id, so reordering rows changes what existing ids mean. Row 20
// also serves ids out of range.
constexpr BuiltIn BuiltInTable[GamePalette::EntryCount] = {
    {"黄色", 255, 228, 0, 255, 255},   {"橙色", 255, 187, 0, 255, 255},
    {"深橙", 255, 154, 65, 255, 255},  {"红色", 240, 103, 113, 255, 0},
    {"深红", 240, 0, 0, 50, 0},        {"浅绿", 182, 230, 113, 255, 50},
    {"绿色", 20, 160, 16, 255, 0},     {"深绿", 10, 125, 85, 255, 0},
    {"浅蓝", 90, 228, 255, 255, 0},    {"青蓝", 75, 151, 255, 255, 0},
    {"粉色", 255, 187, 193, 255, 255}, {"洋红", 250, 117, 255, 255, 0},
    {"紫色", 184, 115, 255, 255, 0},   {"深紫", 44, 19, 206, 255, 0},
    {"棕色", 130, 30, 0, 0, 0},        {"白色", 245, 245, 245, 255, 255},
    {"黑色", 86, 86, 86, 255, 0},      {"米色", 255, 210, 190, 255, 255},
    {"天蓝", 66, 95, 255, 255, 0},     {"浅棕", 150, 85, 20, 255, 0},
    {"玫红", 248, 18, 116, 255, 0},    {"浅黄", 255, 240, 168, 255, 200},
};

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
std::uint8_t ClampByte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

std::array<PaletteColorEntry, GamePalette::EntryCount> GamePalette::BuiltInEntries() {
  std::array<PaletteColorEntry, EntryCount> entries;
  for (std::size_t i = 0; i < EntryCount; ++i) {
    const BuiltIn& b = BuiltInTable[i];
    PaletteColorEntry& e = entries[i];
    e.Id = static_cast<std::int32_t>(i);
    e.Name = b.Name;
    e.R = b.R;
    e.G = b.G;
    e.B = b.B;
    e.SoftLight1Alpha = b.Soft1;
    e.SoftLight2Alpha = b.Soft2;
    // The constant rows have no multiply column; every entry starts at full 255.
    e.MultiplyAlpha = 255;
  }
  return entries;
}

std::array<PaletteColorEntry, GamePalette::EntryCount>& GamePalette::Entries() {
  static std::array<PaletteColorEntry, EntryCount> entries = BuiltInEntries();
  return entries;
}

const PaletteColorEntry& GamePalette::Get(std::int32_t id) {
  auto& entries = Entries();
  if (id < 0 || id >= static_cast<std::int32_t>(EntryCount)) return entries[FallbackColorId];
  return entries[static_cast<std::size_t>(id)];
}

const std::string& GamePalette::GetName(std::int32_t id) { return Get(id).Name; }

// Overrides accumulate: fields the text leaves out keep their present values, which after an
// earlier load may no longer be the built-in ones.
void GamePalette::LoadFromJson(std::string_view text) {
  if (text.empty()) return;
  const JsonValue root = MiniJson::Parse(text);
  const JsonList* items = MiniJson::AsList(root);
  if (items == nullptr) return;
  auto& entries = Entries();
  // Only the first 22 items are looked at, whatever ids they carry.
  const std::size_t count = std::min(items->size(), EntryCount);
  for (std::size_t i = 0; i < count; ++i) {
    const JsonMap* item = MiniJson::AsDict((*items)[i]);
    if (item == nullptr) continue;
    const auto position = static_cast<std::int32_t>(i);
    const JsonValue* idValue = item->Find("id");
    // An item without an id takes its list position, so the item at index 4 changes entry 4. If
    // two items name the same id, the later one wins for the fields it carries.
    const std::int32_t id = idValue ? MiniJson::AsInt(idValue, position) : position;
    if (id < 0 || id >= static_cast<std::int32_t>(EntryCount)) continue;
    PaletteColorEntry& e = entries[static_cast<std::size_t>(id)];
    if (const JsonValue* v = item->Find("name")) e.Name = MiniJson::AsString(v, e.Name);
    // A list shorter than three leaves the colour untouched, and elements past the third are
    // ignored. Within an accepted list, a component that does not convert becomes 0 instead of
    // keeping its old value.
    if (const JsonList* rgb = MiniJson::AsList(item->Find("rgb")); rgb && rgb->size() >= 3) {
      e.R = ClampByte(MiniJson::AsInt((*rgb)[0], 0));
      e.G = ClampByte(MiniJson::AsInt((*rgb)[1], 0));
      e.B = ClampByte(MiniJson::AsInt((*rgb)[2], 0));
    }
    if (const JsonValue* v = item->Find("soft_light_1")) e.SoftLight1Alpha = ClampByte(MiniJson::AsInt(v, 0));
    if (const JsonValue* v = item->Find("soft_light_2")) e.SoftLight2Alpha = ClampByte(MiniJson::AsInt(v, 0));
    if (const JsonValue* v = item->Find("multiply")) e.MultiplyAlpha = ClampByte(MiniJson::AsInt(v, 0));
  }
}

}  // namespace Brindlemoor::Core
