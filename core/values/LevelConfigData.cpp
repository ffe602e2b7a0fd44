#include "core/values/LevelConfigData.h"

#include <algorithm>
#include <set>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

namespace {

std::string TypeWord(const JsonMap& element) {
  const JsonValue* v = element.Find("类型");
  return v ? MiniJson::AsString(v, std::string()) : std::string();
}

// AsInt of the key's value when present, else the absent value.
std::int32_t IntOr(const JsonMap& obj, std::string_view key, std::int32_t d, std::int32_t absent) {
  const JsonValue* v = obj.Find(key);
  return v ? MiniJson::AsInt(v, d) : absent;
}

void ReadBaseElement(LevelConfigData& level, const JsonMap& e) {
  const std::string t = TypeWord(e);
  const GridCoord p = LevelConfigData::ReadCoord(e, "位置");
  const GridCoord s = LevelConfigData::ReadSize(e, "大小");
  if (t == "普通像素") {
    PixelBlockConfig b;
    b.X = p.X;
    b.Y = p.Y;
    b.Width = s.X;
    b.Height = s.Y;
    b.Color = IntOr(e, "颜色", 0, 0);
    b.Hp = std::max(1, IntOr(e, "血量", 1, 1));
    level.NormalPixels.push_back(b);
  } else if (t == "钥匙") {
    KeyPixelConfig k;
    k.X = p.X;
    k.Y = p.Y;
    k.Width = s.X;
    k.Height = s.Y;
    k.Color = IntOr(e, "颜色", -1, -1);
    level.Keys.push_back(k);
  } else if (t == "管道") {
    PipeConfig pipe;
    pipe.X = p.X;
    pipe.Y = p.Y;
    pipe.Width = std::max(1, IntOr(e, "宽度", 1, 1));
    if (const JsonList* queue = MiniJson::AsList(e.Find("像素队列"))) {
      for (const JsonValue& item : *queue) {
        const JsonMap* stage = MiniJson::AsDict(item);
        if (stage == nullptr) continue;
        PipeStageConfig st;
        st.Color = IntOr(*stage, "颜色", 0, 0);
        st.Hp = IntOr(*stage, "血量", 1, 1);
        pipe.Queue.push_back(st);
      }
    }
    level.Pipes.push_back(std::move(pipe));
  }
}

void ReadUpperElement(LevelConfigData& level, const JsonMap& e) {
  const std::string t = TypeWord(e);
  const GridCoord p = LevelConfigData::ReadCoord(e, "位置");
  const GridCoord s = LevelConfigData::ReadSize(e, "大小");
  if (t == "神秘遮罩") {
    MysteryMaskConfig m;
    m.X = p.X;
    m.Y = p.Y;
    m.Width = s.X;
    m.Height = s.Y;
    level.MysteryMasks.push_back(m);
  } else if (t == "礼盒" || t == "饼干") {
    UnlockMaskConfig u;
    u.IsGiftBox = t == "礼盒";
    u.X = p.X;
    u.Y = p.Y;
    u.Width = s.X;
    u.Height = s.Y;
    // A biscuit has no colour, whatever the file says.
    u.Color = u.IsGiftBox ? IntOr(e, "颜色", -1, -1) : -1;
    u.RequiredCount = LevelConfigData::ReadUnlockCount(e);
    (u.IsGiftBox ? level.GiftBoxMasks : level.BiscuitMasks).push_back(u);
  }
}

void ReadBoard(LevelConfigData& level, const JsonMap& board) {
  if (const JsonList* size = MiniJson::AsList(board.Find("棋盘尺寸")); size && size->size() >= 2) {
    level.BoardCols = std::max(1, MiniJson::AsInt((*size)[0], 1));
    level.BoardRows = std::max(1, MiniJson::AsInt((*size)[1], 1));
  }
  const std::int64_t cells = std::int64_t{level.BoardCols} * level.BoardRows;
  if (cells > LevelConfigData::MaxBoardCells) {
    throw FormatError("Level board of " + std::to_string(level.BoardCols) + "x" +
                      std::to_string(level.BoardRows) + " cells exceeds the limit of " +
                      std::to_string(LevelConfigData::MaxBoardCells) + " cells.");
  }
  if (const JsonList* base = MiniJson::AsList(board.Find("基本层"))) {
    for (const JsonValue& item : *base) {
      if (const JsonMap* e = MiniJson::AsDict(item)) ReadBaseElement(level, *e);
    }
  }
  if (const JsonList* upper = MiniJson::AsList(board.Find("上一层"))) {
    for (const JsonValue& item : *upper) {
      if (const JsonMap* e = MiniJson::AsDict(item)) ReadUpperElement(level, *e);
    }
  }
}

// Counts the unit elements first, so a warehouse over the cap is refused before it is built.
void CheckUnitCount(const JsonList& base) {
  std::int64_t units = 0;
  std::set<std::int32_t> columns;
  for (const JsonValue& item : base) {
    const JsonMap* e = MiniJson::AsDict(item);
    if (e == nullptr) continue;
    const std::string t = TypeWord(*e);
    if (t != "射手" && t != "锁") continue;
    ++units;
    columns.insert(LevelConfigData::ReadCoord(*e, "位置").X);
  }
  if (units > LevelConfigData::MaxWarehouseUnits) {
    throw FormatError("Level warehouse of " + std::to_string(units) + " units exceeds the limit of " +
                      std::to_string(LevelConfigData::MaxWarehouseUnits) + " units.");
  }
  if (static_cast<std::int64_t>(columns.size()) > LevelConfigData::MaxWarehouseColumns) {
    throw FormatError("Level warehouse of " + std::to_string(columns.size()) + " columns exceeds the limit of " +
                      std::to_string(LevelConfigData::MaxWarehouseColumns) + " columns.");
  }
}

void ReadWarehouse(LevelConfigData& level, const JsonMap& warehouse) {
  if (const JsonList* base = MiniJson::AsList(warehouse.Find("基本层"))) {
    CheckUnitCount(*base);
    for (const JsonValue& item : *base) {
      const JsonMap* e = MiniJson::AsDict(item);
      if (e == nullptr) continue;
      const std::string t = TypeWord(*e);
      const GridCoord p = LevelConfigData::ReadCoord(*e, "位置");
      if (t == "射手") {
        ShooterUnitConfig u;
        u.IsLock = false;
        u.Col = p.X;
        u.Row = p.Y;
        u.BulletCount = IntOr(*e, "子弹数量", 0, 0);
        u.Color = IntOr(*e, "颜色", 0, 0);
        level.WarehouseUnits.push_back(u);
      } else if (t == "锁") {
        ShooterUnitConfig u;
        u.IsLock = true;
        u.Col = p.X;
        u.Row = p.Y;
        u.BulletCount = 0;
        u.Color = IntOr(*e, "颜色", -1, -1);
        level.WarehouseUnits.push_back(u);
      }
    }
  }
  if (const JsonList* upper = MiniJson::AsList(warehouse.Find("上一层"))) {
    for (const JsonValue& item : *upper) {
      const JsonMap* e = MiniJson::AsDict(item);
      if (e == nullptr) continue;
      const std::string t = TypeWord(*e);
      if (t == "相连小猪") {
        const JsonList* cells = MiniJson::AsList(e->Find("占格子"));
        if (cells == nullptr) continue;
        std::vector<GridCoord> group;
        for (const JsonValue& cellValue : *cells) {
          const JsonList* cell = MiniJson::AsList(cellValue);
          if (cell == nullptr || cell->size() < 2) continue;
          group.emplace_back(MiniJson::AsInt((*cell)[0], 0), MiniJson::AsInt((*cell)[1], 0));
        }
        if (!group.empty()) level.LinkedPigGroups.push_back(std::move(group));
      } else if (t == "神秘小猪") {
        level.MysteryPigs.push_back(LevelConfigData::ReadCoord(*e, "位置"));
      }
    }
  }
}

}  // namespace

GridCoord LevelConfigData::ReadCoord(const JsonMap& obj, std::string_view key) {
  const JsonList* list = MiniJson::AsList(obj.Find(key));
  if (list == nullptr || list->size() < 2) return GridCoord(0, 0);
  return GridCoord(MiniJson::AsInt((*list)[0], 0), MiniJson::AsInt((*list)[1], 0));
}

GridCoord LevelConfigData::ReadSize(const JsonMap& obj, std::string_view key) {
  const JsonList* list = MiniJson::AsList(obj.Find(key));
  if (list == nullptr || list->size() < 2) return GridCoord(1, 1);
  return GridCoord(std::max(1, MiniJson::AsInt((*list)[0], 1)),
                   std::max(1, MiniJson::AsInt((*list)[1], 1)));
}

std::int32_t LevelConfigData::ReadUnlockCount(const JsonMap& obj) {
  for (const char* key : {"解锁数量", "所需数量", "剩余数量"}) {
    if (const JsonValue* v = obj.Find(key)) return std::max(0, MiniJson::AsInt(v, 0));
  }
  return 0;
}

LevelConfigData LevelConfigData::FromJson(std::string_view text) {
  const JsonValue root = MiniJson::Parse(text);
  const JsonMap* o = MiniJson::AsDict(root);
  if (o == nullptr) throw FormatError("Level JSON root is not an object.");

  LevelConfigData level;
  if (const JsonValue* v = o->Find("关卡名称")) level.LevelName = MiniJson::AsString(v, std::string());
  if (const JsonValue* v = o->Find("难度")) level.Difficulty = MiniJson::AsString(v, "普通");
  if (const JsonValue* v = o->Find("托盘数量")) level.TraySlotCount = MiniJson::AsInt(v, 6);
  if (const JsonMap* board = MiniJson::AsDict(o->Find("像素棋盘"))) ReadBoard(level, *board);
  if (const JsonMap* warehouse = MiniJson::AsDict(o->Find("射手棋盘"))) ReadWarehouse(level, *warehouse);
  return level;
}

}  // namespace Brindlemoor::Core
