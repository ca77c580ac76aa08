#pragma once
// The engine's WebSocket client over the platform's WebSocket transport
// (kite/platform/WebSocketTransport.h). Each socket has a network
// thread of its own; messages cross between it and the main thread through two
// queues, each under its own lock, and the main thread hands the delegate at
// most one message a frame (through the Director's scheduler). Every delegate
// call happens on the main thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kite/platform/WebSocketTransport.h"

namespace kite {
namespace network {

class WsThreadHelper;
class WsMessage;

class WebSocket : private WebSocketTransport::Listener
{
public:
    struct Data
    {
        Data()
            : bytes(nullptr)
            , len(0)
            , issued(0)
            , isBinary(false)
        {
        }
        char* bytes;
        ssize_t len;
        ssize_t issued; // bytes already written, for sending
        bool isBinary;
    };

    enum class ErrorCode
    {
        TIME_OUT,
        CONNECTION_FAILURE,
        UNKNOWN,
    };

    enum class State
    {
        CONNECTING,
        OPEN,
        CLOSING,
        CLOSED,
    };

    class Delegate
    {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Outgoing messages go out in fragments of at most this many bytes.
    static const ssize_t kFragmentSize = 2048;
    // An incoming frame longer than this is refused on its header, whatever
    // follows it: the server hears Close 1009; error, then close.
    static const ssize_t kMaxFrameSize = 16 * 1024 * 1024;
    // close() sends a Close frame and waits this long at most for the
    // server's answer before it drops the connection.
    static constexpr int kCloseWaitMs = 250;

    WebSocket();
    ~WebSocket() override;

    // "ws://host[:port][/path]" or "wss://..." (TLS, peer and host verified);
    // without a port, 80 for ws and 443 for wss. False when the URL names no
    // host or a port outside 1 to 65535: nothing connects, and the delegate
    // hears onError, then onClose, on the next frames, as for any failure.
    bool init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr);

    // Before init: a PEM certificate file that becomes the only trust anchor
    // of a "wss://" server; empty (the default) means the system's anchors.
    // A missing or unreadable file makes the connect fail: error, then close.
    void setSslFile(const std::string& path) { _sslFile = path; }

    // Queued for the network thread while the socket is open; dropped otherwise.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Closes the connection with a Close frame (status 1000); the delegate
    // hears onClose before this returns. Nothing happens once the socket is
    // closing (after an error, whose close notice follows) or closed.
    void close();

    State getReadyState() const { return static_cast<State>(_readyState.load()); }

    // Splits a URL as init does; false when it names no host or a bad port.
    static bool parseUrl(const std::string& url, std::string* host, unsigned int* port, std::string* path,
                         bool* secure);

    // The parsed URL and the protocol names (for tests).
    const std::string& getHost() const { return _host; }
    unsigned int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    std::vector<std::string> getProtocolNames() const;

    // Network thread.
    virtual void onSubThreadStarted();
    virtual int onSubThreadLoop();
    virtual void onSubThreadEnded();
    // Main thread: one message from the network thread.
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

private:
    friend class WsThreadHelper;

    void setState(State state) { _readyState.store(static_cast<int>(state)); }
    // The network thread's changes: only from the given state, so that a
    // close() on the main thread is never overwritten.
    bool changeState(State from, State to)
    {
        int expected = static_cast<int>(from);
        return _readyState.compare_exchange_strong(expected, static_cast<int>(to));
    }
    void queueToUIThread(unsigned int what, Data* data = nullptr);
    // Network thread: connecting or open becomes closing and the error is
    // queued once; the close notice follows when the thread ends.
    void reportFailure();
    // The transport's events, on the network thread.
    void onTransportConnectFailed(const char* reason) override;
    void onTransportOpened() override;
    void onTransportClosed() override;
    void onTransportFailed(const char* reason) override;
    void onTransportGone() override;
    bool onTransportReceived(const char* bytes, size_t length, size_t remaining, bool binary) override;
    bool onTransportWritable() override;
    void onTransportWoken() override;

    void receive(const char* in, size_t len, size_t remaining, bool binary);
    void freeReceiveBuffer();
    void writeNextFragment();
    void wakeNetworkThread();
    void destroyContext();

    std::atomic<int> _readyState;
    std::string _host;
    unsigned int _port;
    std::string _path;
    std::string _sslFile;

    ssize_t _pendingFrameDataLen;
    ssize_t _currentDataLen;
    char* _currentData;
    ssize_t _currentDataCapacity;

    WsThreadHelper* _wsHelper;
    // Made by init; wake is the only call from the main thread.
    std::unique_ptr<WebSocketTransport> _transport;
    Delegate* _delegate;
    int _SSLConnection;
    std::vector<std::string> _protocolNames;
    bool _errorQueued;
    bool _receiveRefused;
    // Network thread: the handshake is done; close() has asked for the
    // Close frame, and until when its answer is awaited.
    bool _established;
    bool _closeRequested;
    std::chrono::steady_clock::time_point _closeDeadline;
};

} // namespace network
} // namespace kite
