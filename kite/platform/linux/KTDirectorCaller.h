#pragma once
// The frame driver: a stand-in for the display's refresh-synchronised timer
// and the platform run loop. The display refreshes 60 times a second; the
// driver's display link fires every `interval`-th refresh, and each firing
// calls doCaller, which makes the GL view's context current and runs the
// Director's main loop. So the frame rate is 60 / interval.
//
// runLoop() plays the platform's run loop: it keeps the refreshes coming
// (paced in real time, or as fixed steps with no sleeping for tests) until
// the application ends (the driver is destroyed, as the GL view's end() does
// when the Director is purged, or stopped) or a frame limit is reached.
//
// The driver's clock times the frames: each frame hands it to the Director,
// so the Director's delta time is the time the driver paced the frame with
// (the monotonic clock in real time; exactly interval / 60 s per frame with
// fixed steps).
//
// Main thread only.

#include <memory>
#include <vector>

#include "kite/platform/FrameDriver.h"

namespace kite {

class FrameClock;

// One registration with the refresh: fires on every frameInterval-th refresh
// after it was added, until invalidated.
class KTDisplayLink
{
public:
    KTDisplayLink() = default;

    // Refreshes per firing; values below 1 count as 1.
    int getFrameInterval() const { return _frameInterval; }
    void setFrameInterval(int frameInterval);

    // Removes the link from the refresh; it never fires again.
    void invalidate() { _valid = false; }
    bool isValid() const { return _valid; }

    // Counts one refresh; true when the link fires on it.
    bool onRefresh();

private:
    int _frameInterval = 1;
    int _refreshesSinceFire = 0;
    bool _valid = true;
};

class KTDirectorCaller : public FrameDriver
{
public:
    // How runLoop paces the refreshes.
    enum class Clock
    {
        REAL_TIME, // one refresh every 1/60 s of wall-clock time
        FIXED_STEP, // one refresh per step, no sleeping
    };

    // The shared driver, made (stopped, interval 1) on first use.
    static KTDirectorCaller* sharedDirectorCaller();
    // Stops and frees the shared driver. Safe inside a frame: the driver is
    // then freed when the frame returns.
    static void destroy();

    // (Re)creates the display link at the current interval: the driver runs.
    void startMainLoop() override;
    // Invalidates and forgets the display link: the driver stops.
    void stopMainLoop() override;
    // interval = seconds x 60 truncated, at least 1 (also for zero, negative
    // or non-finite seconds); then starts a new display link at it.
    void setAnimationInterval(double seconds) override;
    // One frame: makes the Director's GL view's context current (when there
    // is a view) and calls the Director's mainLoop().
    void doCaller(KTDisplayLink* displayLink);

    // Refreshes per frame. Takes effect at the next start; below 1 counts as 1.
    int getInterval() const { return _interval; }
    void setInterval(int interval);

    // The current display link, null while stopped.
    KTDisplayLink* getDisplayLink() const { return _displayLink.get(); }
    bool isRunning() const override { return _displayLink != nullptr; }

    // One refresh of the display: fires the shared driver's display link when
    // due. True when a frame was called.
    static bool refresh();
    // Runs refreshes until the shared driver is gone or stopped, or until
    // maxFrames frames were called (0: no limit). Returns the frames called.
    static unsigned long runLoop(unsigned long maxFrames = 0, Clock clock = Clock::REAL_TIME);

    // The clock refreshes are paced and frames timed by; runLoop sets it,
    // REAL_TIME until then.
    static Clock getClock();
    static void setClock(Clock clock);
    // The frame clock of a pacing, handed to the Director with each frame.
    // The fixed-step clock counts refreshes (REFRESH_RATE ticks a second) and
    // moves only when the display refreshes under FIXED_STEP. Both live as
    // long as the process and never go back.
    static FrameClock* getFrameClock(Clock clock);

    // Refreshes per second of the display.
    static constexpr int REFRESH_RATE = 60;

private:
    // Made by sharedDirectorCaller, freed by destroy.
    KTDirectorCaller() = default;
    ~KTDirectorCaller() override;
    KTDirectorCaller(const KTDirectorCaller&) = delete;
    KTDirectorCaller& operator=(const KTDirectorCaller&) = delete;

    int _interval = 1;
    std::unique_ptr<KTDisplayLink> _displayLink;
    // Links stopped during a frame, freed when the frame returns.
    std::vector<std::unique_ptr<KTDisplayLink>> _retiredLinks;
    // Frames in progress, and whether destroy() came during one.
    int _callDepth = 0;
    bool _destroyPending = false;
};

} // namespace kite
