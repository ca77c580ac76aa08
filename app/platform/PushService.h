#pragma once
// The push service: registration for remote notifications, the flag that
// the game was launched by one, and the push SDK's local notifications and
// badge. This platform has no push service yet: every call is recorded and
// nothing is sent anywhere.

#include "base/Value.h"

namespace kite {

class PushService
{
public:
    // The launch-options key that holds the remote notification the game
    // was launched by.
    static const char* const kLaunchOptionsRemoteNotificationKey; // "UIApplicationLaunchOptionsRemoteNotificationKey"

    static PushService* getInstance();

    // Registers for remote notifications and sets the SDK up with the
    // launch options.
    void registerForAPNS(const ValueMap& launchOptions);

    void setLaunchedByNotification(bool launched);
    bool isLaunchedByNotification() const { return _launchedByNotification; }

    void clearAllLocalNotifications();
    void setBadge(int badge);

private:
    PushService() = default;

    bool _launchedByNotification = false;
};

} // namespace kite
