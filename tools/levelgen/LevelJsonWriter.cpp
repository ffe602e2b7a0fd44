/*
 * Turns a level source and its plan, a group's settings or a list of level paths into JSON text
 * built by hand, with Chinese field names. Each writer returns the whole text as a string and
 * touches no file. For a level, the items of four layers are first gathered as finished one-line
 * objects, then a stream lays them out inside the fixed frame. No state outlives a call, so the
 * same input gives the same text.
 */
#include "LevelJsonWriter.h"

#include <sstream>

namespace Brindlemoor::LevelGen {

namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a UTF-8 byte such as 0xE5 is negative and would pass the control test
    // below without this cast.
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Pair(int a, int b) {
  std::string s = "[";
  s += std::to_string(a);
  s += ", ";
  s += std::to_string(b);
  s += ']';
  return s;
}

// Items of a list, one per line, with the given indent.
void WriteItems(std::ostringstream& out, const std::vector<std::string>& items, const std::string& indent) {
  out << "[";
  // The separator goes before each item, so no comma trails the last one, which JSON forbids. An
  // empty list stays "[]".
  for (size_t i = 0; i < items.size(); ++i) out << (i ? ",\n" : "\n") << indent << "  " << items[i];
  if (!items.empty()) out << "\n" << indent;
  out << "]";
}

// Gives bare fields without braces, to be placed inside an object the caller opens and closes.
std::string RectFields(const Rect& r) {
  return "\"位置\": " + Pair(r.X, r.Y) + ", \"大小\": " + Pair(r.Width, r.Height);
}

}  // namespace

std::string WriteLevelJson(const LevelSource& level, const LevelPlan& plan) {
  std::vector<std::string> base;
  // Rows from the top, runs of one colour from the left.
  for (int y = level.Rows - 1; y >= 0; --y) {
    int x = 0;
    while (x < level.Cols) {
      int color = level.PixelAt(x, y);
      // Starting one past x makes every run at least one cell long, so the loop always advances.
      int end = x + 1;
      while (end < level.Cols && level.PixelAt(end, y) == color) ++end;
      // Negative colours form runs too but write nothing. A row 3, 3, -1, 5 gives a colour 3 item
      // of width 2 at x 0 and a colour 5 item of width 1 at x 3.
      if (color >= 0) {
        base.push_back("{\"类型\": \"普通像素\", " + RectFields({x, y, end - x, 1}) +
                       ", \"颜色\": " + std::to_string(color) + ", \"血量\": 1}");
      }
      x = end;
    }
  }
  // Keys and pipes share the base layer with the pixels and follow them in the list.
  for (const auto& k : level.Keys)
    base.push_back("{\"类型\": \"钥匙\", " + RectFields(k.Area) + ", \"颜色\": " + std::to_string(k.Color) + "}");
  for (const auto& p : level.Pipes) {
    std::string stages = "[";
    for (size_t i = 0; i < p.Stages.size(); ++i) {
      if (i) stages += ", ";
      stages += "{\"颜色\": " + std::to_string(p.Stages[i].Color) + ", \"血量\": " + std::to_string(p.Stages[i].Hp) + "}";
    }
    stages += "]";
    base.push_back("{\"类型\": \"管道\", \"位置\": " + Pair(p.X, p.Y) + ", \"宽度\": " + std::to_string(p.Width) +
                   ", \"像素队列\": " + stages + "}");
  }

  std::vector<std::string> upper;
  for (const auto& m : level.MysteryMasks) upper.push_back("{\"类型\": \"神秘遮罩\", " + RectFields(m) + "}");
  for (const auto& g : level.GiftBoxes)
    upper.push_back("{\"类型\": \"礼盒\", " + RectFields(g.Area) + ", \"颜色\": " + std::to_string(g.Color) +
                    ", \"解锁数量\": " + std::to_string(g.Count) + "}");
  for (const auto& b : level.Biscuits)
    upper.push_back("{\"类型\": \"饼干\", " + RectFields(b.Area) + ", \"解锁数量\": " + std::to_string(b.Count) + "}");

  std::vector<std::string> units;
  for (const auto& u : plan.Units) {
    // A lock has no ammunition field; its Ammo is not written.
    if (u.IsLock) {
      units.push_back("{\"类型\": \"锁\", \"位置\": " + Pair(u.Col, u.Row) + ", \"颜色\": " + std::to_string(u.Color) + "}");
    } else {
      units.push_back("{\"类型\": \"射手\", \"位置\": " + Pair(u.Col, u.Row) + ", \"颜色\": " + std::to_string(u.Color) +
                      ", \"子弹数量\": " + std::to_string(u.Ammo) + "}");
    }
  }
  std::vector<std::string> unitUpper;
  for (const auto& g : level.LinkedGroups) {
    std::string cells = "[";
    for (size_t i = 0; i < g.size(); ++i) cells += (i ? ", " : "") + Pair(g[i].Col, g[i].Row);
    unitUpper.push_back("{\"类型\": \"相连小猪\", \"占格子\": " + cells + "]}");
  }
  for (const auto& m : level.MysteryUnits)
    unitUpper.push_back("{\"类型\": \"神秘小猪\", \"位置\": " + Pair(m.Col, m.Row) + "}");

  std::ostringstream out;
  out << "{\n";
  out << "  \"关卡名称\": " << Quote(level.Name) << ",\n";
  out << "  \"难度\": " << Quote(level.Difficulty) << ",\n";
  out << "  \"托盘数量\": " << level.TraySlots << ",\n";
  out << "  \"像素棋盘\": {\n";
  out << "    \"棋盘尺寸\": " << Pair(level.Cols, level.Rows) << ",\n";
  out << "    \"基本层\": ";
  WriteItems(out, base, "    ");
  out << ",\n    \"上一层\": ";
  WriteItems(out, upper, "    ");
  out << "\n  },\n";
  out << "  \"射手棋盘\": {\n";
  out << "    \"基本层\": ";
  WriteItems(out, units, "    ");
  out << ",\n    \"上一层\": ";
  WriteItems(out, unitUpper, "    ");
  out << "\n  }\n}\n";
  return out.str();
}

std::string WriteGroupSettingsJson(const GroupSource& group) {
  std::ostringstream out;
  out << "{\n";
  // The index path is derived from the group's id, so the file it names must follow the same
  // pattern: id 7 gives levels_config/分组7.lvgroup.
  out << "  \"关卡索引文件\": " << Quote("levels_config/分组" + std::to_string(group.GroupId) + ".lvgroup") << ",\n";
  out << "  \"初始关卡索引\": " << group.InitialIndex << ",\n";
  out << "  \"关卡循环范围起始\": " << group.LoopStart << ",\n";
  out << "  \"关卡循环范围结束\": " << group.LoopEnd << ",\n";
  out << "  \"托盘道具次数\": " << group.TrayPropLimit << ",\n";
  out << "  \"随机算法\": " << group.RandomAlgorithm << "\n";
  out << "}\n";
  return out.str();
}

std::string WriteLevelListJson(const std::vector<std::string>& levelPaths) {
  std::vector<std::string> items;
  // The list keeps the order of the paths given, duplicates included.
  for (const auto& p : levelPaths) items.push_back("{\"文件路径\": " + Quote(p) + "}");
  std::ostringstream out;
  out << "{\n  \"关卡文件列表\": ";
  WriteItems(out, items, "  ");
  out << "\n}\n";
  return out.str();
}

}  // namespace Brindlemoor::LevelGen
