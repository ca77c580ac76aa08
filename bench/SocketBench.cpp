// The game-server socket over loopback: a frame sent with asyncSend, echoed
// by a server thread, cut and decoded on the drain and handed to the Lua
// receive handler; round trips per second and their latency. The floor,
// measured in the same run: the same bytes echoed over a plain blocking TCP
// socket pair, polled the same way, with no I/O thread, pool or decoding.
#include "app/rwstream/asio/AsioClient.h"
#include "app/rwstream/MessageWrite.h"
#include "app/rwstream/ReceiveMsgPool.h"
#include "app/rwstream/SocketAsio.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/convert/tolua_fix.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>

#include <cstdio>
#include <string>
#include <thread>

namespace {

using boost::asio::ip::tcp;

// Echoes every byte of one connection back until it closes.
class EchoServer
{
public:
    EchoServer()
        : _acceptor(_io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0))
    {
        _port = _acceptor.local_endpoint().port();
        _thread = std::thread([this]() {
            tcp::socket socket(_io);
            boost::system::error_code error;
            _acceptor.accept(socket, error);
            char bytes[4096];
            while (!error) {
                const size_t n = socket.read_some(boost::asio::buffer(bytes), error);
                if (!error)
                    boost::asio::write(socket, boost::asio::buffer(bytes, n), error);
            }
        });
    }
    ~EchoServer() { _thread.join(); }
    int port() const { return _port; }

private:
    boost::asio::io_context _io;
    tcp::acceptor _acceptor;
    int _port;
    std::thread _thread;
};

const char* kBody = "return {'a chat line of some length', 42}";

std::string echoFrame()
{
    kite::MessageWrite writer(65536);
    writer.writeString("a chat line of some length");
    writer.writeUInt(42);
    return writer.writePacket(1002, 500);
}

void BM_SocketEchoFloor(benchmark::State& state)
{
    EchoServer server;
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), server.port()));
    socket.set_option(tcp::no_delay(true));
    socket.non_blocking(true);
    const std::string frame = echoFrame();
    std::string back(frame.size(), '\0');
    for (auto _ : state) {
        boost::asio::write(socket, boost::asio::buffer(frame));
        // Spins for the answer as the round trip's drain does.
        size_t got = 0;
        while (got < back.size()) {
            boost::system::error_code error;
            got += socket.read_some(boost::asio::buffer(&back[got], back.size() - got), error);
            if (error && error != boost::asio::error::would_block)
                break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SocketEchoFloor)->UseRealTime();

void BM_SocketEchoRoundTrip(benchmark::State& state)
{
    kite::bench::QuietStdout quiet; // the reader prints a line per parse and per packet
    kite::LuaEngine* engine = kite::LuaEngine::getInstance();
    lua_State* L = engine->getLuaStack()->getLuaState();
    luaL_dostring(L, "received = 0 function onConnect() end function onDisconnect() end "
                     "function onReceive(packets) received = received + #packets end");
    auto ref = [L](const char* name) {
        lua_getglobal(L, name);
        const int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    };
    kite::SocketAsio* socket = kite::SocketAsio::getInstance();
    socket->init("1002|chat|10|msg|n", "#", "|", 65536, L, false);
    socket->addHandle(ref("onConnect"), ref("onDisconnect"), ref("onReceive"));
    kite::ReceiveMsgPool* pool = kite::ReceiveMsgPool::getInstance();

    EchoServer server;
    socket->connect("127.0.0.1", server.port(), 0);
    while (!socket->isConnect())
        std::this_thread::yield();
    pool->pushBack();
    auto received = [L]() {
        lua_getglobal(L, "received");
        const lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n;
    };
    luaL_dostring(L, kBody);
    lua_Number expected = received();
    for (auto _ : state) {
        socket->asyncSend(1002, 500);
        expected += 1;
        // The drain spins instead of waiting for the next frame: the latency is the socket's own.
        while (received() < expected)
            pool->pushBack();
    }
    lua_pop(L, 1);
    socket->close();
    std::shared_ptr<kite::AsioClient> client = kite::SocketAsio::currentClient();
    while (client && !client->ioThreadEnded())
        std::this_thread::yield();
    pool->pushBack();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SocketEchoRoundTrip)->UseRealTime();

} // namespace
