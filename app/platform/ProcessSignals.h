#pragma once
// The process signals the life-cycle notifications arrive as, and what their
// handling needs of the system: which signal stands for what, the handlers,
// passing a signal on to the main thread, a wake-up a handler may post, and
// ending by a signal's default action. The backend folder answers
// (app/platform/linux/ProcessSignalsLinux.cpp). The calls marked so are safe
// in a signal handler.

#include <string>

namespace kite {

class ProcessSignals
{
public:
    enum Kind
    {
        RESIGN_ACTIVE,
        BECOME_ACTIVE,
        ENTER_BACKGROUND,
        ENTER_FOREGROUND,
        MEMORY_WARNING,
        TERMINATE,
        INTERRUPT,
    };

    // The number of the signal that stands for the kind.
    static int numberOf(Kind kind);
    // Installs the handler of the signal (null: the default action);
    // interrupted waits come back. False when it cannot be installed.
    static bool setHandler(int signalNumber, void (*handler)(int));

    // A write to a peer that has gone (the X server's connection, a pipe
    // whose reader ended, a closed socket) fails with EPIPE instead of
    // ending the process by SIGPIPE; for the whole process, for good. False
    // when it cannot be set.
    static bool ignoreBrokenPipes();

    // The calling thread becomes the main thread, the one passToMainThread
    // hands signals to.
    static void rememberMainThread();
    // In a handler: when the calling thread is not the main thread (and one
    // is known), sends the signal on to it and returns true. Handler-safe.
    static bool passToMainThread(int signalNumber);
    // Blocks every signal on the calling thread.
    static void blockAllOnThisThread();
    // Blocks the signals on the calling thread; threads it starts later
    // inherit the block, so the signals stay pending for takeBlocked.
    static void block(const int* signalNumbers, int count);
    // One pending signal of the set, taken without waiting; 0 when none is.
    static int takeBlocked(const int* signalNumbers, int count);

    // One wake-up a handler may post and a thread wait for.
    static void openWake();
    static void postWake(); // handler-safe
    // Waits for a post; a wait a signal interrupts goes on waiting.
    static void waitWake();
    static void closeWake();

    // Writes the text to the standard error whole, without buffering.
    static void writeError(const std::string& text);
    // Ends the process by the signal's default action, as if it had not been
    // handled; status 128 + the signal's number when that action does not end it.
    [[noreturn]] static void endByDefaultAction(int signalNumber);
    // Ends the process at once with the status, running no exit handlers.
    [[noreturn]] static void endWithStatus(int status);
};

} // namespace kite
