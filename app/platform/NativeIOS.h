#pragma once
// The device's own views and services behind kite::extra::Native: the
// activity indicator, one alert at a time with its buttons and the receiver
// of its click, opening URLs and vibration. This platform has no system
// alert: a shown alert is drawn by the engine over the running scene
// (AlertView) and answered by a touch on one of its buttons, or by
// kite-app's --stand-in option. The activity indicator is drawn by the
// engine too (ActivityIndicatorView), and recorded. URLs go to the
// application, which opens them with the desktop's opener. Vibration is a
// recorded stand-in. Main thread only.

#include <string>
#include <vector>

namespace kite {

class ActivityIndicatorView;
class AlertView;

// A native receiver of an alert's click.
class AlertViewDelegate
{
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(int buttonIndex) = 0;
};

class NativeIOS
{
public:
    struct Alert
    {
        std::string title;
        std::string message;
        std::vector<std::string> buttons; // the cancel button (if any) first
        bool hasCancelButton = false;
        bool shown = false;
    };

    static NativeIOS* sharedInstance();

    // Style 0: the large white indicator, the one drawn whatever the
    // style. Nothing when one is shown.
    void showActivityIndicator(int style);
    void hideActivityIndicator();
    bool isActivityIndicatorShown() const { return _activityIndicatorShown; }

    // Nothing when an alert exists (the existing one stays). A null
    // cancel title means no cancel button.
    void createAlertView(const std::string& title, const std::string& message, const char* cancelButtonTitle);
    // The new button's index, 0 without an alert. A shown alert shows it too.
    int addAlertButton(const std::string& title);
    void showAlertViewWithLuaListener(int listener);
    void showAlertViewWithDelegate(AlertViewDelegate* delegate);
    // The user picks a button: the click goes to the receiver, then the
    // alert is gone. Nothing without a shown alert or for an index it lacks.
    void alertViewClickedButtonAtIndex(int buttonIndex);
    // Dismissed as if button 0 were chosen (no click reported), then removed.
    void cancelAlertView();
    void removeAlertView();
    const Alert* getAlert() const { return _alertExists ? &_alert : nullptr; }

    // Asks the application to open the URL, without waiting for its answer;
    // one log line (the query withheld) when it is not opened, once that is
    // known.
    void openURL(const std::string& url);
    void vibrate();

    // The URL without its query and fragment, for records and logs.
    static std::string withoutQuery(const std::string& url);

private:
    NativeIOS() = default;
    void removeAlertViewLuaListener();
    // The drawn alert, made anew from the alert's contents, or gone.
    void presentAlertView();
    void dismissAlertView();

    bool _activityIndicatorShown = false;
    ActivityIndicatorView* _activityIndicatorView = nullptr;
    bool _alertExists = false;
    Alert _alert;
    AlertViewDelegate* _alertViewDelegates = nullptr;
    int _alertViewLuaListener = 0;
    AlertView* _alertView = nullptr;
};

} // namespace kite
