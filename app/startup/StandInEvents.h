#pragma once
// The platform services' side of kite-app's --stand-in option: events the
// store SDK, the push service or the user would send on the phone, played
// to the running game in the order given, once its start script has run:
//   store-loaded          the store SDK's library loaded
//   store-login=TOKEN     a login with the token
//   store-logout          a logout
//   back-to-game          the root view appears again
//   push-id=ID            the push service's registration id arrives
//   push-action=ID        a notification's action button is chosen
//   push=JSON             a remote notification with the JSON object as payload
//   alert-click=N         the user picks button N (from 0) of the shown alert

#include <string>

#include "kite/base/Value.h"

namespace kite {

class AppController;

class StandInEvents
{
public:
    // False with a one-line message for an unknown event or a bad value.
    static bool check(const std::string& event, std::string* error);
    // Plays one checked event.
    static void play(const std::string& event, AppController* controller);
    // A JSON object as a value map: texts, numbers, booleans, arrays and
    // objects; false for anything else or a text that is not JSON.
    static bool payloadFromJSON(const std::string& text, ValueMap* payload);
};

} // namespace kite
