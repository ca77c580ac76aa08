// The script methods of "kt.Console" over a real loopback connection: a
// command added from Lua is listed by "help", runs its function on the main
// thread with the client's descriptor and argument text, and answers the
// client through send; send refuses descriptors that are none of the
// console's clients; wait stops the frame loop for the seconds asked and no
// longer than the bound; misuse raises the error texts (matched as the end
// of the message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/director/Console.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace kite {
namespace test {
namespace {

// A loopback client of the console whose reads run frames of the main loop
// between polls, so the work commands hand to the main thread gets done.
class ConsoleBindingClient
{
public:
    explicit ConsoleBindingClient(int port)
        : _fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~ConsoleBindingClient() { close(_fd); }
    ConsoleBindingClient(const ConsoleBindingClient&) = delete;
    ConsoleBindingClient& operator=(const ConsoleBindingClient&) = delete;

    bool connected() const { return _connected; }
    bool send(const std::string& text) const
    {
        return ::send(_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

    // What arrived up to and including `end`, or "" when it has not within
    // three seconds.
    std::string readUntil(const std::string& end, const std::function<void()>& pump)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline) {
            const size_t at = _buffer.find(end);
            if (at != std::string::npos) {
                std::string out = _buffer.substr(0, at + end.size());
                _buffer.erase(0, at + end.size());
                return out;
            }
            pollfd entry {_fd, POLLIN, 0};
            if (poll(&entry, 1, 10) > 0) {
                char chunk[4096];
                const ssize_t got = recv(_fd, chunk, sizeof(chunk), 0);
                if (got <= 0)
                    return std::string();
                _buffer.append(chunk, static_cast<size_t>(got));
            }
            pump();
        }
        return std::string();
    }

private:
    int _fd;
    bool _connected = false;
    std::string _buffer;
};

class LuaConsoleBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // A console of the test's own on a free loopback port.
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(0, bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
        ASSERT_EQ(0, listen(listening, 4));
        socklen_t length = sizeof(address);
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        console = new Console();
        ASSERT_TRUE(console->listenOnFileDescriptor(listening));
        setGlobal("console", console, "kt.Console");
    }

    void TearDown() override
    {
        if (console) {
            console->stop();
            lua.run("console = nil collectgarbage()");
            console->release();
        }
        LuaSceneBindingFixture::TearDown();
    }

    static std::function<void()> pump()
    {
        return [] { frames(1); };
    }

    Console* console = nullptr;
    int port = 0;
};

TEST_F(LuaConsoleBindingsTest, ACommandFromLuaIsListedRunsOnTheMainThreadAndAnswersItsClient)
{
    ASSERT_EQ("", lua.run(R"(
        calls = {}
        added = console:addCommand({name = 'greet', help = 'says hello'}, function(fd, args)
            calls[#calls + 1] = {type(fd), args}
            console:send(fd, 'hello ' .. args .. '\n')
        end)
    )"));
    EXPECT_EQ("true", lua.eval("rawequal(added, console)"));

    ConsoleBindingClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("help\n"));
    const std::string help = client.readUntil("says hello\n", pump());
    EXPECT_NE(std::string::npos, help.find("\tgreet\t\t\tsays hello\n")) << help;

    // The words after the name.
    ASSERT_TRUE(client.send("greet big world\n"));
    EXPECT_NE("", client.readUntil("hello big world\n", pump()));
    ASSERT_TRUE(client.send("greet\n"));
    EXPECT_NE("", client.readUntil("hello \n", pump()));
    EXPECT_EQ("2 number big world ", lua.eval("#calls .. ' ' .. calls[1][1] .. ' ' .. calls[1][2] .. ' ' .. calls[2][2]"));

    // A command added again under its name replaces the first.
    ASSERT_EQ("", lua.run("console:addCommand({name = 'greet', help = 'again'}, function(fd) console:send(fd, 'bye\\n') end)"));
    ASSERT_TRUE(client.send("greet\n"));
    EXPECT_NE("", client.readUntil("bye\n", pump()));
    EXPECT_EQ("2", lua.eval("#calls"));
}

TEST_F(LuaConsoleBindingsTest, SendWritesOnlyToTheConsolesOwnClients)
{
    ASSERT_EQ("", lua.run(R"(
        console:addCommand({name = 'whoami', help = ''}, function(fd) me = fd console:send(fd, 'ok\0bytes\n') end)
    )"));
    ConsoleBindingClient client(port);
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send("whoami\n"));
    EXPECT_NE("", client.readUntil(std::string("ok\0bytes\n", 9), pump())) << "every byte of the text";

    // A pipe of the test: a descriptor of this process that is no client.
    int ends[2];
    ASSERT_EQ(0, pipe2(ends, O_NONBLOCK));
    lua_pushinteger(lua.state(), ends[1]);
    lua_setglobal(lua.state(), "pipeEnd");
    expectErrors({
        {"console:send(pipeEnd, 'x')", "kt.Console:send: " + std::to_string(ends[1]) + " is not a client of the console"},
        {"console:send(-1, 'x')", "kt.Console:send: -1 is not a client of the console"},
        {"console:send(me + 1000, 'x')", "kt.Console:send: " + lua.eval("me + 1000") + " is not a client of the console"},
        {"console:send(me)", "kt.Console:send has wrong number of arguments: 1, was expecting 2"},
        {"kt.Console.send(kt.Node:create(), me, 'x')", "invalid 'self' in function 'kt.Console:send'"},
        {"console:addCommand({help = 'no name'}, print)", "kt.Console:addCommand: the command table has no \"name\""},
        {"console:addCommand({name = 'x'})", "kt.Console:addCommand has wrong number of arguments: 1, was expecting 2"},
    });
    char byte = 0;
    EXPECT_EQ(-1, read(ends[0], &byte, 1)) << "nothing reached the pipe";
    close(ends[0]);
    close(ends[1]);
    // Conversions that fail send nothing and return nothing.
    EXPECT_EQ("0 0", lua.eval("select('#', console:send('me', 'x')) .. ' ' .. select('#', console:send(me, {}))"));
    EXPECT_EQ("true", lua.eval("rawequal(console:addCommand(5, print), console)"));

    // A client that has left is refused too.
    ASSERT_EQ("", lua.run("console:addCommand({name = 'leave', help = ''}, function(fd) gone = fd end)"));
    {
        ConsoleBindingClient leaving(port);
        ASSERT_TRUE(leaving.connected());
        ASSERT_TRUE(leaving.send("leave\n"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (lua.eval("tostring(gone)") == "nil" && std::chrono::steady_clock::now() < deadline)
            frames(1);
        ASSERT_NE("nil", lua.eval("tostring(gone)"));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (lua.eval("errorOf(function() console:send(gone, 'x') end)") == "no error"
           && std::chrono::steady_clock::now() < deadline)
        frames(1);
    EXPECT_EQ("true", lua.eval("errorOf(function() console:send(gone, 'x') end):find('is not a client', 1, true) ~= nil"));
}

TEST_F(LuaConsoleBindingsTest, WaitStopsTheMainThreadForTheSecondsAskedWithinItsBound)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [this](const std::string& statement) {
        const Clock::time_point start = Clock::now();
        EXPECT_EQ("", lua.run(statement)) << statement;
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    EXPECT_LT(timed("console:wait(0)"), 0.5);
    const double oneSecond = timed("console:wait(1)");
    EXPECT_GE(oneSecond, 1.0);
    EXPECT_LT(oneSecond, 1.9);
    EXPECT_LT(timed("assert(select('#', console:wait('long')) == 0)"), 0.5);

    expectErrors({
        {"console:wait(-1)", "kt.Console:wait: -1 seconds is not a wait of 0 to 60 seconds"},
        {"console:wait(61)", "kt.Console:wait: 61 seconds is not a wait of 0 to 60 seconds"},
        {"console:wait(2147483647)", "kt.Console:wait: 2147483647 seconds is not a wait of 0 to 60 seconds"},
        {"console:wait()", "kt.Console:wait has wrong number of arguments: 0, was expecting 1"},
        {"console:wait(1, 2)", "kt.Console:wait has wrong number of arguments: 2, was expecting 1"},
        {"kt.Console.wait(nil, 1)", "invalid 'self' in function 'kt.Console:wait'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
