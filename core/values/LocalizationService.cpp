/*
 * Flattens nested JSON texts into one table per language and looks them up with an English
 * fallback. LoadFromJson and Get must join module and key in the same way, since the joined name
 * is the table key.
 */
#include "core/values/LocalizationService.h"

#include "core/values/MiniJson.h"

namespace Brindlemoor::Core {

void LocalizationService::LoadFromJson(std::string_view text) {
  _tables.clear();
  if (text.empty()) return;
  const JsonValue root = MiniJson::Parse(text);
  const JsonMap* languages = MiniJson::AsDict(root);
  // Like empty text, a root that is not an object leaves no tables, and Get then returns its
  // fallback.
  if (languages == nullptr) return;

  for (const auto& [language, modulesValue] : *languages) {
    const JsonMap* modules = MiniJson::AsDict(modulesValue);
    if (modules == nullptr) continue;
    std::unordered_map<std::string, std::string> table;
    for (const auto& [module, keysValue] : *modules) {
      const JsonMap* keys = MiniJson::AsDict(keysValue);
      if (keys == nullptr) continue;
      for (const auto& [key, value] : *keys) {
        // Module "shop" with key "buy" is stored as "shop.buy". A null value becomes an empty
        // string, which Get treats as missing.
        table[module + "." + key] = MiniJson::AsString(value, std::string());
      }
    }
    _tables[language] = std::move(table);
  }
}

std::string LocalizationService::Get(std::string_view module, std::string_view key, std::string_view fallback) const {
  std::string name;
  name.reserve(module.size() + 1 + key.size());
  name.append(module).append(".").append(key);

  if (const auto table = _tables.find(Language); table != _tables.end()) {
    // An empty translation falls through to English instead of being returned.
    if (const auto found = table->second.find(name); found != table->second.end() && !found->second.empty()) {
      return found->second;
    }
  }
  if (const auto english = _tables.find("en"); english != _tables.end()) {
    if (const auto found = english->second.find(name); found != english->second.end()) {
      return found->second.empty() ? std::string(fallback) : found->second;
    }
  }
  return std::string(fallback);
}

}  // namespace Brindlemoor::Core
