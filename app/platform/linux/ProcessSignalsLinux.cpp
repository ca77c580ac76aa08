/*
 * Wraps POSIX signals for an app whose state lives on one main thread. A signal can be caught by a
 * handler and forwarded with passToMainThread, or blocked and collected with takeBlocked. The
 * semaphore lets a thread sleep until postWake. rememberMainThread has to run before forwarding
 * works, and openWake before any post or wait.
 */
#include "app/platform/ProcessSignals.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace kite {

namespace {

// The thread that installed the handlers, the one running the main state.
pthread_t s_processSignalsMainThread;
// Set after the thread id is stored, so whoever reads true also finds the id filled in.
std::atomic<bool> s_processSignalsHasMainThread {false};

sem_t s_processSignalsWake;

} // namespace

int ProcessSignals::numberOf(Kind kind)
{
    switch (kind) {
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
    case INTERRUPT:
        return SIGINT;
    }
    // A value outside the enum gives 0, which is no signal number.
    return 0;
}

bool ProcessSignals::setHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    // A null handler puts the default action back.
    action.sa_handler = handler ? handler : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Interrupted waits come back; the loop looks at the flags after each.
    action.sa_flags = SA_RESTART;
    return sigaction(signalNumber, &action, nullptr) == 0;
}

bool ProcessSignals::ignoreBrokenPipes()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    // With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE instead of ending
    // the process.
    return sigaction(SIGPIPE, &action, nullptr) == 0;
}

void ProcessSignals::rememberMainThread()
{
    s_processSignalsMainThread = pthread_self();
    s_processSignalsHasMainThread.store(true);
}

bool ProcessSignals::passToMainThread(int signalNumber)
{
    // False means nothing was forwarded: no main thread is known yet, or this already is the main
    // thread.
    if (!s_processSignalsHasMainThread.load() || pthread_equal(pthread_self(), s_processSignalsMainThread))
        return false;
    // A handler may interrupt code that is about to read errno, so the old value is put back.
    const int savedErrno = errno;
    pthread_kill(s_processSignalsMainThread, signalNumber);
    errno = savedErrno;
    return true;
}

void ProcessSignals::blockAllOnThisThread()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

namespace {

sigset_t processSignalsSet(const int* signalNumbers, int count)
{
    sigset_t set;
    sigemptyset(&set);
    for (int i = 0; i < count; ++i)
        sigaddset(&set, signalNumbers[i]);
    return set;
}

} // namespace

void ProcessSignals::block(const int* signalNumbers, int count)
{
    const sigset_t set = processSignalsSet(signalNumbers, count);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int ProcessSignals::takeBlocked(const int* signalNumbers, int count)
{
    const sigset_t set = processSignalsSet(signalNumbers, count);
    const struct timespec none = {0, 0};
    for (;;) {
        // The zero timeout makes this a poll: one pending signal is taken per call, and 0 means
        // none was left. The signals must be blocked beforehand, or they are delivered instead of
        // staying pending.
        const int signalNumber = sigtimedwait(&set, nullptr, &none);
        if (signalNumber > 0)
            return signalNumber;
        if (errno != EINTR)
            return 0;
    }
}

void ProcessSignals::openWake()
{
    sem_init(&s_processSignalsWake, 0, 0);
}

void ProcessSignals::postWake()
{
    // sem_post may be called from a signal handler, and its count keeps a post that comes before
    // the wait.
    sem_post(&s_processSignalsWake);
}

void ProcessSignals::waitWake()
{
    while (sem_wait(&s_processSignalsWake) != 0 && errno == EINTR) {
    }
}

void ProcessSignals::closeWake()
{
    sem_destroy(&s_processSignalsWake);
}

void ProcessSignals::writeError(const std::string& text)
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

void ProcessSignals::endByDefaultAction(int signalNumber)
{
    // Ending by the signal itself shows the parent the true cause. If the process still lives
    // after a second, it exits with 128 plus the number, for example 143 for SIGTERM (15).
    signal(signalNumber, SIG_DFL);
    kill(getpid(), signalNumber);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    _exit(128 + signalNumber);
}

void ProcessSignals::endWithStatus(int status)
{
    _exit(status);
}

} // namespace kite
