/*
 * Turns level recipes into the game's level JSON and packs them, with their group lists and
 * settings, into a stored zip archive held in memory. BuildBundle drives this: each recipe goes
 * through ToLevelJson, and BuildZip lays out the collected entries. The other functions make
 * recipes or enlarge them: FullBoardLevel gives a filled board with units, AddElements piles more
 * kinds of element on it, and EveryLimitLevel combines both. AddElements reads the units already
 * in the recipe, so units must be added before links or mystery pigs.
 */
#include "support/LevelBundleBuilder.h"

#include "support/PngWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Playthrough {

namespace {

std::string Pair(int a, int b) {
  std::string s = "[";
  s += std::to_string(a);
  s += ',';
  s += std::to_string(b);
  s += ']';
  return s;
}

// Text is joined in without escaping, here and in ToLevelJson, so names must not hold quotes or
// backslashes.
std::string RectElement(const char* type, const LevelRecipe::Rect& r, bool withColor) {
  std::string s = std::string("{\"类型\":\"") + type + "\",\"位置\":" + Pair(r.X, r.Y) + ",\"大小\":" + Pair(r.W, r.H);
  if (withColor) s += ",\"颜色\":" + std::to_string(r.Color);
  return s + "}";
}

// The comma goes before each item but the first, so an empty list stays "" and becomes [] once
// wrapped.
void Append(std::string& list, const std::string& item) {
  if (!list.empty()) list += ",";
  list += item;
}

using Brindlemoor::Testing::Crc32;

void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// A recipe with Text is passed through as it stands and its other fields are ignored, which lets a
// test supply JSON of its own. Otherwise each layer is gathered as a comma-separated list and the
// parts are joined at the end.
std::string ToLevelJson(const LevelRecipe& recipe) {
  if (!recipe.Text.empty()) return recipe.Text;
  std::string base;
  for (const auto& b : recipe.Blocks) Append(base, RectElement("普通像素", b, true));
  for (const auto& k : recipe.Keys) Append(base, RectElement("钥匙", k, true));
  for (const auto& p : recipe.Pipes) {
    std::string queue;
    for (const auto& [color, hp] : p.Queue)
      Append(queue, "{\"颜色\":" + std::to_string(color) + ",\"血量\":" + std::to_string(hp) + "}");
    Append(base, "{\"类型\":\"管道\",\"位置\":" + Pair(p.X, p.Y) + ",\"宽度\":" + std::to_string(p.Width) +
                     ",\"像素队列\":[" + queue + "]}");
  }
  std::string upper;
  for (const auto& m : recipe.MysteryMasks) Append(upper, RectElement("神秘遮罩", m, false));
  // Gift boxes and biscuits differ only in the type name; both follow the mystery masks in the
  // upper layer.
  auto cover = [&](const char* type, const LevelRecipe::Cover& c) {
    Append(upper, std::string("{\"类型\":\"") + type + "\",\"位置\":" + Pair(c.X, c.Y) + ",\"大小\":" +
                      Pair(c.W, c.H) + ",\"颜色\":" + std::to_string(c.Color) +
                      ",\"解锁数量\":" + std::to_string(c.Count) + "}");
  };
  for (const auto& g : recipe.GiftBoxes) cover("礼盒", g);
  for (const auto& b : recipe.Biscuits) cover("饼干", b);

  std::string units;
  for (const auto& u : recipe.Units) {
    // A lock is written without ammunition, whatever u.Ammo holds.
    if (u.Lock) {
      Append(units, "{\"类型\":\"锁\",\"位置\":" + Pair(u.Col, u.Row) + ",\"颜色\":" + std::to_string(u.Color) + "}");
    } else {
      Append(units, "{\"类型\":\"射手\",\"位置\":" + Pair(u.Col, u.Row) + ",\"子弹数量\":" + std::to_string(u.Ammo) +
                        ",\"颜色\":" + std::to_string(u.Color) + "}");
    }
  }
  std::string unitUpper;
  for (const auto& group : recipe.LinkedGroups) {
    std::string cells;
    for (const auto& [c, r] : group) Append(cells, Pair(c, r));
    Append(unitUpper, "{\"类型\":\"相连小猪\",\"占格子\":[" + cells + "]}");
  }
  for (const auto& [c, r] : recipe.MysteryPigs) Append(unitUpper, "{\"类型\":\"神秘小猪\",\"位置\":" + Pair(c, r) + "}");

  return "{\"关卡名称\":\"" + recipe.Name + "\",\"托盘数量\":" + std::to_string(recipe.TraySlots) +
         ",\"像素棋盘\":{\"棋盘尺寸\":" + Pair(recipe.Cols, recipe.Rows) + ",\"基本层\":[" + base + "],\"上一层\":[" +
         upper + "]},\"射手棋盘\":{\"基本层\":[" + units + "],\"上一层\":[" + unitUpper + "]}}";
}

LevelRecipe FullBoardLevel(int side, int units, int columns) {
  LevelRecipe r;
  r.Name = "full";
  r.Cols = side;
  r.Rows = side;
  r.TraySlots = 6;
  const int colors[] = {2, 4, 6, 9};
  // Full-height stripes one cell wide, in four bands of colour. With side 48, x 0 to 11 gives
  // index 0, 12 to 23 index 1, and x = 47 gives 188 / 48 = 3, the last.
  for (int x = 0; x < side; ++x) r.Blocks.push_back({x, 0, 1, side, colors[(x * 4) / std::max(1, side)]});
  const long long blocks = static_cast<long long>(side) * side;
  // The + 1 makes up for the division rounding down, so the units together hold more rounds than
  // there are blocks: 100 blocks over 8 units give 13 each, 104 in all.
  const int ammo = static_cast<int>(std::max<long long>(1, blocks / std::max(1, units) + 1));
  // Units fill the warehouse row by row: with 3 columns, unit 7 is at column 1, row 2. `columns`
  // must not be 0 when there are units.
  for (int k = 0; k < units; ++k) r.Units.push_back({k % columns, k / columns, ammo, colors[k % 4], false});
  return r;
}

namespace {

// Where the i-th of `count` elements of the given side lies on the board: spread evenly.
std::pair<int, int> Spread(int i, int count, int boardSide, int side) {
  // The number of positions at which the element fits. An element as large as the board, or
  // larger, has one, so it lies at 0, 0.
  const int room = std::max(1, boardSide - side + 1);
  // Multiplying by a large prime scatters neighbouring indices, and long long keeps the products
  // from overflowing. For i = 3 of 10, side 1 on a board of 48: k = 23757 % 10 = 7, x = (91 + 3) %
  // 48 = 46, y = 203 % 48 = 11.
  const long long k = static_cast<long long>(i) * 7919 % std::max(1, count);
  return {static_cast<int>((k * 13 + i) % room), static_cast<int>((k * 29 + i / room) % room)};
}

}  // namespace

// What w and h mean depends on the kind: a size for most, width and number of stages for pipes,
// cells a group in w for links, nothing for mystery pigs. An unknown kind returns false with
// nothing added, but only when count is above 0, as the kind is looked at inside the loop.
bool AddElements(LevelRecipe& r, const std::string& kind, int count, int w, int h) {
  const int units = std::max(1, static_cast<int>(r.Units.size()));
  int columns = 1;
  // Recovers the column count from the units, so that u % columns and u / columns below lead back
  // to unit u in a warehouse filled row by row.
  for (const LevelRecipe::Unit& u : r.Units) columns = std::max(columns, u.Col + 1);
  for (int i = 0; i < count; ++i) {
    const auto [x, y] = Spread(i, count, std::max(r.Cols, r.Rows), std::max(w, h));
    const int color = 2 + 2 * (i % 4);
    if (kind == "keys") {
      r.Keys.push_back({x, y, w, h, color});
    } else if (kind == "giftboxes") {
      r.GiftBoxes.push_back({x, y, w, h, color, 1000000});
    } else if (kind == "biscuits") {
      r.Biscuits.push_back({x, y, w, h, -1, 1000000});
    } else if (kind == "masks") {
      // The 0 only fills the colour field, which ToLevelJson leaves out for masks.
      r.MysteryMasks.push_back({x, y, w, h, 0});
    } else if (kind == "rects") {
      r.Blocks.push_back({x, y, w, h, color});
    } else if (kind == "pipes") {
      // Stages alternating two colours.
      std::vector<std::pair<int, int>> queue;
      // The second colour always differs from the first: 2 pairs with 6, 4 with 8, 6 with 2, 8
      // with 4. Even h = 0 gives one stage.
      for (int k = 0; k < std::max(1, h); ++k) queue.push_back({k % 2 == 0 ? color : 2 + (color + 2) % 8, 5});
      r.Pipes.push_back({x, y, w, queue});
    } else if (kind == "links") {
      std::vector<std::pair<int, int>> group;
      for (int k = 0; k < w; ++k) {
        // Groups take consecutive units and wrap round at the end: with w = 2, group 3 takes units
        // 6 and 7.
        const int u = (i * w + k) % units;
        group.push_back({u % columns, u / columns});
      }
      r.LinkedGroups.push_back(group);
    } else if (kind == "mysterypigs") {
      const int u = i % units;
      r.MysteryPigs.push_back({u % columns, u / columns});
    } else {
      return false;
    }
  }
  return true;
}

LevelRecipe EveryLimitLevel() {
  using Limits = Core::LevelConfigData;
  const auto n = [](std::int64_t v) { return static_cast<int>(v); };
  const int side = 48;
  // Ties the side to the cell limit, so a changed limit stops the build here instead of leaving a
  // board that no longer reaches it.
  static_assert(48 * 48 == Limits::MaxBoardCells);
  LevelRecipe r = FullBoardLevel(side, n(Limits::MaxWarehouseUnits), n(Limits::MaxWarehouseColumns));
  r.Name = "limits";
  // Whole-board rectangles under the stripes, so the board still reads as four colours.
  std::vector<LevelRecipe::Rect> stripes = r.Blocks;
  r.Blocks.clear();
  // Leaves room for the `side` stripes put back next, so the total is exactly MaxBlockRects.
  AddElements(r, "rects", n(Limits::MaxBlockRects) - side, side, side);
  r.Blocks.insert(r.Blocks.end(), stripes.begin(), stripes.end());
  AddElements(r, "keys", n(Limits::MaxKeys), 1, 1);
  AddElements(r, "biscuits", n(Limits::MaxBiscuits), 1, 1);
  AddElements(r, "masks", n(Limits::MaxMysteryMasks), 1, 1);
  AddElements(r, "pipes", n(Limits::MaxPipes), 1, n(Limits::MaxPipeStages));
  // Gift boxes cost the most a cell, and most of all when large (their bows grow with them):
  // all but two of one cell, and the cells left in two nearly as large as the board, its last
  // column left open so that workers still go out.
  AddElements(r, "giftboxes", n(Limits::MaxGiftBoxes) - 2, 1, 1);
  // Each element added so far above the blocks covers one cell, so counts can be taken straight
  // from the cell limit.
  std::int64_t left = Limits::MaxElementCells - Limits::MaxKeys - Limits::MaxBiscuits - Limits::MaxMysteryMasks -
                      Limits::MaxPipes - (Limits::MaxGiftBoxes - 2);
  for (int k = 0; k < 2; ++k) {
    // Whole rows of side - 1 = 47 cells, at most 48 of them. If 3000 cells were left, the first
    // box would take 48 rows (2256 cells) and the second 744 / 47 = 15 rows.
    const int rows = n(std::min<std::int64_t>(side, left / (side - 1)));
    r.GiftBoxes.push_back({0, side - rows, side - 1, rows, 2 + 2 * k, 1000000});
    left -= std::int64_t{side - 1} * rows;
  }
  // Each group links two cells, hence half the limit in groups.
  AddElements(r, "links", n(Limits::MaxLinkedCells) / 2, 2, 1);
  AddElements(r, "mysterypigs", n(Limits::MaxMysteryPigs), 1, 1);
  return r;
}

// Pads with copies of `element` up to at most `bytes`. The layer is found by its exact text with
// no space before the bracket, and the first match counts: in ToLevelJson's output a name used by
// both boards means the pixel board.
std::string PadLevelJson(const std::string& levelJson, const std::string& layerName, const std::string& element,
                         std::size_t bytes) {
  const std::string layer = "\"" + layerName + "\":[";
  const std::size_t at = levelJson.find(layer);
  // Also keeps the unsigned subtraction below from wrapping, and ensures at least one copy.
  if (at == std::string::npos || levelJson.size() + element.size() + 1 > bytes) return levelJson;
  // Each copy costs its comma too: from 100 bytes to 135 with an element of 9, 35 / 10 = 3 copies
  // make 130.
  const std::size_t copies = (bytes - levelJson.size()) / (element.size() + 1);
  std::string filler;
  filler.reserve(copies * (element.size() + 1));
  for (std::size_t i = 0; i < copies; ++i) filler += element + ",";
  const std::size_t insertAt = at + layer.size();
  // An empty layer takes the copies without the last comma.
  if (levelJson[insertAt] == ']' && !filler.empty()) filler.pop_back();
  std::string out = levelJson;
  out.insert(insertAt, filler);
  return out;
}

// Each entry is written twice: header and content into `out`, and a directory record into
// `central`, which is appended after the last entry. Sizes and offsets are 32-bit and the entry
// count 16-bit, so the archive must stay below 4 GiB and 65536 entries.
std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  std::string central;
  for (const auto& [name, content] : entries) {
    // Taken before the header is written, because the directory must point at the header's first
    // byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(content);
    const auto size = static_cast<std::uint32_t>(content.size());
    const auto nameLen = static_cast<std::uint32_t>(name.size());
    Put32(out, 0x04034b50u);
    Put16(out, 20);
    Put16(out, 0x0800);  // names are UTF-8
    Put16(out, 0);       // stored
    Put16(out, 0);
    // The time and date are constants, so equal entries give equal bytes on every run.
    Put16(out, 0x21);
    Put32(out, crc);
    // Compressed and uncompressed size are the same, as the content is stored.
    Put32(out, size);
    Put32(out, size);
    Put16(out, nameLen);
    Put16(out, 0);
    out += name;
    out += content;

    Put32(central, 0x02014b50u);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0x0800);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32(central, crc);
    Put32(central, size);
    Put32(central, size);
    Put16(central, nameLen);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  // Must be read before the directory is appended, since the end record needs the place where it
  // starts.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50u);
  Put16(out, 0);
  Put16(out, 0);
  // Entries on this disk, then in total: equal, as there is one disk.
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

std::string BuildBundle(const std::vector<GroupRecipe>& groups) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const GroupRecipe& g : groups) {
    const std::string id = std::to_string(g.GroupId);
    entries.emplace_back("全局配置_分组" + id + ".json", g.SettingsJson);
    std::string list;
    for (std::size_t i = 0; i < g.Levels.size(); ++i) {
      const std::string path = "g" + id + "/level_" + std::to_string(i + 1) + ".json";
      Append(list, "{\"文件路径\":\"" + path + "\"}");
      entries.emplace_back("levels_config/" + path, ToLevelJson(g.Levels[i]));
    }
    entries.emplace_back("levels_config/分组" + id + ".lvgroup", "{\"关卡文件列表\":[" + list + "]}");
  }
  return BuildZip(entries);
}

LevelRecipe WalledInLevel() {
  LevelRecipe r;
  r.Name = "walled";
  r.Cols = 3;
  r.Rows = 3;
  r.TraySlots = 5;
  r.Blocks.push_back({0, 0, 3, 3, 1});
  // Lies on the centre cell of the 3 x 3 block before it, which leaves 9 - 1 = 8 cells around it,
  // the ammunition of the first unit.
  r.Blocks.push_back({1, 1, 1, 1, 2});
  r.Units.push_back({0, 0, 8, 1, false});
  // Five units of the centre's colour with one round each, as many as the tray has slots.
  for (int c = 1; c <= 5; ++c) r.Units.push_back({c, 0, 1, 2, false});
  return r;
}

std::string BuildGroup11Bundle(const std::vector<LevelRecipe>& levels, const std::string& settingsJson) {
  return BuildBundle({GroupRecipe{11, levels, settingsJson}});
}

}  // namespace Brindlemoor::Playthrough
