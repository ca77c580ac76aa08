// kite-app's --stand-in events reach the game's scripts like the phone's
// services would: a notification, a registration id, an alert click, a store
// login and logout; the token and the id never reach the output.

#include <gtest/gtest.h>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

// One run of the app gets seven events on its command line. The script in the bundle prints what
// its handlers receive, and the test reads those prints back from run.out, where their positions
// give the order. Three more runs check events that must be refused.
TEST(StandInApp, EventsReachTheScriptsInOrder)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The login handler prints the token's length and merely compares the registration id, so the
    // script itself gives away neither text. For SECRET123, alert hi, badge 2 and uid 42 it prints
    // login 9 hi 2 42 true true; the last two are the id match and the loaded flag.
    bundle.write("src/start/main.lua",
                 "local m = kt.QZPlatformManager:getInstance()\n"
                 "m:addHandle(function(token)\n"
                 "  local p = my.Push:getInstance()\n"
                 "  release_print(string.format('login %d %s %d %s %s %s', #token, p:getAlert(), p:getPushCount(),\n"
                 "    p:getValueForKey('uid'), tostring(p:getRegistrationID() == 'REGID777'), tostring(m:isSDKLoadSucceed())))\n"
                 "end, function() release_print('logout') end, function() release_print('back') end)\n"
                 "kt.Native:createAlert('t', 'm', 'cancel') kt.Native:addAlertButton('ok')\n"
                 "kt.Native:showAlert(function(e) release_print('alert ' .. e.action .. ' ' .. e.buttonIndex) end)\n"
                 "kt.GetNetStatus:getInstance():RegisterHandle(function(s) release_print('net ' .. s) end)\n");
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "2", "--fixed-dt",
                         "--stand-in", "store-loaded", "--stand-in", "push={\"aps\":{\"alert\":\"hi\",\"badge\":2},\"uid\":42}",
                         "--stand-in", "push-id=REGID777", "--stand-in", "alert-click=1", "--stand-in",
                         "store-login=SECRET123", "--stand-in", "store-logout", "--stand-in", "back-to-game"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // alert-click=1 reaches the script as buttonIndex 2, one higher than the number on the command
    // line.
    const std::vector<std::string> order = {
        "[LUA-print] alert clicked 2", "[LUA-print] login 9 hi 2 42 true true", "[LUA-print] logout",
        "[LUA-print] back"};
    int last = -1;
    for (const std::string& line : order) {
        const size_t at = run.out.find(line);
        // A missing line ends the test here, since npos is no position the next comparison could
        // use.
        ASSERT_NE(std::string::npos, at) << line << "\n"
                                         << run.out;
        EXPECT_LT(last, int(at)) << line;
        last = int(at);
    }
    EXPECT_EQ(std::string::npos, run.out.find("SECRET123")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("REGID777")) << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("SECRET123"));

    // Each bad event has a run of its own, so the exit status 2 and the message on stderr belong
    // to that event alone.
    const struct
    {
        const char* event;
        const char* message;
    } bad[] = {
        {"push=[1]", "--stand-in push needs a JSON object"},
        {"alert-click=x", "--stand-in alert-click needs a button number, got 'x'"},
        {"launch=1", "unknown --stand-in event 'launch'"},
    };
    for (const auto& c : bad) {
        AppRun refused = runApp({"--bundle", bundle.path(), "--stand-in", c.event});
        EXPECT_EQ(2, refused.status) << c.event;
        EXPECT_NE(std::string::npos, refused.err.find(c.message)) << refused.err;
    }
}

} // namespace test
} // namespace kite
