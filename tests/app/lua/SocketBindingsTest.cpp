// The scripts' side of the game-server protocol: "SocketAsio" and
// "ReceiveMsgPool" of module "kt" and "ByteBuffer" of module "dAre", driven
// from Lua against real servers on 127.0.0.1 and drained by the frame hook.

#include "tests/app/rwstream/SocketTestSupport.h"
#include "app/lua/GameModuleRegistrations.h"
#include "app/startup/LifecycleHooks.h"
#include "tests/scripting/lua/LuaBindingCases.h"

#include <future>

namespace kite {
namespace test {

namespace {

using boost::asio::ip::tcp;

// Runs Lua snippets against the socket, message pool and byte buffer bindings and compares what
// they return, and what their handlers record, with exact text. Each test starts with a Lua state
// in which SetUp has registered the bindings, initialised the shared socket and installed three
// handlers. Results of network work do not come back from the calls: they wait in the pool until
// the frame hook drains it on the test's thread, and the handlers then append to the Lua table
// "events". A test therefore acts, drains until the joined events match, and only then checks the
// socket's state.
class SocketBindingsTest : public SocketTest
{
protected:
    // The base fixture is set up first, because the Lua chunk at the end uses what must exist by
    // then: the bindings registered here and the three handler functions. Both asserts in that
    // chunk raise a Lua error when init or addHandle answers false, and run then returns a text
    // other than "", which fails the setup and keeps the test body from running.
    void SetUp() override
    {
        SocketTest::SetUp();
        lua_State* L = lua.state();
        // The globals table stays on the stack while the three register functions run;
        // lua_settop(L, 0) then drops it together with anything they left there.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_socketasio(L);
        register_all_kite_receivemsgpool(L);
        register_all_kite_bytebuffer(L);
        lua_settop(L, 0);
        defineLuaProbe(lua);
        // The scripts' own handlers, as a game sets them up.
        ASSERT_EQ(lua.run(R"(
            socket = kt.SocketAsio:getInstance()
            assert(socket:init(')"
                          + std::string(kSchema) + R"(', '#', '|', 65536, true))
            assert(socket:addHandle(onConnect, onDisconnect, onReceive))
        )"),
                  "");
    }

    // Drains once a frame through the application's frame hook.
    std::string frameUntil(const std::string& expected)
    {
        // The deadline uses the steady clock, so a change of the system time cannot shorten or
        // stretch the five seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The comparison is with the whole text, so the loop ends at the first exact match and
        // does not notice events that come afterwards. A test that must rule out extra events has
        // to drain again itself.
        while (events() != expected && std::chrono::steady_clock::now() < deadline) {
            LifecycleHooks::pushReceivedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        // On a timeout this returns what did arrive, so the caller's EXPECT_EQ shows the actual
        // events instead of a bare failure.
        return events();
    }
};

} // namespace

// Follows one connection from both ends. The server waits for both script messages, answers with
// two frames split at an awkward place, and ends the connection by returning from its function.
TEST_F(SocketBindingsTest, AScriptConnectsSendsAndHearsTheServerOnceAFrame)
{
    // Sends at the default threshold and with 0 (compress every message).
    const std::string plain = chatFrame("hello");
    // The 0 matches the extra argument in asyncSend(1002, 0, {'hello'}) below; the call without it
    // has to produce the bytes of the plain frame.
    const std::string compressed = chatFrame("hello", 0);
    // Carries the received bytes from the server's function to the test. It is declared before the
    // server, so it outlives the object whose function refers to it.
    std::promise<std::string> received;
    ScriptedServer server([&](tcp::socket& s) {
        // Asks for the length of both frames together, so the later comparison checks their bytes
        // and also that they came in the order they were sent.
        const std::string got = ScriptedServer::receive(s, plain.size() + compressed.size());
        received.set_value(got);
        // One write holds the whole "hi" frame and the first five bytes of the "there" frame; the
        // rest follows after the pause. The client has to keep those five bytes and join them to
        // the next read, or "there" would be lost or broken.
        ScriptedServer::send(s, chatFrame("hi") + chatFrame("there").substr(0, 5));
        ScriptedServer::pause(30);
        ScriptedServer::send(s, chatFrame("there").substr(5));
    });
    // The "0" is only the answer of the call. The outcome of the connection comes later as the
    // event "connect 0", which is why the sends wait for it.
    EXPECT_EQ(lua.eval("socket:connect('127.0.0.1', " + std::to_string(server.port()) + ", 0)"), "0");
    EXPECT_EQ(frameUntil("connect 0"), "connect 0");
    EXPECT_EQ(lua.eval("socket:isConnect()"), "true");
    ASSERT_EQ(lua.run("socket:asyncSend(1002, {'hello'}) socket:asyncSend(1002, 0, {'hello'})"), "");
    // get() blocks until the server has read both frames, so nothing is compared too early.
    EXPECT_EQ(received.get_future().get(), plain + compressed);
    // The list is cumulative: "connect 0" is still in it from before. Each frame must give one
    // recv event although their bytes were split differently, and the close comes last.
    EXPECT_EQ(frameUntil("connect 0;recv 1002:hi;recv 1002:there;disconnect0"),
              "connect 0;recv 1002:hi;recv 1002:there;disconnect0");
    EXPECT_EQ(lua.eval("socket:isConnect()"), "false");
}

// Needs no server: a finished frame is put straight into the pool, which leaves only the unpacking
// and the handler's argument to be tested.
TEST_F(SocketBindingsTest, TheHandlerGetsBodyMethodAndVersion)
{
    // Replaces the receive handler with one that keeps the first packet of the list it is given.
    // The other two handlers are passed again because addHandle takes all three.
    ASSERT_EQ(lua.run(R"(
        socket:addHandle(onConnect, onDisconnect, function(packets) last = packets[1] end)
    )"),
              "");
    const std::string frame = chatFrame("hey");
    ReceiveMsgPool::getInstance()->addData(0, frame.data(), uint32_t(frame.size()));
    // One drain is enough, since the data was added on this same thread just before.
    LifecycleHooks::pushReceivedMessages();
    EXPECT_EQ(lua.eval("last.method .. ' ' .. last.body.msg .. ' ' .. last.ver"), "1002 hey 0");
}

// Covers the two ways a connection ends without the script asking for it. A refusal gives "connect
// -1" and then a disconnect, while a server that closes gives a successful connect first.
TEST_F(SocketBindingsTest, ARefusedConnectAndAServerCloseEachReachTheScriptsOnce)
{
    const ClosedPort closed;
    // A refused connection still answers "0" here; the script learns of the refusal only through
    // the events.
    EXPECT_EQ(lua.eval("socket:connect('127.0.0.1', " + std::to_string(closed.port()) + ", 0)"), "0");
    waitForIoThread();
    EXPECT_EQ(frameUntil("connect -1;disconnect0"), "connect -1;disconnect0");
    // Empties the record so that the second half is compared on its own, without the events of the
    // refused attempt.
    ASSERT_EQ(lua.run("events = {}"), "");
    {
        // The server's function returns at once, so the connection is closed without a byte being
        // sent.
        ScriptedServer server([](tcp::socket&) {});
        lua.run("socket:connect('127.0.0.1', " + std::to_string(server.port()) + ", 0)");
        EXPECT_EQ(frameUntil("connect 0;disconnect0"), "connect 0;disconnect0");
    }
    waitForIoThread();
    // frameUntil stopped at the first match, so five more drains give a repeated disconnect the
    // chance to show up before the final comparison.
    for (int frame = 0; frame < 5; ++frame)
        LifecycleHooks::pushReceivedMessages();
    EXPECT_EQ(events(), "connect 0;disconnect0");
}

// The cases share one Lua state and run in order, so those that count events empty the table
// first, and the one that swaps the connect handler puts the old one back before it returns.
TEST_F(SocketBindingsTest, ThePoolFromScripts)
{
    // The case list takes this text as a plain pointer from c_str(), so the string needs a name
    // and must live until expectLuaCases has returned. The case built from it comes last and gives
    // the socket the arguments of SetUp again after the shorter init before it.
    const std::string initWithValidation = "return socket:init('" + std::string(kSchema) + "', '#', '|', 65536, true)";
    expectLuaCases(lua, {
                            {"return kt.ReceiveMsgPool:getInstance() == kt.ReceiveMsgPool:getInstance()", "true"},
                            {"return kt.SocketAsio:getInstance() == socket and kt.SocketAsio:new() ~= socket", "true"},
                            // Status records from the scripts: 0 is connected, anything else closed.
                            {"events = {} local p = kt.ReceiveMsgPool:getInstance() "
                             "p:addMsg('connectStatus', 0) p:addMsg('connectStatus', 1) p:addMsg('connectStatus', 0xFFFFFFFF) "
                             "p:pushBack() return table.concat(events, ';')",
                             "connect 0;disconnect0;disconnect0"},
                            // A pool of its own is never drained into the socket; clear and distroy leave it usable.
                            {"events = {} local p = kt.ReceiveMsgPool:new() p:addMsg('connectStatus', 0) p:clear() "
                             "p:distroy() p:addMsg('connectStatus', 0) p:pushBack() return #events",
                             "1"},
                            {"events = {} local p = kt.ReceiveMsgPool:new() p:addMsg('connectStatus', 0) return p:clear() == p and #events", "0"},
                            // A handler that drains again returns at once; the outer drain goes on.
                            {"events = {} local p = kt.ReceiveMsgPool:getInstance() "
                             "socket:addHandle(function(s) events[#events + 1] = 'c' .. s p:pushBack() end, onDisconnect, onReceive) "
                             "p:addMsg('connectStatus', 0) p:addMsg('connectStatus', 2) p:pushBack() "
                             "socket:addHandle(onConnect, onDisconnect, onReceive) return table.concat(events, ';')",
                             "c0;disconnect0"},
                            {"return socket:addHandle(onConnect, nil, onReceive)", "false"},
                            {"return socket:init('1|a|1|x', '#', '|', 1024)", "true"},
                            {initWithValidation.c_str(), "true"},
                        });
}

// Checks the buffer's limits and its ownership. Once the collector has deleted a buffer, calling
// it must raise an argument error, and a second collection of the same value must do nothing.
TEST_F(SocketBindingsTest, ByteBufferFromScripts)
{
    // The calls inside each table run from left to right. In the first, 'abc' makes the length 12,
    // get takes the text out again and the length falls to 0 while the size stays 64. In the
    // second, 20 characters do not fit a size of 16, so put answers false, and init(32) returns
    // the same object with its new size.
    expectLuaCases(lua, {
                            {"local b = dAre.ByteBuffer:new(64) return {b:put('abc'), b:length(), b:get(), b:size(), b:length()}", "{true,12,abc,64,0}"},
                            {"local b = dAre.ByteBuffer:new(16) return {b:put(string.rep('x', 20)), b:init(32) == b, b:size()}", "{false,true,32}"},
                            {"local b = dAre.ByteBuffer:new(64) return b:get()", ""},
                        });
    // A script reaching the collectors itself deletes only an object its box
    // owns, once; the singletons stay.
    expectLuaCases(lua, {
                            {"local b = dAre.ByteBuffer:new(8) local mt = getmetatable(b) local collect = rawget(mt, '.collector') "
                             "collect(kt.SocketAsio:getInstance()) collect(kt.ReceiveMsgPool:getInstance()) collect(b) collect(b) "
                             "mt.__gc(b) return b:size()",
                             "error: invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_size'"},
                            {"local s = kt.SocketAsio:getInstance() getmetatable(s).__gc(s) rawget(getmetatable(s), '.collector')(s) "
                             "return s:isConnect()",
                             "false"},
                        });
    // Buffers made by scripts are deleted with their Lua value.
    ASSERT_EQ(lua.run("for i = 1, 100 do dAre.ByteBuffer:new(256) kt.ReceiveMsgPool:new() kt.SocketAsio:new() end "
                      "collectgarbage() collectgarbage()"),
              "");
}

// Pins the exact error texts, including the blank and newline at their ends, whose order differs
// for getInstance.
TEST_F(SocketBindingsTest, WrongCallsRaiseTheirErrors)
{
    // A wrong count is reported under the class and method name, with the object itself left out
    // of the count: connect('h', 1) reports 2. A wrong type is reported under the name of the C
    // binding function instead. Calling close with a dot and a plain table shows that the object
    // itself is checked in the same way.
    expectLuaCases(lua, {
                            {"socket:asyncSend(1002)", "error: SocketAsio:asyncSend has wrong number of arguments: 1, was expecting 1 \n"},
                            {"socket:syncSend()", "error: SocketAsio:syncSend has wrong number of arguments: 0, was expecting 1 \n"},
                            {"socket:asyncSend('x', {})", "error: invalid arguments in function 'lua_kite_socketasio_SocketAsio_asyncSend'"},
                            {"socket:init('a', '#', '|')", "error: SocketAsio:init has wrong number of arguments: 3, was expecting 5 \n"},
                            {"socket:init({}, '#', '|', 1)", "error: invalid arguments in function 'lua_kite_socketasio_SocketAsio_init'"},
                            {"socket:receive('abc')", "error: SocketAsio:receive has wrong number of arguments: 1, was expecting 2 \n"},
                            {"socket:addHandle(print)", "error: SocketAsio:addHandle has wrong number of arguments: 1, was expecting 3 \n"},
                            {"socket:connect('h', 1)", "error: SocketAsio:connect has wrong number of arguments: 2, was expecting 3 \n"},
                            {"socket:connect({}, 1, 0)", "error: invalid arguments in function 'lua_kite_socketasio_SocketAsio_connect'"},
                            {"socket:connectCallback()", "error: SocketAsio:connectCallback has wrong number of arguments: 0, was expecting 1 \n"},
                            {"kt.SocketAsio:getInstance(1)", "error: SocketAsio:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"kt.SocketAsio:new(1)", "error: SocketAsio:SocketAsio has wrong number of arguments: 1, was expecting 0 \n"},
                            {"kt.SocketAsio.close({})", "error: invalid arguments in function 'lua_kite_socketasio_SocketAsio_close'"},
                            {"kt.ReceiveMsgPool:getInstance():addMsg('x')", "error: ReceiveMsgPool:addMsg has wrong number of arguments: 1, was expecting 2 \n"},
                            {"kt.ReceiveMsgPool:getInstance():addMsg({}, 1)", "error: invalid arguments in function 'lua_kite_receivemsgpool_ReceiveMsgPool_addMsg'"},
                            {"kt.ReceiveMsgPool:getInstance(0)", "error: ReceiveMsgPool:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"dAre.ByteBuffer:new()", "error: ByteBuffer:ByteBuffer has wrong number of arguments: 0, was expecting 1 \n"},
                            {"dAre.ByteBuffer:new('x')", "error: invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_constructor'"},
                            {"dAre.ByteBuffer:new(8):put()", "error: ByteBuffer:put has wrong number of arguments: 0, was expecting 1 \n"},
                            {"dAre.ByteBuffer:new(8):init({})", "error: invalid arguments in function 'lua_kite_bytebuffer_ByteBuffer_init'"},
                        });
}

} // namespace test
} // namespace kite
