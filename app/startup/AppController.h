#pragma once
// The application delegate of this platform: the launch, in the phone
// app's order, and the handlers of the life-cycle notifications. Main
// thread only.

#include <memory>
#include <string>

#include "kite/base/Value.h"

namespace kite {

class KTEAGLView;
class ReachabilityMonitor;
class RootViewController;

// The options the application was launched with; the push service reads them.
extern ValueMap _launchOptions;

class AppController
{
public:
    AppController();
    ~AppController();

    // The launch sequence. False only when this platform cannot show the
    // game at all (no GL view could be made); the start script's answer
    // does not change the result.
    bool didFinishLaunchingWithOptions(const ValueMap& launchOptions);

    // The Director pauses (4 frames a second) and resumes.
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    // The application's background call.
    void applicationDidEnterBackground();
    // Local notifications and badges cleared, then the application's
    // foreground call.
    void applicationWillEnterForeground();
    // Nothing to do: the game keeps no state that needs saving here.
    void applicationWillTerminate();
    // The scripts' memory-warning handler; nothing is purged natively.
    void applicationDidReceiveMemoryWarning();
    // The monitor's status as a network code to the scripts' network status.
    void reachabilityChanged(ReachabilityMonitor* monitor);

    // Remote notifications: the device token goes to the push service; the
    // "action" button of a notification opens the game as a notification
    // does; a received notification is kept for the scripts, then handed to
    // the push service (the fetch form answers 0, new data).
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    void handleActionWithIdentifier(const std::string& identifier, const ValueMap& notification);
    void didReceiveRemoteNotification(const ValueMap& payload);
    int didReceiveRemoteNotificationWithFetch(const ValueMap& payload);

    RootViewController* getViewController() const { return _viewController.get(); }

private:
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    std::unique_ptr<RootViewController> _viewController;
    std::unique_ptr<ReachabilityMonitor> _reachability;
};

} // namespace kite
