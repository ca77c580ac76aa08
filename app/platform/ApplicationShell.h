#pragma once
// The system side of the application that this Linux build has no service
// for: the window and its root view, the status bar, the idle timer, local
// notifications and the application badge. The GL surface itself is the
// platform view's (KTEAGLView); the shell records each call and keeps the
// few values the game can read back.

#include "kite/math/Geometry.h"

namespace kite {

class ApplicationShell
{
public:
    static ApplicationShell* getInstance();

    void makeWindow(const Rect& bounds);
    // Older systems add the root view to the window, newer ones make the
    // controller the window's root view controller.
    void addSubviewToWindow();
    void setRootViewController();
    void makeKeyAndVisible();

    void setStatusBarHidden(bool hidden);
    void setIdleTimerDisabled(bool disabled);
    void setStatusBarStyle(int style);

    void cancelAllLocalNotifications();
    void setApplicationIconBadgeNumber(int number);
    int getApplicationIconBadgeNumber() const { return _badgeNumber; }

private:
    ApplicationShell() = default;

    int _badgeNumber = 0;
};

} // namespace kite
