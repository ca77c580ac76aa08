#include "app/startup/LifecycleSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "app/startup/AppController.h"
#include "kite/base/Log.h"
#include "kite/scripting/lua/LuaStack.h"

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

// The exit status the scripts asked for, when they did.
std::atomic<bool> s_exitRequested {false};
std::atomic<int> s_exitStatus {0};

// The thread that installed the handlers, the one running the main state:
// terminate signals that reach another thread are passed on to it.
pthread_t s_mainThread;
std::atomic<bool> s_hasMainThread {false};

// Ends the process when the run has not come back to the frame loop soon
// after the first terminate signal (compiled script code does not see the
// interruption). Woken by the signal handler through the semaphore.
sem_t s_wakeWatchdog;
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
const int kExtraTerminateSignal = SIGINT;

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
        sem_post(&s_wakeWatchdog);
    }
    s_interruptUsers.fetch_sub(1);
}

void onSignal(int signalNumber)
{
    if (signalNumber == LifecycleSignals::signalFor(LifecycleSignals::TERMINATE)
        || signalNumber == kExtraTerminateSignal) {
        // The interruption is set where the scripts run: a debug hook may only
        // be set from the state's own thread (a signal there is fine).
        if (s_hasMainThread.load() && !pthread_equal(pthread_self(), s_mainThread)) {
            const int savedErrno = errno;
            pthread_kill(s_mainThread, signalNumber);
            errno = savedErrno;
            return;
        }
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

void signalsWriteError(const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0)
            written += static_cast<size_t>(n);
    }
}

void signalsWatchdog()
{
    // The life-cycle signals go to the other threads.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (sem_wait(&s_wakeWatchdog) != 0 && errno == EINTR) {
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(LifecycleSignals::kStopGraceSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (s_watchdogQuit.load() || s_ending.load() == kTaken)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int signalNumber = s_ending.load();
    if (s_watchdogQuit.load() || signalNumber <= 0)
        return;
    signalsWriteError("kite-app: the run did not end within " + std::to_string(LifecycleSignals::kStopGraceSeconds)
                      + " s of " + (signalNumber == SIGINT ? "SIGINT" : "SIGTERM") + "; it ends at once\n");
    // Ended by the signal's default action, as if it had not been handled.
    signal(signalNumber, SIG_DFL);
    kill(getpid(), signalNumber);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    _exit(128 + signalNumber);
}

bool setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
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
    s_ending.store(0);
    s_exitRequested.store(false);
    s_mainThread = pthread_self();
    s_hasMainThread.store(true);
    if (!s_watchdog.joinable()) {
        s_watchdogQuit.store(false);
        sem_init(&s_wakeWatchdog, 0, 0);
        s_watchdog = std::thread(signalsWatchdog);
    }
    bool ok = true;
    for (Notification notification : kOrder)
        ok = setHandler(signalFor(notification), onSignal) && ok;
    ok = setHandler(kExtraTerminateSignal, onSignal) && ok;
    if (!ok)
        log("kite-app: the life-cycle signal handlers could not all be installed");
    return ok;
}

void LifecycleSignals::uninstall()
{
    for (Notification notification : kOrder)
        setHandler(signalFor(notification), SIG_DFL);
    setHandler(kExtraTerminateSignal, SIG_DFL);
    setInterruptibleStack(nullptr);
    if (s_watchdog.joinable()) {
        s_watchdogQuit.store(true);
        sem_post(&s_wakeWatchdog);
        s_watchdog.join();
        sem_destroy(&s_wakeWatchdog);
    }
}

void LifecycleSignals::post(Notification notification)
{
    s_pending.fetch_or(notification, std::memory_order_relaxed);
}

unsigned LifecycleSignals::takePending()
{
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

void LifecycleSignals::terminationTaken()
{
    s_ending.store(kTaken);
    signalsWaitForNoInterruptUsers();
    if (LuaStack* stack = s_interruptible.load())
        stack->clearInterrupt();
}

void LifecycleSignals::requestExit(int status)
{
    s_exitStatus.store(status);
    s_exitRequested.store(true);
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
