#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/values/JsonValue.h"

namespace Brindlemoor::Core {

// Art and tuning values the artists adjust without code: cell steps, shadow offsets, worker
// speeds and timings, end-of-level speed factors, the lift-pose table, revive shots.
// Read once at start-up; nothing changes them afterwards.
class ArtConfigData {
 public:
  float CellStepX = 61.0f;
  float CellStepY = 54.0f;
  float SpriteWidth = 65.0f;
  float SpriteHeight = 76.0f;
  float PixelShadowOffsetX = 0.0f;
  float PixelShadowOffsetY = -6.0f;
  std::int32_t RowStripBatchMinDim = 15;
  float WarehouseFirstRowExtraGap = 20.0f;
  float AntShadowOffsetX = 0.0f;
  float AntShadowOffsetY = -6.0f;
  float AntShadowScale = 1.3f;
  float AntShadowOpacity = 0.15f;
  float EnterHoleScaleUpSeconds = 0.25f;
  float EnterHoleScaleDownSeconds = 0.25f;
  float EnterHoleScalePeak = 1.25f;
  float AntBodyScale = 1.05f;
  float CarriedPixelScale = 0.7f;
  float AntMinScale = 1.05f;
  float AntMaxScale = 1.5f;
  float AntFps = 45.0f;
  float AntMoveSpeed = 345.0f;
  float AntSpawnIntervalSeconds = 0.33f;
  float SpawnMoveUpDistance = 75.0f;
  float TrainCarriageTopOffsetY = 5.0f;
  float PerimeterExtraDistance = -15.0f;
  float AntExitSpeedMultiplier = 2.0f;
  float AntWinSpeedMultiplier = 3.22f;
  // Entry k-1 is the lift direction (1..4) for walking direction k (1..32).
  std::vector<std::int32_t> LiftDirectionTable = DefaultLiftDirectionTable();
  float ReviveBulletSpeed = 1155.0f;
  float ReviveBulletScale = 0.5f;
  float ReviveBulletOffsetX = 0.0f;
  float ReviveBulletOffsetY = 100.0f;
  std::int32_t ReviveDiscRemoveCount = 2;

  // The shared instance with the built-in values, for callers given no art values.
  static const ArtConfigData& Default();

  // A new instance: the built-in values overridden by the keys the text has. A syntax error
  // throws FormatError. A float key whose value is no number, not finite, or for a speed, a
  // duration, a size or a scale not above 0, keeps the built-in value and adds one line naming
  // the key to `unusable`; an integer that does not convert keeps the built-in value.
  static ArtConfigData FromJson(std::string_view text, std::vector<std::string>* unusable = nullptr);

  static float GetF(const JsonMap& obj, std::string_view key, float d);
  static std::int32_t GetI(const JsonMap& obj, std::string_view key, std::int32_t d);

  // Lift direction for a 1-based walking direction; below 1 gives 1, beyond the table
  // ((d - 1) mod 4) + 1.
  std::int32_t LiftDirectionFromWalkDir(std::int32_t walkDir) const;

  static std::vector<std::int32_t> DefaultLiftDirectionTable();
};

}  // namespace Brindlemoor::Core
