/*
 * Turns requests to the system's window, status bar, idle timer and notifications into lines
 * handed to StandInLog, without any effect on screen. The calls are independent of each other, and
 * the badge number is the one value kept between them.
 */
#include "app/platform/ApplicationShell.h"

#include <cstdio>

#include "app/platform/StandInLog.h"

namespace kite {

ApplicationShell* ApplicationShell::getInstance()
{
    // Made at the first call and shared by all later ones.
    static ApplicationShell instance;
    return &instance;
}

void ApplicationShell::makeWindow(const Rect& bounds)
{
    char text[96];
    // The sizes print without trailing zeros, as in "window 320 x 480", and snprintf keeps the
    // text within the buffer.
    std::snprintf(text, sizeof(text), "ApplicationShell: window %g x %g", bounds.size.width, bounds.size.height);
    StandInLog::record(text);
}

void ApplicationShell::addSubviewToWindow()
{
    StandInLog::record("ApplicationShell: window addSubview root view");
}

void ApplicationShell::setRootViewController()
{
    StandInLog::record("ApplicationShell: window setRootViewController");
}

void ApplicationShell::makeKeyAndVisible()
{
    StandInLog::record("ApplicationShell: window makeKeyAndVisible");
}

void ApplicationShell::setStatusBarHidden(bool hidden)
{
    StandInLog::record(std::string("ApplicationShell: setStatusBarHidden ") + (hidden ? "yes" : "no"));
}

void ApplicationShell::setIdleTimerDisabled(bool disabled)
{
    StandInLog::record(std::string("ApplicationShell: setIdleTimerDisabled ") + (disabled ? "yes" : "no"));
}

void ApplicationShell::setStatusBarStyle(int style)
{
    StandInLog::record("ApplicationShell: setStatusBarStyle " + std::to_string(style));
}

void ApplicationShell::cancelAllLocalNotifications()
{
    StandInLog::record("ApplicationShell: cancelAllLocalNotifications");
}

void ApplicationShell::setApplicationIconBadgeNumber(int number)
{
    // Kept so that getApplicationIconBadgeNumber can return the number last set.
    _badgeNumber = number;
    StandInLog::record("ApplicationShell: setApplicationIconBadgeNumber " + std::to_string(number));
}

} // namespace kite
