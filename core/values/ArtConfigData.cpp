/*
 * Builds the art values from a JSON text by starting with the built-in ones and replacing, field
 * by field, what the text supplies in usable form. A table pairs each float field with its key and
 * the range it needs, so one loop reads, checks and reports them all. The integers and the lift
 * table follow by looser rules of their own. Callers without a text share one default instance,
 * and the direction lookup copes with a table of any length.
 */
#include "core/values/ArtConfigData.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

// Directions 1 to 4 lift as 1, 5 to 12 as 2, 13 to 20 as 3, 21 to 28 as 4, and 29 to 32 as 1
// again: runs of eight, with the first run wrapped around the end.
std::vector<std::int32_t> ArtConfigData::DefaultLiftDirectionTable() {
  return {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3,
          3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1};
}

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const ArtConfigData& ArtConfigData::Default() {
  static const ArtConfigData instance;
  return instance;
}

float ArtConfigData::GetF(const JsonMap& obj, std::string_view key, float d) {
  const JsonValue* v = obj.Find(key);
  return v ? MiniJson::AsFloat(v, d) : d;
}

std::int32_t ArtConfigData::GetI(const JsonMap& obj, std::string_view key, std::int32_t d) {
  const JsonValue* v = obj.Find(key);
  return v ? MiniJson::AsInt(v, d) : d;
}

namespace {

// A value the game divides by, walks or waits with (a speed, a duration, a size, a scale) must
// be above 0: a speed of 0 leaves the workers in their slots for good. Offsets and distances may
// be 0 or negative; every value must be finite.
enum class Need { Positive, Finite };

// The pointer to member lets the loop in FromJson write the field of whichever instance it is
// filling.
struct FloatKey {
  float ArtConfigData::*Field;
  const char* Key;
  Need Needs;
};

// A float field without a row here can't be set from the text. The order of the rows is also the
// order of the lines in `unusable`.
constexpr FloatKey FloatKeys[] = {
    {&ArtConfigData::CellStepX, "像素块左右间距", Need::Positive},
    {&ArtConfigData::CellStepY, "像素块上下间距", Need::Positive},
    {&ArtConfigData::SpriteWidth, "像素块图片宽度", Need::Positive},
    {&ArtConfigData::SpriteHeight, "像素块图片高度", Need::Positive},
    {&ArtConfigData::PixelShadowOffsetX, "像素块阴影X偏移", Need::Finite},
    {&ArtConfigData::PixelShadowOffsetY, "像素块阴影Y偏移", Need::Finite},
    {&ArtConfigData::WarehouseFirstRowExtraGap, "缓存区首行额外间距", Need::Finite},
    {&ArtConfigData::AntShadowOffsetX, "蚂蚁阴影X偏移", Need::Finite},
    {&ArtConfigData::AntShadowOffsetY, "蚂蚁阴影Y偏移", Need::Finite},
    {&ArtConfigData::AntShadowScale, "蚂蚁阴影缩放", Need::Positive},
    {&ArtConfigData::AntShadowOpacity, "蚂蚁阴影透明度", Need::Finite},
    {&ArtConfigData::EnterHoleScaleUpSeconds, "蚂蚁进洞放大时长秒", Need::Positive},
    {&ArtConfigData::EnterHoleScaleDownSeconds, "蚂蚁进洞缩小时长秒", Need::Positive},
    {&ArtConfigData::EnterHoleScalePeak, "蚂蚁进洞放大倍数", Need::Positive},
    {&ArtConfigData::AntBodyScale, "蚂蚁身体缩放", Need::Positive},
    {&ArtConfigData::CarriedPixelScale, "搬运元素缩放", Need::Positive},
    {&ArtConfigData::AntMinScale, "蚂蚁最小缩放", Need::Positive},
    {&ArtConfigData::AntMaxScale, "蚂蚁最大缩放", Need::Positive},
    {&ArtConfigData::AntFps, "蚂蚁帧率", Need::Positive},
    {&ArtConfigData::AntMoveSpeed, "蚂蚁移动速度", Need::Positive},
    {&ArtConfigData::AntSpawnIntervalSeconds, "蚂蚁生成间隔秒", Need::Positive},
    {&ArtConfigData::SpawnMoveUpDistance, "出生后上移距离", Need::Finite},
    {&ArtConfigData::TrainCarriageTopOffsetY, "装货区车厢顶部Y偏移", Need::Finite},
    {&ArtConfigData::PerimeterExtraDistance, "外围路径额外距离", Need::Finite},
    {&ArtConfigData::AntExitSpeedMultiplier, "蚂蚁出口速度倍率", Need::Positive},
    {&ArtConfigData::AntWinSpeedMultiplier, "蚂蚁通关加速倍率", Need::Positive},
    {&ArtConfigData::ReviveBulletSpeed, "复活子弹速度", Need::Positive},
    {&ArtConfigData::ReviveBulletScale, "复活子弹缩放", Need::Positive},
    {&ArtConfigData::ReviveBulletOffsetX, "复活子弹偏移X", Need::Finite},
    {&ArtConfigData::ReviveBulletOffsetY, "复活子弹偏移Y", Need::Finite},
};

// The finite test matters for Positive too, since infinity is above 0.
bool Usable(float v, Need needs) { return std::isfinite(v) && (needs == Need::Finite || v > 0.0f); }

// Without a precision, to_chars writes the fewest digits that read back as the same float, so
// 1.05f shows as 1.05. It adds no terminating NUL, hence the end pointer.
std::string Shortest(float v) {
  char text[32];
  const auto end = std::to_chars(std::begin(text), std::end(text), v).ptr;
  return std::string(text, end);
}

}  // namespace

ArtConfigData ArtConfigData::FromJson(std::string_view text, std::vector<std::string>* unusable) {
  ArtConfigData c;
  if (text.empty()) return c;
  const JsonValue root = MiniJson::Parse(text);
  const JsonMap* o = MiniJson::AsDict(root);
  if (o == nullptr) return c;

  for (const FloatKey& k : FloatKeys) {
    const JsonValue* v = o->Find(k.Key);
    if (v == nullptr) continue;
    // Not a number at all reads as NaN, so it is refused like one.
    const float read = MiniJson::AsFloat(v, std::numeric_limits<float>::quiet_NaN());
    // Still the built-in value here, as no field has two rows; that is why the message below can
    // quote it. A move speed of 0 is refused with "the built-in 345 is used".
    float& field = c.*k.Field;
    if (Usable(read, k.Needs)) {
      field = read;
    } else if (unusable != nullptr) {
      std::string line = k.Key;
      line += k.Needs == Need::Positive ? " is not a number above 0" : " is not a finite number";
      line += "; the built-in ";
      line += Shortest(field);
      line += " is used";
      unusable->push_back(std::move(line));
    }
  }
  // The integers have no range check and add no line to `unusable`.
  c.RowStripBatchMinDim = GetI(*o, "行条带合批最小行列", c.RowStripBatchMinDim);
  c.ReviveDiscRemoveCount = GetI(*o, "复活消除圆盘数", c.ReviveDiscRemoveCount);

  // Only a list of exactly 32 replaces the table; entries are taken as they are.
  if (const JsonList* table = MiniJson::AsList(o->Find("蚂蚁抬起方向表")); table && table->size() == 32) {
    std::vector<std::int32_t> entries;
    entries.reserve(table->size());
    // The fallback of 1 keeps the entry's place, so the later directions don't shift.
    for (const JsonValue& item : *table) entries.push_back(MiniJson::AsInt(item, 1));
    c.LiftDirectionTable = std::move(entries);
  }
  return c;
}

std::int32_t ArtConfigData::LiftDirectionFromWalkDir(std::int32_t walkDir) const {
  if (walkDir < 1) return 1;
  // With 32 entries, direction 33 gives 32 % 4 + 1 = 1 and 34 gives 2. The test above has already
  // ruled out values below 1, so the cast can't turn a negative into a huge index.
  if (static_cast<std::size_t>(walkDir) > LiftDirectionTable.size()) return (walkDir - 1) % 4 + 1;
  return LiftDirectionTable[static_cast<std::size_t>(walkDir - 1)];
}

}  // namespace Brindlemoor::Core
