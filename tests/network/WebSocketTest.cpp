#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Director.h"
#include "base/Scheduler.h"
#include "network/LoopbackServer.h"
#include "network/WebSocket.h"

using kite::network::WebSocket;
using kite::test::LoopbackServer;

namespace {

// Records every delegate call, with the frame it came in.
struct Recorder : WebSocket::Delegate
{
    void onOpen(WebSocket*) override { events.push_back("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        messages.emplace_back(data.bytes, data.bytes + data.len);
        binary.push_back(data.isBinary);
        if (!data.isBinary)
            terminated = terminated && data.bytes[data.len] == '\0';
        events.push_back("message");
        messageFrames.push_back(frame);
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket* ws, const WebSocket::ErrorCode& error) override
    {
        events.push_back(error == WebSocket::ErrorCode::CONNECTION_FAILURE ? "error" : "other error");
        if (closeOnError)
            ws->close();
    }
    bool has(const std::string& event) const
    {
        for (const std::string& e : events)
            if (e == event)
                return true;
        return false;
    }

    std::vector<std::string> events;
    std::vector<std::string> messages;
    std::vector<bool> binary;
    std::vector<int> messageFrames;
    bool terminated = true;
    bool closeOnError = false;
    int frame = 0;
};

// Runs frames until done() holds; the deadline only bounds a failing run.
bool runFramesUntil(Recorder& recorder, const std::function<bool()>& done)
{
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        ++recorder.frame;
        scheduler->update(1.0f / 60);
        usleep(1000);
    }
    return true;
}

int closedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class WebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kite-ws-XXXXXX";
        _dir = mkdtemp(folder);
        _log = _dir + "/frames.log";
        _server.reset(new LoopbackServer("ws_server.py", {_log}));
    }
    void TearDown() override
    {
        _server.reset();
        std::remove(_log.c_str());
        rmdir(_dir.c_str());
    }
    std::string url(const std::string& path) const { return _server->url("ws", path); }
    // The frames the server has received: "opcode fin length" lines.
    std::vector<std::string> serverFrames() const
    {
        std::ifstream in(_log);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }
    bool open(WebSocket& ws, Recorder& recorder, const std::string& path)
    {
        return ws.init(recorder, url(path)) && runFramesUntil(recorder, [&] { return !recorder.events.empty(); })
            && recorder.events[0] == "open";
    }

    std::string _dir;
    std::string _log;
    std::unique_ptr<LoopbackServer> _server;
};

} // namespace

TEST(WebSocketUrlTest, HostPortAndPathComeFromTheUrl)
{
    struct Case
    {
        const char* url;
        bool accepted;
        const char* host;
        unsigned port;
        const char* path;
    };
    const Case cases[] = {
        {"ws://example.com", true, "example.com", 80, "/"},
        {"ws://example.com:8080/chat/room", true, "example.com", 8080, "/chat/room"},
        {"wss://example.com/x", true, "example.com", 443, "/x"},
        {"example.com:9000", true, "example.com", 9000, "/"},
        {"ws://example.com/a:99", true, "example.com", 80, "/a:99"},
        {"ws://example.com:70000/", false, "", 0, ""},
        {"ws://example.com:x/", false, "", 0, ""},
        {"ws://:80/", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string host;
        unsigned port = 0;
        std::string path;
        bool secure = false;
        ASSERT_EQ(c.accepted, WebSocket::parseUrl(c.url, &host, &port, &path, &secure));
        if (!c.accepted)
            continue;
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.port, port);
        EXPECT_EQ(c.path, path);
    }
    Recorder recorder;
    WebSocket refused;
    EXPECT_FALSE(refused.init(recorder, "ws://:80/"));
    refused.send("dropped");
    EXPECT_TRUE(recorder.events.empty());
}

TEST(WebSocketUrlTest, ProtocolNames)
{
    Recorder recorder;
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"chat", "superchat"};
    WebSocket a;
    a.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort()), &none);
    EXPECT_EQ(std::vector<std::string>({"default-protocol"}), a.getProtocolNames());
    WebSocket b;
    b.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort()), &two);
    EXPECT_EQ(two, b.getProtocolNames());
}

TEST_F(WebSocketTest, LongMessagesGoOutInFragments)
{
    Recorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/echo"));
    ws.send(std::string(5000, 't'));
    ws.send(std::string(2048, 'u'));
    const std::vector<unsigned char> bytes(3000, 0xAB);
    ws.send(bytes.data(), static_cast<unsigned>(bytes.size()));
    const std::vector<std::string> expected = {"1 0 2048", "0 0 2048", "0 1 904", "1 1 2048",
                                               "2 0 2048", "0 1 952"};
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.messages.size() == expected.size(); }));
    EXPECT_EQ(expected, serverFrames());
    // The echo comes back frame by frame: one message a frame.
    const std::vector<size_t> lengths = {2048, 2048, 904, 2048, 2048, 952};
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], recorder.messages[i].size()) << i;
    EXPECT_EQ(std::vector<bool>({false, false, false, false, true, true}), recorder.binary);
    EXPECT_TRUE(recorder.terminated);
    EXPECT_EQ(std::string(2048, 'u'), recorder.messages[3]);
    ws.close();
}

TEST_F(WebSocketTest, TwoSocketsOpenAtOnceEachEcho)
{
    // Two library contexts alive together: each echoes and lets go of all it made.
    Recorder first;
    Recorder second;
    WebSocket a;
    WebSocket b;
    ASSERT_TRUE(open(a, first, "/echo"));
    ASSERT_TRUE(open(b, second, "/echo"));
    a.send(std::string("one"));
    b.send(std::string("two"));
    ASSERT_TRUE(runFramesUntil(first, [&] { return !first.messages.empty() && !second.messages.empty(); }));
    EXPECT_EQ(std::vector<std::string>({"one"}), first.messages);
    EXPECT_EQ(std::vector<std::string>({"two"}), second.messages);
    a.close();
    b.close();
}

TEST_F(WebSocketTest, OneMessageIsDeliveredAFrame)
{
    Recorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/burst"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ(std::vector<std::string>({"one", "two", "three"}), recorder.messages);
    EXPECT_LT(recorder.messageFrames[0], recorder.messageFrames[1]);
    EXPECT_LT(recorder.messageFrames[1], recorder.messageFrames[2]);
    ws.close();
}

TEST_F(WebSocketTest, FramesOfOneMessageArriveAsMessagesOfTheirOwn)
{
    Recorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/fragments"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.messages.size() == 2; }));
    EXPECT_EQ(std::vector<std::string>({"hel", "lo"}), recorder.messages);
    ws.close();
}

TEST_F(WebSocketTest, CloseCallsOnCloseOnceBeforeItReturns)
{
    Recorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/echo"));
    ws.close();
    EXPECT_EQ(std::vector<std::string>({"open", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    ws.close();
    ws.send("dropped");
    EXPECT_EQ(2u, recorder.events.size());
}

TEST_F(WebSocketTest, ServerCloseAndMalformedFramesEndTheSocket)
{
    for (const char* path : {"/close", "/malformed"}) {
        SCOPED_TRACE(path);
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(open(ws, recorder, path));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_FALSE(recorder.has("message"));
        EXPECT_EQ("close", recorder.events.back());
        EXPECT_NE(WebSocket::State::OPEN, ws.getReadyState());
        const size_t count = recorder.events.size();
        ws.close();
        EXPECT_EQ(count, recorder.events.size());
    }
}

TEST(WebSocketRefusedTest, RefusedConnectGivesErrorThenClose)
{
    Recorder recorder;
    WebSocket ws;
    ASSERT_TRUE(ws.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::State::CLOSING, ws.getReadyState());
    ws.close();
    EXPECT_EQ(2u, recorder.events.size());
}

// The usual handler closes the socket on an error: the close notice still follows.
TEST(WebSocketRefusedTest, ClosingFromTheErrorHandlerStillGivesTheClose)
{
    Recorder recorder;
    recorder.closeOnError = true;
    WebSocket ws;
    ASSERT_TRUE(ws.init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort()) + "/"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
}

TEST(WebSocketRefusedTest, DestroyingAConnectingSocketIsSafe)
{
    Recorder recorder;
    for (int i = 0; i < 5; ++i) {
        auto* ws = new WebSocket();
        ws->init(recorder, "ws://127.0.0.1:" + std::to_string(closedPort()) + "/");
        delete ws;
    }
    SUCCEED();
}

TEST(WebSocketTlsTest, UntrustedServerIsRefused)
{
    char folder[] = "/tmp/kite-wss-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string command = "cd " + dir + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key"
                                              " -out self.pem -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    {
        LoopbackServer server("ws_server.py", {dir + "/frames.log", dir + "/self.pem", dir + "/self.key"});
        Recorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, server.url("wss", "/echo")));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
    }
    std::system(("rm -rf " + dir).c_str());
}
