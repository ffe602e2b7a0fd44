#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/values/JsonValue.h"

namespace Brindlemoor::Core {

// The program's one JSON reader, over UTF-8 text. Lenient where the game's data relies on it
// (trailing commas, text after the value, unknown escapes), strict elsewhere. Syntax errors
// throw FormatError; positions in messages count UTF-16 code units, as the data tools do.
class MiniJson {
 public:
  // Arrays and objects nested deeper than this are refused, so a hostile text cannot
  // exhaust the stack.
  static constexpr int MaxDepth = 512;

  // The root value; a Null value for an empty text or one of only white space.
  static JsonValue Parse(std::string_view text);
  // Null pointer stands for a missing text.
  static JsonValue Parse(const char* text);

  // Accessors take the value found (null pointer = missing) and never fail.
  static const JsonMap* AsDict(const JsonValue* v);
  static const JsonList* AsList(const JsonValue* v);
  static std::string AsString(const JsonValue* v, const std::string& d);
  static std::int32_t AsInt(const JsonValue* v, std::int32_t d);
  static float AsFloat(const JsonValue* v, float d);
  static bool AsBool(const JsonValue* v, bool d);

  static const JsonMap* AsDict(const JsonValue& v) { return AsDict(&v); }
  static const JsonList* AsList(const JsonValue& v) { return AsList(&v); }
  static std::string AsString(const JsonValue& v, const std::string& d) { return AsString(&v, d); }
  static std::int32_t AsInt(const JsonValue& v, std::int32_t d) { return AsInt(&v, d); }
  static float AsFloat(const JsonValue& v, float d) { return AsFloat(&v, d); }
  static bool AsBool(const JsonValue& v, bool d) { return AsBool(&v, d); }
};

}  // namespace Brindlemoor::Core
