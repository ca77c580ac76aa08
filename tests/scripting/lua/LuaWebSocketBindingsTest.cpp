// The script class "kt.WebSocket" against the raw loopback WebSocket server
// (which logs "opcode fin length" of each frame it receives): text and bytes
// both ways, one message a frame, the protocols asked for, every failure
// reaching the script as one error and one close, collection closing the
// socket quietly; misuse raises the error texts. Then the network module:
// LuaSocket's modules load from inside the runtime and fetch over http.

#include "tests/support/LoopbackServer.h"
#include "tests/support/LuaTestHarness.h"
#include "tests/support/TestCertificates.h"

#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"
#include "kite/network/WebSocket.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tolua++.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// Handlers that record every call into the list "events" as "kind:argument"
// (a table argument as "table{1,2}") and the frame of every message.
const char* kWebSocketRecorder = R"(
    frame = 0
    events = {}
    messageFrames = {}
    function record(kind)
        return function(arg)
            local text = tostring(arg)
            if type(arg) == 'table' then text = 'table{' .. table.concat(arg, ',') .. '}' end
            events[#events + 1] = kind .. ':' .. text
            if kind == 'message' then messageFrames[#messageFrames + 1] = frame end
        end
    end
    function watch(ws)
        ws:registerScriptHandler(record('open'), 0)
        ws:registerScriptHandler(record('message'), 1)
        ws:registerScriptHandler(record('close'), 2)
        ws:registerScriptHandler(record('error'), 3)
        return ws
    end
    function joined() return table.concat(events, '|') end
)";

class LuaWebSocketBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kite-luaws-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        _dir = folder;
        _log = _dir + "/frames.log";
        _server.reset(new LoopbackServer("ws_server.py", {_log}));
        ASSERT_GT(_server->port(), 0);
        _lua.reset(new LuaTestHarness());
        register_network_module(_lua->state());
        ASSERT_EQ(_lua->run(kWebSocketRecorder), "");
        ASSERT_EQ(_lua->run("base = '" + _server->url("ws", "") + "'"), "");
    }
    void TearDown() override
    {
        // Collects the socket (closing it) while the server still runs.
        if (_lua)
            _lua->run("ws = nil; collectgarbage(); collectgarbage()");
        _lua.reset();
        _server.reset();
        std::remove(_log.c_str());
        std::remove((_log + ".close").c_str());
        rmdir(_dir.c_str());
    }

    // Runs frames until the Lua condition holds; the deadline only bounds a failing run.
    bool framesUntil(const std::string& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (_lua->eval(condition) != "true") {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "never held: " << condition << "; events: " << _lua->eval("joined()");
                return false;
            }
            _lua->run("frame = frame + 1");
            _lua->stepFrames(1);
            usleep(1000);
        }
        return true;
    }
    void runFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            _lua->stepFrames(1);
            usleep(1000);
        }
    }
    // The frames the server has received, "opcode fin length", once it has count of them.
    std::vector<std::string> serverFrames(size_t count) const
    {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do {
            lines.clear();
            std::ifstream in(_log);
            std::string line;
            while (std::getline(in, line))
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            usleep(2000);
        } while (std::chrono::steady_clock::now() < deadline);
        return lines;
    }

    std::string _dir;
    std::string _log;
    std::unique_ptr<LoopbackServer> _server;
    std::unique_ptr<LuaTestHarness> _lua;
};

// A text goes as a text frame, a string holding a zero byte as one binary
// frame of the whole string; the echo comes back as a string and as a table
// of byte values. close() calls the close handler before it returns.
TEST_F(LuaWebSocketBindingsTest, TextAndBytesEchoAndCloseCallsTheHandlerOnce)
{
    ASSERT_EQ(_lua->run("ws = watch(kt.WebSocket:create(base .. '/echo')); states = {ws:getReadyState()}"), "");
    ASSERT_TRUE(framesUntil("#events == 1"));
    EXPECT_EQ(_lua->eval("joined()"), "open:");
    ASSERT_EQ(_lua->run("states[2] = ws:getReadyState(); ws:sendString('hello'); ws:sendString('\\0\\1\\2\\200')"), "");
    ASSERT_TRUE(framesUntil("#events == 3"));
    ASSERT_EQ(_lua->run("ws:close(); atClose = joined(); states[3] = ws:getReadyState(); ws:close()"), "");
    EXPECT_EQ(_lua->eval("atClose"), "open:|message:hello|message:table{0,1,2,200}|close:");
    // The network thread sets the state as it goes: a loopback handshake may
    // be done before the script's first question, though "open" comes later.
    EXPECT_THAT(_lua->eval("table.concat(states, ',')"), testing::AnyOf("0,1,3", "1,1,3"));
    runFrames(10);
    EXPECT_EQ(_lua->eval("joined()"), _lua->eval("atClose"));
    EXPECT_EQ(serverFrames(3), (std::vector<std::string> {"1 1 5", "2 1 4", "8 1 2"}));
}

// What the server sends on its own reaches the script one message a frame;
// the frames of one fragmented message arrive as messages of their own.
TEST_F(LuaWebSocketBindingsTest, ServerMessagesArriveOneAFrame)
{
    struct Case
    {
        const char* path;
        const char* events;
    };
    const Case cases[] = {
        {"/burst", "open:|message:one|message:two|message:three"},
        {"/fragments", "open:|message:hel|message:lo"},
        {"/big/3", "open:|message:table{0,1,2}"},
        {"/close", "open:|close:"},
        // The last code points before the surrogates and the last of all.
        {"/text/ed9fbff48fbfbf", "open:|message:\xed\x9f\xbf\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string expected = c.events;
        const size_t count = std::count(expected.begin(), expected.end(), '|') + 1;
        ASSERT_EQ(_lua->run("events = {}; messageFrames = {}; ws = watch(kt.WebSocket:create(base .. '" + std::string(c.path)
                            + "'))"),
                  "");
        ASSERT_TRUE(framesUntil("#events == " + std::to_string(count)));
        runFrames(5);
        EXPECT_EQ(_lua->eval("joined()"), expected);
        EXPECT_EQ(_lua->eval("(function() for i = 2, #messageFrames do if messageFrames[i] <= messageFrames[i - 1] "
                             "then return false end end return true end)()"),
                  "true");
        ASSERT_EQ(_lua->run("ws:close()"), "");
    }
}

// A refused connect, a reset handshake, a URL with no host, an answer
// accepting another key, a self-signed wss server (peers are verified) and a
// frame over the receive bound (announced by its header; the server sends
// only its start) each reach the script as one error, then one close, and
// the socket ends closed.
TEST_F(LuaWebSocketBindingsTest, EveryFailureGivesOneErrorThenOneClose)
{
    TestCertificates certs("luawss", TestCertificates::Key::EC_P256, {});
    ASSERT_TRUE(certs.ready()) << "openssl could not make the test certificates";
    LoopbackServer tls("ws_server.py", {certs.path("frames.log"), certs.path("self.pem"), certs.path("self.key")});
    ASSERT_GT(tls.port(), 0);
    struct Case
    {
        const char* name;
        std::string url;
        const char* events;
    };
    const Case cases[] = {
        {"closed port", "ws://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/",
         "error:connection failure|close:"},
        {"reset", _server->url("ws", "/reset"), "error:connection failure|close:"},
        {"no host", "ws://", "error:connection failure|close:"},
        {"a port and no host", "ws://:80/", "error:connection failure|close:"},
        {"another key's accept", _server->url("ws", "/wrong-accept"), "error:connection failure|close:"},
        {"self-signed wss", tls.url("wss", "/echo"), "error:connection failure|close:"},
        {"over the bound", _server->url("ws", "/announce/" + std::to_string(network::WebSocket::kMaxFrameSize + 1)),
         "open:|error:connection failure|close:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(_lua->run("events = {}; ws = watch(kt.WebSocket:create('" + c.url + "'))"), "");
        ASSERT_TRUE(framesUntil("events[#events] == 'close:'"));
        runFrames(20);
        ASSERT_EQ(_lua->run("ws:close()"), "");
        EXPECT_EQ(_lua->eval("joined()"), c.events);
        EXPECT_EQ(_lua->eval("ws:getReadyState()"), "3");
    }
}

// The server's frames get the protocol's answer: a masked frame, which only
// a client may send, fails the connection (status 1002) and reaches the
// script as no message; a frame announced over the receive bound fails it
// with 1009 on its header, however its bytes arrive and whatever follows;
// a close is answered with the status it carries when that is one a server
// may send, else with 1002 after the error.
TEST_F(LuaWebSocketBindingsTest, TheServersFramesGetTheProtocolsAnswer)
{
    struct Case
    {
        std::string path;
        const char* events;
        const char* answer; // the status of the client's close frame
    };
    const char* const failed = "open:|error:connection failure|close:";
    const std::string overBound = std::to_string(network::WebSocket::kMaxFrameSize + 1);
    const Case cases[] = {
        {"/masked", failed, "1002"},
        {"/announce/" + overBound, failed, "1009"},
        // Text whose first bytes are no UTF-8, at once and one byte at a time.
        {"/announce-text/" + overBound, failed, "1009"},
        {"/trickle/announce-text/" + overBound, failed, "1009"},
        {"/close/1000", "open:|close:", "1000"},
        {"/close/1011", "open:|close:", "1011"},
        {"/close/1012", "open:|close:", "1012"}, // service restart
        {"/close/1013", "open:|close:", "1013"}, // try again later
        {"/close/1014", "open:|close:", "1014"}, // bad gateway
        {"/close/4000", "open:|close:", "4000"},
        {"/close/1005", failed, "1002"}, // never sent in a frame
        {"/close/2999", failed, "1002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(_lua->run("events = {}; ws = watch(kt.WebSocket:create(base .. '" + c.path + "'))"), "");
        ASSERT_TRUE(framesUntil("events[#events] == 'close:'"));
        runFrames(20);
        EXPECT_EQ(_lua->eval("joined()"), c.events);
        std::string answer = "none heard";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(_log + ".close");
            std::string path, status;
            while (in >> path >> status)
                if (path == c.path)
                    answer = status;
            if (answer != "none heard")
                break;
            usleep(2000);
        }
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(_lua->run("ws:close(); ws = nil; collectgarbage()"), "");
    }
}

// The one protocol, the array's string objects in order (others skipped),
// and no array at all, which asks for "default-protocol".
TEST_F(LuaWebSocketBindingsTest, ProtocolsReachTheServer)
{
    lua_State* L = _lua->state();
    tolua_usertype(L, "KTArray");
    __Array* names = __Array::create();
    names->retain();
    names->addObject(__String::create("first"));
    names->addObject(__Array::create());
    names->addObject(__String::create("second"));
    tolua_pushusertype(L, names, "KTArray");
    lua_setglobal(L, "names");

    struct Case
    {
        const char* create;
        const char* protocol;
    };
    const Case cases[] = {
        {"createByAProtocol(url, 'chat')", "chat"},
        {"createByProtocolArray(url, names)", "first, second"},
        {"createByProtocolArray(url, nil)", "default-protocol"},
        {"create(url)", "default-protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        ASSERT_EQ(_lua->run("events = {}; url = base .. '/protocol'; ws = watch(kt.WebSocket:" + std::string(c.create)
                            + ")"),
                  "");
        ASSERT_TRUE(framesUntil("#events == 2"));
        EXPECT_EQ(_lua->eval("events[2]"), std::string("message:") + c.protocol);
        ASSERT_EQ(_lua->run("ws:close()"), "");
    }
    _lua->run("names = nil; collectgarbage()");
    names->release();
}

// A second handler of a kind replaces the first; an unregistered kind calls
// nothing; a handler for any other number is kept and never called.
TEST_F(LuaWebSocketBindingsTest, HandlersAreReplacedAndRemoved)
{
    ASSERT_EQ(_lua->run(R"(
        ws = watch(kt.WebSocket:create(base .. '/echo'))
        ws:registerScriptHandler(function(m) events[#events + 1] = 'first:' .. m end, 1)
        ws:registerScriptHandler(function(m) events[#events + 1] = 'second:' .. m end, 1)
        ws:registerScriptHandler(function(m) events[#events + 1] = 'other' end, 7)
    )"),
              "");
    ASSERT_TRUE(framesUntil("#events == 1"));
    ASSERT_EQ(_lua->run("ws:sendString('a')"), "");
    ASSERT_TRUE(framesUntil("#events == 2"));
    ASSERT_EQ(_lua->run("ws:unregisterScriptHandler(1); ws:unregisterScriptHandler(2); ws:sendString('b')"), "");
    EXPECT_EQ(serverFrames(2).size(), 2u);
    runFrames(20);
    ASSERT_EQ(_lua->run("ws:close()"), "");
    EXPECT_EQ(_lua->eval("joined()"), "open:|second:a");
}

// Collecting an open socket closes it (the server hears the Close frame) and
// calls no handler, also when its own handler drops the last reference.
TEST_F(LuaWebSocketBindingsTest, CollectingAnOpenSocketClosesItQuietly)
{
    struct Case
    {
        const char* name;
        const char* afterOpen;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"collected by the script", "ws = nil; collectgarbage(); collectgarbage()", {"8 1 2"}},
        {"collected in its message handler",
         "ws:registerScriptHandler(function(m) events[#events + 1] = 'got:' .. m; ws = nil; collectgarbage(); "
         "collectgarbage() end, 1); ws:sendString('x')",
         {"1 1 1", "8 1 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = serverFrames(0).size();
        ASSERT_EQ(_lua->run("events = {}; ws = watch(kt.WebSocket:create(base .. '/echo'))"), "");
        ASSERT_TRUE(framesUntil("#events == 1"));
        ASSERT_EQ(_lua->run(c.afterOpen), "");
        ASSERT_TRUE(framesUntil("ws == nil"));
        const std::vector<std::string> frames = serverFrames(before + c.frames.size());
        EXPECT_EQ(std::vector<std::string>(frames.begin() + std::min(before, frames.size()), frames.end()), c.frames);
        runFrames(10);
        EXPECT_EQ(_lua->eval("joined()"), c.frames.size() == 1 ? "open:" : "open:|got:x");
    }
}

// Misuse raises the tolua error of its function; a nil receiver reads -1 or
// raises, and never reaches a socket.
TEST_F(LuaWebSocketBindingsTest, MisuseRaisesTheFunctionsError)
{
    ASSERT_EQ(_lua->run("ws = kt.WebSocket:create(base .. '/echo')"), "");
    struct Case
    {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"kt.WebSocket:create({})", "error in function 'create'.\n     argument #2 is 'table'; 'string' expected."},
        {"kt.WebSocket:create('ws://a', 1)", "error in function 'create'.\n     argument #3 is 'number'; '[no object]' expected."},
        {"kt.WebSocket.create('ws://a')", "error in function 'create'.\n     argument #1 is 'string'; 'kt.WebSocket' expected."},
        {"kt.WebSocket:createByAProtocol('ws://a')", "error in function 'createByAProtocol'.\n     argument #3 is '[no object]'; 'string' expected."},
        {"kt.WebSocket:createByProtocolArray('ws://a', {'p'})", "error in function 'createByProtocolArray'.\n     argument #3 is 'table'; 'KTArray' expected."},
        {"ws:getReadyState(1)", "error in function 'getReadyState'.\n     argument #2 is 'number'; '[no object]' expected."},
        {"kt.WebSocket.getReadyState({})", "error in function 'getReadyState'.\n     argument #1 is 'table'; 'kt.WebSocket' expected."},
        {"ws:close(true)", "error in function 'close'.\n     argument #2 is 'boolean'; '[no object]' expected."},
        {"kt.WebSocket.close(nil)", "invalid 'self' in function 'close'"},
        {"ws:sendString()", "error in function 'sendString'.\n     argument #2 is '[no object]'; 'string' expected."},
        {"kt.WebSocket.sendString(nil, 'a')", "invalid 'self' in function 'sendString'"},
        {"ws:registerScriptHandler('f', 1)", "error in function 'registerScriptHandler'.\n     argument #2 is 'string'; '[not function]' expected."},
        {"ws:registerScriptHandler(print)", "error in function 'registerScriptHandler'.\n     argument #3 is '[no object]'; 'number' expected."},
        {"ws:unregisterScriptHandler('x')", "error in function 'unregisterScriptHandler'.\n     argument #2 is 'string'; 'number' expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string error = _lua->run(c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    EXPECT_EQ(_lua->eval("kt.WebSocket.getReadyState(nil)"), "-1");
    EXPECT_EQ(_lua->eval("(function() kt.WebSocket.registerScriptHandler(nil, print, 1); "
                         "kt.WebSocket.unregisterScriptHandler(nil, 1); return 'ok' end)()"),
              "ok");
    EXPECT_EQ(_lua->eval("ws:registerScriptHandler(print, 0/0) or ws:registerScriptHandler(print, 1e300) or 'ok'"),
              "ok");
}

// LuaSocket's modules are preloaded: require finds them with empty search
// paths, and socket.http fetches from a loopback http server.
TEST(LuaNetworkModuleTest, SocketModulesLoadWithoutFilesAndFetch)
{
    LoopbackServer http("http_server.py", {});
    ASSERT_GT(http.port(), 0);
    LuaTestHarness lua;
    register_network_module(lua.state());
    ASSERT_EQ(lua.run("package.path = ''; package.cpath = ''; package.loaders[2] = nil; package.loaders[3] = nil; "
                      "package.loaders[4] = nil"),
              "");
    for (const char* name : {"socket", "socket.http", "socket.url", "socket.headers", "socket.tp", "socket.ftp",
                             "socket.smtp", "socket.mbox", "ltn12", "mime", "socket.core", "mime.core"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lua.eval("type(require('" + std::string(name) + "'))"), "table");
    }
    EXPECT_EQ(lua.eval("type(kt.WebSocket.create)"), "function");
    EXPECT_EQ(lua.eval("type(kt.WebSocket.registerScriptHandler)"), "function");
    ASSERT_EQ(lua.run("body, code = require('socket.http').request('" + http.url("http", "/kite") + "')"), "");
    EXPECT_EQ(lua.eval("code"), "200");
    EXPECT_EQ(lua.eval("body:sub(1, 10)"), "GET /kite\n");
    ASSERT_EQ(lua.run("body, code = require('socket.http').request('" + http.url("http", "/status/404") + "')"), "");
    EXPECT_EQ(lua.eval("code .. ' ' .. body"), "404 status body");
    EXPECT_EQ(lua_gettop(lua.state()), 0);
}

// A state whose "_G" is no table gets nothing.
TEST(LuaNetworkModuleTest, AStateWithoutGlobalTableGetsNothing)
{
    LuaTestHarness lua;
    ASSERT_EQ(lua.run("_G = nil"), "");
    register_network_module(lua.state());
    EXPECT_EQ(lua.eval("tostring(package.preload['socket.core']) .. ' ' .. tostring(kt.WebSocket)"), "nil nil");
}

} // namespace
} // namespace test
} // namespace kite
