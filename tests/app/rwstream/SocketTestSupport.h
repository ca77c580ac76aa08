#pragma once
// What the socket and pool tests share: a real TCP server on 127.0.0.1 (port
// 0) whose thread runs a script over the one connection it accepts, and a
// fixture whose Lua handlers write every call into a list of events, with the
// pool drained the way the frame timer drains it. ClosedPort comes from
// tests/support/LoopbackServer.h.

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/rwstream/asio/AsioClient.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/ReceiveMsgPool.h"
#include "app/rwstream/SocketAsio.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/LuaTestHarness.h"

namespace kite {
namespace test {

class ScriptedServer
{
public:
    using Script = std::function<void(boost::asio::ip::tcp::socket&)>;

    // Accepts one connection, runs the script on it, then closes it.
    explicit ScriptedServer(Script script)
        : _acceptor(_io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0))
        , _socket(_io)
        , _script(std::move(script))
    {
        _port = _acceptor.local_endpoint().port();
        _acceptor.async_accept(_socket, [this](const boost::system::error_code& error) {
            _acceptor.close();
            if (error)
                return;
            _script(_socket);
            boost::system::error_code ignored;
            _socket.close(ignored);
        });
        _thread = std::thread([this]() { _io.run(); });
    }

    // Stops waiting for a connection that never came and joins the thread.
    ~ScriptedServer()
    {
        boost::asio::post(_io, [this]() {
            boost::system::error_code ignored;
            _acceptor.close(ignored);
        });
        _thread.join();
    }

    int port() const { return _port; }

    static void send(boost::asio::ip::tcp::socket& socket, const std::string& bytes)
    {
        boost::system::error_code ignored;
        boost::asio::write(socket, boost::asio::buffer(bytes), ignored);
    }
    // Exactly n bytes, or what came before the client closed.
    static std::string receive(boost::asio::ip::tcp::socket& socket, size_t n)
    {
        std::string bytes(n, '\0');
        boost::system::error_code error;
        const size_t got = boost::asio::read(socket, boost::asio::buffer(&bytes[0], n), error);
        bytes.resize(got);
        return bytes;
    }
    // Blocks until the client closes its side.
    static void waitForClose(boost::asio::ip::tcp::socket& socket)
    {
        char byte;
        boost::system::error_code error;
        while (!error)
            socket.read_some(boost::asio::buffer(&byte, 1), error);
    }
    static void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

private:
    boost::asio::io_context _io;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::ip::tcp::socket _socket;
    Script _script;
    int _port;
    std::thread _thread;
};

// The frame of message 1002 (chat) with one text field.
inline std::string chatFrame(const std::string& text, uint32_t threshold = 500)
{
    MessageWrite writer(65536);
    writer.writeString(text);
    return writer.writePacket(1002, threshold);
}

const char* const kSchema = "1001|login|01|uid|name#1002|chat|1|msg";

class SocketTest : public ::testing::Test
{
protected:
    void SetUp() override { start(65536, false); }

    void TearDown() override
    {
        // The connection of this test ends before the next test starts.
        std::shared_ptr<AsioClient> client = SocketAsio::currentClient();
        if (client) {
            SocketAsio::getInstance()->close();
            waitForIoThread();
        }
        ReceiveMsgPool::getInstance()->clear();
        ReceiveMsgPool::getInstance()->setMaxBytes(ReceiveMsgPool::kDefaultMaxBytes);
        ReceiveMsgPool::getInstance()->setDrainBudget(ReceiveMsgPool::kDefaultDrainSeconds);
    }

    // Fresh socket settings and handlers that note every call in `events`.
    void start(uint32_t bufferSize, bool validate)
    {
        ReceiveMsgPool::getInstance()->clear();
        // A drain's time budget is tested on its own; elsewhere one drain
        // takes all that is queued, however loaded the machine is.
        ReceiveMsgPool::getInstance()->setDrainBudget(60.0);
        ASSERT_EQ(lua.run(R"(
            events = {}
            function onConnect(status) events[#events + 1] = 'connect ' .. status end
            function onDisconnect(...)
                events[#events + 1] = 'disconnect' .. select('#', ...) .. (select('#', ...) > 0 and ' ' .. tostring((...)) or '')
            end
            function onReceive(packets, text)
                local parts = {}
                for i, p in ipairs(packets) do
                    parts[i] = p.method .. ':' .. tostring(p.body.msg or p.body.uid) .. (p.ver == 0 and '' or '?')
                end
                events[#events + 1] = 'recv ' .. table.concat(parts, ' ') .. text
            end)"),
                  "");
        ASSERT_TRUE(SocketAsio::getInstance()->init(kSchema, "#", "|", bufferSize, lua.state(), validate));
        ASSERT_TRUE(SocketAsio::getInstance()->addHandle(ref("onConnect"), ref("onDisconnect"), ref("onReceive")));
    }

    int ref(const char* global)
    {
        lua_State* L = lua.state();
        lua_getglobal(L, global);
        const int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }

    std::string events() { return lua.eval("table.concat(events, ';')"); }

    // Drains once a frame until events() reads `expected` or 5 s have passed.
    std::string drainUntil(const std::string& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            ReceiveMsgPool::getInstance()->pushBack();
            if (events() == expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return events();
    }

    // Waits for the current connection's I/O thread to end, then drains what
    // it left, a frame's budget at a time. Long enough for a name server that
    // does not answer.
    void waitForIoThread()
    {
        std::shared_ptr<AsioClient> client = SocketAsio::currentClient();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (client && !client->ioThreadEnded() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(!client || client->ioThreadEnded());
        drainAll();
    }

    static void drainAll()
    {
        while (ReceiveMsgPool::getInstance()->size() > 0)
            ReceiveMsgPool::getInstance()->pushBack();
    }

    // Every packet the receive handler was given, in order, however they were grouped.
    std::string packetsSeen()
    {
        return lua.eval("(function() local all = {} for _, e in ipairs(events) do"
                        " for p in e:gmatch('%d+:[^ ;]+') do all[#all + 1] = p end end"
                        " return table.concat(all, ' ') end)()");
    }

    LuaTestHarness lua;
};

} // namespace test
} // namespace kite
