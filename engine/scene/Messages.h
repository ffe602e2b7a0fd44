#pragma once
// Every line the game writes for the player or the developer (errors, warnings) goes out
// through WriteMessage. Such lines quote what files and the command line held: names, lines of
// a press script, a parser's complaint about a level. Escaping them here, once, means no caller
// can forget: a control byte cannot drive the terminal or start a line of its own, and a NUL
// cannot cut the line short. At the bottom of the engine, so the error boundary can use it too.

#include <string>
#include <string_view>

namespace Brindlemoor::Engine {

// The text with control bytes, DEL and NUL written as escapes (\n, \t, \r, \xNN). A backslash
// stays as it is, so text escaped once comes through a second time unchanged.
std::string Printable(std::string_view text);

// The line escaped, then written to stderr whole with its line break, and flushed.
void WriteMessage(std::string_view line);
// "warning: " and the text, as one line.
void Warn(std::string_view text);

}  // namespace Brindlemoor::Engine
