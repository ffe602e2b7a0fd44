#pragma once
// A reader's own message says what is wrong ("Unterminated array"), not where: the player and
// we need the file too. ReadNamingFile runs a resource's reader and, should it raise a
// broken-resource error, raises the same kind of error with the file in front:
// "Config/palette.json: Unterminated array".

#include <string>

#include "core/values/Errors.h"

namespace Brindlemoor::Presentation {

template <class Read>
decltype(auto) ReadNamingFile(const std::string& file, Read&& read) {
  try {
    return read();
  } catch (const Core::FormatError& e) {
    throw Core::FormatError(file + ": " + e.what());
  } catch (const Core::InvalidDataError& e) {
    throw Core::InvalidDataError(file + ": " + e.what());
  } catch (const Core::MissingResourceError& e) {
    throw Core::MissingResourceError(file + ": " + e.what());
  } catch (const Core::ResourceError& e) {
    throw Core::ResourceError(file + ": " + e.what());
  }
}

}  // namespace Brindlemoor::Presentation
