/*
 * Keeps an object's members in a vector in insertion order and, once there are more than 16, adds
 * a hash index from key to position. Lookup and insertion both go through IndexOf, which uses the
 * index when there is one and scans the vector otherwise. The index keys are views into the
 * vector's own strings, so code that copies or relocates those strings has to rebuild it.
 */
#include "core/values/JsonValue.h"

namespace Brindlemoor::Core {

namespace {
constexpr std::size_t IndexThreshold = 16;
}

JsonMap::JsonMap() = default;
JsonMap::~JsonMap() = default;

JsonMap::JsonMap(const JsonMap& other) : _members(other._members) {
  // Copied index entries would view the other map's strings, so the copy builds its own.
  if (other._index) BuildIndex();
}

// Moving a vector keeps its elements in place, so the string_view keys stay valid.
JsonMap::JsonMap(JsonMap&& other) noexcept
    : _members(std::move(other._members)), _index(std::move(other._index)) {}

JsonMap& JsonMap::operator=(const JsonMap& other) {
  if (this != &other) {
    _members = other._members;
    _index.reset();
    if (other._index) BuildIndex();
  }
  return *this;
}

JsonMap& JsonMap::operator=(JsonMap&& other) noexcept {
  if (this != &other) {
    _members = std::move(other._members);
    _index = std::move(other._index);
  }
  return *this;
}

std::ptrdiff_t JsonMap::IndexOf(std::string_view key) const {
  if (_index) {
    const auto it = _index->find(key);
    return it == _index->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  for (std::size_t i = 0; i < _members.size(); ++i) {
    if (_members[i].first == key) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

const JsonValue* JsonMap::Find(std::string_view key) const {
  const std::ptrdiff_t i = IndexOf(key);
  // The pointer aims into the vector; a later Set may relocate or overwrite the member.
  return i < 0 ? nullptr : &_members[static_cast<std::size_t>(i)].second;
}

void JsonMap::Set(std::string key, JsonValue value) {
  const std::ptrdiff_t i = IndexOf(key);
  if (i >= 0) {
    _members[static_cast<std::size_t>(i)].second = std::move(value);
    return;
  }
  const bool hadIndex = _index != nullptr;
  const auto* oldData = _members.data();
  _members.emplace_back(std::move(key), std::move(value));
  // The 17th member triggers the first build; later ones just add an entry unless the vector
  // reallocated.
  if (hadIndex && _members.data() == oldData) {
    _index->emplace(_members.back().first, _members.size() - 1);
  } else if (_members.size() > IndexThreshold) {
    // New map or reallocated members: the views into the old keys are stale.
    BuildIndex();
  }
}

void JsonMap::BuildIndex() {
  _index = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
  _index->reserve(_members.size() * 2);
  for (std::size_t i = 0; i < _members.size(); ++i) _index->emplace(_members[i].first, i);
}

}  // namespace Brindlemoor::Core
