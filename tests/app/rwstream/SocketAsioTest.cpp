// The game-server socket against real servers on 127.0.0.1: failed connects,
// server closes, frames cut anyhow by the network, garbage, bad frames and
// streams that fall out of step each reach the scripts once, in order.

#include "app/rwstream/SocketTestSupport.h"

#include <future>
#include <vector>

namespace kite {
namespace test {

namespace {

using boost::asio::ip::tcp;

struct ServerCase
{
    const char* name;
    uint32_t bufferSize;
    bool validate;
    ScriptedServer::Script script;
    const char* expected;
    // The events after which the server may go on (its script waits for `proceed`).
    const char* midway = nullptr;
};

// A frame of message 1002 whose field is a number: wrong against the schema.
std::string wrongTypeFrame()
{
    MessageWrite writer(65536);
    writer.writeUInt(7);
    return writer.writePacket(1002, 500);
}

} // namespace

using SocketAsioTest = SocketTest;

TEST_F(SocketAsioTest, AFailedConnectCallsTheConnectHandlerWithMinusOneThenTheDisconnectHandler)
{
    struct Target
    {
        const char* host;
        int port;
    };
    const ClosedPort closed;
    for (const Target& target : {Target {"127.0.0.1", closed.port()}, Target {"no-such-host.invalid", 9000},
                                 // Port -1 is the service "-1", which nothing names: no name server is asked.
                                 Target {"127.0.0.1", -1}}) {
        SCOPED_TRACE(std::string(target.host) + ":" + std::to_string(target.port));
        start(65536, false);
        testing::internal::CaptureStdout();
        EXPECT_EQ(SocketAsio::getInstance()->connect(target.host, target.port, 0), 0);
        waitForIoThread();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("客户端连接失败"), std::string::npos);
        EXPECT_EQ(events(), "connect -1;disconnect0");
        EXPECT_FALSE(SocketAsio::getInstance()->isConnect());
    }
}

TEST_F(SocketAsioTest, BeforeTheFirstConnectThereIsNothingToSendToOrClose)
{
    // The death-test child is a fresh process: no connect has happened there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SocketAsio* socket = SocketAsio::getInstance();
            const bool connected = socket->isConnect();
            ASSERT_EQ(lua.run("body = {'hello'}"), "");
            lua_getglobal(lua.state(), "body");
            socket->asyncSend(1002, 500);
            socket->syncSend(1002, 500);
            socket->close();
            lua_pop(lua.state(), 1);
            ReceiveMsgPool::getInstance()->pushBack();
            const bool quiet = !SocketAsio::currentClient() && events() == "" && ReceiveMsgPool::getInstance()->size() == 0;
            std::exit(!connected && quiet ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SocketAsioTest, WhatTheServerSendsReachesTheScriptsOnce)
{
    const std::string a = chatFrame("a");
    const std::string b = chatFrame("b");
    const std::string hello = chatFrame("hello");
    std::promise<void> gate;
    std::shared_future<void> proceed;
    const std::vector<ServerCase> cases = {
        {"server closes at once", 65536, false, [](tcp::socket&) {}, "connect 0;disconnect0"},
        {"two frames in one write", 65536, false, [&](tcp::socket& s) { ScriptedServer::send(s, a + b); },
         "connect 0;recv 1002:a 1002:b;disconnect0"},
        {"a frame split across reads", 65536, false,
         [&](tcp::socket& s) {
             ScriptedServer::send(s, hello.substr(0, 7));
             ScriptedServer::pause(50);
             ScriptedServer::send(s, hello.substr(7));
         },
         "connect 0;recv 1002:hello;disconnect0"},
        {"one and a half frames, then the rest", 65536, false,
         [&](tcp::socket& s) {
             ScriptedServer::send(s, a + b.substr(0, 4));
             proceed.wait();
             ScriptedServer::send(s, b.substr(4));
         },
         "connect 0;recv 1002:a;recv 1002:b;disconnect0", "connect 0;recv 1002:a"},
        {"garbage before a frame", 65536, false, [&](tcp::socket& s) { ScriptedServer::send(s, "xxYq\x01" + a); },
         "connect 0;recv 1002:a;disconnect0"},
        {"a chunk that spells the status text is data", 65536, false,
         [&](tcp::socket& s) {
             ScriptedServer::send(s, "connectStatus");
             ScriptedServer::pause(50);
             ScriptedServer::send(s, a);
         },
         "connect 0;recv 1002:a;disconnect0"},
        {"a frame failing validation, then a good one", 65536, true,
         [&](tcp::socket& s) { ScriptedServer::send(s, wrongTypeFrame() + b); }, "connect 0;recv 1002:b;disconnect0"},
        {"a frame larger than the receive stream", 64, false,
         [&](tcp::socket& s) {
             ScriptedServer::send(s, std::string("Yz\0\xEA\x03\xE8\x03\0\0\0", 10) + std::string(20, 'x'));
             ScriptedServer::pause(100);
             ScriptedServer::send(s, a);
         },
         "connect 0;disconnect0"},
        {"a chunk that no longer fits the receive stream", 64, false,
         [&](tcp::socket& s) {
             // L = 50: the frame fits the stream, but its 70 bytes do not.
             ScriptedServer::send(s, std::string("Yz\0\xEA\x03\x32\0\0\0\0", 10) + std::string(30, 'x'));
             ScriptedServer::pause(50);
             ScriptedServer::send(s, std::string(30, 'x'));
             ScriptedServer::pause(50);
             ScriptedServer::send(s, a);
         },
         "connect 0;disconnect0"},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.bufferSize, c.validate);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        gate = std::promise<void>();
        proceed = gate.get_future().share();
        {
            ScriptedServer server(c.script);
            SocketAsio::getInstance()->connect("127.0.0.1", server.port(), 0);
            if (c.midway) {
                EXPECT_EQ(drainUntil(c.midway), c.midway);
                gate.set_value();
            }
            EXPECT_EQ(drainUntil(c.expected), c.expected);
        }
        waitForIoThread();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(events(), c.expected);
        EXPECT_NE(out.find("客户端读失败"), std::string::npos);
        // A stream out of step is dropped by the client: the server's close comes too late to be read.
        if (c.bufferSize != 64) {
            EXPECT_NE(err.find("End of file"), std::string::npos) << err;
        }
    }
}

TEST_F(SocketAsioTest, AServerCloseEndsEitherReadModeWithOneDisconnect)
{
    struct Mode
    {
        int blockingRead;
        const char* outLine;
        const char* errLine;
    };
    for (const Mode& mode : {Mode {0, "客户端读失败\n", "End of file\n"}, Mode {1, "接收出错 End of file\n", ""}}) {
        SCOPED_TRACE(mode.blockingRead);
        start(65536, false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            ScriptedServer server([](tcp::socket& s) { ScriptedServer::send(s, chatFrame("bye")); });
            SocketAsio::getInstance()->connect("127.0.0.1", server.port(), mode.blockingRead);
            waitForIoThread();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), mode.errLine);
        EXPECT_NE(out.find(mode.outLine), std::string::npos) << out;
        EXPECT_EQ(events(), "connect 0;recv 1002:bye;disconnect0");
    }
}

TEST_F(SocketAsioTest, ManyFramesCutIntoUnevenChunksAllArriveInOrder)
{
    // Every 25th frame is larger than one read of the client.
    const int kFrames = 300;
    std::string stream;
    for (int i = 0; i < kFrames; ++i)
        stream += chatFrame(std::to_string(i) + "." + std::string(i % 25 == 0 ? 2500 : i % 7, 'p'), 100000);
    {
        ScriptedServer server([&](tcp::socket& s) {
            for (size_t at = 0, piece = 1; at < stream.size(); at += piece, piece = piece % 37 + 1) {
                ScriptedServer::send(s, stream.substr(at, piece));
                if (piece == 37)
                    ScriptedServer::pause(1);
            }
        });
        SocketAsio::getInstance()->connect("127.0.0.1", server.port(), 0);
        waitForIoThread();
    }
    ASSERT_EQ(lua.run(R"(
        seen = 0
        for _, e in ipairs(events) do
            for i in e:gmatch('1002:(%d+)%.') do
                assert(tonumber(i) == seen, 'frame ' .. i .. ' came as frame ' .. seen)
                seen = seen + 1
            end
        end)"),
              "");
    EXPECT_EQ(lua.eval("seen"), std::to_string(kFrames));
    EXPECT_EQ(lua.eval("events[1] .. ' ' .. events[#events]"), "connect 0 disconnect0");
}

TEST_F(SocketAsioTest, SendsArriveInOrderWholeAndCloseWhileReadingReportsOnce)
{
    struct Mode
    {
        int blockingRead;
        bool syncSend;
        const char* closeLine;
    };
    for (const Mode& mode : {Mode {0, false, "客户端读失败"}, Mode {0, true, "客户端读失败"}, Mode {1, true, "接收出错"}}) {
        SCOPED_TRACE(std::to_string(mode.blockingRead) + (mode.syncSend ? " sync" : " async"));
        start(65536, false);
        const std::string frames[] = {chatFrame("one"), chatFrame(std::string(3000, 't')), chatFrame("three")};
        std::string expected;
        for (const std::string& frame : frames)
            expected += frame;
        std::string received;
        SocketAsio* socket = SocketAsio::getInstance();
        {
            ScriptedServer server([&](tcp::socket& s) {
                received = ScriptedServer::receive(s, expected.size());
                ScriptedServer::send(s, chatFrame("ok"));
                ScriptedServer::waitForClose(s);
            });
            socket->connect("127.0.0.1", server.port(), mode.blockingRead);
            ASSERT_EQ(drainUntil("connect 0"), "connect 0");
            EXPECT_TRUE(socket->isConnect());
            lua_State* L = lua.state();
            const int top = lua_gettop(L);
            for (const std::string& text : {std::string("one"), std::string(3000, 't'), std::string("three")}) {
                lua_newtable(L);
                lua_pushlstring(L, text.data(), text.size());
                lua_rawseti(L, -2, 1);
                // Blocking reads hold the I/O thread: there sends go out from this thread.
                if (mode.syncSend)
                    socket->syncSend(1002, 500);
                else
                    socket->asyncSend(1002, 500);
                lua_pop(L, 1);
            }
            EXPECT_EQ(lua_gettop(L), top);
            ASSERT_EQ(drainUntil("connect 0;recv 1002:ok"), "connect 0;recv 1002:ok");
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            socket->close();
        }
        waitForIoThread();
        const std::string out = testing::internal::GetCapturedStdout();
        // The read cancelled by the close is no error worth a text.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(out.find(mode.closeLine), std::string::npos) << out;
        EXPECT_TRUE(received == expected) << received.size() << " bytes of " << expected.size();
        EXPECT_EQ(events(), "connect 0;recv 1002:ok;disconnect0");
        EXPECT_FALSE(socket->isConnect());
    }
}

TEST_F(SocketAsioTest, ANewConnectDropsTheOldConnectionAndItsHalfReadBytes)
{
    const std::string a = chatFrame("a");
    const std::string b = chatFrame("b");
    SocketAsio* socket = SocketAsio::getInstance();
    ScriptedServer first([&](tcp::socket& s) {
        ScriptedServer::send(s, a.substr(0, a.size() - 2));
        ScriptedServer::waitForClose(s);
    });
    socket->connect("127.0.0.1", first.port(), 0);
    ASSERT_EQ(drainUntil("connect 0"), "connect 0");
    // Give the half frame time to arrive and be drained into the stream.
    ScriptedServer::pause(100);
    ReceiveMsgPool::getInstance()->pushBack();
    std::shared_ptr<AsioClient> old = SocketAsio::currentClient();

    ScriptedServer second([&](tcp::socket& s) {
        ScriptedServer::send(s, b);
        ScriptedServer::waitForClose(s);
    });
    socket->connect("127.0.0.1", second.port(), 0);
    EXPECT_EQ(drainUntil("connect 0;connect 0;recv 1002:b"), "connect 0;connect 0;recv 1002:b");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!old->ioThreadEnded() && std::chrono::steady_clock::now() < deadline)
        ScriptedServer::pause(5);
    EXPECT_TRUE(old->ioThreadEnded());
    socket->close();
    waitForIoThread();
    EXPECT_EQ(events(), "connect 0;connect 0;recv 1002:b;disconnect0");
}

} // namespace test
} // namespace kite
