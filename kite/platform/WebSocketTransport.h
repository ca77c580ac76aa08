#pragma once
// kite::WebSocketTransport: one WebSocket client connection of the platform's
// library, driven from one network thread: connect, serve (the library's
// events arrive inside serve, on that thread), write one frame a writable
// event, close with a normal status. Only wake may be called from another
// thread. The platform backend makes it (kite/platform/linux/
// WebSocketTransport.cpp: libwebsockets).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kite {

class WebSocketTransport
{
public:
    enum class FrameKind
    {
        TEXT,
        BINARY,
        CONTINUATION,
    };

    // What the connection reports, on the network thread.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The connection could not be made; reason is the library's text, or
        // null when it gives none.
        virtual void onTransportConnectFailed(const char* reason) = 0;
        // The handshake is done.
        virtual void onTransportOpened() = 0;
        // The connection was closed, by the server or the library.
        virtual void onTransportClosed() = 0;
        // The server broke the protocol (reason says how): the connection is
        // failed and closes; no more of it is received.
        virtual void onTransportFailed(const char* reason) = 0;
        // The library let the connection go.
        virtual void onTransportGone() = 0;
        // A piece of a frame (bytes null or length 0 when none came), the
        // bytes of the frame still to come and whether it is binary. False
        // drops the connection.
        virtual bool onTransportReceived(const char* bytes, size_t length, size_t remaining, bool binary) = 0;
        // One frame may be written. False closes the connection with the
        // normal status instead.
        virtual bool onTransportWritable() = 0;
        // wake() was called.
        virtual void onTransportWoken() = 0;
    };

    struct Endpoint
    {
        std::string host;
        unsigned int port = 0;
        std::string path;
        bool secure = false;
        // For a secure connection: a PEM file that is the only trust anchor;
        // empty for the system's anchors.
        std::string certificateFile;
        std::vector<std::string> protocols;
        // The longest data frame taken: a longer one fails the connection
        // (status 1009) as soon as its header is read.
        uint64_t maxFrameLength = UINT64_MAX;
    };

    virtual ~WebSocketTransport() = default;

    // Makes the library's context and starts connecting; false (logged where
    // it has a cause to tell) when it cannot start.
    virtual bool connect(const Endpoint& endpoint) = 0;

    // The context is made and not yet ended.
    virtual bool isServing() const = 0;

    // The connection exists (from connect until it closes, fails or goes).
    virtual bool hasConnection() const = 0;

    // Handles the library's traffic and timers; with wait, sleeps until
    // traffic, a timer or a wake, otherwise returns at once.
    virtual void serve(bool wait) = 0;

    // Any thread: ends a waiting serve, which then reports onTransportWoken.
    virtual void wake() = 0;

    // Asks for a writable event: for the connection of the event being
    // handled, else for the connection.
    virtual void requestWritable() = 0;

    // In onTransportWritable: writes one frame (final: the message's last).
    virtual bool write(const char* bytes, size_t length, FrameKind kind, bool final) = 0;

    // Ends the context and with it the connection.
    virtual void end() = 0;
};

// The platform's transport, reporting to listener.
std::unique_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketTransport::Listener& listener);

} // namespace kite
