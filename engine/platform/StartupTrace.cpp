/*
 * Writes timestamped start-up marks to the message output when an environment variable turns them
 * on.
 */
#include "engine/platform/StartupTrace.h"

#include "engine/scene/Messages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <pthread.h>

namespace Brindlemoor::Engine {

namespace {

bool Enabled() {
    // Read once, on the first mark, so later changes to the variable have no effect. Unset, empty
    // or beginning with '0' means off.
    static const bool on = [] {
        const char* v = std::getenv("BRINDLEMOOR_TRACE_STARTUP");
        return v != nullptr && *v != '\0' && *v != '0';
    }();
    return on;
}

}  // namespace

void StartupMark(const char* what) {
    if (!Enabled()) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    char thread[16] = "?";
    pthread_getname_np(pthread_self(), thread, sizeof thread);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "startup %.3f ", ms);
    // The steps name files found in the resource folder.
    WriteMessage(std::string(stamp) + thread + " " + what);
}

void StartupSpan::Mark(char sign) const {
    // Tested here as well as in StartupMark so that no string is built while tracing is off.
    if (!Enabled()) return;
    StartupMark((_what + " " + sign).c_str());
}

}  // namespace Brindlemoor::Engine
