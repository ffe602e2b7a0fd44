#pragma once
// Decides how long a frame must last when presenting does not wait for the display.
//
//   FramePacer pacer;
//   ... draw, flush the renderer's batch, then time the present alone ...
//   pacer.NotePresent(presentSeconds, sinceLastPresentSeconds, refreshHz);   // refreshHz 0: unknown
//   sleep(pacer.RemainingSeconds(secondsSinceTheFrameBegan));
//
// A present that waits for the display's refresh costs most of a refresh period; one that does
// not costs the copy alone. The decision is remade after every present from the recent ones, so
// slow early frames (their cost is in updating and drawing, not in presenting) cannot settle it,
// and a driver or a monitor that changes is followed. Only on a display faster than 60 Hz does it
// matter: there a waiting present sets the pace; everywhere else frames last at least 1/60 s.
// A present that costs as much as a wait but lets frames come faster than the display refreshes
// is not waiting: the pace is held again, and the presents' cost is not believed for a while.

#include <array>

namespace Brindlemoor::Engine {

class FramePacer {
public:
    static constexpr double FrameSeconds = 1.0 / 60.0;
    // Presents judged at once, about half a second of frames.
    static constexpr int Window = 30;
    // A present held for the refresh of a 144 Hz display after ~2 ms of the game's work costs
    // ~5 ms; one that does not wait costs ~0 on the dummy driver and well under 1 ms on a GPU
    // (measured here: 0.00 ms dummy, 15.7 ms for llvmpipe under Xvfb, which waits at 60 Hz).
    static constexpr double WaitingPresentSeconds = 0.002;
    // Frames of a waiting present are never shorter than a refresh; this much shorter (the
    // refresh rate SDL gives is rounded to a whole hertz) proves they do not wait.
    static constexpr double ShortestWaitingFrame = 0.9;
    // After a present's cost misled it, for how many frames the pace is held regardless; the
    // span doubles with each mistake, up to a minute.
    static constexpr int FirstDistrustFrames = 4 * Window;
    static constexpr int LongestDistrustFrames = 3600;

    void NotePresent(double presentSeconds, double sinceLastPresentSeconds, int refreshHz);
    // Whether the recent presents say presenting waits (and sets the pace).
    bool PresentWaits() const { return _waits; }
    // How much longer a frame that has lasted frameSeconds must last (0: none).
    double RemainingSeconds(double frameSeconds) const;

private:
    using Samples = std::array<double, Window>;
    static double Median(Samples samples);

    Samples _presents{};
    Samples _periods{};
    int _count = 0;
    int _next = 0;
    // Frames since presents were believed to wait (their periods are then the display's own).
    int _trusted = 0;
    int _distrust = 0;
    int _distrustSpan = FirstDistrustFrames;
    int _refreshHz = 0;
    bool _waits = false;
};

}  // namespace Brindlemoor::Engine
