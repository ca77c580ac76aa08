/*
 * Keeps one activity indicator and one alert, each with the view drawn for it, and hands URLs to
 * the application. An alert is created, given buttons, shown with a Lua listener or a native
 * delegate, and ended by a click or a removal; calls that find no alert do nothing. _alertExists
 * decides whether _alert counts, and _alertView holds a retained view only while one is drawn. The
 * drawn view reports its click back through the singleton.
 */
#include "app/platform/NativeIOS.h"

#include "app/platform/ActivityIndicatorView.h"
#include "app/platform/AlertView.h"
#include "app/platform/MainLuaState.h"
#include "app/platform/StandInLog.h"
#include "kite/base/Log.h"
#include "kite/base/ScriptSupport.h"
#include "kite/platform/ApplicationProtocol.h"
#include "kite/scripting/lua/host/LuaStack.h"
#include "kite/scripting/lua/host/LuaValue.h"

namespace kite {

NativeIOS* NativeIOS::sharedInstance()
{
    static NativeIOS* instance = new NativeIOS();
    return instance;
}

void NativeIOS::showActivityIndicator(int style)
{
    if (_activityIndicatorShown)
        return;
    // Set before the view is made, so the indicator counts as shown even when no view could be
    // created, until it is hidden.
    _activityIndicatorShown = true;
    StandInLog::record("NativeIOS: activity indicator shown, style " + std::to_string(style));
    _activityIndicatorView = ActivityIndicatorView::create();
    if (!_activityIndicatorView)
        return;
    // This reference belongs to _activityIndicatorView; hideActivityIndicator releases it.
    _activityIndicatorView->retain();
    _activityIndicatorView->show();
}

void NativeIOS::hideActivityIndicator()
{
    if (!_activityIndicatorShown)
        return;
    _activityIndicatorShown = false;
    StandInLog::record("NativeIOS: activity indicator hidden");
    if (ActivityIndicatorView* view = _activityIndicatorView) {
        _activityIndicatorView = nullptr;
        view->dismiss();
        view->release();
    }
}

void NativeIOS::createAlertView(const std::string& title, const std::string& message, const char* cancelButtonTitle)
{
    if (_alertExists)
        return;
    _alertExists = true;
    _alert = Alert();
    _alert.title = title;
    _alert.message = message;
    if (cancelButtonTitle) {
        _alert.buttons.push_back(cancelButtonTitle);
        _alert.hasCancelButton = true;
    }
    log("NativeIOS: alert created");
}

int NativeIOS::addAlertButton(const std::string& title)
{
    if (!_alertExists)
        return 0;
    _alert.buttons.push_back(title);
    // A view gets its buttons when it is created, so one already drawn must be made anew to show
    // this one. The index counts the cancel button: after "Cancel" and "OK", a third button
    // returns 2.
    if (_alert.shown)
        presentAlertView();
    return int(_alert.buttons.size()) - 1;
}

// The latest receiver wins: the delegate is dropped and an earlier listener's handler is removed.
// The same id shown again is kept, as removing it would leave the alert with a listener that no
// longer exists.
void NativeIOS::showAlertViewWithLuaListener(int listener)
{
    if (!_alertExists)
        return;
    // A listener shown before is never called now.
    if (listener != _alertViewLuaListener)
        removeAlertViewLuaListener();
    _alertViewLuaListener = listener;
    _alertViewDelegates = nullptr;
    _alert.shown = true;
    // A view already drawn is current, because addAlertButton redraws it itself.
    if (!_alertView)
        presentAlertView();
    log("NativeIOS: alert shown with %zu buttons", _alert.buttons.size());
}

void NativeIOS::showAlertViewWithDelegate(AlertViewDelegate* delegate)
{
    if (!_alertExists)
        return;
    removeAlertViewLuaListener();
    _alertViewDelegates = delegate;
    _alert.shown = true;
    if (!_alertView)
        presentAlertView();
    log("NativeIOS: alert shown with %zu buttons", _alert.buttons.size());
}

void NativeIOS::alertViewClickedButtonAtIndex(int buttonIndex)
{
    if (!_alertExists || !_alert.shown || buttonIndex < 0 || buttonIndex >= int(_alert.buttons.size()))
        return;
    log("NativeIOS: alert button %d clicked", buttonIndex);
    // The receivers are taken and the alert is gone first: a listener may
    // create and show the next alert.
    AlertViewDelegate* delegate = _alertViewDelegates;
    const int listener = _alertViewLuaListener;
    _alertViewDelegates = nullptr;
    _alertViewLuaListener = 0;
    _alertExists = false;
    _alert = Alert();
    dismissAlertView();

    // At most one of the two receivers is set, since each show call clears the other.
    if (delegate)
        delegate->alertViewClickedButtonAtIndex(buttonIndex);
    if (listener) {
        if (LuaStack* stack = mainLuaStack()) {
            LuaValueDict event;
            event["action"] = LuaValue::stringValue("clicked");
            // Lua counts from 1, so button 0 is reported as 1.
            event["buttonIndex"] = LuaValue::intValue(buttonIndex + 1);
            stack->pushLuaValueDict(event);
            stack->executeFunctionByHandler(listener, 1);
        }
        // The listener serves one click, and its handler is removed even when there was no stack
        // to call it on. The local id is used because the member may already hold the next alert's
        // listener.
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(listener);
    }
}

void NativeIOS::cancelAlertView()
{
    if (!_alertExists)
        return;
    log("NativeIOS: alert cancelled");
    removeAlertView();
}

// Ends the alert without telling its receiver: the listener's handler is removed uncalled and the
// delegate is just forgotten.
void NativeIOS::removeAlertView()
{
    if (!_alertExists)
        return;
    _alertExists = false;
    _alert = Alert();
    dismissAlertView();
    removeAlertViewLuaListener();
    _alertViewDelegates = nullptr;
}

void NativeIOS::presentAlertView()
{
    // The old view goes first, so its reference is released before the pointer is overwritten.
    dismissAlertView();
    _alertView = AlertView::create(_alert.title, _alert.message, _alert.buttons, _alert.hasCancelButton,
                                   [](int buttonIndex) { sharedInstance()->alertViewClickedButtonAtIndex(buttonIndex); });
    if (!_alertView)
        return;
    _alertView->retain();
    _alertView->show();
}

void NativeIOS::dismissAlertView()
{
    if (!_alertView)
        return;
    AlertView* view = _alertView;
    // Cleared before the view is dismissed, so anything that runs during the dismissal finds no
    // view here and cannot release it twice.
    _alertView = nullptr;
    view->dismiss();
    view->release();
}

void NativeIOS::removeAlertViewLuaListener()
{
    if (!_alertViewLuaListener)
        return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(_alertViewLuaListener);
    _alertViewLuaListener = 0;
}

std::string NativeIOS::withoutQuery(const std::string& url)
{
    // Cuts at whichever mark comes first: "page?id=5#top" becomes "page (query withheld)", and a
    // URL with neither mark comes back unchanged.
    const size_t end = url.find_first_of("?#");
    return end == std::string::npos ? url : url.substr(0, end) + " (query withheld)";
}

void NativeIOS::openURL(const std::string& url)
{
    // The opener's answer may come frames later: the frame goes on.
    auto notOpened = [shown = withoutQuery(url)](bool opened) {
        if (!opened)
            log("NativeIOS: the URL %s was not opened", shown.c_str());
    };
    // Without an application, or when it refuses the request at once, the failure is reported
    // here.
    ApplicationProtocol* application = ApplicationProtocol::getInstance();
    if (!application || !application->openURL(url, notOpened))
        notOpened(false);
}

void NativeIOS::vibrate()
{
    StandInLog::record("NativeIOS: vibrate (system sound 4095)");
}

} // namespace kite
