#pragma once
// The push service: registration for remote notifications (badge, sound and
// alert, with the "btns" category of two actions on systems from 8.0), the
// flag that the game was launched by one, the device token and the received
// notifications handed to the push SDK, its registration id, local
// notifications and badge. This platform has no push service: every call is
// recorded (tokens and ids only by their presence) and nothing is sent
// anywhere; tests and kite-app's --stand-in option play the service's part
// (a registration id arriving).

#include <string>

#include "kite/base/Value.h"

namespace kite {

class PushService
{
public:
    // The launch-options key that holds the remote notification the game
    // was launched by.
    static const char* const kLaunchOptionsRemoteNotificationKey; // "UIApplicationLaunchOptionsRemoteNotificationKey"
    // Badge, sound and alert.
    static constexpr int kNotificationTypes = 7;

    static PushService* getInstance();

    // Registers for remote notifications and sets the SDK up with the
    // launch options, which it keeps.
    void registerForAPNS(const ValueMap& launchOptions);
    // The same with the launch options kept from the first registration.
    void registerForAPNS();
    // The category registered, as recorded: "" before 8.0.
    static std::string categoryFor(float systemVersion);

    void setLaunchedByNotification(bool launched);
    bool isLaunchedByNotification() const { return _launchedByNotification; }

    void registerDeviceToken(const std::string& token);
    void handleRemoteNotification(const ValueMap& payload);
    // Empty until the service has given one.
    const std::string& registrationID() const { return _registrationID; }

    void clearAllLocalNotifications();
    void resetBadge();
    void setBadge(int badge);

    // The service's side: the registration id arrives.
    void deliverRegistrationID(const std::string& id);

private:
    PushService() = default;

    bool _launchedByNotification = false;
    ValueMap _launchOptions;
    std::string _registrationID;
};

} // namespace kite
