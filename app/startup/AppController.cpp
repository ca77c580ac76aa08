/*
 * Brings the application up in a fixed order and passes later system events on to the objects that
 * handle them. The launch builds window, GL view and root view controller, gives the Director its
 * view, then starts the reachability watch, push and store before the script start. Later steps
 * use what earlier ones made: the store takes its manager from the view controller, and the push
 * service reads the stored launch options. Reachability changes come back through an observer that
 * calls this controller.
 */
#include "app/startup/AppController.h"

#include <cstdlib>

#include "app/platform/AppSettings.h"
#include "app/platform/GetNetStatus.h"
#include "app/platform/Push.h"
#include "app/startup/RootViewController.h"
#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "app/platform/AppPlatform.h"
#include "app/platform/ApplicationShell.h"
#include "app/startup/LifecycleHooks.h"
#include "app/platform/PushService.h"
#include "app/platform/ReachabilityMonitor.h"
#include "app/platform/StorePlatform.h"
#include "kite/platform/ApplicationProtocol.h"

namespace kite {

// Empty until step 10 of the launch copies the options in; code that reads it earlier finds no
// entries.
ValueMap _launchOptions;

namespace {

// Runs at launch after the options have been examined, and on each return to the foreground before
// the application's own foreground call.
void clearNotificationsAndBadges()
{
    ApplicationShell* shell = ApplicationShell::getInstance();
    shell->cancelAllLocalNotifications();
    shell->setApplicationIconBadgeNumber(0);
    PushService* push = PushService::getInstance();
    push->clearAllLocalNotifications();
    push->setBadge(0);
}

} // namespace

AppController::AppController() = default;

// The members are destroyed after this body, in reverse order of declaration: _reachability first,
// then _viewController.
AppController::~AppController()
{
    // The observer calls this controller: it goes first.
    ReachabilityMonitor::removeAllObservers();
}

// The system version is compared as a number, not as text: "5.1.1" parses as 5.1 and takes the
// subview, "10.3" as 10.3 and takes the controller. Text without a leading number gives 0 and so
// the subview. The result of the script start is not looked at, so a launch that gets that far
// returns true.
bool AppController::didFinishLaunchingWithOptions(const ValueMap& launchOptions)
{
    ApplicationProtocol* application = ApplicationProtocol::getInstance();
    if (!application) {
        log("kite-app: no application object to launch");
        return false;
    }
    AppPlatform* platform = AppPlatform::getInstance();

    // 1. The GL context attributes and the view's formats made from them.
    application->initGLContextAttrs();
    platform->convertGLContextAttrs();

    // 2. The window over the main screen.
    ApplicationShell* shell = ApplicationShell::getInstance();
    const Rect bounds = platform->mainScreenBounds();
    shell->makeWindow(bounds);

    // 3. The GL view: no kept back buffer, no share group, no multisampling.
    KTEAGLView* eaglView = platform->makeView(bounds);
    // Checked before the view controller is made, so a failure here leaves _viewController empty
    // and getViewController returns null.
    if (!eaglView) {
        log("kite-app: the GL view could not be made; the game cannot be shown");
        return false;
    }

    // 4. The root view controller shows the GL view.
    _viewController.reset(new RootViewController());
    _viewController->setWantsFullScreenLayout(true);
    _viewController->setView(eaglView);
    _viewController->viewDidLoad();

    // 5. Older systems take the view as a subview, newer ones the controller.
    if (std::strtof(platform->systemVersion().c_str(), nullptr) < 6.0f)
        shell->addSubviewToWindow();
    else
        shell->setRootViewController();
    shell->makeKeyAndVisible();
    _viewController->viewWillAppear(false);

    // 6.
    shell->setStatusBarHidden(true);
    shell->setIdleTimerDisabled(true);

    // 7. The Director draws through a GL view over the platform view.
    GLView* glView = platform->makeGLView(eaglView);
    if (!glView) {
        log("kite-app: the GL view could not be made; the game cannot be shown");
        return false;
    }
    // Comes before the script start in step 14, so scripts that ask the Director for its view find
    // one.
    Director::getInstance()->setOpenGLView(glView);

    // 8. The default status bar style.
    shell->setStatusBarStyle(0);

    // 9. Network reachability of the probe host.
    ReachabilityMonitor::addChangedObserver("reachabilityChanged:",
                                            [this](ReachabilityMonitor* monitor) { reachabilityChanged(monitor); });
    // The observer above is added before the notifier starts, so a change reported right at the
    // start is not missed. A null monitor costs the network status but does not stop the launch.
    _reachability = ReachabilityMonitor::reachabilityWithHostName(AppSettings::reachabilityHost());
    if (_reachability)
        _reachability->startNotifier();
    else
        log("kite-app: the reachability probe host is not a host name; the network status is not watched");

    // 10. The push service reads the launch options.
    _launchOptions = launchOptions;
    PushService* push = PushService::getInstance();
    push->registerForAPNS(_launchOptions);

    // 11.
    if (_launchOptions.find(PushService::kLaunchOptionsRemoteNotificationKey) != _launchOptions.end()) {
        // The presence of the key decides, whatever its value. Both the push service and Push are
        // told, while the "action" button further down tells Push alone.
        push->setLaunchedByNotification(true);
        Push::getInstance()->setLaunched(true);
    }

    // 12.
    clearNotificationsAndBadges();

    // 13. The store platform, with the root view controller's store manager.
    StorePlatform* store = StorePlatform::getInstance();
    // Needs the view controller of step 4, and the id and key must be set before start.
    store->setUp(_viewController->manager(), AppSettings::storeAppId(), AppSettings::storeAppKey());
    store->start();

    // 14. The script start; the frames begin when it lets them.
    platform->runApplication();

    // 15.
    return true;
}

void AppController::applicationWillResignActive()
{
    Director::getInstance()->pause();
}

void AppController::applicationDidBecomeActive()
{
    Director::getInstance()->resume();
}

void AppController::applicationDidEnterBackground()
{
    // There may be no application object, as the launch also allows for; the event is then
    // dropped.
    if (ApplicationProtocol* application = ApplicationProtocol::getInstance())
        application->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    clearNotificationsAndBadges();
    if (ApplicationProtocol* application = ApplicationProtocol::getInstance())
        application->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate()
{
}

void AppController::applicationDidReceiveMemoryWarning()
{
    LifecycleHooks::callMemoryWarning();
}

void AppController::reachabilityChanged(ReachabilityMonitor* monitor)
{
    // Indexed by the monitor's status, not by the network code. Each status for which
    // codeForMonitorStatus gives a code of 0 or more needs its line here, in the same order.
    static const char* const lines[] = {
        "====当前网络状态不可达=======",
        "====当前网络状态为Wifi=======",
        "====当前网络状态为WWAN=======",
        "====当前网络状态为2G=======",
        "====当前网络状态为3G=======",
        "====当前网络状态为4G=======",
    };
    // A missing monitor is reported as not reachable instead of being ignored.
    const int status = monitor ? monitor->currentReachabilityStatus() : ReachabilityMonitor::NotReachable;
    const int code = GetNetStatus::codeForMonitorStatus(status);
    // A negative code marks a status without a network code. Returning here keeps it from indexing
    // the table and from reaching NetChanged.
    if (code < 0) {
        log("你是外星来的吗？");
        return;
    }
    log("%s", lines[status]);
    GetNetStatus::getInstance()->NetChanged(code);
}

void AppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token)
{
    PushService::getInstance()->registerDeviceToken(token);
}

void AppController::handleActionWithIdentifier(const std::string& identifier, const ValueMap& notification)
{
    (void)notification;
    // The comparison is exact; other identifiers have no effect.
    if (identifier == "action")
        Push::getInstance()->setLaunched(true);
}

void AppController::didReceiveRemoteNotification(const ValueMap& payload)
{
    Push::getInstance()->storeRemoteNotification(payload);
    PushService::getInstance()->handleRemoteNotification(payload);
}

int AppController::didReceiveRemoteNotificationWithFetch(const ValueMap& payload)
{
    didReceiveRemoteNotification(payload);
    return 0;
}

} // namespace kite
