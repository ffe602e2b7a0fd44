/*
 * Turns text into a single visible line on stderr: Warn adds its prefix, then WriteMessage escapes
 * the whole and ends it with the one raw line break.
 */
#include "engine/scene/Messages.h"

#include <cstdio>

namespace Brindlemoor::Engine {

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test;
        // unsigned, UTF-8 passes through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char Hex[] = "0123456789abcdef";
            out += "\\x";
            // High nibble first: 0x1B comes out as \x1b.
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

void WriteMessage(std::string_view line) {
    std::string shown = Printable(line);
    // Added after escaping, or Printable would turn it into a literal \n.
    shown += '\n';
    // One write: lines from threads running at once do not interleave.
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
}

void Warn(std::string_view text) {
    std::string line = "warning: ";
    line += text;
    WriteMessage(line);
}

}  // namespace Brindlemoor::Engine
