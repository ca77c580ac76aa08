#include "kite/platform/linux/KTDirectorCaller.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

#include "kite/platform/FrameClock.h"
#include "kite/platform/GLView.h"
#include "kite/platform/linux/KTEAGLView.h"

namespace kite {

static KTDirectorCaller* s_sharedDirectorCaller = nullptr;
static KTDirectorCaller::Clock s_clock = KTDirectorCaller::Clock::REAL_TIME;

namespace {

// Counts the refreshes made under FIXED_STEP: one tick per refresh.
class FixedStepFrameClock : public FrameClock
{
public:
    int64_t getTicksPerSecond() const override { return KTDirectorCaller::REFRESH_RATE; }
    int64_t getTicks() const override { return _refreshes; }
    void step() { ++_refreshes; }

private:
    int64_t _refreshes = 0;
};

FixedStepFrameClock s_fixedStepClock;

} // namespace

// ---- KTDisplayLink ---------------------------------------------------------------

void KTDisplayLink::setFrameInterval(int frameInterval)
{
    _frameInterval = frameInterval < 1 ? 1 : frameInterval;
}

bool KTDisplayLink::onRefresh()
{
    if (!_valid)
        return false;
    if (++_refreshesSinceFire < _frameInterval)
        return false;
    _refreshesSinceFire = 0;
    return true;
}

// ---- KTDirectorCaller --------------------------------------------------------------

KTDirectorCaller* KTDirectorCaller::sharedDirectorCaller()
{
    if (!s_sharedDirectorCaller)
        s_sharedDirectorCaller = new KTDirectorCaller();
    return s_sharedDirectorCaller;
}

void KTDirectorCaller::destroy()
{
    KTDirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller)
        return;
    caller->stopMainLoop();
    s_sharedDirectorCaller = nullptr;
    // Destroyed from inside its own frame (the Director purged, the view
    // ended): free it once that frame has returned.
    if (caller->_callDepth > 0)
        caller->_destroyPending = true;
    else
        delete caller;
}

KTDirectorCaller::~KTDirectorCaller() = default;

// This platform's frame driver is the KTDirectorCaller.
FrameDriver* FrameDriver::getInstance()
{
    return KTDirectorCaller::sharedDirectorCaller();
}

void FrameDriver::destroyInstance()
{
    KTDirectorCaller::destroy();
}

void KTDirectorCaller::startMainLoop()
{
    stopMainLoop();
    _displayLink.reset(new KTDisplayLink());
    _displayLink->setFrameInterval(_interval);
}

void KTDirectorCaller::stopMainLoop()
{
    if (!_displayLink)
        return;
    _displayLink->invalidate();
    // The link may be the one firing right now; keep it until the frame ends.
    if (_callDepth > 0)
        _retiredLinks.push_back(std::move(_displayLink));
    _displayLink.reset();
}

void KTDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    double refreshes = std::trunc(seconds * REFRESH_RATE);
    // NaN fails both tests and ends at 1, like zero and negative intervals.
    if (refreshes >= static_cast<double>(INT_MAX))
        _interval = INT_MAX;
    else if (refreshes >= 1.0)
        _interval = static_cast<int>(refreshes);
    else
        _interval = 1;
    startMainLoop();
}

void KTDirectorCaller::setInterval(int interval)
{
    _interval = interval < 1 ? 1 : interval;
}

void KTDirectorCaller::doCaller(KTDisplayLink* displayLink)
{
    ++_callDepth;
    if (GLView::Sink* sink = GLView::getSink()) {
        if (GLView* glView = sink->getShownView()) {
            if (KTEAGLView* view = glView->getEAGLView())
                view->makeContextCurrent();
        }
        sink->mainLoop(getFrameClock(s_clock));
    }
    --_callDepth;

    if (_callDepth == 0) {
        _retiredLinks.clear();
        if (_destroyPending)
            delete this;
    }
}

KTDirectorCaller::Clock KTDirectorCaller::getClock()
{
    return s_clock;
}

void KTDirectorCaller::setClock(Clock clock)
{
    s_clock = clock;
}

FrameClock* KTDirectorCaller::getFrameClock(Clock clock)
{
    if (clock == Clock::FIXED_STEP)
        return &s_fixedStepClock;
    return FrameClock::getMonotonic();
}

bool KTDirectorCaller::refresh()
{
    // Under fixed steps the time is the count of refreshes, so it moves
    // with every refresh, firing or not, as display time does.
    if (s_clock == Clock::FIXED_STEP)
        s_fixedStepClock.step();
    KTDirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller || !caller->_displayLink)
        return false;
    KTDisplayLink* link = caller->_displayLink.get();
    if (!link->onRefresh())
        return false;
    caller->doCaller(link);
    return true;
}

unsigned long KTDirectorCaller::runLoop(unsigned long maxFrames, Clock clock)
{
    using Steady = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / REFRESH_RATE));

    setClock(clock);
    unsigned long frames = 0;
    Steady::time_point next = Steady::now();
    for (;;) {
        KTDirectorCaller* caller = s_sharedDirectorCaller;
        if (!caller || !caller->isRunning())
            break;
        if (maxFrames != 0 && frames >= maxFrames)
            break;
        if (clock == Clock::REAL_TIME) {
            next += period;
            Steady::time_point now = Steady::now();
            // A refresh missed by a whole period (a long frame) is dropped,
            // as a display skips the refreshes a late frame missed.
            if (now > next + period)
                next = now;
            else
                std::this_thread::sleep_until(next);
        }
        if (refresh())
            ++frames;
    }
    return frames;
}

} // namespace kite
