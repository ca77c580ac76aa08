/*
 * Answers push requests by writing records, with no real service behind them. It keeps the launch
 * options, the launched flag and the registration id, which Push reads for the scripts. For tokens
 * and payloads the records give sizes, and for the registration id only whether it came or was
 * cleared.
 */
#include "app/platform/PushService.h"

#include <cstdlib>

#include "app/platform/AppPlatform.h"
#include "app/platform/StandInLog.h"

namespace kite {

const char* const PushService::kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

PushService* PushService::getInstance()
{
    // Built on the first call and destroyed at exit, so the pointer must not be used after that.
    static PushService instance;
    return &instance;
}

std::string PushService::categoryFor(float systemVersion)
{
    // Categories start at version 8: 7.1 gives the empty text, which the record shows as "none".
    if (systemVersion < 8.0f)
        return "";
    return "btns: action \"决一高下\" foreground authenticated, action2 \"残忍拒绝\" background";
}

void PushService::registerForAPNS(const ValueMap& launchOptions)
{
    // Kept before the plain call, which counts them; a later call without options reports the same
    // count again.
    _launchOptions = launchOptions;
    registerForAPNS();
}

void PushService::registerForAPNS()
{
    // strtof reads the leading number only: "10.3.1" gives 10.3, and a text without one gives 0
    // and so no category.
    const std::string category = categoryFor(std::strtof(AppPlatform::getInstance()->systemVersion().c_str(), nullptr));
    StandInLog::record("PushService: registerForAPNS types " + std::to_string(kNotificationTypes) + ", category "
                       + (category.empty() ? "none" : category) + ", " + std::to_string(_launchOptions.size())
                       + " launch options (no push service on this platform)");
}

void PushService::setLaunchedByNotification(bool launched)
{
    _launchedByNotification = launched;
    StandInLog::record(std::string("PushService: launched by notification ") + (launched ? "yes" : "no"));
}

void PushService::registerDeviceToken(const std::string& token)
{
    StandInLog::record("PushService: registerDeviceToken (" + std::to_string(token.size()) + " bytes)");
}

void PushService::handleRemoteNotification(const ValueMap& payload)
{
    StandInLog::record("PushService: handleRemoteNotification (" + std::to_string(payload.size()) + " entries)");
}

void PushService::clearAllLocalNotifications()
{
    StandInLog::record("PushService: clearAllLocalNotifications");
}

void PushService::resetBadge()
{
    StandInLog::record("PushService: resetBadge");
}

void PushService::setBadge(int badge)
{
    StandInLog::record("PushService: setBadge " + std::to_string(badge));
}

void PushService::deliverRegistrationID(const std::string& id)
{
    // An empty id withdraws the earlier one, and Push::getRegistrationID then returns none.
    _registrationID = id;
    StandInLog::record(std::string("PushService: registration id ") + (id.empty() ? "cleared" : "received"));
}

} // namespace kite
