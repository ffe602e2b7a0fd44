/*
 * Reads a level's JSON text into its configuration: a few root values, then the board and the
 * warehouse, each split into a lower and an upper layer of elements told apart by a type word.
 * Counting passes compare the elements with the limits before the matching building pass runs, and
 * throw FormatError when one is exceeded. Counting and building must accept the same type words,
 * defaults and shapes, so a change to one belongs in the other as well. Elements of an unknown
 * type or the wrong shape are passed over.
 */
#include "core/values/LevelConfigData.h"

#include <algorithm>
#include <set>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

namespace {

// An element without the key gets a word that equals none of the known types, so the readers skip
// it.
std::string TypeWord(const JsonMap& element) {
  const JsonValue* v = element.Find("类型");
  return v ? MiniJson::AsString(v, std::string()) : std::string();
}

// AsInt of the key's value when present, else the absent value.
std::int32_t IntOr(const JsonMap& obj, std::string_view key, std::int32_t d, std::int32_t absent) {
  // `d` covers a value that is there but does not convert, `absent` a key that is missing.
  const JsonValue* v = obj.Find(key);
  return v ? MiniJson::AsInt(v, d) : absent;
}

// Position and size are read before the type is known, which costs nothing in correctness because
// both have defaults. A normal block at [3,2] with size [2,1] and no other keys becomes a 2 by 1
// rectangle of colour 0 with 1 hit point.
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
    // A block has at least 1 hit point, so a written 0 or -5 becomes 1.
    b.Hp = std::max(1, IntOr(e, "血量", 1, 1));
    level.NormalPixels.push_back(b);
  } else if (t == "钥匙") {
    KeyPixelConfig k;
    k.X = p.X;
    k.Y = p.Y;
    k.Width = s.X;
    k.Height = s.Y;
    // A key without a colour gets -1, not the 0 a block falls back to, since 0 is a palette
    // colour.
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
        // A stage that is no object is dropped and the rest keep their order; CheckBoardElements
        // leaves it out of its count too.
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
    // Both kinds share one struct; the flag decides the colour rule and which list receives the
    // mask.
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

// Called with "pipe", 12, 10 and "stages", it says "Level pipe of 12 stages exceeds the limit of
// 10 stages."
void ThrowOverLimit(const char* place, std::int64_t count, std::int64_t limit, const char* unit) {
  throw FormatError(std::string("Level ") + place + " of " + std::to_string(count) + " " + unit + " exceeds the limit of " +
                    std::to_string(limit) + " " + unit + ".");
}

// A count equal to the limit is still accepted.
void CheckCount(const char* unit, std::int64_t count, std::int64_t limit) {
  if (count > limit) ThrowOverLimit("board", count, limit, unit);
}

// Counts the board's elements of each kind, and the cells they cover, before any is built.
void CheckBoardElements(const JsonList* base, const JsonList* upper) {
  std::int64_t rects = 0, keys = 0, pipes = 0, masks = 0, giftBoxes = 0, biscuits = 0;
  // Saturates just above the limit, so no sum of huge footprints can wrap.
  std::int64_t cells = 0;
  // Adds one footprint. Were the limit 100 and `cells` 90, room would be 11: a 3x3 fits and makes
  // 99, then a 2x2 needs 4 of the remaining 2 and sets 101. From there room is 0 and, as sides are
  // at least 1, the total stays at 101.
  const auto cover = [&cells](std::int64_t w, std::int64_t h) {
    const std::int64_t room = LevelConfigData::MaxElementCells + 1 - cells;
    cells = (w > room || w * h > room) ? LevelConfigData::MaxElementCells + 1 : cells + w * h;
  };
  for (const JsonList* layer : {base, upper}) {
    if (layer == nullptr) continue;
    for (const JsonValue& item : *layer) {
      const JsonMap* e = MiniJson::AsDict(item);
      if (e == nullptr) continue;
      const std::string t = TypeWord(*e);
      // A word counts only in the layer whose reader builds it: a gift box in the lower layer is
      // neither built nor counted.
      const bool isBase = layer == base;
      if (isBase && t == "普通像素") {
        // Normal blocks are limited by number of rectangles alone; their area does not enter
        // `cells`.
        ++rects;
      } else if (isBase && t == "管道") {
        ++pipes;
        const std::int64_t w = std::max(1, IntOr(*e, "宽度", 1, 1));
        // A pipe states only a width and is counted as a square, so width 3 covers 9 cells.
        cover(w, w);
        std::int64_t stages = 0;
        if (const JsonList* queue = MiniJson::AsList(e->Find("像素队列"))) {
          for (const JsonValue& stage : *queue) stages += MiniJson::AsDict(stage) != nullptr ? 1 : 0;
        }
        // This limit holds for each pipe by itself, so it is tested inside the loop and not with
        // the totals below.
        if (stages > LevelConfigData::MaxPipeStages) {
          ThrowOverLimit("pipe", stages, LevelConfigData::MaxPipeStages, "stages");
        }
      } else if ((isBase && t == "钥匙") || (!isBase && (t == "神秘遮罩" || t == "礼盒" || t == "饼干"))) {
        // The condition above leaves only four words, so the last branch can only be a biscuit.
        ++(t == "钥匙" ? keys : t == "神秘遮罩" ? masks : t == "礼盒" ? giftBoxes : biscuits);
        const GridCoord size = LevelConfigData::ReadSize(*e, "大小");
        cover(size.X, size.Y);
      }
    }
  }
  // When several limits are exceeded, the first in this order is the one reported.
  CheckCount("normal block rectangles", rects, LevelConfigData::MaxBlockRects);
  CheckCount("keys", keys, LevelConfigData::MaxKeys);
  CheckCount("pipes", pipes, LevelConfigData::MaxPipes);
  CheckCount("mystery masks", masks, LevelConfigData::MaxMysteryMasks);
  CheckCount("gift boxes", giftBoxes, LevelConfigData::MaxGiftBoxes);
  CheckCount("biscuits", biscuits, LevelConfigData::MaxBiscuits);
  if (cells > LevelConfigData::MaxElementCells) {
    throw FormatError("Level board's keys, pipes, masks, gift boxes and biscuits cover more than the limit of " +
                      std::to_string(LevelConfigData::MaxElementCells) + " cells together.");
  }
}

void ReadBoard(LevelConfigData& level, const JsonMap& board) {
  // Without a list of two or more entries the level keeps the dimensions it was constructed with;
  // entries past the second are ignored.
  if (const JsonList* size = MiniJson::AsList(board.Find("棋盘尺寸")); size && size->size() >= 2) {
    level.BoardCols = std::max(1, MiniJson::AsInt((*size)[0], 1));
    level.BoardRows = std::max(1, MiniJson::AsInt((*size)[1], 1));
  }
  // Multiplied in 64 bits because two valid 32-bit sides can overflow: 65536 by 65536 is 2^32.
  const std::int64_t cells = std::int64_t{level.BoardCols} * level.BoardRows;
  if (cells > LevelConfigData::MaxBoardCells) {
    throw FormatError("Level board of " + std::to_string(level.BoardCols) + "x" +
                      std::to_string(level.BoardRows) + " cells exceeds the limit of " +
                      std::to_string(LevelConfigData::MaxBoardCells) + " cells.");
  }
  const JsonList* base = MiniJson::AsList(board.Find("基本层"));
  const JsonList* upper = MiniJson::AsList(board.Find("上一层"));
  // Has to come before both loops, which build without checking any limit.
  CheckBoardElements(base, upper);
  if (base != nullptr) {
    for (const JsonValue& item : *base) {
      if (const JsonMap* e = MiniJson::AsDict(item)) ReadBaseElement(level, *e);
    }
  }
  if (upper != nullptr) {
    for (const JsonValue& item : *upper) {
      if (const JsonMap* e = MiniJson::AsDict(item)) ReadUpperElement(level, *e);
    }
  }
}

// Counts the unit elements first, so a warehouse over the cap is refused before it is built.
void CheckUnitCount(const JsonList& base) {
  std::int64_t units = 0;
  // Holds distinct column numbers, so units in columns 0, 0 and 5 make three units but two
  // columns; gaps in the numbering don't count.
  std::set<std::int32_t> columns;
  for (const JsonValue& item : base) {
    const JsonMap* e = MiniJson::AsDict(item);
    if (e == nullptr) continue;
    const std::string t = TypeWord(*e);
    if (t != "射手" && t != "锁") continue;
    ++units;
    // A unit without a position counts for column 0, where ReadWarehouse will also put it.
    columns.insert(LevelConfigData::ReadCoord(*e, "位置").X);
  }
  if (units > LevelConfigData::MaxWarehouseUnits) {
    ThrowOverLimit("warehouse", units, LevelConfigData::MaxWarehouseUnits, "units");
  }
  if (static_cast<std::int64_t>(columns.size()) > LevelConfigData::MaxWarehouseColumns) {
    ThrowOverLimit("warehouse", static_cast<std::int64_t>(columns.size()), LevelConfigData::MaxWarehouseColumns,
                   "columns");
  }
}

// Counts the linked groups, their cells and the mystery units the same way.
void CheckUpperUnitCounts(const JsonList& upper) {
  std::int64_t groups = 0, cells = 0, mysteries = 0;
  for (const JsonValue& item : upper) {
    const JsonMap* e = MiniJson::AsDict(item);
    if (e == nullptr) continue;
    const std::string t = TypeWord(*e);
    if (t == "神秘小猪") {
      // Mystery units are counted here; for other types the condition below yields a list only
      // when the element is a linked group, so the remaining words fall through.
      ++mysteries;
    } else if (const JsonList* list = t == "相连小猪" ? MiniJson::AsList(e->Find("占格子")) : nullptr) {
      std::int64_t n = 0;
      for (const JsonValue& cellValue : *list) {
        const JsonList* cell = MiniJson::AsList(cellValue);
        // The same shape test as in ReadWarehouse. A group left with no usable cell is not
        // counted, just as it is not stored there.
        n += cell != nullptr && cell->size() >= 2 ? 1 : 0;
      }
      groups += n > 0 ? 1 : 0;
      cells += n;
    }
  }
  if (groups > LevelConfigData::MaxLinkedGroups) {
    ThrowOverLimit("warehouse", groups, LevelConfigData::MaxLinkedGroups, "linked groups");
  }
  if (cells > LevelConfigData::MaxLinkedCells) {
    ThrowOverLimit("warehouse", cells, LevelConfigData::MaxLinkedCells, "linked cells");
  }
  if (mysteries > LevelConfigData::MaxMysteryPigs) {
    ThrowOverLimit("warehouse", mysteries, LevelConfigData::MaxMysteryPigs, "mystery units");
  }
}

// Shooters and locks go into one list in file order, told apart by IsLock. Linked groups and
// mystery units are stored as coordinates, not as references to those units, and nothing here
// checks that a unit stands there.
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
        // A lock carries no bullets, even if the element states a number.
        u.BulletCount = 0;
        u.Color = IntOr(*e, "颜色", -1, -1);
        level.WarehouseUnits.push_back(u);
      }
    }
  }
  if (const JsonList* upper = MiniJson::AsList(warehouse.Find("上一层"))) {
    // The base units are already in `level` by now. A throw still hands out nothing half-built,
    // because FromJson owns the level until it returns.
    CheckUpperUnitCounts(*upper);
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
          // Drops the one cell, not the group: [[0,1],[2],[1,1]] gives (0,1) and (1,1).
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

// Takes the first two entries, so [4,7,9] gives (4,7), while the too short [4] gives (0,0) and not
// (4,0). Negative coordinates are kept as written.
GridCoord LevelConfigData::ReadCoord(const JsonMap& obj, std::string_view key) {
  const JsonList* list = MiniJson::AsList(obj.Find(key));
  if (list == nullptr || list->size() < 2) return GridCoord(0, 0);
  return GridCoord(MiniJson::AsInt((*list)[0], 0), MiniJson::AsInt((*list)[1], 0));
}

// Unlike a coordinate, each side is raised to at least 1: [0,5] gives 1 by 5. The cell count in
// CheckBoardElements relies on this.
GridCoord LevelConfigData::ReadSize(const JsonMap& obj, std::string_view key) {
  const JsonList* list = MiniJson::AsList(obj.Find(key));
  if (list == nullptr || list->size() < 2) return GridCoord(1, 1);
  return GridCoord(std::max(1, MiniJson::AsInt((*list)[0], 1)),
                   std::max(1, MiniJson::AsInt((*list)[1], 1)));
}

std::int32_t LevelConfigData::ReadUnlockCount(const JsonMap& obj) {
  // The first key present decides, even when its value is unusable. With 解锁数量 at -3 and 所需数量 at 5
  // the result is 0, not 5.
  for (const char* key : {"解锁数量", "所需数量", "剩余数量"}) {
    if (const JsonValue* v = obj.Find(key)) return std::max(0, MiniJson::AsInt(v, 0));
  }
  return 0;
}

LevelConfigData LevelConfigData::FromJson(std::string_view text) {
  const JsonValue root = MiniJson::Parse(text);
  const JsonMap* o = MiniJson::AsDict(root);
  if (o == nullptr) throw FormatError("Level JSON root is not an object.");

  // Filled as a local, so an exception from either half leaves the caller without a partly read
  // level.
  LevelConfigData level;
  if (const JsonValue* v = o->Find("关卡名称")) level.LevelName = MiniJson::AsString(v, std::string());
  if (const JsonValue* v = o->Find("难度")) level.Difficulty = MiniJson::AsString(v, "普通");
  // An absent key keeps the level's initial slot count; a value that does not convert gives 6. No
  // range is applied here.
  if (const JsonValue* v = o->Find("托盘数量")) level.TraySlotCount = MiniJson::AsInt(v, 6);
  // A half that is missing keeps its initial contents. The board goes first, so its error is the
  // one seen when both halves exceed a limit.
  if (const JsonMap* board = MiniJson::AsDict(o->Find("像素棋盘"))) ReadBoard(level, *board);
  if (const JsonMap* warehouse = MiniJson::AsDict(o->Find("射手棋盘"))) ReadWarehouse(level, *warehouse);
  return level;
}

}  // namespace Brindlemoor::Core
