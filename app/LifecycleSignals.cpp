/*
 * Turns process signals into calls on an AppController in two stages. onSignal() can run at any
 * moment and only sets a bit in s_pending, as post() does without a signal; later takePending()
 * empties that word and dispatch() turns the bits into handler calls. kOrder fixes both the call
 * order and the notifications that install() and uninstall() cover, so a new notification has to
 * be added there as well as to the switches.
 */
#include "LifecycleSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "AppController.h"
#include "base/Log.h"

namespace kite {

namespace {

// A lock could deadlock here if a signal interrupted the thread holding it, so the word has to be
// lock-free.
std::atomic<unsigned> s_pending {0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "the signal handler needs a lock-free flag word");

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
const int kExtraTerminateSignal = SIGINT;

void onSignal(int signalNumber)
{
    // Compares through signalFor() in a loop because SIGRTMIN is not a compile-time constant in
    // glibc and cannot be a case label.
    for (LifecycleSignals::Notification notification : kOrder) {
        if (LifecycleSignals::signalFor(notification) == signalNumber) {
            s_pending.fetch_or(notification, std::memory_order_relaxed);
            return;
        }
    }
    if (signalNumber == kExtraTerminateSignal)
        s_pending.fetch_or(LifecycleSignals::TERMINATE, std::memory_order_relaxed);
}

bool setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    // The empty mask lets a different signal interrupt the handler; fetch_or is atomic, so both
    // bits survive.
    sigemptyset(&action.sa_mask);
    // Interrupted waits come back; the loop looks at the flags after each.
    action.sa_flags = SA_RESTART;
    return sigaction(signalNumber, &action, nullptr) == 0;
}

} // namespace

int LifecycleSignals::signalFor(Notification notification)
{
    switch (notification) {
    case RESIGN_ACTIVE:
        return SIGRTMIN;
    case BECOME_ACTIVE:
        return SIGRTMIN + 1;
    case ENTER_BACKGROUND:
        return SIGUSR1;
    case ENTER_FOREGROUND:
        return SIGUSR2;
    case MEMORY_WARNING:
        return SIGRTMIN + 2;
    case TERMINATE:
        return SIGTERM;
    }
    return 0;
}

bool LifecycleSignals::install()
{
    bool ok = true;
    // setHandler() stands to the left of &&, so one failure does not keep the remaining signals
    // from being tried.
    for (Notification notification : kOrder)
        ok = setHandler(signalFor(notification), onSignal) && ok;
    ok = setHandler(kExtraTerminateSignal, onSignal) && ok;
    if (!ok)
        log("kite-app: the life-cycle signal handlers could not all be installed");
    return ok;
}

void LifecycleSignals::uninstall()
{
    // The default action of these signals ends the process, so one that arrives after this is no
    // longer just recorded.
    for (Notification notification : kOrder)
        setHandler(signalFor(notification), SIG_DFL);
    setHandler(kExtraTerminateSignal, SIG_DFL);
}

void LifecycleSignals::post(Notification notification)
{
    s_pending.fetch_or(notification, std::memory_order_relaxed);
}

unsigned LifecycleSignals::takePending()
{
    // Reading and clearing in one atomic step means a bit set by a signal at this moment is either
    // returned now or kept for the next call.
    return s_pending.exchange(0, std::memory_order_relaxed);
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
    // Follows kOrder, not the order of arrival: the set 9 (RESIGN_ACTIVE 1 | BECOME_ACTIVE 8)
    // calls applicationWillResignActive() first, then applicationDidBecomeActive(). A notification
    // posted twice before the take is one bit and gives one call.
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
