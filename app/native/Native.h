#pragma once
// kite::extra::Native: the device services the scripts call (class "Native"
// of module "kt"): the activity indicator, a native alert whose click goes
// to a Lua function, opening a URL, the device identifier and name,
// vibration and a text-input call. All static, forwarding to NativeIOS;
// main thread only.

#include <string>

namespace kite {
namespace extra {

class Native
{
public:
    static void showActivityIndicator();
    static void hideActivityIndicator();

    // A null title or message is the empty text; a null cancel title means
    // no cancel button. Nothing while an alert exists.
    static void createAlert(const char* title, const char* message, const char* cancelButtonTitle);
    // The new button's index (a null title is "Button"), 0 without an alert.
    static int addAlertButton(const char* buttonTitle);
    // The listener hears {action = "clicked", buttonIndex = index + 1} once.
    static void showAlertLua(int listener);
    static void cancelAlert();

    // Nothing for a null text.
    static void openURL(const char* url);
    static std::string getOpenUDID();
    static std::string getDeviceName();
    static void vibrate();
    // No dialog is shown: always "".
    static std::string getInputText(const char* title, const char* message, const char* defaultValue);
};

} // namespace extra
} // namespace kite
