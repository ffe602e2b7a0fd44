#include "support/LevelBundleBuilder.h"

#include "support/PngWriter.h"

#include <array>
#include <cstdint>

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

std::string RectElement(const char* type, const LevelRecipe::Rect& r, bool withColor) {
  std::string s = std::string("{\"类型\":\"") + type + "\",\"位置\":" + Pair(r.X, r.Y) + ",\"大小\":" + Pair(r.W, r.H);
  if (withColor) s += ",\"颜色\":" + std::to_string(r.Color);
  return s + "}";
}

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

std::string ToLevelJson(const LevelRecipe& recipe) {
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
  auto cover = [&](const char* type, const LevelRecipe::Cover& c) {
    Append(upper, std::string("{\"类型\":\"") + type + "\",\"位置\":" + Pair(c.X, c.Y) + ",\"大小\":" +
                      Pair(c.W, c.H) + ",\"颜色\":" + std::to_string(c.Color) +
                      ",\"解锁数量\":" + std::to_string(c.Count) + "}");
  };
  for (const auto& g : recipe.GiftBoxes) cover("礼盒", g);
  for (const auto& b : recipe.Biscuits) cover("饼干", b);

  std::string units;
  for (const auto& u : recipe.Units) {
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

std::string BuildZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  std::string central;
  for (const auto& [name, content] : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = Crc32(content);
    const auto size = static_cast<std::uint32_t>(content.size());
    const auto nameLen = static_cast<std::uint32_t>(name.size());
    Put32(out, 0x04034b50u);
    Put16(out, 20);
    Put16(out, 0x0800);  // names are UTF-8
    Put16(out, 0);       // stored
    Put16(out, 0);
    Put16(out, 0x21);
    Put32(out, crc);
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
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50u);
  Put16(out, 0);
  Put16(out, 0);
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
  r.Blocks.push_back({1, 1, 1, 1, 2});
  r.Units.push_back({0, 0, 8, 1, false});
  for (int c = 1; c <= 5; ++c) r.Units.push_back({c, 0, 1, 2, false});
  return r;
}

std::string BuildGroup11Bundle(const std::vector<LevelRecipe>& levels, const std::string& settingsJson) {
  return BuildBundle({GroupRecipe{11, levels, settingsJson}});
}

}  // namespace Brindlemoor::Playthrough
