// The scripts' "HTTPRequest" on a loopback server, and the "Network"
// reachability queries with injected flags.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/AutoreleasePool.h"
#include "lua/GameModuleRegistrations.h"
#include "network/LoopbackServer.h"
#include "reachability/Network.h"
#include "scripting/lua/tolua_fix.h"
#include "support/LuaTestHarness.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace test {

namespace {

class NetworkBindingTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new LoopbackServer("http_server.py", {}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    NetworkBindingTest()
    {
        luaopen_Network_luabinding(lua.state());
        // The listener keeps what a script reads in the final event: the
        // request is gone once that event is out.
        EXPECT_EQ("", lua.run("events = {}\n"
                              "got = {}\n"
                              "function listen(e) events[#events + 1] = e.name\n"
                              "  if e.name == 'progress' then return end\n"
                              "  local r = e.request\n"
                              "  got = {body = r:getResponseString(), data = r:getResponseData(),"
                              " length = r:getResponseDataLength(), status = r:getResponseStatusCode(),"
                              " headers = r:getResponseHeadersString(), code = r:getErrorCode(),"
                              " message = r:getErrorMessage(), state = r:getState()}\n"
                              "  if saveTo then got.saved = r:saveResponseData(saveTo) end\n"
                              "end\n"
                              "function dead(o) return not pcall(o.getState, o) end\n"
                              "function finals() local n = 0 for _, e in ipairs(events) do"
                              " if e ~= 'progress' then n = n + 1 end end return n end\n"
                              "function last() return events[#events] end\n"));
    }
    ~NetworkBindingTest() override { extra::Network::setProbe(nullptr); }

    std::string url(const std::string& path) { return s_server->url("http", path); }

    // Runs frames (clearing the autorelease pool as the main loop does) until
    // the Lua condition holds; the deadline only bounds a failing run.
    bool runFramesUntil(const std::string& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lua.eval(condition) != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            lua.stepFrames(1);
            PoolManager::getInstance()->getCurrentPool()->clear();
            usleep(1000);
        }
        return true;
    }

    int handlerCount()
    {
        lua_State* L = lua.state();
        lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_FUNCTION_MAPPING);
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            ++count;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return count;
    }

    LuaTestHarness lua;
    static LoopbackServer* s_server;
};

LoopbackServer* NetworkBindingTest::s_server = nullptr;

} // namespace

TEST_F(NetworkBindingTest, PostFieldsHeadersAndOneFinalEvent)
{
    const int handlers = handlerCount();
    ASSERT_EQ("", lua.run("req = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', kt.kKTHTTPRequestMethodGET)\n"
                                                                                          "req:addPOSTValue('b', '2')\n"
                                                                                          "req:addPOSTValue('a', 'x y')\n"
                                                                                          "req:addRequestHeader('X-One: 1')\n"
                                                                                          "req:addRequestHeader('X-Two:2')\n"
                                                                                          "started = req:start()\n"
                                                                                          "again = req:start()"));
    EXPECT_EQ("true", lua.eval("started"));
    EXPECT_EQ("false", lua.eval("again"));
    EXPECT_EQ(handlers + 1, handlerCount());
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("completed", lua.eval("last()"));
    const std::string body = lua.eval("got.body");
    EXPECT_EQ(0u, body.find("POST /echo\n")) << body;
    EXPECT_NE(std::string::npos, body.find("X-One: 1\nX-Two: 2\n"));
    EXPECT_NE(std::string::npos, body.find("\n\na=x%20y&b=2&"));
    EXPECT_EQ("200", lua.eval("got.status"));
    EXPECT_EQ("0", lua.eval("got.code"));
    const std::string headers = lua.eval("got.headers");
    EXPECT_EQ(0u, headers.find("HTTP/1.1 200 OK\r\n")) << headers;
    EXPECT_LT(headers.find("X-First: 1\r\n"), headers.find("X-Second: 2\r\n"));
    // The request goes once its thread is done and the final event is out;
    // its listener goes with it.
    ASSERT_TRUE(runFramesUntil("dead(req)"));
    EXPECT_EQ(handlers, handlerCount());
    lua.stepFrames(5);
    EXPECT_EQ("1", lua.eval("finals()"));
}

TEST_F(NetworkBindingTest, BodiesKeepEveryByte)
{
    char folder[] = "/tmp/kite-httpreq-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/body.bin";
    ASSERT_EQ("", lua.run("kt.HTTPRequest:createWithUrl(listen, '" + url("/big/70000") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("70000", lua.eval("got.length"));
    EXPECT_EQ("70000", lua.eval("#got.data"));
    EXPECT_EQ("true", lua.eval("got.data:byte(70000) == (69999 * 7) % 251"));
    EXPECT_EQ("", lua.eval("got.body"));
    ASSERT_EQ("", lua.run("saveTo = '" + file + "'\n"
                                                "kt.HTTPRequest:createWithUrl(listen, '"
                          + url("/zero") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 2"));
    EXPECT_EQ("ab", lua.eval("got.body"));
    EXPECT_EQ("true", lua.eval("got.data == 'ab\\0cd'"));
    EXPECT_EQ("5", lua.eval("got.saved"));
    ASSERT_EQ("", lua.run("saveTo = '" + dir + "/missing/x'\n"
                                               "kt.HTTPRequest:createWithUrl(listen, '"
                          + url("/zero") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 3"));
    EXPECT_EQ("0", lua.eval("got.saved"));
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

TEST_F(NetworkBindingTest, CancelFailureAndUnstartedRequests)
{
    const int handlers = handlerCount();
    ASSERT_EQ("", lua.run("slow = kt.HTTPRequest:createWithUrl(listen, '" + url("/slow") + "', 0)\n"
                                                                                           "slow:start()\n"
                                                                                           "slow:cancel()"));
    ASSERT_TRUE(runFramesUntil("dead(slow)"));
    EXPECT_EQ("1", lua.eval("finals()"));
    EXPECT_EQ("cancelled", lua.eval("last()"));

    ASSERT_EQ("", lua.run("events = {}\n"
                          "bad = kt.HTTPRequest:createWithUrl(listen, 'http://127.0.0.1:1/', 0)\n"
                          "bad:start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("failed", lua.eval("last()"));
    EXPECT_EQ("true", lua.eval("got.code ~= 0 and #got.message > 0"));
    EXPECT_EQ("true", lua.eval("got.state == kt.kKTHTTPRequestStateFailed"));
    ASSERT_TRUE(runFramesUntil("dead(bad)"));

    ASSERT_EQ("", lua.run("idle = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', 0)\n"
                                                                                           "idle:cancel()\n"
                                                                                           "idleState = idle:getState()"));
    EXPECT_EQ("4", lua.eval("idleState"));
    lua.stepFrames(1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ("true", lua.eval("dead(idle)"));
    EXPECT_EQ(handlers, handlerCount());
}

TEST_F(NetworkBindingTest, MisuseIsAScriptError)
{
    EXPECT_NE("", lua.run("kt.HTTPRequest.start({})"));
    EXPECT_NE("", lua.run("kt.HTTPRequest:createWithUrl(listen)"));
    EXPECT_NE("", lua.run("kt.HTTPRequest:createWithUrl(nil, 'http://127.0.0.1/', 0)"));
    EXPECT_EQ("nil", lua.eval("kt.Network:createHTTPRequest(listen, 'http://127.0.0.1/', 0)"));
}

TEST_F(NetworkBindingTest, ReachabilityFollowsTheFlags)
{
    using extra::Network;
    struct Case
    {
        unsigned flags;
        const char* internet;
        const char* status;
    };
    const Case cases[] = {
        {0, "false", "0"},
        {Network::kReachable, "true", "1"},
        {Network::kReachable | Network::kIsWWAN, "true", "2"},
        {Network::kReachable | Network::kConnectionRequired, "true", "1"},
        {Network::kReachable | Network::kConnectionRequired | Network::kTransientConnection, "false", "0"},
    };
    for (const Case& c : cases) {
        const unsigned flags = c.flags;
        Network::setProbe([flags](const std::string& target, unsigned* out) {
            *out = flags;
            return target != "no.such";
        });
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isInternetConnectionAvailable()")) << c.flags;
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isLocalWiFiAvailable()")) << c.flags;
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isHostNameReachable('example.com')")) << c.flags;
        EXPECT_EQ(c.status, lua.eval("kt.Network:getInternetConnectionStatus()")) << c.flags;
        EXPECT_EQ("false", lua.eval("kt.Network:isHostNameReachable('no.such')"));
    }
    Network::setProbe(nullptr);
    unsigned flags = 0;
    EXPECT_TRUE(Network::probeLocal("127.0.0.1", &flags));
    EXPECT_TRUE(flags & Network::kReachable);
    EXPECT_FALSE(Network::probeLocal("bad host;name", &flags));
}

} // namespace test
} // namespace kite
