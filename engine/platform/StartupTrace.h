#pragma once

#include <string>

namespace Brindlemoor::Engine {

// A timeline of start-up for profiling: with BRINDLEMOOR_TRACE_STARTUP set in the environment,
// each mark prints "startup <steady clock ms> <thread> <what>" on stderr (the steady clock is
// the system's monotonic one, so a parent that noted it at the spawn can subtract). Without it a
// mark costs one test of a flag. Safe from any thread.
void StartupMark(const char* what);

// Marks "<what> +" at construction and "<what> -" at destruction.
class StartupSpan {
public:
    explicit StartupSpan(std::string what) : _what(std::move(what)) { Mark('+'); }
    ~StartupSpan() { Mark('-'); }
    StartupSpan(const StartupSpan&) = delete;
    StartupSpan& operator=(const StartupSpan&) = delete;

private:
    void Mark(char sign) const;
    std::string _what;
};

}  // namespace Brindlemoor::Engine
