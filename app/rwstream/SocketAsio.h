#pragma once
// The scripts' connection to the game server. Keeps the scripts' connect,
// disconnect and receive handlers, the schema settings and the send options;
// encodes sends into frames and delivers decoded packets. The network work
// runs on the connection's own I/O thread (AsioClient); what it receives and
// every change of connection state come back through ReceiveMsgPool, whose
// drain calls the methods below on the main thread. Main thread only.
//
// The current client and reader are shared by every SocketAsio object; the
// pool delivers to getInstance().

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

namespace kite {

class AsioClient;
class MessageRead;

class SocketAsio
{
public:
    static SocketAsio* getInstance();

    SocketAsio();

    // Stores the settings, makes a new reader with two streams of bufferSize
    // bytes and loads the schema; returns the schema's result.
    bool init(const std::string& schemaText, const std::string& specSeparator, const std::string& pieceSeparator,
              uint32_t bufferSize, lua_State* L, bool validate);
    // Stores the three handler ids when all are non-zero; false keeps the earlier ones.
    bool addHandle(int onConnect, int onDisconnect, int onReceive);
    // Drops the current connection and its half-read bytes and starts a new
    // one; returns 0 at once, the outcome arrives through the pool.
    int connect(const std::string& host, int port, int blockingRead);
    // Encode the Lua array on the top of L's stack (the init state's when L
    // is null) as message messageId and send it when connected (compressed
    // from threshold bytes).
    void asyncSend(int messageId, int threshold, lua_State* L = nullptr);
    void syncSend(int messageId, int threshold, lua_State* L = nullptr);
    // Ends the connection; the disconnect handler hears it once.
    void close();
    bool isConnect() const;

    void connectCallback(int status);
    // Calls the disconnect handler: with no argument, or with the reason when
    // the connection was ended for one (ReceiveMsgPool::kFullReason).
    void disconnectCallback(const std::string& reason = std::string());
    // Appends a received chunk to the receive stream and delivers the packets
    // it completes. A chunk larger than the stream's room goes in piece by
    // piece as the frames cut make room: the packets delivered never depend
    // on how the bytes were chunked.
    void receive(const char* bytes, uint32_t length);
    // Calls the receive handler with the packet array on the stack and text.
    void pushLua(const std::string& text);
    // The frame of the Lua array on the top of L's stack; empty when nothing is to be sent.
    std::string getInfo(int messageId, lua_State* L);

    // Whether the pool delivers the records of a connection: those of the
    // current one and those the scripts added (0).
    static bool isCurrentConnection(uint32_t connection);
    // The current client, null before the first connect.
    static std::shared_ptr<AsioClient> currentClient();

private:
    // Lets go of the current connection: it closes on its I/O thread and the
    // records it still adds are passed by.
    static void dropConnection();
    // The byte stream is out of step with the server: drop the connection and
    // the half-read bytes and tell the scripts once.
    void breakConnection();

    int _connectHandler;
    int _disconnectHandler;
    int _receiveHandler;
    std::string _schemaText;
    std::string _specSeparator;
    std::string _pieceSeparator;
    uint32_t _bufferSize;
    lua_State* _state;
    int _blockingRead;
    bool _validate;
    int32_t _threshold;
};

} // namespace kite
