#pragma once
// The application life-cycle notifications of this platform arrive as
// signals (see kite-app --help for the mapping). The signal handler only
// sets a bit in an atomic word; the frame loop takes the pending bits on the
// main thread and calls the controller's handlers, in the order the system
// would send them.

namespace kite {

class AppController;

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

    // Installs the handlers; false (logged) when one cannot be installed.
    static bool install();
    // Puts the default handlers back.
    static void uninstall();

    // The signal that stands for a notification.
    static int signalFor(Notification notification);
    // Marks a notification pending, as its signal does.
    static void post(Notification notification);
    // Takes and clears every pending notification.
    static unsigned takePending();

    // Calls the controller's handler of each notification in the set, in
    // the order of the enum; returns true when TERMINATE was among them.
    static bool dispatch(unsigned notifications, AppController* controller);
    // The handler's name, for log lines.
    static const char* nameOf(Notification notification);
};

} // namespace kite
