#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace Brindlemoor::Core {

// Display texts by language, module and key, English being the fallback language.
class LocalizationService {
 private:
  // Language code -> ("module.key" -> text).
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> _tables;

 public:
  std::string Language = "en";

  LocalizationService() = default;

  // Replaces every table with those of the text: {language: {module: {key: text}}}.
  // The tables are emptied first, so a text that is not valid JSON (FormatError) leaves none.
  void LoadFromJson(std::string_view text);

  // The current language's text, else the English one, else the fallback; an empty text
  // counts as missing.
  std::string Get(std::string_view module, std::string_view key, std::string_view fallback) const;
};

}  // namespace Brindlemoor::Core
