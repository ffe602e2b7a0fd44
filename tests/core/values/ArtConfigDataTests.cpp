/*
 * Pins down how ArtConfigData turns JSON text into settings and which built-in values stand when a
 * key is absent or its value is refused. ExpectDefaults is the shared yardstick, applied to a
 * constructed object, the shared instance, texts that set nothing and the shipped resource.
 * Refused values are not errors: FromJson keeps the built-in value and adds a message to the list
 * the caller may pass, while malformed JSON throws. The direction table is tested apart, first for
 * how it is read and then for how a walk direction picks an entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/ArtConfigData.h"
#include "core/values/Errors.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Core {
namespace {

// Floats are compared exactly, so a value parsed from text must round to the same float as the
// literal here; 0.33 in a file has to become precisely 0.33f. A field added to the config needs
// its line here, or a wrong default for it goes unnoticed.
void ExpectDefaults(const ArtConfigData& c) {
  EXPECT_EQ(c.CellStepX, 61.0f);
  EXPECT_EQ(c.CellStepY, 54.0f);
  EXPECT_EQ(c.SpriteWidth, 65.0f);
  EXPECT_EQ(c.SpriteHeight, 76.0f);
  EXPECT_EQ(c.PixelShadowOffsetX, 0.0f);
  EXPECT_EQ(c.PixelShadowOffsetY, -6.0f);
  EXPECT_EQ(c.RowStripBatchMinDim, 15);
  EXPECT_EQ(c.WarehouseFirstRowExtraGap, 20.0f);
  EXPECT_EQ(c.AntShadowOffsetX, 0.0f);
  EXPECT_EQ(c.AntShadowOffsetY, -6.0f);
  EXPECT_EQ(c.AntShadowScale, 1.3f);
  EXPECT_EQ(c.AntShadowOpacity, 0.15f);
  EXPECT_EQ(c.EnterHoleScaleUpSeconds, 0.25f);
  EXPECT_EQ(c.EnterHoleScaleDownSeconds, 0.25f);
  EXPECT_EQ(c.EnterHoleScalePeak, 1.25f);
  EXPECT_EQ(c.AntBodyScale, 1.05f);
  EXPECT_EQ(c.CarriedPixelScale, 0.7f);
  EXPECT_EQ(c.AntMinScale, 1.05f);
  EXPECT_EQ(c.AntMaxScale, 1.5f);
  EXPECT_EQ(c.AntFps, 45.0f);
  EXPECT_EQ(c.AntMoveSpeed, 345.0f);
  EXPECT_EQ(c.AntSpawnIntervalSeconds, 0.33f);
  EXPECT_EQ(c.SpawnMoveUpDistance, 75.0f);
  EXPECT_EQ(c.TrainCarriageTopOffsetY, 5.0f);
  EXPECT_EQ(c.PerimeterExtraDistance, -15.0f);
  EXPECT_EQ(c.AntExitSpeedMultiplier, 2.0f);
  EXPECT_EQ(c.AntWinSpeedMultiplier, 3.22f);
  // Runs of eight equal entries, with the run of 1s split over both ends: indexes 0 to 3 and 28 to
  // 31 hold 1, 4 to 11 hold 2, 12 to 19 hold 3 and 20 to 27 hold 4.
  EXPECT_EQ(c.LiftDirectionTable,
            (std::vector<std::int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3,
                                       3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 1, 1, 1, 1}));
  EXPECT_EQ(c.ReviveBulletSpeed, 1155.0f);
  EXPECT_EQ(c.ReviveBulletScale, 0.5f);
  EXPECT_EQ(c.ReviveBulletOffsetX, 0.0f);
  EXPECT_EQ(c.ReviveBulletOffsetY, 100.0f);
  EXPECT_EQ(c.ReviveDiscRemoveCount, 2);
}

// Builds a JSON array whose entries cycle through 1 to 4, so a count of 6 gives [1,2,3,4,1,2]. The
// odd text replaces the entry at index 7 and is pasted in raw, so a string entry must bring its
// own quotes. With fewer than 8 entries it has no effect.
std::string TableText(int count, const std::string& odd = "") {
  std::string t = "[";
  for (int i = 0; i < count; ++i) t += (i == 7 && !odd.empty() ? odd : std::to_string(i % 4 + 1)) + ",";
  // With a count of 0 there is no trailing comma, and popping would remove the opening bracket.
  if (count > 0) t.pop_back();
  return t + "]";
}

TEST(ArtConfigDataTests, DefaultsFromConstructorSharedInstanceAndTrivialTexts) {
  ExpectDefaults(ArtConfigData());
  ExpectDefaults(ArtConfigData::Default());
  // Comparing addresses shows that repeated calls return one shared object, not equal copies.
  EXPECT_EQ(&ArtConfigData::Default(), &ArtConfigData::Default());
  for (const char* text : {"", "[]", "{}", "null", "5", R"({"unknown": 1})"}) {
    ExpectDefaults(ArtConfigData::FromJson(text));
  }
}

TEST(ArtConfigDataTests, ValuesConvertThroughTheLenientAccessors) {
  const ArtConfigData c = ArtConfigData::FromJson(R"({
    "像素块左右间距": "70", "复活消除圆盘数": true, "行条带合批最小行列": 7.9,
    "复活子弹速度": "1e3", "外围路径额外距离": -20, "像素块阴影Y偏移": "0"})");
  EXPECT_EQ(c.CellStepX, 70.0f);
  EXPECT_EQ(c.ReviveDiscRemoveCount, 1);
  // Fractions are cut off rather than rounded, since 7.9 would otherwise give 8.
  EXPECT_EQ(c.RowStripBatchMinDim, 7);
  EXPECT_EQ(c.ReviveBulletSpeed, 1000.0f);
  EXPECT_EQ(c.PerimeterExtraDistance, -20.0f);
  // The built-in offset is -6, so 0 here shows that the string was read and that zero is a valid
  // offset.
  EXPECT_EQ(c.PixelShadowOffsetY, 0.0f);
}

// A value the game cannot use keeps the built-in one, and the key is named once: speeds,
// durations, sizes and scales must be finite and above 0, offsets and distances finite.
TEST(ArtConfigDataTests, UnusableValuesKeepTheBuiltInOneAndNameTheKey) {
  // One key with one value, checked through a pointer to member so that a single loop can cover
  // different fields. Value is raw JSON text, which is why words such as NaN carry their own
  // quotes.
  struct Case {
    const char* Key;
    const char* Value;
    float ArtConfigData::*Field;
    float Expected;
    const char* Says;  // empty: taken without a word
  };
  const char* const positive = " is not a number above 0";
  const char* const finite = " is not a finite number";
  // The edges of "above 0" are covered: -0.0 compares equal to zero and is refused, while 1e-30 is
  // tiny but still positive and is taken. 1e39 exceeds the float maximum of about 3.4e38. True is
  // refused for the speed, although the integer disc count in the test above accepts it as 1.
  const Case cases[] = {
      {"蚂蚁移动速度", R"("NaN")", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "0", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "-0.0", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "-345", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "1e39", &ArtConfigData::AntMoveSpeed, 345.0f, positive},  // beyond a float
      {"蚂蚁移动速度", R"("Infinity")", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", R"("fast")", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "true", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "null", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "[30]", &ArtConfigData::AntMoveSpeed, 345.0f, positive},
      {"蚂蚁移动速度", "1e-30", &ArtConfigData::AntMoveSpeed, 1e-30f, ""},
      {"蚂蚁帧率", "0", &ArtConfigData::AntFps, 45.0f, positive},
      {"蚂蚁生成间隔秒", "0", &ArtConfigData::AntSpawnIntervalSeconds, 0.33f, positive},
      {"蚂蚁进洞放大时长秒", "-1", &ArtConfigData::EnterHoleScaleUpSeconds, 0.25f, positive},
      {"蚂蚁进洞缩小时长秒", R"("-Infinity")", &ArtConfigData::EnterHoleScaleDownSeconds, 0.25f, positive},
      {"蚂蚁出口速度倍率", "0", &ArtConfigData::AntExitSpeedMultiplier, 2.0f, positive},
      {"蚂蚁通关加速倍率", "-2", &ArtConfigData::AntWinSpeedMultiplier, 3.22f, positive},
      {"像素块左右间距", "0", &ArtConfigData::CellStepX, 61.0f, positive},
      {"像素块上下间距", R"("nan")", &ArtConfigData::CellStepY, 54.0f, positive},
      {"蚂蚁身体缩放", "0", &ArtConfigData::AntBodyScale, 1.05f, positive},
      {"搬运元素缩放", "-0.7", &ArtConfigData::CarriedPixelScale, 0.7f, positive},
      {"复活子弹速度", "0", &ArtConfigData::ReviveBulletSpeed, 1155.0f, positive},
      {"复活子弹缩放", "0", &ArtConfigData::ReviveBulletScale, 0.5f, positive},
      {"蚂蚁阴影Y偏移", R"("NaN")", &ArtConfigData::AntShadowOffsetY, -6.0f, finite},
      {"蚂蚁阴影Y偏移", "-7", &ArtConfigData::AntShadowOffsetY, -7.0f, ""},
      {"复活子弹偏移Y", "1e39", &ArtConfigData::ReviveBulletOffsetY, 100.0f, finite},
      {"外围路径额外距离", "0", &ArtConfigData::PerimeterExtraDistance, 0.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + " = " + c.Value);
    std::vector<std::string> unusable;
    const ArtConfigData art = ArtConfigData::FromJson(std::string("{\"") + c.Key + "\": " + c.Value + "}", &unusable);
    EXPECT_EQ(art.*c.Field, c.Expected);
    if (*c.Says == '\0') {
      // The message after << is evaluated only when the check fails, so front() is not called on
      // an empty list.
      EXPECT_TRUE(unusable.empty()) << unusable.front();
    } else {
      // This has to be an ASSERT, because the next line calls front(), which needs at least one
      // message.
      ASSERT_EQ(unusable.size(), 1u);
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test. The number that ends the message is left to the next test.
      EXPECT_EQ(unusable.front().rfind(std::string(c.Key) + c.Says + "; the built-in ", 0), 0u) << unusable.front();
    }
  }
}

TEST(ArtConfigDataTests, EachUnusableValueIsNamedOnceWithTheValueUsed) {
  std::vector<std::string> unusable;
  const ArtConfigData c = ArtConfigData::FromJson(
      R"({"蚂蚁移动速度": "NaN", "蚂蚁生成间隔秒": 0, "蚂蚁帧率": 30, "蚂蚁阴影X偏移": "Infinity"})", &unusable);
  EXPECT_EQ(c.AntFps, 30.0f);
  // The messages do not follow the order of the text: the shadow offset comes last in the JSON but
  // is reported first. The accepted frame rate of 30 adds no message.
  EXPECT_EQ(unusable, (std::vector<std::string>{"蚂蚁阴影X偏移 is not a finite number; the built-in 0 is used",
                                                "蚂蚁移动速度 is not a number above 0; the built-in 345 is used",
                                                "蚂蚁生成间隔秒 is not a number above 0; the built-in 0.33 is used"}));
  // Read without a list, the values are checked all the same.
  EXPECT_EQ(ArtConfigData::FromJson(R"({"蚂蚁移动速度": 0})").AntMoveSpeed, 345.0f);
}

TEST(ArtConfigDataTests, LiftTableNeedsExactly32Items) {
  const std::vector<std::int32_t> defaults = ArtConfigData::DefaultLiftDirectionTable();
  // One too few and one too many are both refused whole, with no padding or cutting. The generated
  // entries start 1, 2, 3, 4 and the built-in ones 1, 1, 1, 1, so a table taken by mistake would
  // show.
  for (int count : {0, 31, 33}) {
    const auto c = ArtConfigData::FromJson(R"({"蚂蚁抬起方向表": )" + TableText(count) + "}");
    EXPECT_EQ(c.LiftDirectionTable, defaults) << count;
  }
  EXPECT_EQ(ArtConfigData::FromJson(R"({"蚂蚁抬起方向表": "1,2"})").LiftDirectionTable, defaults);

  const auto c = ArtConfigData::FromJson(R"({"蚂蚁抬起方向表": )" + TableText(32, "\"xy\"") + "}");
  ASSERT_EQ(c.LiftDirectionTable.size(), 32u);
  // The result 1 can come only from the fallback for a bad entry: the generated value at index 7
  // would be 4 and the built-in one is 2. One bad entry does not discard the rest of the table.
  EXPECT_EQ(c.LiftDirectionTable[7], 1);  // unreadable entry
  EXPECT_EQ(c.LiftDirectionTable[2], 3);
  // Unclamped: out-of-range entries pass through.
  const auto wild = ArtConfigData::FromJson(R"({"蚂蚁抬起方向表": )" + TableText(32, "9") + "}");
  // Walk directions count from 1, so direction 8 reads index 7, where the 9 was placed.
  EXPECT_EQ(wild.LiftDirectionFromWalkDir(8), 9);
  // Each instance owns its table.
  EXPECT_EQ(ArtConfigData::Default().LiftDirectionTable, defaults);
}

TEST(ArtConfigDataTests, LiftDirectionFromWalkDir) {
  const ArtConfigData& c = ArtConfigData::Default();
  // Directions 1 to 32 read the table at dir - 1, and lower ones give 1. Past 32 the table is not
  // used and the result cycles through 1 to 4: 34 gives (34 - 1) % 4 + 1 = 2, whereas wrapping
  // round to index 1 of the table would give 1.
  const std::pair<int, int> cases[] = {{0, 1},  {-3, 1}, {1, 1},  {4, 1},  {5, 2},  {12, 2},
                                       {13, 3}, {20, 3}, {21, 4}, {28, 4}, {29, 1}, {32, 1},
                                       {33, 1}, {34, 2}, {36, 4}, {37, 1}};
  for (const auto& [dir, lift] : cases) EXPECT_EQ(c.LiftDirectionFromWalkDir(dir), lift) << dir;
  ArtConfigData zeroed;
  // A stored 0 comes back as 0, so an entry in range is not replaced by a default.
  zeroed.LiftDirectionTable[0] = 0;
  EXPECT_EQ(zeroed.LiftDirectionFromWalkDir(1), 0);
}

TEST(ArtConfigDataTests, SyntaxErrorsReachTheCaller) {
  EXPECT_THROW(ArtConfigData::FromJson(R"({"像素块左右间距": })"), FormatError);
}

TEST(ArtConfigDataTests, ShippedResourceHoldsTheBuiltInValues) {
  const std::string text = Testing::ReadFileBytes(Testing::SourcePath("resources/Config/KX_美术配置.json"));
  ASSERT_FALSE(text.empty());
  std::vector<std::string> unusable;
  ExpectDefaults(ArtConfigData::FromJson(text, &unusable));
  EXPECT_TRUE(unusable.empty()) << unusable.front();
  // Every one of the 33 keys is stated, so a change of a built-in value shows here.
  int keys = 0;
  // Counts each quote directly followed by a colon, which equals the number of keys only while the
  // file is one flat object, has no space before its colons and has no such pair inside a string.
  for (std::size_t p = text.find("\":"); p != std::string::npos; p = text.find("\":", p + 1)) ++keys;
  EXPECT_EQ(keys, 33);
}

}  // namespace
}  // namespace Brindlemoor::Core
