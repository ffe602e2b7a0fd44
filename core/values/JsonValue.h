#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace Brindlemoor::Core {

class JsonValue;

// A JSON array.
using JsonList = std::vector<JsonValue>;

// A JSON object: keys compared byte for byte (UTF-8, so ordinal by code point), iteration in
// order of first appearance, a repeated key keeps its last value.
class JsonMap {
 public:
  using Member = std::pair<std::string, JsonValue>;

  JsonMap();
  JsonMap(const JsonMap& other);
  JsonMap(JsonMap&& other) noexcept;
  JsonMap& operator=(const JsonMap& other);
  JsonMap& operator=(JsonMap&& other) noexcept;
  ~JsonMap();

  // The value stored under key, or null when the key is absent (a JSON null is a value).
  const JsonValue* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Stores value under key, replacing an earlier value but keeping the key's first position.
  void Set(std::string key, JsonValue value);

  // Defined below JsonValue: clang instantiates the member vector here and needs it complete.
  std::size_t size() const;
  bool empty() const;
  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;

 private:
  std::ptrdiff_t IndexOf(std::string_view key) const;
  void BuildIndex();

  std::vector<Member> _members;
  // Built only once an object is large; small objects are searched linearly.
  std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> _index;
};

// One parsed JSON value: null, boolean, 64-bit integer, double, UTF-8 string, object or array.
class JsonValue {
 public:
  enum class Kind { Null, Bool, Int, Double, String, Map, List };

  JsonValue() = default;
  explicit JsonValue(std::nullptr_t) {}
  explicit JsonValue(bool b) : _data(b) {}
  // A 32-bit integer is kept as a 64-bit one and a float as a double: they convert alike.
  explicit JsonValue(std::int32_t i) : _data(static_cast<std::int64_t>(i)) {}
  explicit JsonValue(std::int64_t i) : _data(i) {}
  explicit JsonValue(float f) : _data(static_cast<double>(f)) {}
  explicit JsonValue(double d) : _data(d) {}
  explicit JsonValue(std::string s) : _data(std::move(s)) {}
  explicit JsonValue(const char* s) : _data(std::string(s)) {}
  explicit JsonValue(JsonMap m) : _data(std::move(m)) {}
  explicit JsonValue(JsonList l) : _data(std::move(l)) {}

  Kind GetKind() const { return static_cast<Kind>(_data.index()); }
  bool IsNull() const { return GetKind() == Kind::Null; }

  // The payload when the value has that kind, else null.
  const bool* GetBool() const { return std::get_if<bool>(&_data); }
  const std::int64_t* GetInt() const { return std::get_if<std::int64_t>(&_data); }
  const double* GetDouble() const { return std::get_if<double>(&_data); }
  const std::string* GetString() const { return std::get_if<std::string>(&_data); }
  const JsonMap* GetMap() const { return std::get_if<JsonMap>(&_data); }
  const JsonList* GetList() const { return std::get_if<JsonList>(&_data); }
  JsonMap* GetMap() { return std::get_if<JsonMap>(&_data); }
  JsonList* GetList() { return std::get_if<JsonList>(&_data); }

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, JsonMap, JsonList> _data;
};

inline std::size_t JsonMap::size() const { return _members.size(); }
inline bool JsonMap::empty() const { return _members.empty(); }
inline std::vector<JsonMap::Member>::const_iterator JsonMap::begin() const { return _members.begin(); }
inline std::vector<JsonMap::Member>::const_iterator JsonMap::end() const { return _members.end(); }

}  // namespace Brindlemoor::Core
