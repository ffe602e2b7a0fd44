/*
 * Builds a group's configuration from two independent JSON texts. The settings text overrides
 * scalar defaults, limiting numbers as they are read, and the list text appends level paths in
 * order. Loop bounds are not compared with each other or with the list's length, so users of the
 * range must handle that.
 */
#include "core/values/GlobalGroupConfig.h"

#include <algorithm>

#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

namespace {

void ReadNonNegative(const JsonMap& settings, std::string_view key, std::int32_t& field) {
  // A missing key keeps the field's default, while a negative number such as -3 is stored as 0.
  if (const JsonValue* v = settings.Find(key)) field = std::max(0, MiniJson::AsInt(v, field));
}

}  // namespace

GlobalGroupConfig GlobalGroupConfig::Parse(std::string_view settingsText, std::string_view levelListText) {
  GlobalGroupConfig config;

  if (!settingsText.empty()) {
    const JsonValue root = MiniJson::Parse(settingsText);
    if (const JsonMap* settings = MiniJson::AsDict(root)) {
      if (const JsonValue* v = settings->Find("关卡索引文件")) {
        config.LevelIndexFile = MiniJson::AsString(v, config.LevelIndexFile);
      }
      ReadNonNegative(*settings, "初始关卡索引", config.InitialLevelIndex);
      ReadNonNegative(*settings, "关卡循环范围起始", config.LoopStart);
      ReadNonNegative(*settings, "关卡循环范围结束", config.LoopEnd);
      ReadNonNegative(*settings, "托盘道具次数", config.TrayPropLimit);
      if (const JsonValue* v = settings->Find("随机算法")) {
        // A value of 5 becomes 2; one that does not convert selects 0.
        config.RandomAlgorithm = std::clamp(MiniJson::AsInt(v, 0), 0, 2);
      }
    }
  }

  if (!levelListText.empty()) {
    const JsonValue root = MiniJson::Parse(levelListText);
    const JsonMap* list = MiniJson::AsDict(root);
    const JsonList* items = list != nullptr ? MiniJson::AsList(list->Find("关卡文件列表")) : nullptr;
    if (items != nullptr) {
      for (const JsonValue& item : *items) {
        const JsonMap* entry = MiniJson::AsDict(item);
        // Skipped items leave no gap, so later paths move up one position.
        if (entry == nullptr) continue;
        if (const JsonValue* path = entry->Find("文件路径")) {
          config.LevelFilePaths.push_back(MiniJson::AsString(path, std::string()));
        }
      }
    }
  }

  return config;
}

}  // namespace Brindlemoor::Core
