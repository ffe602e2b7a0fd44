#pragma once

#include <stdexcept>
#include <string>

namespace Brindlemoor::Core {

// what() is a C string: a NUL byte quoted from a file would end the message there, so it is
// written as \x00 (the other control bytes are escaped where messages are written).
inline std::string NulShown(const std::string& message) {
  std::string shown;
  shown.reserve(message.size());
  for (const char c : message) {
    if (c == '\0') {
      shown += "\\x00";
    } else {
      shown += c;
    }
  }
  return shown;
}

// Exceptions serve only for broken resources; refusals of the rules return false, -1 or empty.
class ResourceError : public std::runtime_error {
 public:
  explicit ResourceError(const std::string& message) : std::runtime_error(NulShown(message)) {}
};

// A text that is not valid JSON, or JSON of the wrong shape (a level root that is no object).
class FormatError : public ResourceError {
 public:
  explicit FormatError(const std::string& message) : ResourceError(message) {}
};

// Bytes that are not a readable archive.
class InvalidDataError : public ResourceError {
 public:
  explicit InvalidDataError(const std::string& message) : ResourceError(message) {}
};

// A resource, bundle entry or level that is not there.
class MissingResourceError : public ResourceError {
 public:
  explicit MissingResourceError(const std::string& message) : ResourceError(message) {}
};

}  // namespace Brindlemoor::Core
