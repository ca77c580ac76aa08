/*
 * Keeps what the scripts poll about remote notifications. storeRemoteNotification unpacks a
 * payload into the badge number, the alert text and a map of texts, which the getters then read.
 * The launched flag is separate from the payload: setLaunched sets it and isPush consumes it.
 * Registration, clearing and the registration id are left to PushService.
 */
#include "app/platform/Push.h"

#include <cstdio>

#include "app/platform/PushService.h"

namespace kite {

namespace {

// Booleans count as numbers here, so a true entry is stored as the text "1".
bool isNumber(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::BOOLEAN:
        return true;
    default:
        return false;
    }
}

std::string numberText(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: {
        char text[32];
        // Fifteen significant digits without trailing zeros: 0.1 gives "0.1" and 2.0 gives "2".
        // The longest such text, with sign and exponent, fits the 32 bytes.
        std::snprintf(text, sizeof text, "%.15g", value.asDouble());
        return text;
    }
    case Value::Type::BOOLEAN:
        return value.asBool() ? "1" : "0";
    default:
        return std::to_string(value.asInt());
    }
}

// The pointer leads into the map, so it is good only while the map keeps that entry.
const Value* find(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// The alert as text: a text as it is, a dictionary by its body (the form
// with a title and a body), anything else empty.
std::string alertText(const Value* alert)
{
    if (!alert)
        return "";
    if (alert->getType() == Value::Type::STRING)
        return alert->asString();
    if (alert->getType() == Value::Type::MAP) {
        const Value* body = find(alert->asValueMap(), "body");
        if (body && body->getType() == Value::Type::STRING)
            return body->asString();
    }
    return "";
}

} // namespace

Push* Push::getInstance()
{
    static Push* instance = new Push();
    return instance;
}

bool Push::isPush()
{
    const bool launched = _launched;
    _launched = false;
    return launched;
}

std::string Push::getValueForKey(const std::string& key) const
{
    auto it = _values.find(key);
    return it == _values.end() ? "" : it->second;
}

std::optional<std::string> Push::getRegistrationID() const
{
    const std::string& id = PushService::getInstance()->registrationID();
    // The id addresses this device: only whether there is one is printed.
    std::printf("getRegistrationID %s\n", id.empty() ? "(none)" : "(set)");
    std::fflush(stdout);
    if (id.empty())
        return std::nullopt;
    return id;
}

void Push::clearNotification()
{
    PushService* service = PushService::getInstance();
    service->clearAllLocalNotifications();
    service->resetBadge();
}

void Push::registerAPNS()
{
    PushService::getInstance()->registerForAPNS();
}

void Push::storeRemoteNotification(const ValueMap& payload)
{
    const Value* aps = find(payload, "aps");
    // An "aps" entry that is not a dictionary counts as absent, which gives badge 0 and an empty
    // alert.
    const ValueMap* apsMap = aps && aps->getType() == Value::Type::MAP ? &aps->asValueMap() : nullptr;
    const Value* badge = apsMap ? find(*apsMap, "badge") : nullptr;
    // A badge sent as text is converted too. Unlike the map below, badge and alert are overwritten
    // by each payload, even one that lacks them.
    _pushCount = badge && (isNumber(*badge) || badge->getType() == Value::Type::STRING) ? badge->asInt() : 0;
    _alert = alertText(apsMap ? find(*apsMap, "alert") : nullptr);

    // Collected aside and swapped in whole, so keys of two notifications never mix. After {a:
    // "1"}, a payload {b: 2} leaves only b, while one holding just the "aps" dictionary leaves a
    // in place.
    std::unordered_map<std::string, std::string> values;
    for (const auto& entry : payload) {
        if (entry.second.getType() == Value::Type::STRING)
            values[entry.first] = entry.second.asString();
        else if (isNumber(entry.second))
            values[entry.first] = numberText(entry.second);
    }
    if (!values.empty())
        _values.swap(values);
}

} // namespace kite
