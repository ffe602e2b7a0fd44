#pragma once
// Text made safe to print: a message quoting a file name or a line from a file cannot drive the
// terminal. At the bottom of the engine, so the error boundary can use it too.

#include <string>
#include <string_view>

namespace Brindlemoor::Engine {

// The text with control bytes and DEL written as escapes (\n, \t, \r, \xNN).
std::string Printable(std::string_view text);

}  // namespace Brindlemoor::Engine
