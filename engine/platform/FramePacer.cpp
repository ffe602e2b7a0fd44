#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace Brindlemoor::Engine {

double FramePacer::Median(Samples samples) {
    std::nth_element(samples.begin(), samples.begin() + Window / 2, samples.end());
    return samples[Window / 2];
}

void FramePacer::NotePresent(double presentSeconds, double sinceLastPresentSeconds, int refreshHz) {
    const std::size_t at = static_cast<std::size_t>(_next);
    _presents[at] = presentSeconds;
    _periods[at] = sinceLastPresentSeconds;
    _next = (_next + 1) % Window;
    _count = std::min(_count + 1, Window);
    _refreshHz = refreshHz;
    const bool trusting = _waits && refreshHz > 60;
    _trusted = trusting ? std::min(_trusted + 1, Window) : 0;
    if (trusting && _trusted == Window && Median(_periods) < ShortestWaitingFrame / refreshHz) {
        _distrust = _distrustSpan;
        _distrustSpan = std::min(_distrustSpan * 2, LongestDistrustFrames);
    }
    if (_distrust > 0) {
        --_distrust;
        _waits = false;
        return;
    }
    // Until a window of presents is known, the pace is held.
    _waits = _count == Window && Median(_presents) >= WaitingPresentSeconds;
}

double FramePacer::RemainingSeconds(double frameSeconds) const {
    // A display of 60 Hz or less paces no faster than the delay would, waiting or not.
    if (_waits && _refreshHz > 60) return 0.0;
    return std::max(0.0, FrameSeconds - frameSeconds);
}

}  // namespace Brindlemoor::Engine
