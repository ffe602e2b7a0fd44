#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace Brindlemoor::Engine {

void FramePacer::NotePresent(double presentSeconds, int refreshHz) {
    _presents[static_cast<std::size_t>(_next)] = presentSeconds;
    _next = (_next + 1) % Window;
    _count = std::min(_count + 1, Window);
    _refreshHz = refreshHz;
    if (_count < Window) {
        _waits = false;  // not known yet: hold the pace meanwhile
        return;
    }
    std::array<double, Window> sorted = _presents;
    std::nth_element(sorted.begin(), sorted.begin() + Window / 2, sorted.end());
    _waits = sorted[Window / 2] >= WaitingPresentSeconds;
}

double FramePacer::RemainingSeconds(double frameSeconds) const {
    // A display of 60 Hz or less paces no faster than the delay would, waiting or not.
    if (_waits && _refreshHz > 60) return 0.0;
    return std::max(0.0, FrameSeconds - frameSeconds);
}

}  // namespace Brindlemoor::Engine
