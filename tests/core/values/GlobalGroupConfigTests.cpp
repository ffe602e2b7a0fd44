/*
 * These tests turn up to two JSON texts, one holding a group's settings and one holding its level
 * list, into a GlobalGroupConfig and check the resulting fields. The first text supplies the
 * scalar settings and the second supplies LevelFilePaths. Absent, blank or wrongly shaped input
 * leaves the defaults in place, odd values are converted or clamped, and syntactically broken text
 * throws FormatError.
 */
#include "core/values/GlobalGroupConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/Errors.h"

namespace Brindlemoor::Core {
namespace {

// Checks the scalar defaults and the empty list together, so a case that disturbs one field while
// ignoring bad input still fails.
void ExpectDefaults(const GlobalGroupConfig& c) {
  EXPECT_EQ(c.LevelIndexFile, "levels_config/分组1.lvgroup");
  EXPECT_EQ(c.InitialLevelIndex, 0);
  EXPECT_EQ(c.LoopStart, 39);
  EXPECT_EQ(c.LoopEnd, 100);
  EXPECT_EQ(c.TrayPropLimit, 1);
  EXPECT_EQ(c.RandomAlgorithm, 0);
  EXPECT_TRUE(c.LevelFilePaths.empty());
}

TEST(GlobalGroupConfig, MissingOrUnusableTextsKeepTheDefaults) {
  ExpectDefaults(GlobalGroupConfig());
  ExpectDefaults(GlobalGroupConfig::Parse({}, {}));
  // Blank text parses as JSON null, which has no object to read keys from, so it behaves like an
  // empty text.
  ExpectDefaults(GlobalGroupConfig::Parse("  \n", " "));
  // Roots of another kind are ignored.
  ExpectDefaults(GlobalGroupConfig::Parse("[1, 2]", "[{\"文件路径\": \"a.json\"}]"));
  // The list key holds a single object here instead of an array. It is not treated as a list of
  // one, so no path is collected.
  ExpectDefaults(GlobalGroupConfig::Parse("{}", "{\"关卡文件列表\": {\"文件路径\": \"a.json\"}}"));
  // Every key present but null: the defaults for every field.
  ExpectDefaults(GlobalGroupConfig::Parse(
      R"({"关卡索引文件": null, "初始关卡索引": null, "关卡循环范围起始": null, "关卡循环范围结束": null,
          "托盘道具次数": null, "随机算法": null})",
      R"({"关卡文件列表": null})"));
}

TEST(GlobalGroupConfig, ReadsEverySetting) {
  // The extra key at the end shows that unknown settings are passed over without an error.
  const GlobalGroupConfig c = GlobalGroupConfig::Parse(
      R"({"关卡索引文件": "levels_config/分组4.lvgroup", "初始关卡索引": 3, "关卡循环范围起始": 5,
          "关卡循环范围结束": 9, "托盘道具次数": 2, "随机算法": 1, "其他": true})",
      {});
  EXPECT_EQ(c.LevelIndexFile, "levels_config/分组4.lvgroup");
  EXPECT_EQ(c.InitialLevelIndex, 3);
  EXPECT_EQ(c.LoopStart, 5);
  EXPECT_EQ(c.LoopEnd, 9);
  EXPECT_EQ(c.TrayPropLimit, 2);
  EXPECT_EQ(c.RandomAlgorithm, 1);
}

struct SettingCase {
  const char* Json;
  // A pointer to member lets one table cover different int fields; the loop applies it to the
  // parsed config with .*.
  int GlobalGroupConfig::*Field;
  int Expected;
};

// The algorithm is held to 0 through 2, so 7 becomes 2 and -1 becomes 0. The other numbers have
// just a lower bound of 0 tested. Conversion comes first: the text "2" becomes 2 and 2.9 is cut to
// 2.
TEST(GlobalGroupConfig, RaisesNegativesAndClampsTheAlgorithm) {
  const std::vector<SettingCase> cases = {
      {R"({"随机算法": 7})", &GlobalGroupConfig::RandomAlgorithm, 2},
      {R"({"随机算法": -1})", &GlobalGroupConfig::RandomAlgorithm, 0},
      {R"({"随机算法": "2"})", &GlobalGroupConfig::RandomAlgorithm, 2},
      {R"({"关卡循环范围起始": -5})", &GlobalGroupConfig::LoopStart, 0},
      {R"({"关卡循环范围结束": -1})", &GlobalGroupConfig::LoopEnd, 0},
      {R"({"托盘道具次数": -2})", &GlobalGroupConfig::TrayPropLimit, 0},
      {R"({"初始关卡索引": -8})", &GlobalGroupConfig::InitialLevelIndex, 0},
      {R"({"初始关卡索引": 2.9})", &GlobalGroupConfig::InitialLevelIndex, 2},
      // A value that does not convert falls back to the field's default.
      {R"({"关卡循环范围起始": "many"})", &GlobalGroupConfig::LoopStart, 39},
      {R"({"托盘道具次数": [3]})", &GlobalGroupConfig::TrayPropLimit, 1},
  };
  for (const SettingCase& c : cases) {
    EXPECT_EQ(GlobalGroupConfig::Parse(c.Json, {}).*c.Field, c.Expected) << c.Json;
  }
}

TEST(GlobalGroupConfig, IndexFileTakesTheValuesTextForm) {
  EXPECT_EQ(GlobalGroupConfig::Parse(R"({"关卡索引文件": 12})", {}).LevelIndexFile, "12");
  // An empty string that is present counts as a value and does not bring back the default path.
  EXPECT_EQ(GlobalGroupConfig::Parse(R"({"关卡索引文件": ""})", {}).LevelIndexFile, "");
}

TEST(GlobalGroupConfig, CollectsListPathsAsWritten) {
  // An entry needs to be an object with the path key. The plain string and the object with another
  // key are dropped, while a null path stays as an empty string and 7 becomes "7". Six entries
  // therefore give four paths. Keeping the null entry matters because positions in this list
  // select levels.
  const GlobalGroupConfig c = GlobalGroupConfig::Parse(
      {}, R"({"关卡文件列表": [
            {"文件路径": "分组1\\关卡001.json", "备注": "x"},
            "not an object",
            {"路径": "skipped.json"},
            {"文件路径": null},
            {"文件路径": 7},
            {"文件路径": "levels_config/b.json"},
          ]})");
  EXPECT_EQ(c.LevelFilePaths, (std::vector<std::string>{"分组1\\关卡001.json", "", "7", "levels_config/b.json"}));
}

TEST(GlobalGroupConfig, BrokenJsonRaisesTheReadersError) {
  // The first text lacks its closing brace and the second has a stray one inside the array; an
  // error in either argument reaches the caller.
  EXPECT_THROW(GlobalGroupConfig::Parse("{\"随机算法\": 1", {}), FormatError);
  EXPECT_THROW(GlobalGroupConfig::Parse({}, "{\"关卡文件列表\": [}"), FormatError);
}

}  // namespace
}  // namespace Brindlemoor::Core
