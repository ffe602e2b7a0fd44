/*
 * Keeps one frame clock that Advance moves and the getters read, so between two Advance calls the
 * times stay the same.
 */
#include "engine/platform/Time.h"

namespace Brindlemoor::Engine {

namespace {
struct Clock {
    float Delta = 0.0f;
    float UnscaledDelta = 0.0f;
    // Summed as double: a float total would stop at 524288 seconds, where its spacing is 1/16 and
    // a 1/60 step rounds away.
    double Unscaled = 0.0;
    double Scaled = 0.0;
    int Frames = 0;
    float Scale = 1.0f;
};
Clock g_clock;
}  // namespace

float Time::DeltaTime() { return g_clock.Delta; }
float Time::UnscaledDeltaTime() { return g_clock.UnscaledDelta; }
float Time::UnscaledTime() { return static_cast<float>(g_clock.Unscaled); }
float Time::TimeSinceStart() { return static_cast<float>(g_clock.Scaled); }
int Time::FrameCount() { return g_clock.Frames; }
float Time::TimeScale() { return g_clock.Scale; }
// Takes effect from the next Advance; the current Delta stays.
void Time::SetTimeScale(float scale) { g_clock.Scale = scale < 0.0f ? 0.0f : scale; }

void Time::Advance(float unscaledSeconds) {
    if (!(unscaledSeconds >= 0.0f)) unscaledSeconds = 0.0f;  // NaN and negatives read as no time
    g_clock.UnscaledDelta = unscaledSeconds;
    g_clock.Delta = unscaledSeconds * g_clock.Scale;
    g_clock.Unscaled += unscaledSeconds;
    g_clock.Scaled += g_clock.Delta;
    ++g_clock.Frames;
}

void Time::Reset() { g_clock = Clock{}; }

}  // namespace Brindlemoor::Engine
