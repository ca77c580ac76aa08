#pragma once
// The last remote notification, as the scripts read it (class "Push" of
// module "my"): whether the game was opened through one, its alert text and
// badge number, and the top-level text and number entries of the last one
// that had any. Nothing is pushed to the scripts: they poll. Main thread only.

#include <optional>
#include <string>
#include <unordered_map>

#include "kite/base/Value.h"

namespace kite {

class Push
{
public:
    // Made on first use, never freed.
    static Push* getInstance();

    // Lua may make objects of its own; only the singleton hears notifications.
    Push() = default;

    // The launched flag, cleared by reading it (true at most once an opening).
    bool isPush();
    void setLaunched(bool launched) { _launched = launched; }
    std::string getAlert() const { return _alert; }
    int getPushCount() const { return _pushCount; }
    // "" for a key the last notification with entries did not have.
    std::string getValueForKey(const std::string& key) const;
    // The push service's registration id, none until it has one.
    std::optional<std::string> getRegistrationID() const;
    // The push service's local notifications cleared and its badge reset.
    void clearNotification();
    void registerAPNS();

    // The push service's own callbacks: nothing to do.
    void mysetupCallback() {}
    void mycloseCallback() {}
    void myRegister_callback() {}
    void myLogin_callback() {}
    void myReceiveMessage_callback() {}

    // Takes a received notification's payload: the badge and alert of its
    // "aps" entry, and its top-level texts and numbers (as decimal texts),
    // which replace the map only when there is at least one.
    void storeRemoteNotification(const ValueMap& payload);

private:
    bool _launched = false;
    std::string _alert;
    int _pushCount = 0;
    std::unordered_map<std::string, std::string> _values;
};

} // namespace kite
