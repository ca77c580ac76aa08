// The game-server socket against real servers on 127.0.0.1: failed connects,
// server closes, frames cut anyhow by the network, garbage, bad frames and
// streams that fall out of step each reach the scripts once, in order; a
// server that floods is cut off with a reason.

#include "tests/app/rwstream/SocketTestSupport.h"
#include "tests/app/rwstream/WireBytes.h"

#include <cstring>
#include <future>
#include <random>
#include <vector>

namespace kite {
namespace test {

namespace {

using boost::asio::ip::tcp;

// One row of the table that WhatTheServerSendsReachesTheScriptsOnce runs: the settings go to
// start(), the script runs on the server's thread, and the handler calls noted by the fixture are
// compared with the expected text. A row needs no call of its own to end the connection, since
// ScriptedServer closes the socket when the script returns.
struct ServerCase
{
    const char* name;
    // Passed to init() as the receive stream's size. A stream of 64 holds 63 bytes, which the rows
    // with small streams depend on.
    uint32_t bufferSize;
    bool validate;
    ScriptedServer::Script script;
    // The noted events joined with ';'. The digit after "disconnect" is the number of arguments
    // the handler got, so "disconnect0" is a close without a reason. Frames handed over in one
    // call share one "recv".
    const char* expected;
    // The events after which the server may go on (its script waits for `proceed`).
    const char* midway = nullptr;
};

// A frame of message 1002 whose field is a number: wrong against the schema.
std::string wrongTypeFrame()
{
    // Uses the same message id and threshold as chatFrame(), so the field's type is what sets it
    // apart: kSchema gives message 1002 one field, which chatFrame() fills with text.
    MessageWrite writer(65536);
    writer.writeUInt(7);
    return writer.writePacket(1002, 500);
}

} // namespace

using SocketAsioTest = SocketTest;

// The failure takes the same road as any other event: it is queued in the pool and reaches the
// handlers on a drain, which is why waitForIoThread(), which also drains, comes before the checks.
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
        // The return value is 0 although the connect is going to fail. The outcome is learnt from
        // the connect handler alone.
        EXPECT_EQ(SocketAsio::getInstance()->connect(target.host, target.port, 0), 0);
        waitForIoThread();
        // Taken after the I/O thread has ended, so that everything it printed is in the captured
        // text.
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
    // The statement runs in the child process and its verdict travels back as the exit code: 0
    // when nothing was connected, no client existed and no event or record came up. The table
    // pushed on the Lua stack is the body that both sends look for there, so the missing
    // connection is the only thing they lack.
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
    // The gate and its future are declared before the table because the scripts capture them by
    // reference. They are given new values for each row, as a promise can be set only once.
    std::promise<void> gate;
    std::shared_future<void> proceed;
    const std::vector<ServerCase> cases = {
        {"server closes at once", 65536, false, [](tcp::socket&) {}, "connect 0;disconnect0"},
        {"two frames in one write", 65536, false, [&](tcp::socket& s) { ScriptedServer::send(s, a + b); },
         "connect 0;recv 1002:a 1002:b;disconnect0"},
        {"a frame split across reads", 65536, false,
         [&](tcp::socket& s) {
             // Seven bytes end inside the nine-byte header: two of the mark, one flag, two of the
             // id and two of the four length bytes. The reader must keep them until the rest
             // comes.
             ScriptedServer::send(s, hello.substr(0, 7));
             ScriptedServer::pause(50);
             ScriptedServer::send(s, hello.substr(7));
         },
         "connect 0;recv 1002:hello;disconnect0"},
        {"one and a half frames, then the rest", 65536, false,
         [&](tcp::socket& s) {
             // The first write ends four bytes into the header of b. Waiting for the gate makes
             // sure that a was delivered alone, so the two frames must show up as two "recv"
             // events.
             ScriptedServer::send(s, a + b.substr(0, 4));
             proceed.wait();
             ScriptedServer::send(s, b.substr(4));
         },
         "connect 0;recv 1002:a;recv 1002:b;disconnect0", "connect 0;recv 1002:a"},
        {"garbage before a frame", 65536, false, [&](tcp::socket& s) { ScriptedServer::send(s, "xxYq\x01" + a); },
         "connect 0;recv 1002:a;disconnect0"},
        {"a chunk that spells the status text is data", 65536, false,
         [&](tcp::socket& s) {
             // The pause lets this text arrive as a read of its own, equal to the text the pool
             // uses for status records. It must be skipped as garbage and not raise a connect
             // event.
             ScriptedServer::send(s, "connectStatus");
             ScriptedServer::pause(50);
             ScriptedServer::send(s, a);
         },
         "connect 0;recv 1002:a;disconnect0"},
        {"a frame failing validation, then a good one", 65536, true,
         [&](tcp::socket& s) { ScriptedServer::send(s, wrongTypeFrame() + b); }, "connect 0;recv 1002:b;disconnect0"},
        {"a frame larger than the receive stream", 64, false,
         [&](tcp::socket& s) {
             // The length is given because the header contains zero bytes, which would end a plain
             // literal early. Its length field, E8 03 00 00, reads 1000, far more than the 63
             // bytes the stream can hold, so waiting for the rest could never succeed.
             ScriptedServer::send(s, std::string("Yz\0\xEA\x03\xE8\x03\0\0\0", 10) + std::string(20, 'x'));
             ScriptedServer::pause(100);
             // A good frame sent after the drop: it must not reach the scripts, so no "recv" is
             // expected.
             ScriptedServer::send(s, a);
         },
         "connect 0;disconnect0"},
        {"a chunk larger than the room the receive stream has left", 64, false,
         [&](tcp::socket& s) {
             // A frame of 53 bytes fits the stream (63), but its rest and the next frame do not, at once.
             const std::string big = chatFrame(std::string(40, 'm'));
             // After these 40 bytes the stream has 23 of its 63 left. The remaining 13 fit, but
             // together with the next frame they do not, so the chunk has to be taken in parts
             // with the first frame read out in between.
             ScriptedServer::send(s, big.substr(0, 40));
             ScriptedServer::pause(50);
             ScriptedServer::send(s, big.substr(40) + a);
         },
         "connect 0;recv 1002:mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm;recv 1002:a;disconnect0"},
        {"a frame just before a zero-length header", 65536, false,
         [&](tcp::socket& s) { ScriptedServer::send(s, a + hexBytes("59 7A 00 EA 03 00 00 00 00") + b); },
         "connect 0;recv 1002:a;recv 1002:b;disconnect0"},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.bufferSize, c.validate);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // Renewed before the server is built, because its thread may read the future as soon as
        // the client connects.
        gate = std::promise<void>();
        proceed = gate.get_future().share();
        {
            ScriptedServer server(c.script);
            SocketAsio::getInstance()->connect("127.0.0.1", server.port(), 0);
            if (c.midway) {
                // A plain expectation and not an assertion: returning here would leave the gate
                // shut, and the server's destructor would wait forever for a script that is still
                // waiting on it.
                EXPECT_EQ(drainUntil(c.midway), c.midway);
                gate.set_value();
            }
            EXPECT_EQ(drainUntil(c.expected), c.expected);
        }
        waitForIoThread();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // Checked again because drainUntil() stops at the first match. A second disconnect or a
        // late packet would show up only after the I/O thread has ended and the pool is empty.
        EXPECT_EQ(events(), c.expected);
        EXPECT_NE(out.find("客户端读失败"), std::string::npos);
        // A stream out of step is dropped by the client: the server's close comes too late to be read.
        if (c.bufferSize != 64) {
            EXPECT_NE(err.find("End of file"), std::string::npos) << err;
        }
    }
}

// The two read modes report the end of the stream differently: one prints a line and puts the
// reason on stderr, the other puts both on stdout. The scripts must see the same events either
// way.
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
    // Lengths vary from 0 to 6 filler characters, with 2500 at frames 0, 25, 50 and so on. The
    // threshold of 100000 is far above every frame's size, so the long ones are not shortened by
    // compression.
    for (int i = 0; i < kFrames; ++i)
        stream += chatFrame(std::to_string(i) + "." + std::string(i % 25 == 0 ? 2500 : i % 7, 'p'), 100000);
    {
        ScriptedServer server([&](tcp::socket& s) {
            // Pieces grow 1, 2, 3 up to 37 and start again at 1, so cuts fall at shifting places
            // in headers and bodies. The position moves by the old size before the size changes,
            // and substr() shortens the last piece. There is a pause after each round of 703
            // bytes.
            for (size_t at = 0, piece = 1; at < stream.size(); at += piece, piece = piece % 37 + 1) {
                ScriptedServer::send(s, stream.substr(at, piece));
                if (piece == 37)
                    ScriptedServer::pause(1);
            }
        });
        SocketAsio::getInstance()->connect("127.0.0.1", server.port(), 0);
        waitForIoThread();
    }
    // One event may carry several frames, so every number inside it is visited. Each must equal
    // the running count, which catches a lost, repeated or swapped frame at the place where it
    // happens.
    ASSERT_EQ(lua.run(R"(
        seen = 0
        for _, e in ipairs(events) do
            for i in e:gmatch('1002:(%d+)%.') do
                assert(tonumber(i) == seen, 'frame ' .. i .. ' came as frame ' .. seen)
                seen = seen + 1
            end
        end)"),
              "");
    // The running count cannot notice frames missing at the end; the total does.
    EXPECT_EQ(lua.eval("seen"), std::to_string(kFrames));
    EXPECT_EQ(lua.eval("events[1] .. ' ' .. events[#events]"), "connect 0 disconnect0");
}

// The bytes on the wire are compared with frames built by chatFrame() from the same texts, id and
// threshold, so a send that is cut, mixed with another or out of order changes the result.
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
                // The script answers only once all the expected bytes are in, so the "ok" seen by
                // the scripts proves that the sends have fully arrived.
                received = ScriptedServer::receive(s, expected.size());
                ScriptedServer::send(s, chatFrame("ok"));
                ScriptedServer::waitForClose(s);
            });
            socket->connect("127.0.0.1", server.port(), mode.blockingRead);
            ASSERT_EQ(drainUntil("connect 0"), "connect 0");
            EXPECT_TRUE(socket->isConnect());
            lua_State* L = lua.state();
            // The sends read the body from the top of the stack and must leave it there: each
            // round pops exactly one value, and the height is compared at the end.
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
            // Called while the server still exists: its script is waiting for the client to close,
            // and the destructor joins that thread. The join is also what makes it right to read
            // the received bytes below.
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
        // Two bytes short of a whole frame. If these bytes outlived the connection, the start of b
        // would be swallowed as the end of a, and b would be lost.
        ScriptedServer::send(s, a.substr(0, a.size() - 2));
        ScriptedServer::waitForClose(s);
    });
    socket->connect("127.0.0.1", first.port(), 0);
    ASSERT_EQ(drainUntil("connect 0"), "connect 0");
    // Give the half frame time to arrive and be drained into the stream.
    ScriptedServer::pause(100);
    ReceiveMsgPool::getInstance()->pushBack();
    // Keeps the first client in reach after the next connect has replaced it as the current one,
    // so that its thread can be watched.
    std::shared_ptr<AsioClient> old = SocketAsio::currentClient();

    ScriptedServer second([&](tcp::socket& s) {
        ScriptedServer::send(s, b);
        ScriptedServer::waitForClose(s);
    });
    socket->connect("127.0.0.1", second.port(), 0);
    EXPECT_EQ(drainUntil("connect 0;connect 0;recv 1002:b"), "connect 0;connect 0;recv 1002:b");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Nothing closes the old client explicitly; being replaced must be enough to end its thread.
    while (!old->ioThreadEnded() && std::chrono::steady_clock::now() < deadline)
        ScriptedServer::pause(5);
    EXPECT_TRUE(old->ioThreadEnded());
    socket->close();
    waitForIoThread();
    // One disconnect for two connects: the replaced connection reports nothing, and the one event
    // comes from the close of the second.
    EXPECT_EQ(events(), "connect 0;connect 0;recv 1002:b;disconnect0");
}

// Bytes are passed straight to receive(), without a network, so each cut is exact and can be
// repeated. The last header claims 65535 body bytes, 65544 with the header, which is more than
// either stream size. It must end the connection, and the bytes after it must not do so again.
TEST_F(SocketAsioTest, TheSamePacketsArriveHoweverTheStreamIsChunked)
{
    // Good frames between every kind of bad one, then a header out of step.
    const std::string pieces[] = {
        chatFrame("a"),
        hexBytes("59 7A 00 EA 03 00 00 00 00"), // length 0
        chatFrame("b"),
        "ab\x01\x02", // garbage
        chatFrame("c"),
        wrongTypeFrame(),
        chatFrame(std::string(60, 'd')),
        frameOf(1002, 1, "not zlib"),
        chatFrame("e", 0), // compressed
        frameOf(1002, 0, hexBytes("01 05 00")), // type code 5
        chatFrame("f"),
        frameOf(1002, 0, ""), // a flag and no body
        chatFrame("g"),
        hexBytes("59 7A 00 EA 03 FF FF 00 00 71 71 71"), // a frame no stream here can hold
    };
    std::string stream;
    for (const std::string& piece : pieces)
        stream += piece;
    const std::string expected = "1002:a 1002:b 1002:c 1002:" + std::string(60, 'd') + " 1002:e 1002:f 1002:g";

    // Chunk sizes in order, the last repeated to the end.
    std::vector<std::vector<size_t>> chunkings = {{stream.size()}, {1}};
    // One run for every possible place of a single cut. The second size is larger than what is
    // left and is trimmed when the chunk is passed on.
    for (size_t cut = 1; cut < stream.size(); ++cut)
        chunkings.push_back({cut, stream.size()});
    // The fixed seed gives the same sizes on every run, so a failing chunking can be found again
    // by its number.
    std::mt19937 random(46);
    for (int i = 0; i < 20; ++i) {
        std::vector<size_t> sizes;
        for (size_t total = 0; total < stream.size(); total += sizes.back())
            sizes.push_back(1 + random() % 120);
        chunkings.push_back(sizes);
    }
    SocketAsio* socket = SocketAsio::getInstance();
    testing::internal::CaptureStdout(); // a failure line for every bad frame of every run
    // 96: a stream that holds the largest frame here, and little more.
    for (uint32_t bufferSize : {96u, 65536u}) {
        // Stops at the first failure, which also skips the second stream size, instead of
        // repeating the same fault for hundreds of chunkings.
        for (size_t c = 0; c < chunkings.size() && !HasFailure(); ++c) {
            SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", chunking " + std::to_string(c));
            EXPECT_EQ(lua.run("events = {}"), "");
            // Starts every run with an empty stream. Validation is on, since without it the frame
            // with the wrong field type would not have to be refused.
            EXPECT_TRUE(socket->init(kSchema, "#", "|", bufferSize, lua.state(), true));
            const std::vector<size_t>& sizes = chunkings[c];
            // The index moves on until the last size and then stays there, so {1} feeds single
            // bytes to the end. The position advances before the index does.
            for (size_t at = 0, i = 0; at < stream.size(); at += sizes[i], i += i + 1 < sizes.size() ? 1 : 0)
                socket->receive(stream.data() + at, uint32_t(std::min(sizes[i], stream.size() - at)));
            // Compares the packets without their grouping, because how many share one call depends
            // on the chunks.
            EXPECT_EQ(packetsSeen(), expected);
            // The header out of step drops the connection once, after everything before it.
            EXPECT_EQ(lua.eval("(function() local n = 0 for _, e in ipairs(events) do"
                               " if e:find('disconnect') then n = n + 1 end end return events[#events] .. ' ' .. n end)()"),
                      "disconnect0 1");
        }
    }
    // The text is dropped, but the capture must be ended: googletest allows only one of stdout at
    // a time.
    testing::internal::GetCapturedStdout();
}

TEST_F(SocketAsioTest, AFloodingServerIsCutOffAtThePoolsBoundAndWhatCameBeforeArrivesInOrder)
{
    const size_t kBound = 256 * 1024;
    // The closing notice is always taken: it may pass the bound by its record.
    const size_t kNotice = sizeof(ReceiveMsgPool::Msg) + std::strlen("connectStatus")
        + std::strlen(ReceiveMsgPool::kFullReason);
    const int kMostFrames = 20000; // 4 MB, far past the bound
    for (int blockingRead : {0, 1}) {
        SCOPED_TRACE(blockingRead);
        start(65536, false);
        ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
        pool->setMaxBytes(kBound);
        int framesSent = 0;
        testing::internal::CaptureStdout();
        {
            ScriptedServer server([&](tcp::socket& s) {
                // The write fails once the client has closed its side, which ends the flood. The
                // count is read only after the server's destructor has joined this thread.
                for (int i = 0; i < kMostFrames; ++i) {
                    const std::string frame = chatFrame(std::to_string(i) + "." + std::string(200, 'p'));
                    boost::system::error_code error;
                    boost::asio::write(s, boost::asio::buffer(frame), error);
                    if (error)
                        break;
                    ++framesSent;
                }
            });
            SocketAsio::getInstance()->connect("127.0.0.1", server.port(), blockingRead);
            // The main thread is held meanwhile: nothing is drained until the client gave up.
            std::shared_ptr<AsioClient> client = SocketAsio::currentClient();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Only waits and never drains: a drain would make room in the pool, and the bound
            // might not be reached.
            while (!client->ioThreadEnded() && std::chrono::steady_clock::now() < deadline)
                ScriptedServer::pause(5);
            ASSERT_TRUE(client->ioThreadEnded());
            EXPECT_LE(pool->heldBytes(), kBound + kNotice);
        }
        drainAll();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LT(framesSent, kMostFrames);
        // One line for the cut, none per packet.
        EXPECT_EQ(out, "receive pool full\n");
        ASSERT_EQ(lua.run(R"(
            seen = 0
            for _, e in ipairs(events) do
                for i in e:gmatch('1002:(%d+)%.') do
                    assert(tonumber(i) == seen, 'frame ' .. i .. ' came as frame ' .. seen)
                    seen = seen + 1
                end
            end)"),
                  "");
        EXPECT_GT(std::stoi(lua.eval("seen")), 0);
        // The close comes after all the data taken before the cut and, unlike an ordinary close,
        // carries one argument, the reason.
        EXPECT_EQ(lua.eval("events[1] .. ';' .. events[#events]"), "connect 0;disconnect1 receive pool full");
    }
}

} // namespace test
} // namespace kite
