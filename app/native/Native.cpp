/*
 * Passes the scripts' requests on to the shared NativeIOS object, and the identifier and name
 * queries to DeviceInfo, holding no state of its own. Null texts are replaced or dropped here
 * before the call goes on, except for the cancel title. An alert is built in steps: createAlert,
 * then addAlertButton for further buttons, then showAlertLua with the listener.
 */
#include "app/native/Native.h"

#include "app/platform/DeviceInfo.h"
#include "app/platform/NativeIOS.h"

namespace kite {
namespace extra {

void Native::showActivityIndicator()
{
    NativeIOS::sharedInstance()->showActivityIndicator(0);
}

void Native::hideActivityIndicator()
{
    NativeIOS::sharedInstance()->hideActivityIndicator();
}

void Native::createAlert(const char* title, const char* message, const char* cancelButtonTitle)
{
    // The cancel title is passed on unchanged, because a null there is what asks for no cancel
    // button.
    NativeIOS::sharedInstance()->createAlertView(title ? title : "", message ? message : "", cancelButtonTitle);
}

int Native::addAlertButton(const char* buttonTitle)
{
    return NativeIOS::sharedInstance()->addAlertButton(buttonTitle ? buttonTitle : "Button");
}

void Native::showAlertLua(int listener)
{
    NativeIOS::sharedInstance()->showAlertViewWithLuaListener(listener);
}

void Native::cancelAlert()
{
    NativeIOS::sharedInstance()->cancelAlertView();
}

void Native::openURL(const char* url)
{
    if (url)
        NativeIOS::sharedInstance()->openURL(url);
}

std::string Native::getOpenUDID()
{
    return DeviceInfo::openUDID();
}

std::string Native::getDeviceName()
{
    return DeviceInfo::deviceName();
}

void Native::vibrate()
{
    NativeIOS::sharedInstance()->vibrate();
}

std::string Native::getInputText(const char* title, const char* message, const char* defaultValue)
{
    (void)title;
    (void)message;
    (void)defaultValue;
    return "";
}

} // namespace extra
} // namespace kite
