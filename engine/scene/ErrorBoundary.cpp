/*
 * Turns exceptions and reported errors into one printable line, written out at once. Guard and
 * ReportComponent only work out the name and message; both end in Report, which adds to the global
 * count and to the current scene's count, if there is one, and remembers the line.
 */
#include "engine/scene/ErrorBoundary.h"

#include "engine/scene/Messages.h"
#include "engine/scene/Scene.h"

#include <exception>
#include <string>

namespace Brindlemoor::Engine {

namespace {
int g_count = 0;
// Starts true, so an error before the first SetStartupPhase call also counts as a start-up error.
bool g_startup = true;
std::string g_startupError;
std::string g_last;
}  // namespace

void ErrorBoundary::Report(std::string_view objectName, std::string_view callbackName, std::string_view message) {
    std::string line = "error in ";
    line += objectName;
    line += ".";
    line += callbackName;
    line += ": ";
    line += message;
    // Escaped for the screen too: a line break or a NUL from a file neither starts a line of its
    // own nor ends the message there.
    line = Printable(line);
    WriteMessage(line);
    ++g_count;
    if (Scene* s = Scene::Current()) ++s->_errorCount;
    // Only the first line is kept; later ones must not cover it.
    if (g_startup && g_startupError.empty()) g_startupError = line;
    g_last = std::move(line);
}

bool ErrorBoundary::Guard(std::string_view objectName, std::string_view callbackName, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Report(objectName, callbackName, e.what());
    } catch (...) {
        Report(objectName, callbackName, "unknown exception");
    }
    return false;
}

void ErrorBoundary::ReportComponent(const Component* c, const char* callbackName, const char* message) {
    std::string name = "?";
    // Owner "Door" with type "Hinge" gives "Door/Hinge"; without an owner it is "?/Hinge".
    if (c != nullptr) name = (c->Owner() != nullptr ? c->Owner()->Name() : std::string("?")) + "/" + c->TypeName();
    Report(name, callbackName, message);
}

int ErrorBoundary::Count() { return g_count; }
void ErrorBoundary::ResetCount() { g_count = 0; g_startupError.clear(); g_last.clear(); }
const std::string& ErrorBoundary::StartupError() { return g_startupError; }
void ErrorBoundary::SetStartupPhase(bool starting) {
    // Ending the phase leaves the message readable.
    if (starting) g_startupError.clear();  // a new start-up
    g_startup = starting;
}
const std::string& ErrorBoundary::LastMessage() { return g_last; }

}  // namespace Brindlemoor::Engine
