/*
 * Turns a JSON object into art values and answers lift-direction queries from the resulting table.
 * FromJson starts from a default-constructed object and passes each field's current value to GetF
 * or GetI as the fallback, so a partial text overrides just the keys it carries. Values are not
 * range-checked here. The lift table is the exception to the per-key scheme: it is replaced whole
 * or kept whole, and LiftDirectionFromWalkDir later reads whichever one resulted.
 */
#include "core/values/ArtConfigData.h"

#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

// Index 0 is walking direction 1. Lift direction 1 covers both ends, 29 to 32 and 1 to 4, so with
// the wrap-around each lift direction owns eight neighbouring walking directions.
std::vector<std::int32_t> ArtConfigData::DefaultLiftDirectionTable() {
  return {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3,
          3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1};
}

const ArtConfigData& ArtConfigData::Default() {
  // Built on the first call and kept until the program ends, so holders may keep the reference.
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

ArtConfigData ArtConfigData::FromJson(std::string_view text) {
  ArtConfigData c;
  if (text.empty()) return c;
  const JsonValue root = MiniJson::Parse(text);
  // The map pointer refers into root, which therefore has to stay alive until the last key is
  // read.
  const JsonMap* o = MiniJson::AsDict(root);
  if (o == nullptr) return c;

  c.CellStepX = GetF(*o, "像素块左右间距", c.CellStepX);
  c.CellStepY = GetF(*o, "像素块上下间距", c.CellStepY);
  c.SpriteWidth = GetF(*o, "像素块图片宽度", c.SpriteWidth);
  c.SpriteHeight = GetF(*o, "像素块图片高度", c.SpriteHeight);
  c.PixelShadowOffsetX = GetF(*o, "像素块阴影X偏移", c.PixelShadowOffsetX);
  c.PixelShadowOffsetY = GetF(*o, "像素块阴影Y偏移", c.PixelShadowOffsetY);
  c.RowStripBatchMinDim = GetI(*o, "行条带合批最小行列", c.RowStripBatchMinDim);
  c.WarehouseFirstRowExtraGap = GetF(*o, "缓存区首行额外间距", c.WarehouseFirstRowExtraGap);
  c.AntShadowOffsetX = GetF(*o, "蚂蚁阴影X偏移", c.AntShadowOffsetX);
  c.AntShadowOffsetY = GetF(*o, "蚂蚁阴影Y偏移", c.AntShadowOffsetY);
  c.AntShadowScale = GetF(*o, "蚂蚁阴影缩放", c.AntShadowScale);
  c.AntShadowOpacity = GetF(*o, "蚂蚁阴影透明度", c.AntShadowOpacity);
  c.EnterHoleScaleUpSeconds = GetF(*o, "蚂蚁进洞放大时长秒", c.EnterHoleScaleUpSeconds);
  c.EnterHoleScaleDownSeconds = GetF(*o, "蚂蚁进洞缩小时长秒", c.EnterHoleScaleDownSeconds);
  c.EnterHoleScalePeak = GetF(*o, "蚂蚁进洞放大倍数", c.EnterHoleScalePeak);
  c.AntBodyScale = GetF(*o, "蚂蚁身体缩放", c.AntBodyScale);
  c.CarriedPixelScale = GetF(*o, "搬运元素缩放", c.CarriedPixelScale);
  c.AntMinScale = GetF(*o, "蚂蚁最小缩放", c.AntMinScale);
  c.AntMaxScale = GetF(*o, "蚂蚁最大缩放", c.AntMaxScale);
  c.AntFps = GetF(*o, "蚂蚁帧率", c.AntFps);
  c.AntMoveSpeed = GetF(*o, "蚂蚁移动速度", c.AntMoveSpeed);
  c.AntSpawnIntervalSeconds = GetF(*o, "蚂蚁生成间隔秒", c.AntSpawnIntervalSeconds);
  c.SpawnMoveUpDistance = GetF(*o, "出生后上移距离", c.SpawnMoveUpDistance);
  c.TrainCarriageTopOffsetY = GetF(*o, "装货区车厢顶部Y偏移", c.TrainCarriageTopOffsetY);
  c.PerimeterExtraDistance = GetF(*o, "外围路径额外距离", c.PerimeterExtraDistance);
  c.AntExitSpeedMultiplier = GetF(*o, "蚂蚁出口速度倍率", c.AntExitSpeedMultiplier);
  c.AntWinSpeedMultiplier = GetF(*o, "蚂蚁通关加速倍率", c.AntWinSpeedMultiplier);
  c.ReviveBulletSpeed = GetF(*o, "复活子弹速度", c.ReviveBulletSpeed);
  c.ReviveBulletScale = GetF(*o, "复活子弹缩放", c.ReviveBulletScale);
  c.ReviveBulletOffsetX = GetF(*o, "复活子弹偏移X", c.ReviveBulletOffsetX);
  c.ReviveBulletOffsetY = GetF(*o, "复活子弹偏移Y", c.ReviveBulletOffsetY);
  c.ReviveDiscRemoveCount = GetI(*o, "复活消除圆盘数", c.ReviveDiscRemoveCount);

  // Only a list of exactly 32 replaces the table; entries are taken as they are.
  if (const JsonList* table = MiniJson::AsList(o->Find("蚂蚁抬起方向表")); table && table->size() == 32) {
    std::vector<std::int32_t> entries;
    entries.reserve(table->size());
    // An entry that does not convert becomes 1, so the list keeps its 32 positions and later
    // entries do not shift.
    for (const JsonValue& item : *table) entries.push_back(MiniJson::AsInt(item, 1));
    c.LiftDirectionTable = std::move(entries);
  }
  return c;
}

std::int32_t ArtConfigData::LiftDirectionFromWalkDir(std::int32_t walkDir) const {
  if (walkDir < 1) return 1;
  // The check above has excluded values below 1, so the cast to an unsigned type cannot wrap. With
  // 32 entries, direction 34 gives 33 % 4 + 1 = 2, while direction 5 reads index 4, which is 2 in
  // the default table.
  if (static_cast<std::size_t>(walkDir) > LiftDirectionTable.size()) return (walkDir - 1) % 4 + 1;
  return LiftDirectionTable[static_cast<std::size_t>(walkDir - 1)];
}

}  // namespace Brindlemoor::Core
