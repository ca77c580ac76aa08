#pragma once
// The application life-cycle notifications of this platform arrive as
// signals (see kite-app --help for the mapping). The signal handler sets a
// bit in an atomic word; the frame loop takes the pending bits on the main
// thread and calls the controller's handlers, in the order the system would
// send them. The first SIGTERM or SIGINT also stops the Lua code running on
// the interruptible stack, so that a script that never returns cannot keep
// the run from ending (a terminate signal that reaches another thread is
// passed on to the thread that installed the handlers, which runs it); a run that has not come back to the frame loop
// kStopGraceSeconds later (code compiled by the JIT does not see the
// interruption) is ended by the signal's default action.
//
// A lost X display or window (displayLost) ends the run with
// kDisplayLostStatus; one that has not ended kLostGraceSeconds later (a GL
// driver may never come back from a dead connection) is ended at once with
// that status, by the same watchdog.

namespace kite {

class AppController;
class LuaStack;

class LifecycleSignals
{
public:
    enum Notification : unsigned
    {
        RESIGN_ACTIVE = 1u << 0,
        ENTER_BACKGROUND = 1u << 1,
        ENTER_FOREGROUND = 1u << 2,
        BECOME_ACTIVE = 1u << 3,
        MEMORY_WARNING = 1u << 4,
        TERMINATE = 1u << 5,
    };

    static constexpr int kStopGraceSeconds = 2;
    static constexpr int kDisplayLostStatus = 4;
    static constexpr int kLostGraceSeconds = 5;

    // Installs the handlers and makes writes to a lost peer fail instead of
    // raising SIGPIPE; false (logged) when one cannot be installed.
    static bool install();
    // Puts the default handlers back and forgets the interruptible stack.
    static void uninstall();

    // The stack whose running code the first terminate signal interrupts
    // (the main one); null for none.
    static void setInterruptibleStack(LuaStack* stack);
    // Whether a terminate signal came that the frame loop has not taken yet.
    static bool terminateSignalPending();
    // Called by the frame loop once it is out of the scripts for good: the
    // stack runs code again (for the shutdown) and no deadline is kept.
    static void terminationTaken();
    // The scripts' os.exit: TERMINATE becomes pending, and the run ends with
    // the status of the first request (later ones keep it). From any thread.
    static void requestExit(int status);
    // Whether the scripts asked to end the run, and with which status.
    static bool exitRequested(int* status);

    // The window's X display connection broke (the server went away or
    // closed it), or another client destroyed the window (windowOnly). From
    // any thread, also inside the display library: it only records and
    // wakes the watchdog. The first loss counts.
    static void displayLost(bool windowOnly);
    // Whether a loss was recorded, and which.
    static bool wasDisplayLost(bool* windowOnly);
    // What was lost, for the run's last line: "the X display was lost (...)".
    static const char* displayLossText(bool windowOnly);

    // The signal that stands for a notification.
    static int signalFor(Notification notification);
    // Marks a notification pending, as its signal does.
    static void post(Notification notification);
    // Takes and clears every pending notification.
    static unsigned takePending();
    // Blocks the notification signals (all but the terminate ones) on the
    // calling thread before any other thread starts: they then reach no
    // thread at a random moment (a thread that cannot run its handler soon
    // would hold them) and takePending collects them where the frame loop is.
    static void holdNotificationsForTheFrameLoop();

    // Calls the controller's handler of each notification in the set, in
    // the order of the enum; returns true when TERMINATE was among them.
    static bool dispatch(unsigned notifications, AppController* controller);
    // The handler's name, for log lines.
    static const char* nameOf(Notification notification);
};

} // namespace kite
