#include "app/startup/LifecycleSignals.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/ProcessSignals.h"
#include "app/startup/AppController.h"
#include "kite/base/Log.h"
#include "kite/scripting/lua/host/LuaStack.h"

namespace kite {

namespace {

std::atomic<unsigned> s_pending {0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal handler needs a lock-free flag word");

// How far the run is on its way out: 0 while it runs, then the number of the
// first terminate signal, then kTaken once the frame loop has taken it.
constexpr int kTaken = -1;
std::atomic<int> s_ending {0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free ending word");

// The stack whose scripts the first terminate signal stops, and the signal
// handlers using it at this moment (it is replaced only when none is).
std::atomic<LuaStack*> s_interruptible {nullptr};
std::atomic<int> s_interruptUsers {0};

// The exit status the scripts asked for first, when they did (claimed by
// the first request, published once its status is stored).
std::atomic<bool> s_exitClaimed {false};
std::atomic<bool> s_exitRequested {false};
std::atomic<int> s_exitStatus {0};

// What was lost: 0 nothing, then kDisplayGone or kWindowGone.
constexpr int kDisplayGone = 1;
constexpr int kWindowGone = 2;
std::atomic<int> s_lost {0};
static_assert(std::atomic<int>::is_always_lock_free, "the display's loss is recorded inside Xlib");

// Ends the process when the run has not come back to the frame loop soon
// after the first terminate signal (compiled script code does not see the
// interruption), or has not ended soon after its display was lost. Woken by
// the signal handler and the loss (ProcessSignals' wake-up).
std::thread s_watchdog;
std::atomic<bool> s_watchdogQuit {false};

const LifecycleSignals::Notification kOrder[] = {
    LifecycleSignals::RESIGN_ACTIVE,
    LifecycleSignals::ENTER_BACKGROUND,
    LifecycleSignals::ENTER_FOREGROUND,
    LifecycleSignals::BECOME_ACTIVE,
    LifecycleSignals::MEMORY_WARNING,
    LifecycleSignals::TERMINATE,
};

// SIGINT also ends the run (a second signal of the same kind before the
// first is taken changes nothing).
const int kExtraTerminateSignal = ProcessSignals::numberOf(ProcessSignals::INTERRUPT);

// The first terminate signal stops the running scripts and starts the
// watchdog's count; later ones only mark TERMINATE again.
void signalsBeginEnding(int signalNumber)
{
    s_pending.fetch_or(LifecycleSignals::TERMINATE);
    s_interruptUsers.fetch_add(1);
    int running = 0;
    if (s_ending.compare_exchange_strong(running, signalNumber)) {
        if (LuaStack* stack = s_interruptible.load())
            stack->interrupt();
        ProcessSignals::postWake();
    }
    s_interruptUsers.fetch_sub(1);
}

void onSignal(int signalNumber)
{
    if (signalNumber == LifecycleSignals::signalFor(LifecycleSignals::TERMINATE)
        || signalNumber == kExtraTerminateSignal) {
        // The interruption is set where the scripts run: a debug hook may only
        // be set from the state's own thread (a signal there is fine). Terminate
        // signals that reach another thread are passed on to it.
        if (ProcessSignals::passToMainThread(signalNumber))
            return;
        signalsBeginEnding(signalNumber);
        return;
    }
    for (LifecycleSignals::Notification notification : kOrder) {
        if (LifecycleSignals::signalFor(notification) == signalNumber) {
            s_pending.fetch_or(notification, std::memory_order_relaxed);
            return;
        }
    }
}

void signalsWaitForNoInterruptUsers()
{
    while (s_interruptUsers.load() != 0)
        std::this_thread::yield();
}

void signalsWatchdog()
{
    using Clock = std::chrono::steady_clock;
    // The life-cycle signals go to the other threads.
    ProcessSignals::blockAllOnThisThread();
    bool timingStop = false;
    bool timingLoss = false;
    Clock::time_point stopDeadline;
    Clock::time_point lossDeadline;
    for (;;) {
        // Nothing to time: sleep until a signal, a loss or the end.
        if (!timingStop && !timingLoss)
            ProcessSignals::waitWake();
        if (s_watchdogQuit.load())
            return;
        const auto now = Clock::now();
        const int signalNumber = s_ending.load();
        if (signalNumber > 0 && !timingStop) {
            timingStop = true;
            stopDeadline = now + std::chrono::seconds(LifecycleSignals::kStopGraceSeconds);
        } else if (signalNumber <= 0) {
            // Taken by the frame loop: the shutdown runs.
            timingStop = false;
        }
        const int lost = s_lost.load();
        if (lost != 0 && !timingLoss) {
            timingLoss = true;
            lossDeadline = now + std::chrono::seconds(LifecycleSignals::kLostGraceSeconds);
        }
        if (timingStop && now >= stopDeadline) {
            ProcessSignals::writeError("kite-app: the run did not end within "
                                       + std::to_string(LifecycleSignals::kStopGraceSeconds) + " s of "
                                       + (signalNumber == kExtraTerminateSignal ? "SIGINT" : "SIGTERM")
                                       + "; it ends at once\n");
            ProcessSignals::endByDefaultAction(signalNumber);
        }
        if (timingLoss && now >= lossDeadline) {
            ProcessSignals::writeError(std::string("kite-app: ") + LifecycleSignals::displayLossText(lost == kWindowGone)
                                       + " and the run did not end within "
                                       + std::to_string(LifecycleSignals::kLostGraceSeconds) + " s; it ends at once\n");
            ProcessSignals::endWithStatus(LifecycleSignals::kDisplayLostStatus);
        }
        if (timingStop || timingLoss)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int LifecycleSignals::signalFor(Notification notification)
{
    switch (notification) {
    case RESIGN_ACTIVE:
        return ProcessSignals::numberOf(ProcessSignals::RESIGN_ACTIVE);
    case BECOME_ACTIVE:
        return ProcessSignals::numberOf(ProcessSignals::BECOME_ACTIVE);
    case ENTER_BACKGROUND:
        return ProcessSignals::numberOf(ProcessSignals::ENTER_BACKGROUND);
    case ENTER_FOREGROUND:
        return ProcessSignals::numberOf(ProcessSignals::ENTER_FOREGROUND);
    case MEMORY_WARNING:
        return ProcessSignals::numberOf(ProcessSignals::MEMORY_WARNING);
    case TERMINATE:
        return ProcessSignals::numberOf(ProcessSignals::TERMINATE);
    }
    return 0;
}

bool LifecycleSignals::install()
{
    s_ending.store(0);
    s_exitClaimed.store(false);
    s_exitRequested.store(false);
    s_lost.store(0);
    ProcessSignals::rememberMainThread();
    if (!s_watchdog.joinable()) {
        s_watchdogQuit.store(false);
        ProcessSignals::openWake();
        s_watchdog = std::thread(signalsWatchdog);
    }
    // The display library, the GL driver and the logs write to peers that
    // may go at any moment: their loss is handled where it is seen (the
    // display's loss ends the run with its own status), never by a signal.
    bool ok = ProcessSignals::ignoreBrokenPipes();
    for (Notification notification : kOrder)
        ok = ProcessSignals::setHandler(signalFor(notification), onSignal) && ok;
    ok = ProcessSignals::setHandler(kExtraTerminateSignal, onSignal) && ok;
    if (!ok)
        log("kite-app: the life-cycle signal handlers could not all be installed");
    return ok;
}

void LifecycleSignals::uninstall()
{
    for (Notification notification : kOrder)
        ProcessSignals::setHandler(signalFor(notification), nullptr);
    ProcessSignals::setHandler(kExtraTerminateSignal, nullptr);
    setInterruptibleStack(nullptr);
    if (s_watchdog.joinable()) {
        s_watchdogQuit.store(true);
        ProcessSignals::postWake();
        s_watchdog.join();
        ProcessSignals::closeWake();
    }
}

void LifecycleSignals::post(Notification notification)
{
    s_pending.fetch_or(notification, std::memory_order_relaxed);
}

namespace {

// The notification signals, terminate aside: a terminate signal must still
// stop a script that never comes back to the frame loop.
std::vector<int> notificationSignals()
{
    std::vector<int> signals;
    for (LifecycleSignals::Notification notification : kOrder) {
        if (notification != LifecycleSignals::TERMINATE)
            signals.push_back(LifecycleSignals::signalFor(notification));
    }
    return signals;
}

} // namespace

void LifecycleSignals::holdNotificationsForTheFrameLoop()
{
    const std::vector<int> signals = notificationSignals();
    ProcessSignals::block(signals.data(), static_cast<int>(signals.size()));
}

unsigned LifecycleSignals::takePending()
{
    static const std::vector<int> signals = notificationSignals();
    while (const int signalNumber = ProcessSignals::takeBlocked(signals.data(), static_cast<int>(signals.size())))
        onSignal(signalNumber);
    return s_pending.exchange(0, std::memory_order_relaxed);
}

void LifecycleSignals::setInterruptibleStack(LuaStack* stack)
{
    s_interruptible.store(stack);
    signalsWaitForNoInterruptUsers();
    // A terminate signal that came before the stack stops what it will run.
    if (stack && s_ending.load() > 0)
        stack->interrupt();
}

bool LifecycleSignals::terminateSignalPending()
{
    return s_ending.load() > 0;
}

void LifecycleSignals::terminationTaken()
{
    s_ending.store(kTaken);
    signalsWaitForNoInterruptUsers();
    if (LuaStack* stack = s_interruptible.load())
        stack->clearInterrupt();
}

void LifecycleSignals::requestExit(int status)
{
    // The first status asked for stands, also when threads ask at once.
    bool unclaimed = false;
    if (s_exitClaimed.compare_exchange_strong(unclaimed, true)) {
        s_exitStatus.store(status);
        s_exitRequested.store(true);
    }
    s_pending.fetch_or(TERMINATE);
}

bool LifecycleSignals::exitRequested(int* status)
{
    if (!s_exitRequested.load())
        return false;
    if (status)
        *status = s_exitStatus.load();
    return true;
}

void LifecycleSignals::displayLost(bool windowOnly)
{
    int none = 0;
    if (s_lost.compare_exchange_strong(none, windowOnly ? kWindowGone : kDisplayGone))
        ProcessSignals::postWake();
}

bool LifecycleSignals::wasDisplayLost(bool* windowOnly)
{
    const int lost = s_lost.load();
    if (lost == 0)
        return false;
    if (windowOnly)
        *windowOnly = lost == kWindowGone;
    return true;
}

const char* LifecycleSignals::displayLossText(bool windowOnly)
{
    return windowOnly ? "the window was destroyed by another X client"
                      : "the X display was lost (the X server went away or closed the connection)";
}

const char* LifecycleSignals::nameOf(Notification notification)
{
    switch (notification) {
    case RESIGN_ACTIVE:
        return "applicationWillResignActive";
    case ENTER_BACKGROUND:
        return "applicationDidEnterBackground";
    case ENTER_FOREGROUND:
        return "applicationWillEnterForeground";
    case BECOME_ACTIVE:
        return "applicationDidBecomeActive";
    case MEMORY_WARNING:
        return "applicationDidReceiveMemoryWarning";
    case TERMINATE:
        return "applicationWillTerminate";
    }
    return "";
}

bool LifecycleSignals::dispatch(unsigned notifications, AppController* controller)
{
    for (Notification notification : kOrder) {
        if (!(notifications & notification))
            continue;
        switch (notification) {
        case RESIGN_ACTIVE:
            controller->applicationWillResignActive();
            break;
        case ENTER_BACKGROUND:
            controller->applicationDidEnterBackground();
            break;
        case ENTER_FOREGROUND:
            controller->applicationWillEnterForeground();
            break;
        case BECOME_ACTIVE:
            controller->applicationDidBecomeActive();
            break;
        case MEMORY_WARNING:
            controller->applicationDidReceiveMemoryWarning();
            break;
        case TERMINATE:
            controller->applicationWillTerminate();
            break;
        }
    }
    return (notifications & TERMINATE) != 0;
}

} // namespace kite
