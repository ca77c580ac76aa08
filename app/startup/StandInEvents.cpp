/*
 * Turns an event text such as "store-login=abc" into a call on the service or controller that
 * handles such an event. check decides whether the text is acceptable and play makes the call, so
 * check has to come first. Both split name from value with valueAfter and convert a payload with
 * payloadFromJSON, which keeps their readings of one text the same.
 */
#include "app/startup/StandInEvents.h"

#include <rapidjson/document.h>

#include <cstdlib>

#include "app/startup/AppController.h"
#include "app/startup/RootViewController.h"
#include "app/platform/NativeIOS.h"
#include "app/platform/PushService.h"
#include "app/platform/StorePlatform.h"

namespace kite {

namespace {

// Converts one JSON value, calling itself for the elements of arrays and objects. JSON null
// becomes an empty Value.
Value valueOf(const rapidjson::Value& json)
{
    // The explicit length keeps a text whole even with a zero character inside.
    if (json.IsString())
        return Value(std::string(json.GetString(), json.GetStringLength()));
    if (json.IsBool())
        return Value(json.GetBool());
    // Has to come before the IsNumber test, which integers pass too: 7 stays an integer, while 7.5
    // and 3000000000, too large for an int, become doubles.
    if (json.IsInt())
        return Value(json.GetInt());
    if (json.IsNumber())
        return Value(json.GetDouble());
    if (json.IsArray()) {
        ValueVector vector;
        for (const auto& element : json.GetArray())
            vector.push_back(valueOf(element));
        return Value(vector);
    }
    // When a name occurs twice in the object, the later member replaces the earlier one.
    if (json.IsObject()) {
        ValueMap map;
        for (const auto& member : json.GetObject())
            map[std::string(member.name.GetString(), member.name.GetStringLength())] = valueOf(member.value);
        return Value(map);
    }
    return Value();
}

// The part after "name=", or false when the event is not of that name.
bool valueAfter(const std::string& event, const char* name, std::string* value)
{
    // The "=" belongs to the compared prefix, so "push-id=5" is not taken for a "push" event. The
    // value may be empty or hold further "=" signs.
    const std::string prefix = std::string(name) + "=";
    if (event.compare(0, prefix.size(), prefix) != 0)
        return false;
    *value = event.substr(prefix.size());
    return true;
}

// Accepts one to three digits, 0 to 999, so the atoi in play cannot overflow; "007" passes and
// gives 7.
bool isButtonIndex(const std::string& text)
{
    if (text.empty() || text.size() > 3)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

bool StandInEvents::payloadFromJSON(const std::string& text, ValueMap* payload)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    // On failure the caller's payload is left untouched. Text after the closing brace counts as a
    // parse error.
    if (document.HasParseError() || !document.IsObject())
        return false;
    *payload = valueOf(document).asValueMap();
    return true;
}

bool StandInEvents::check(const std::string& event, std::string* error)
{
    std::string value;
    // These names must match whole: "store-logout=x" ends up as an unknown event.
    if (event == "store-loaded" || event == "store-logout" || event == "back-to-game")
        return true;
    // The value is not looked at here, so an empty token or id passes.
    if (valueAfter(event, "store-login", &value) || valueAfter(event, "push-id", &value)
        || valueAfter(event, "push-action", &value))
        return true;
    if (valueAfter(event, "alert-click", &value)) {
        if (isButtonIndex(value))
            return true;
        *error = "--stand-in alert-click needs a button number, got '" + value + "'";
        return false;
    }
    if (valueAfter(event, "push", &value)) {
        ValueMap payload;
        if (payloadFromJSON(value, &payload))
            return true;
        *error = "--stand-in push needs a JSON object as the notification's payload";
        return false;
    }
    *error = "unknown --stand-in event '" + event.substr(0, event.find('=')) + "' (see --help)";
    // The message names the event without its value: "foo=bar" is reported as 'foo', and a text
    // without "=" is shown whole.
    return false;
}

void StandInEvents::play(const std::string& event, AppController* controller)
{
    StorePlatform* store = StorePlatform::getInstance();
    std::string value;
    if (event == "store-loaded") {
        store->deliverLibraryLoaded();
    } else if (event == "store-logout") {
        store->deliverLogOff();
    } else if (event == "back-to-game") {
        // Without a root view controller the event does nothing.
        if (RootViewController* root = controller->getViewController())
            root->viewWillAppear(false);
    } else if (valueAfter(event, "store-login", &value)) {
        store->deliverLogin(value);
    } else if (valueAfter(event, "push-id", &value)) {
        PushService::getInstance()->deliverRegistrationID(value);
    } else if (valueAfter(event, "push-action", &value)) {
        controller->handleActionWithIdentifier(value, ValueMap());
    } else if (valueAfter(event, "alert-click", &value)) {
        NativeIOS::sharedInstance()->alertViewClickedButtonAtIndex(std::atoi(value.c_str()));
    } else if (valueAfter(event, "push", &value)) {
        // check keeps no result, so the payload is parsed a second time.
        ValueMap payload;
        if (payloadFromJSON(value, &payload))
            controller->didReceiveRemoteNotification(payload);
    }
}

} // namespace kite
