#pragma once
// The frame clock. The application advances it once per frame, from the real clock or by a fixed
// step (headless runs and tests).

namespace Brindlemoor::Engine {

class Time {
public:
    // Seconds since the last frame, scaled by TimeScale.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Seconds since the clock started (sum of unscaled steps), and the scaled sum.
    static float UnscaledTime();
    static float TimeSinceStart();
    // Frames begun so far; 0 before the first frame.
    static int FrameCount();
    static float TimeScale();
    static void SetTimeScale(float scale);

    // Engine and test use: begins a frame that lasted `unscaledSeconds`.
    static void Advance(float unscaledSeconds);
    static void Reset();
};

}  // namespace Brindlemoor::Engine
