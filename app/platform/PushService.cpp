#include "platform/PushService.h"

#include "platform/StandInLog.h"

namespace kite {

const char* const PushService::kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

PushService* PushService::getInstance()
{
    static PushService instance;
    return &instance;
}

void PushService::registerForAPNS(const ValueMap& launchOptions)
{
    StandInLog::record("PushService: registerForAPNS with " + std::to_string(launchOptions.size())
                       + " launch options (no push service on this platform)");
}

void PushService::setLaunchedByNotification(bool launched)
{
    _launchedByNotification = launched;
    StandInLog::record(std::string("PushService: launched by notification ") + (launched ? "yes" : "no"));
}

void PushService::clearAllLocalNotifications()
{
    StandInLog::record("PushService: clearAllLocalNotifications");
}

void PushService::setBadge(int badge)
{
    StandInLog::record("PushService: setBadge " + std::to_string(badge));
}

} // namespace kite
