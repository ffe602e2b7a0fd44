/*
 * Parses the input as JSON and walks the resulting tree, comparing each accessor's answer with
 * what the value's kind calls for. The walk goes depth first and hands the same number defaults
 * down to every value, so a fallback can be told from a conversion. Text that does not parse ends
 * the run before the walk.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/values/Errors.h"
#include "core/values/MiniJson.h"
#include "fuzz/targets/FuzzSupport.h"

namespace Brindlemoor::Fuzz {

namespace MiniJsonDetail {

using Core::JsonValue;
using Core::MiniJson;

// Runs every accessor over every value of the tree and checks what the conversion rules
// promise whatever the value.
inline void Visit(const JsonValue& v, std::int32_t intDefault, float floatDefault, int depth) {
  // The root counts as depth 0, and values inside the deepest container may lie one level below
  // MaxDepth.
  FuzzCheck(depth <= MiniJson::MaxDepth + 1, "tree deeper than the reader allows");
  const JsonValue::Kind kind = v.GetKind();

  FuzzCheck((MiniJson::AsDict(v) != nullptr) == (kind == JsonValue::Kind::Map), "AsDict kind");
  FuzzCheck((MiniJson::AsList(v) != nullptr) == (kind == JsonValue::Kind::List), "AsList kind");

  const std::string text = MiniJson::AsString(v, "<d>");
  const std::int32_t i = MiniJson::AsInt(v, intDefault);
  const float f = MiniJson::AsFloat(v, floatDefault);
  // Asked with both defaults, since one answer alone could not tell a converted value from a
  // fallback.
  const bool bTrue = MiniJson::AsBool(v, true);
  const bool bFalse = MiniJson::AsBool(v, false);

  switch (kind) {
    case JsonValue::Kind::Null:
      FuzzCheck(text == "<d>" && i == intDefault && bTrue && !bFalse, "null gives the defaults");
      FuzzCheck(f == floatDefault, "null float");
      break;
    case JsonValue::Kind::Bool:
      FuzzCheck(i == (*v.GetBool() ? 1 : 0), "AsInt of a boolean");
      FuzzCheck(bTrue == *v.GetBool() && bFalse == *v.GetBool(), "AsBool of a boolean");
      FuzzCheck(text == (*v.GetBool() ? "True" : "False"), "AsString of a boolean");
      FuzzCheck(f == floatDefault, "booleans do not convert to floats");
      break;
    case JsonValue::Kind::Int:
      // Higher bits are dropped, not saturated: 4294967297 becomes 1 and 2147483648 becomes
      // INT32_MIN. AsBool follows this result, so 4294967296 counts as false.
      FuzzCheck(i == static_cast<std::int32_t>(static_cast<std::uint32_t>(
                         static_cast<std::uint64_t>(*v.GetInt()))),
                "AsInt of an integer keeps the low 32 bits");
      FuzzCheck(text == std::to_string(*v.GetInt()), "AsString of an integer");
      FuzzCheck(bTrue == (i != 0) && bFalse == (i != 0), "AsBool of an integer");
      break;
    case JsonValue::Kind::Double: {
      const double d = *v.GetDouble();
      if (std::isnan(d)) {
        FuzzCheck(i == 0, "AsInt of NaN");
      } else if (std::isfinite(d)) {
        const double t = std::trunc(d);
        // Limited before the cast, because converting a double outside the int range is undefined.
        // So -2.7 gives -2 and 1e10 gives INT32_MAX. For infinities only the AsBool rule below is
        // checked.
        const double expect = t < INT32_MIN ? INT32_MIN : (t > INT32_MAX ? INT32_MAX : t);
        FuzzCheck(i == static_cast<std::int32_t>(expect), "AsInt of a double truncates and saturates");
      }
      FuzzCheck(bTrue == (i != 0) && bFalse == (i != 0), "AsBool of a double");
      break;
    }
    case JsonValue::Kind::String:
      FuzzCheck(text == *v.GetString(), "AsString of a string is the string");
      // AsInt is asked again with 1 and 0, the number forms of the two defaults given to AsBool; i
      // cannot serve here because it was read with intDefault.
      FuzzCheck(bTrue == (MiniJson::AsInt(v, 1) != 0) && bFalse == (MiniJson::AsInt(v, 0) != 0),
                "AsBool of a string follows AsInt");
      break;
    case JsonValue::Kind::Map:
      FuzzCheck(i == intDefault && f == floatDefault, "a map converts to no number");
      for (const auto& [key, member] : *v.GetMap()) {
        // Comparing addresses, not contents, means that a key held twice would fail for one of its
        // members.
        FuzzCheck(v.GetMap()->Find(key) == &member, "a key finds its own member");
        Visit(member, intDefault, floatDefault, depth + 1);
      }
      break;
    case JsonValue::Kind::List:
      FuzzCheck(i == intDefault && f == floatDefault, "a list converts to no number");
      for (const JsonValue& item : *v.GetList()) Visit(item, intDefault, floatDefault, depth + 1);
      break;
  }
}

}  // namespace MiniJsonDetail

// The reader over any text: it either gives a tree whose accessors all answer, or a FormatError.
inline int FuzzMiniJson(const std::uint8_t* data, std::size_t size) {
  // The whole input is the text (so the seeds stay plain JSON); the defaults vary with its length.
  static constexpr std::int32_t IntDefaults[] = {-1, 0, 7, INT32_MAX, INT32_MIN};
  // Length 8 picks index 3, INT32_MAX, and a float default of 1 - 3.5 = -2.5. The float defaults
  // are exact halves and never NaN, so comparing them with == is sound.
  const std::int32_t intDefault = IntDefaults[size % 5];
  const float floatDefault = static_cast<float>(size % 7) - 3.5f;
  const std::string_view text = AsText(data, size);
  Core::JsonValue root;
  try {
    root = Core::MiniJson::Parse(text);
  } catch (const Core::FormatError&) {
    return 0;
  }
  MiniJsonDetail::Visit(root, intDefault, floatDefault, 0);
  // The missing-value form of every accessor.
  FuzzCheck(Core::MiniJson::AsInt(nullptr, intDefault) == intDefault, "AsInt of nothing");
  FuzzCheck(Core::MiniJson::AsDict(nullptr) == nullptr, "AsDict of nothing");
  return 0;
}

}  // namespace Brindlemoor::Fuzz
