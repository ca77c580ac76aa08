// kite-app delivers what workers send to the main state: its frame timer runs
// the main state's queue, so data messages to thread 1 and the replies to
// what the main state sent reach the start script's functions, also from
// workers the pool forgot.

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

TEST(AppWorkerMessages, FramesDeliverMessagesAndRepliesToTheMainState)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"(
        local tm = dAre.ThreadManager:getInstance()
        local heard, id = 0
        -- The worker is closed once the three deliveries are in.
        local function count()
            heard = heard + 1
            if heard == 3 then
                release_print("main closes " .. tostring(tm:close(id)))
            end
        end
        function __DARE_RECEIVE__(from, to, text)
            release_print("main heard " .. text)
            count()
            return "thanks"
        end
        tm:startThread(1, 0)
        id = tm:getNewThread():getID()
        tm:doStr(id, [[
            function __DARE_RECEIVE__(from, to, text) return text .. " back" end
            dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "hello", function(reply)
                dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, "worker got " .. reply, nil)
            end)
        ]])
        tm:sendStr(1, id, "ping", function(reply)
            release_print("main got " .. reply)
            count()
        end)
    )");
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"}));
    ASSERT_TRUE(app.waitForText("[LUA-print] main closes true")) << app.out();
    for (const char* line : {"[LUA-print] main heard hello", "[LUA-print] main heard worker got thanks",
                             "[LUA-print] main got ping back"})
        EXPECT_NE(std::string::npos, app.out().find(line)) << line << "\n"
                                                           << app.out();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
}

// clean and destroy forget the started workers without stopping them: a
// worker's own object still gives it work, which runs.
TEST(AppWorkerMessages, WorkersForgottenByCleanOrDestroyRunWhatTheirObjectsGive)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", R"lua(
        function __DARE_RECEIVE__(from, to, text) release_print("main heard " .. text) return "" end
        local tm = dAre.ThreadManager:getInstance()
        tm:startThread(2, 0)
        local a, b = tm:getNewThread(), tm:getNewThread()
        local tell = "dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, '%s', nil)"
        tm:clean()
        a:addTaskByStr(string.format(tell, "after clean"))
        tm:destroy()
        b:addTaskByStr(string.format(tell, "after destroy"))
    )lua");
    AppProcess app;
    ASSERT_TRUE(app.start({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"}));
    // The two workers answer in either order.
    std::set<std::string> heard;
    EXPECT_TRUE(app.waitForLine([&](const std::string& line) {
        if (line == "[LUA-print] main heard after clean" || line == "[LUA-print] main heard after destroy")
            heard.insert(line);
        return heard.size() == 2;
    })) << app.out();
    app.sendSignal(SIGTERM);
    EXPECT_EQ(0, app.finish()) << app.out() << app.err();
}

// A receive function that raises, called for a message from another state:
// the error reaches the log with its message and where it was raised (its
// traceback), beside the call's failure line, whichever state it ran in; the
// sender's reply function still gets the error as it was raised.
TEST(AppWorkerMessages, AReceiveFunctionThatRaisesIsLoggedWithItsMessageAndTraceback)
{
    const struct
    {
        const char* name;
        const char* script;
        const char* raised; // the error as raised, with its position
    } cases[] = {
        {"in a worker", R"lua(
            local tm = dAre.ThreadManager:getInstance()
            tm:startThread(1, 0)
            local id = tm:getNewThread():getID()
            tm:doStr(id, "function __DARE_RECEIVE__() error('the receive fails') end")
            tm:sendStr(1, id, "x", function(reply) release_print("reply: " .. reply) os.exit(0) end)
        )lua",
         "[string \"function __DARE_RECEIVE__() error('the receiv...\"]:1: the receive fails"},
        {"in the main state", R"lua(
            local tm = dAre.ThreadManager:getInstance()
            tm:startThread(1, 0)
            function __DARE_RECEIVE__(from, to, text)
                if text == "done" then os.exit(0) end
                if text:sub(1, 7) == "reply: " then release_print(text) return "" end
                error('the receive fails')
            end
            tm:doStr(tm:getNewThread():getID(), [[
                local tm = dAre.ThreadManager:getInstance()
                tm:sendStr(__DARE_THREAD_ID__, 1, "x", function(reply)
                    tm:sendStr(__DARE_THREAD_ID__, 1, "reply: " .. reply, nil)
                    tm:sendStr(__DARE_THREAD_ID__, 1, "done", nil)
                end)
            ]])
        )lua",
         "src/start/main.lua:7: the receive fails"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder bundle, documents;
        bundle.write("src/NO_UPDATE/NO_UPDATE", "");
        bundle.write("src/start/main.lua", c.script);
        AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000"});
        EXPECT_EQ(0, run.status) << run.out << run.err;
        const std::string raised = c.raised;
        const std::string where = raised.substr(0, raised.rfind(':'));
        const std::string report = "[LUA ERROR] " + raised + "\nstack traceback:\n\t[C]: in function 'error'\n\t" + where;
        EXPECT_NE(std::string::npos, run.out.find(report + ": in function <")) << run.out;
        EXPECT_NE(std::string::npos, run.out.find("err3: C++调用lua函数失败，ret ＝ 2\n")) << run.out;
        // The reply is the error alone, as the receive function raised it.
        EXPECT_NE(std::string::npos, run.out.find("[LUA-print] reply: " + raised + "\n")) << run.out;
    }
}

} // namespace test
} // namespace kite
