#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Brindlemoor::Fuzz {

// A broken invariant. It is not a ResourceError, so the targets let it escape: libFuzzer
// reports it as a crash and the replaying tests as a failure.
class FuzzInvariantError : public std::logic_error {
 public:
  explicit FuzzInvariantError(const std::string& message) : std::logic_error(message) {}
};

inline void FuzzCheck(bool condition, const char* what) {
  if (!condition) throw FuzzInvariantError(what);
}

// Reads the fuzzer's bytes front to back; past the end every read gives 0.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

  bool Empty() const { return _pos >= _size; }
  std::size_t Remaining() const { return _pos < _size ? _size - _pos : 0; }

  std::uint8_t U8() { return _pos < _size ? _data[_pos++] : 0; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  // A small integer biased towards the interesting edges of a range.
  std::int32_t SmallInt() {
    std::uint8_t b = U8();
    switch (b & 7u) {
      case 0: return -1;
      case 1: return 0;
      case 2: return INT32_MAX;
      case 3: return INT32_MIN;
      default: return static_cast<std::int32_t>(b >> 3) - 4;
    }
  }
  // Everything not read yet.
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(_data) + _pos, Remaining());
    _pos = _size;
    return rest;
  }
  // Bytes up to the next separator byte (consumed) or the end.
  std::string_view Until(std::uint8_t separator) {
    std::size_t start = _pos;
    while (_pos < _size && _data[_pos] != separator) ++_pos;
    std::string_view part(reinterpret_cast<const char*>(_data) + start, _pos - start);
    if (_pos < _size) ++_pos;
    return part;
  }

 private:
  const std::uint8_t* _data;
  std::size_t _size;
  std::size_t _pos = 0;
};

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace Brindlemoor::Fuzz
