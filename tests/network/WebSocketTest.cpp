#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"
#include "kite/network/WebSocket.h"

using kite::network::WebSocket;
using kite::test::LoopbackServer;
using kite::test::TestCertificates;

namespace {

// Records every delegate call, with the frame it came in.
struct WebSocketRecorder : WebSocket::Delegate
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
bool runFramesUntil(WebSocketRecorder& recorder, const std::function<bool()>& done)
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

// Polls cond for a few seconds: for what another process writes.
bool eventually(const std::function<bool()>& cond)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(2000);
    }
    return true;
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
        std::remove((_log + ".close").c_str());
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
    bool open(WebSocket& ws, WebSocketRecorder& recorder, const std::string& path)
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
        {"ws://", false, "", 0, ""},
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
    // A refused URL ends the socket as a failed connect does.
    for (const char* url : {"ws://", "ws://:80/", "wss://127.0.0.1:/"}) {
        SCOPED_TRACE(url);
        WebSocketRecorder recorder;
        WebSocket refused;
        EXPECT_FALSE(refused.init(recorder, url));
        refused.send("dropped");
        EXPECT_TRUE(recorder.events.empty());
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
        EXPECT_EQ(WebSocket::State::CLOSED, refused.getReadyState());
        refused.close();
        EXPECT_EQ(2u, recorder.events.size());
    }
}

TEST(WebSocketUrlTest, ProtocolNames)
{
    WebSocketRecorder recorder;
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"chat", "superchat"};
    WebSocket a;
    a.init(recorder, "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()), &none);
    EXPECT_EQ(std::vector<std::string>({"default-protocol"}), a.getProtocolNames());
    WebSocket b;
    b.init(recorder, "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()), &two);
    EXPECT_EQ(two, b.getProtocolNames());
}

TEST_F(WebSocketTest, LongMessagesGoOutInFragments)
{
    WebSocketRecorder recorder;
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
    WebSocketRecorder first;
    WebSocketRecorder second;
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
    WebSocketRecorder recorder;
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
    // A character may span two frames: the text is checked as one message.
    const std::map<std::string, std::vector<std::string>> cases = {
        {"/fragments", {"hel", "lo"}},
        {"/split-utf8", {"h\xc3", "\xa9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        WebSocketRecorder recorder;
        WebSocket ws;
        ASSERT_TRUE(open(ws, recorder, c.first));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.messages.size() == 2; }));
        EXPECT_EQ(c.second, recorder.messages);
        ws.close();
    }
}

TEST_F(WebSocketTest, CloseCallsOnCloseOnceBeforeItReturns)
{
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/echo"));
    ws.close();
    EXPECT_EQ(std::vector<std::string>({"open", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    ws.close();
    ws.send("dropped");
    EXPECT_EQ(2u, recorder.events.size());
    // The server heard a Close frame with a status code, not only the end of the stream.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> frames = serverFrames();
        return !frames.empty() && frames.back() == "8 1 2";
    }));
}

TEST_F(WebSocketTest, MessagesUpToTheCapArriveWhole)
{
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(open(ws, recorder, "/big/" + std::to_string(WebSocket::kMaxFrameSize)));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return !recorder.messages.empty() || recorder.has("close"); }));
    ASSERT_EQ(1u, recorder.messages.size());
    const std::string& message = recorder.messages[0];
    ASSERT_EQ(static_cast<size_t>(WebSocket::kMaxFrameSize), message.size());
    size_t wrong = 0;
    for (size_t i = 0; i < message.size(); ++i)
        wrong += static_cast<unsigned char>(message[i]) != i % 251;
    EXPECT_EQ(0u, wrong);
    EXPECT_TRUE(recorder.binary[0]);
    ws.close();
}

// Error, then close, then the state closed, whatever ended the socket. A frame
// over the cap ends it on its announced length: the server sends only its start.
TEST_F(WebSocketTest, EveryFailureGivesErrorThenCloseAndEndsClosed)
{
    struct Case
    {
        const char* name;
        std::string url;
        std::vector<std::string> events;
    };
    const std::vector<std::string> afterOpen = {"open", "error", "close"};
    const Case cases[] = {
        {"refused connect", "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/", {"error", "close"}},
        {"one byte over the cap", url("/announce/" + std::to_string(WebSocket::kMaxFrameSize + 1)), afterOpen},
        {"2^63-1 bytes", url("/announce/9223372036854775807"), afterOpen},
        {"2^63+16 bytes", url("/announce/9223372036854775824"), afterOpen},
        {"2^32+5 bytes", url("/announce/4294967301"), afterOpen},
        // What the protocol makes a failure of the connection.
        {"text that is no UTF-8", url("/bad-utf8"), afterOpen},
        {"a high surrogate, U+D800", url("/text/6141eda080"), afterOpen},
        {"a low surrogate, U+DFFF", url("/text/edbfbf"), afterOpen},
        {"an overlong '/' of two bytes", url("/text/c0af"), afterOpen},
        {"an overlong '/' of three bytes", url("/text/e080af"), afterOpen},
        {"an overlong '/' of four bytes", url("/text/f08080af"), afterOpen},
        {"U+110000, past the last code point", url("/text/f4908080"), afterOpen},
        {"close status 5000", url("/close/5000"), afterOpen},
        {"close status 65535", url("/close/65535"), afterOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocketRecorder recorder;
        WebSocket ws;
        ASSERT_TRUE(ws.init(recorder, c.url));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_EQ(c.events, recorder.events);
        EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
        ws.close();
        EXPECT_EQ(c.events.size(), recorder.events.size());
    }
}

TEST_F(WebSocketTest, ServerCloseAndMalformedFramesEndTheSocket)
{
    for (const char* path : {"/close", "/malformed"}) {
        SCOPED_TRACE(path);
        WebSocketRecorder recorder;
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

// Against a library implementation of the protocol (Debian's
// python3-websockets): text and bytes come back as sent, a message the
// client sent in fragments comes back whole, and the server's close ends the
// socket.
TEST(WebSocketInteropTest, ALibraryServerEchoesAndCloses)
{
    LoopbackServer server("websockets_echo.py", {});
    ASSERT_GT(server.port(), 0) << "python3-websockets is missing (scripts/setup.sh installs it)";
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(ws.init(recorder, server.url("ws", "/")));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return !recorder.events.empty(); }));
    ASSERT_EQ("open", recorder.events[0]);
    std::vector<unsigned char> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    ws.send(std::string("hello"));
    ws.send(bytes.data(), static_cast<unsigned>(bytes.size()));
    ws.send(std::string(5000, 'f'));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.messages.size() == 3; }));
    EXPECT_EQ("hello", recorder.messages[0]);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), recorder.messages[1]);
    EXPECT_EQ(std::string(5000, 'f'), recorder.messages[2]);
    EXPECT_EQ(std::vector<bool>({false, true, false}), recorder.binary);
    EXPECT_TRUE(recorder.terminated);
    ws.send(std::string("close"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"open", "message", "message", "message", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
}

TEST(WebSocketRefusedTest, RefusedConnectGivesErrorThenClose)
{
    WebSocketRecorder recorder;
    WebSocket ws;
    ASSERT_TRUE(ws.init(recorder, "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
    EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    ws.close();
    EXPECT_EQ(2u, recorder.events.size());
}

// The usual handler closes the socket on an error: the close notice still follows.
TEST(WebSocketRefusedTest, ClosingFromTheErrorHandlerStillGivesTheClose)
{
    WebSocketRecorder recorder;
    recorder.closeOnError = true;
    WebSocket ws;
    ASSERT_TRUE(ws.init(recorder, "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/"));
    ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
}

// A socket destroyed while it connects tells its delegate at most a close,
// inside the destructor (none when its refusal came first and waits
// undelivered), and nothing afterwards: the delegate may be gone with it. A
// socket made after it still hears its own refusal.
TEST(WebSocketRefusedTest, DestroyingAConnectingSocketIsSafe)
{
    const std::string refused = "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/";
    WebSocketRecorder destroyed;
    for (int i = 0; i < 5; ++i) {
        const size_t before = destroyed.events.size();
        auto* ws = new WebSocket();
        ASSERT_TRUE(ws->init(destroyed, refused));
        delete ws;
        EXPECT_LE(destroyed.events.size(), before + 1);
    }
    const std::vector<std::string> heard = destroyed.events;
    for (const auto& event : heard)
        EXPECT_EQ("close", event);
    WebSocketRecorder after;
    WebSocket ws;
    ASSERT_TRUE(ws.init(after, refused));
    ASSERT_TRUE(runFramesUntil(after, [&] { return after.has("close"); }));
    EXPECT_EQ(std::vector<std::string>({"error", "close"}), after.events);
    EXPECT_EQ(heard, destroyed.events);
}

namespace {

// A test CA, certificates from it for 127.0.0.1, for another address, for
// another name and for "localhost", and a self-signed one for 127.0.0.1,
// made by openssl in a fresh folder.
class WebSocketTlsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs.reset(new TestCertificates("wss", TestCertificates::Key::EC_P256, {{"good", "IP:127.0.0.1"}, {"elsewhere", "IP:127.0.0.2"}, {"named", "DNS:other.example"}, {"localhost", "DNS:localhost"}}));
    }
    static void TearDownTestSuite() { s_certs.reset(); }

    void SetUp() override { ASSERT_TRUE(s_certs->ready()) << "openssl could not make the test certificates"; }
    // A TLS echo server with the given certificate.
    static std::unique_ptr<LoopbackServer> server(const std::string& cert)
    {
        return std::unique_ptr<LoopbackServer>(new LoopbackServer(
            "ws_server.py", {s_certs->path("frames.log"), s_certs->path(cert + ".pem"), s_certs->path(cert + ".key")}));
    }
    static std::string anchor(const char* name) { return s_certs->path(name); }

    static std::unique_ptr<TestCertificates> s_certs;
};

std::unique_ptr<TestCertificates> WebSocketTlsTest::s_certs;

} // namespace

TEST_F(WebSocketTlsTest, UntrustedServerIsRefused)
{
    struct Case
    {
        const char* cert;
        const char* anchor;
    };
    const Case cases[] = {
        {"self", ""},
        {"self", "ca.pem"},
        {"good", ""}, // the test CA is not a system anchor
        {"good", "missing.pem"},
        // Trusted chains that name another host.
        {"elsewhere", "ca.pem"},
        {"named", "ca.pem"},
    };
    std::map<std::string, std::unique_ptr<LoopbackServer>> servers;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cert) + " anchored by " + (c.anchor[0] ? c.anchor : "the system"));
        std::unique_ptr<LoopbackServer>& tls = servers[c.cert];
        if (!tls)
            tls = server(c.cert);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.setSslFile(anchor(c.anchor));
        ASSERT_TRUE(ws.init(recorder, tls->url("wss", "/echo")));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_EQ(std::vector<std::string>({"error", "close"}), recorder.events);
        EXPECT_EQ(WebSocket::State::CLOSED, ws.getReadyState());
    }
}

// Secure sockets work one after another and side by side, after plain ones
// have come and gone.
TEST_F(WebSocketTlsTest, TrustedServerOpensAgainAndTwoAtOnce)
{
    const std::unique_ptr<LoopbackServer> tls = server("good");
    const std::string url = tls->url("wss", "/echo");
    {
        WebSocketRecorder recorder;
        WebSocket plain;
        plain.init(recorder, "ws://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/");
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
    }
    auto echo = [&](WebSocket& ws, WebSocketRecorder& recorder, const std::string& text) {
        ws.send(text);
        return runFramesUntil(recorder, [&] { return !recorder.messages.empty(); }) && recorder.messages[0] == text;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.setSslFile(anchor("ca.pem"));
        ASSERT_TRUE(ws.init(recorder, url));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return !recorder.events.empty(); }));
        ASSERT_EQ("open", recorder.events[0]);
        EXPECT_TRUE(echo(ws, recorder, "round " + std::to_string(i)));
        ws.close();
    }
    WebSocketRecorder first;
    WebSocketRecorder second;
    WebSocket a;
    WebSocket b;
    a.setSslFile(anchor("ca.pem"));
    b.setSslFile(anchor("ca.pem"));
    ASSERT_TRUE(a.init(first, url));
    ASSERT_TRUE(b.init(second, url));
    ASSERT_TRUE(runFramesUntil(first, [&] { return !first.events.empty() && !second.events.empty(); }));
    ASSERT_EQ("open", first.events[0]);
    ASSERT_EQ("open", second.events[0]);
    EXPECT_TRUE(echo(a, first, "one"));
    EXPECT_TRUE(echo(b, second, "two"));
    a.close();
    b.close();
}

// The frames come through the TLS session as they do without it: a message
// of many records whole, a masked frame failing the connection, a close with
// a status a server may send ending it without an error.
TEST_F(WebSocketTlsTest, FramesArriveThroughTheSessionAsTheyCame)
{
    const std::unique_ptr<LoopbackServer> tls = server("good");
    struct Case
    {
        std::string path;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"/big/" + std::to_string(WebSocket::kMaxFrameSize), {"open", "message", "close"}},
        {"/masked", {"open", "error", "close"}},
        {"/close/1012", {"open", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.setSslFile(anchor("ca.pem"));
        ASSERT_TRUE(ws.init(recorder, tls->url("wss", c.path)));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return !recorder.messages.empty() || recorder.has("close"); }));
        if (!recorder.messages.empty()) {
            const std::string& message = recorder.messages[0];
            ASSERT_EQ(static_cast<size_t>(WebSocket::kMaxFrameSize), message.size());
            size_t wrong = 0;
            for (size_t i = 0; i < message.size(); ++i)
                wrong += static_cast<unsigned char>(message[i]) != i % 251;
            EXPECT_EQ(0u, wrong);
            ws.close();
        }
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return recorder.has("close"); }));
        EXPECT_EQ(c.events, recorder.events);
    }
}

// A server reached by name is asked for that name in the TLS hello, so that
// a server of many names can show the right certificate; one reached by its
// address is asked for none. (The server listens on 127.0.0.1 and ::1, so
// the name finds it whichever address comes first.)
TEST_F(WebSocketTlsTest, AServerReachedByNameIsAskedForThatName)
{
    struct Case
    {
        const char* cert;
        const char* host;
        const char* asked;
    };
    const Case cases[] = {
        {"localhost", "localhost", "localhost"},
        {"good", "127.0.0.1", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const std::unique_ptr<LoopbackServer> tls = server(c.cert);
        WebSocketRecorder recorder;
        WebSocket ws;
        ws.setSslFile(anchor("ca.pem"));
        ASSERT_TRUE(ws.init(recorder, "wss://" + std::string(c.host) + ":" + std::to_string(tls->port()) + "/server-name"));
        ASSERT_TRUE(runFramesUntil(recorder, [&] { return !recorder.messages.empty() || recorder.has("close"); }));
        EXPECT_EQ(std::vector<std::string>({"open", "message"}), recorder.events);
        EXPECT_EQ(std::vector<std::string>({c.asked}), recorder.messages);
        ws.close();
    }
}
