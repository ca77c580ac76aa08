// The scripts' "Push" of module "my": received notifications kept for
// polling, the launched flag read once, the registration id, and the
// application delegate's notification calls.

#include <gtest/gtest.h>

#include "app/startup/AppController.h"
#include "app/platform/Push.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/platform/PushService.h"
#include "app/platform/StandInLog.h"
#include "tests/scripting/lua/LuaBindingCases.h"

namespace kite {
namespace test {

namespace {

// Feeds notifications into AppController's delegate methods and reads them back the way scripts
// do, by polling my.Push in Lua. The shared Push object keeps the latest alert and count together
// with the sender's own entries, while PushService holds the registration id and StandInLog
// records the service calls. These outlive a test, so the constructor clears the log and the
// destructor resets Push and the id. AppController has no link to the Lua state here; the two meet
// only in the Push singleton.
class PushTest : public testing::Test
{
protected:
    PushTest()
    {
        lua_State* L = lua.state();
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_jpush(L);
        lua_settop(L, 0);
        defineLuaProbe(lua);
        // The tests look at entries by position, from the first one on, so entries of earlier
        // tests must go.
        StandInLog::clear();
    }
    ~PushTest() override
    {
        *Push::getInstance() = Push();
        PushService::getInstance()->deliverRegistrationID("");
    }

    // Builds only the "aps" part; a test adds the sender's own entries beside it at the top level,
    // where getValueForKey looks.
    static ValueMap payload(const std::string& alert, int badge)
    {
        ValueMap aps;
        aps["alert"] = alert;
        aps["badge"] = badge;
        aps["sound"] = "default";
        ValueMap map;
        map["aps"] = aps;
        return map;
    }

    LuaTestHarness lua;
};

} // namespace

TEST_F(PushTest, NotificationsAreKeptForThePollingScripts)
{
    AppController controller;
    ValueMap first = payload("挑战来了", 3);
    first["uid"] = 42;
    first["page"] = "shop";
    first["ratio"] = Value(0.5);
    // A list is neither text nor number, so reading this key gives an empty text, just as "aps"
    // does.
    first["nested"] = ValueVector {Value(1)};
    controller.didReceiveRemoteNotification(first);
    // The same script is run after each notification, so the expected lines can be compared field
    // by field: alert, count, uid, page, ratio, nested, aps.
    const char* read = "local p = my.Push:getInstance() "
                       "return {p:getAlert(), p:getPushCount(), p:getValueForKey('uid'), p:getValueForKey('page'), "
                       "p:getValueForKey('ratio'), p:getValueForKey('nested'), p:getValueForKey('aps')}";
    expectLuaCases(lua, {{read, "{挑战来了,3,42,shop,0.5,,}"}});
    // Only "aps": the entries stay, the alert and count are replaced.
    EXPECT_EQ(0, controller.didReceiveRemoteNotificationWithFetch(payload("again", 1)));
    // The alert went from the first text to "again" and the count from 3 to 1, while uid, page and
    // ratio are still those of the first notification.
    expectLuaCases(lua, {{read, "{again,1,42,shop,0.5,,}"}});
    // An alert that is a dictionary gives its body; no "aps" at all stores nothing wrong.
    ValueMap alert;
    alert["title"] = "t";
    alert["body"] = "b";
    ValueMap aps;
    aps["alert"] = alert;
    ValueMap third;
    third["aps"] = aps;
    // An entry of its own, so this notification replaces the kept map instead of leaving it.
    third["uid"] = "7";
    controller.didReceiveRemoteNotification(third);
    // The page and ratio of the first notification are gone, uid is now 7, and the count is 0
    // because this "aps" has no badge.
    expectLuaCases(lua, {{read, "{b,0,7,,,,}"}});
    // An "aps" that is not a dictionary and no text or number entry: the map stays.
    controller.didReceiveRemoteNotification(ValueMap {{"aps", Value(ValueVector {Value(5)})}, {"list", Value(ValueVector {})}});
    // The unusable "aps" empties the alert and leaves the count at 0, but uid 7 survives.
    expectLuaCases(lua, {{read, "{,0,7,,,,}"}});
    // The first notification had five top-level entries: aps, uid, page, ratio and nested.
    EXPECT_EQ("PushService: handleRemoteNotification (5 entries)", StandInLog::entries().front());
}

TEST_F(PushTest, LaunchFlagRegistrationIdAndCalls)
{
    AppController controller;
    // Only the identifier "action" sets the launched flag; "action2" must leave it false.
    controller.handleActionWithIdentifier("action2", {});
    expectLuaCases(lua, {{"return my.Push:getInstance():isPush()", "false"}});
    controller.handleActionWithIdentifier("action", {});
    // Reading the flag clears it, so the second isPush answers false. The registration id is nil
    // until the service delivers one.
    expectLuaCases(lua, {
                            {"return my.Push:getInstance():isPush()", "true"},
                            {"return my.Push:getInstance():isPush()", "false"},
                            {"return my.Push:getInstance():getRegistrationID()", "nil"},
                        });
    PushService::getInstance()->deliverRegistrationID("1a0018970aa3ac1b0b1");
    testing::internal::CaptureStdout();
    expectLuaCases(lua, {{"return my.Push:getInstance():getRegistrationID()", "1a0018970aa3ac1b0b1"}});
    // The output says that an id is set, not what it is.
    EXPECT_EQ("getRegistrationID (set)\n", testing::internal::GetCapturedStdout());
    // Two unprintable bytes and six letters make the length 8. The letters are there to be
    // searched for, so a token written to the log would be noticed.
    controller.didRegisterForRemoteNotificationsWithDeviceToken(std::string("\x01\x02secret", 8));
    EXPECT_FALSE(lua.logContains("1a0018970aa3ac1b0b1"));
    EXPECT_FALSE(lua.logContains("secret"));
    // Emptied so that the entries checked below come from the next script alone.
    StandInLog::clear();
    expectLuaCases(lua, {
                            {"local p = my.Push:getInstance() return p:clearNotification() == p and p:registerAPNS() == p "
                             "and p:mysetupCallback() == p and p:myReceiveMessage_callback() == p",
                             "true"},
                            {"local o = my.Push:new() return {o:isPush(), o:getPushCount(), o:getAlert()}", "{false,0,}"},
                            {"my.Push:getInstance():getValueForKey(1, 2)", "error: Push:getValueForKey has wrong number of arguments: 2, was expecting 1 \n"},
                            {"my.Push:getInstance():getValueForKey({})", "error: invalid arguments in function 'lua_kite_jpush_Push_getValueForKey'"},
                            {"my.Push:getInstance(1)", "error: Push:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"my.Push:new(1)", "error: Push:Push has wrong number of arguments: 1, was expecting 0 \n"},
                            {"my.Push.isPush({})", "error: invalid arguments in function 'lua_kite_jpush_Push_isPush'"},
                        });
    // An ASSERT, since the lines below index three entries. Four Push methods were called, so not
    // each of them adds exactly one.
    ASSERT_EQ(3u, StandInLog::entries().size());
    EXPECT_EQ("PushService: clearAllLocalNotifications", StandInLog::entries()[0]);
    EXPECT_EQ("PushService: resetBadge", StandInLog::entries()[1]);
    // Only the start is compared, because the category after it depends on the system version:
    // there is none for 7.1 and there is one from 8.0.
    EXPECT_EQ(0u, StandInLog::entries()[2].find("PushService: registerForAPNS types 7, category "));
    EXPECT_EQ("", PushService::categoryFor(7.1f));
    EXPECT_NE("", PushService::categoryFor(8.0f));
}

} // namespace test
} // namespace kite
