// The WebSocket transport over libwebsockets (kite/platform/WebSocketTransport.h).
// The library carries a raw connection (name look-up, connect, timers); the
// TLS session (TlsClientSession), the handshake (WebSocketHandshake) and the
// frames (WebSocketFrameReader) are the engine's own, so that every frame
// the server sends is seen as it came: the library's own WebSocket client
// takes a masked frame from the server and answers the close statuses 1012
// to 1014 with 1002, and hides both. (Its raw client cannot carry TLS: it
// starts the session before the socket exists.)
#include "kite/platform/WebSocketTransport.h"

#include <libwebsockets.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "kite/base/Log.h"
#include "kite/platform/WebSocketFrameReader.h"
#include "kite/platform/WebSocketHandshake.h"
#include "kite/platform/linux/TlsClientSession.h"

namespace kite {

namespace {

const char kRawProtocol[] = "kite-websocket";

class LwsWebSocketTransport : public WebSocketTransport, private WebSocketFrameReader::Listener
{
public:
    explicit LwsWebSocketTransport(WebSocketTransport::Listener& listener)
        : _listener(listener)
    {
    }

    ~LwsWebSocketTransport() override { end(); }

    bool connect(const Endpoint& endpoint) override;
    bool isServing() const override
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        return _context != nullptr;
    }
    bool hasConnection() const override { return _connection != nullptr; }
    void serve(bool wait) override;
    void wake() override
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        if (_context)
            lws_cancel_service(_context);
    }
    void requestWritable() override
    {
        if (lws* target = _eventConnection ? _eventConnection : _connection)
            lws_callback_on_writable(target);
    }
    bool write(const char* bytes, size_t length, FrameKind kind, bool final) override;
    void end() override;

    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len);

private:
    // The seconds the TLS and WebSocket handshakes may take together.
    static constexpr int kHandshakeSeconds = 20;

    int handle(lws* wsi, lws_callback_reasons reason, void* in, size_t len);
    // Bytes from the network: through the TLS session when there is one.
    int receive(lws* wsi, const unsigned char* bytes, size_t length);
    // Plain bytes of the connection: the handshake's answer, then frames.
    int receivePlain(lws* wsi, const unsigned char* bytes, size_t length);
    // Sends bytes of the connection, through the TLS session when there is one.
    bool send(lws* wsi, const unsigned char* bytes, size_t length);
    // Writes what the TLS session has to send.
    bool flushTls(lws* wsi);
    // Writes one frame, masked, with the payload given.
    bool writeFrame(lws* wsi, unsigned char opcode, const unsigned char* bytes, size_t length, bool final);
    // The connection could not be made.
    int connectFailed(const char* reason);
    // Reports the failure, sends a Close frame with the status (unless ours
    // went) and ends the connection.
    int fail(lws* wsi, unsigned int status, const char* reason);

    bool onFramePiece(const char* bytes, size_t length, uint64_t remaining, bool binary) override;
    void onPing(const unsigned char* payload, size_t length) override;
    void onClose(const unsigned char* payload, size_t length) override;

    WebSocketTransport::Listener& _listener;
    lws_protocols _protocols[2] = {};
    // The endpoint's texts, which the library reads while it connects.
    Endpoint _endpoint;
    // Guards _context between wake on other threads and end.
    mutable std::mutex _contextMutex;
    lws_context* _context = nullptr;
    // The client connection; the library clears it should it fail early.
    lws* _connection = nullptr;
    // The connection whose event is being handled, for requestWritable and
    // write.
    lws* _eventConnection = nullptr;

    // For "wss://": the TLS session, made at connect.
    std::unique_ptr<TlsClientSession> _tls;
    // The opening handshake, made once connected; whether its request went
    // and how it ended.
    std::unique_ptr<WebSocketHandshake> _handshake;
    bool _requestSent = false;
    bool _opened = false;
    bool _connectFailed = false;

    // Made at connect, with the endpoint's bound.
    std::unique_ptr<WebSocketFrameReader> _frames;
    // Frames owed to the server, written at the next writable event: a
    // pong's payload, and the answer to the server's Close frame.
    bool _pongOwed = false;
    unsigned char _pong[125] = {};
    size_t _pongLength = 0;
    bool _closeOwed = false;
    unsigned char _closeAnswer[2] = {};
    size_t _closeAnswerLength = 0;
    // Our Close frame went; the server's answer ends the connection.
    bool _closeSent = false;
    // The server's Close frame came after ours: the connection ends.
    bool _closeAnswered = false;
};

bool LwsWebSocketTransport::connect(const Endpoint& endpoint)
{
    _endpoint = endpoint;
    _frames.reset(new WebSocketFrameReader(*this, endpoint.maxFrameLength));
    _protocols[0].name = kRawProtocol;
    _protocols[0].callback = &LwsWebSocketTransport::callback;

    if (_endpoint.secure) {
        if (!_endpoint.certificateFile.empty() && access(_endpoint.certificateFile.c_str(), R_OK) != 0) {
            log("WebSocket: the certificate file \"%s\" cannot be read", _endpoint.certificateFile.c_str());
            return false;
        }
        _tls.reset(new TlsClientSession());
        if (!_tls->start(_endpoint.host, _endpoint.certificateFile)) {
            log("WebSocket: no TLS session for %s: %s", _endpoint.host.c_str(), _tls->error().c_str());
            return false;
        }
    }

    // The library's notices would fill the log; its warnings and errors stay.
    static std::once_flag quiet;
    std::call_once(quiet, [] { lws_set_log_level(LLL_ERR | LLL_WARN, nullptr); });
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    lws_context* context = lws_create_context(&info);
    if (!context) {
        log("WebSocket: the library context cannot be made");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _context = context;
    }

    // The one host of the context carries the raw protocol.
    lws_context_creation_info host;
    std::memset(&host, 0, sizeof(host));
    host.port = CONTEXT_PORT_NO_LISTEN;
    host.protocols = _protocols;
    host.gid = -1;
    host.uid = -1;
    lws_vhost* vhost = lws_create_vhost(context, &host);
    if (!vhost) {
        log("WebSocket: the library host for %s cannot be made", _endpoint.host.c_str());
        return false;
    }

    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.vhost = vhost;
    connect.address = _endpoint.host.c_str();
    connect.port = static_cast<int>(_endpoint.port);
    connect.path = _endpoint.path.c_str();
    connect.host = _endpoint.host.c_str();
    connect.method = "RAW";
    connect.protocol = kRawProtocol;
    connect.local_protocol_name = kRawProtocol;
    connect.pwsi = &_connection;
    return lws_client_connect_via_info(&connect) != nullptr;
}

void LwsWebSocketTransport::serve(bool wait)
{
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _context;
    }
    if (context)
        lws_service(context, wait ? 0 : -1);
}

bool LwsWebSocketTransport::flushTls(lws* wsi)
{
    std::string bytes;
    if (!_tls || !_tls->takeOutgoing(bytes))
        return true;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[LWS_PRE + bytes.size()]);
    if (!buffer)
        return false;
    std::memcpy(buffer.get() + LWS_PRE, bytes.data(), bytes.size());
    return lws_write(wsi, buffer.get() + LWS_PRE, bytes.size(), LWS_WRITE_RAW) >= 0;
}

bool LwsWebSocketTransport::send(lws* wsi, const unsigned char* bytes, size_t length)
{
    if (_tls)
        return _tls->send(bytes, length) && flushTls(wsi);
    // The library may write before its padding; the bytes here have it.
    return lws_write(wsi, const_cast<unsigned char*>(bytes), length, LWS_WRITE_RAW) >= 0;
}

bool LwsWebSocketTransport::writeFrame(lws* wsi, unsigned char opcode, const unsigned char* bytes, size_t length,
                                       bool final)
{
    if (!wsi)
        return false;
    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[LWS_PRE + 14 + length]);
    if (!frame)
        return false;
    unsigned char* head = frame.get() + LWS_PRE;
    size_t at = 0;
    head[at++] = static_cast<unsigned char>((final ? 0x80 : 0) | opcode);
    if (length < 126) {
        head[at++] = static_cast<unsigned char>(0x80 | length);
    } else if (length < 65536) {
        head[at++] = 0x80 | 126;
        head[at++] = static_cast<unsigned char>(length >> 8);
        head[at++] = static_cast<unsigned char>(length);
    } else {
        head[at++] = 0x80 | 127;
        for (int shift = 56; shift >= 0; shift -= 8)
            head[at++] = static_cast<unsigned char>(static_cast<uint64_t>(length) >> shift);
    }
    // A client masks every frame with a key of its own.
    unsigned char mask[4];
    lws_get_random(lws_get_context(wsi), mask, sizeof(mask));
    std::memcpy(head + at, mask, sizeof(mask));
    at += sizeof(mask);
    for (size_t i = 0; i < length; ++i)
        head[at + i] = bytes[i] ^ mask[i & 3];
    return send(wsi, head, at + length);
}

bool LwsWebSocketTransport::write(const char* bytes, size_t length, FrameKind kind, bool final)
{
    const unsigned char opcode = kind == FrameKind::TEXT ? WebSocketFrameReader::kText : kind == FrameKind::BINARY ? WebSocketFrameReader::kBinary
                                                                                                                   : WebSocketFrameReader::kContinuation;
    return writeFrame(_eventConnection, opcode, reinterpret_cast<const unsigned char*>(bytes), length, final);
}

void LwsWebSocketTransport::end()
{
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _context;
        _context = nullptr;
    }
    if (context)
        lws_context_destroy(context);
    _connection = nullptr;
}

int LwsWebSocketTransport::connectFailed(const char* reason)
{
    if (!_connectFailed) {
        _connectFailed = true;
        _listener.onTransportConnectFailed(reason);
    }
    return -1;
}

int LwsWebSocketTransport::fail(lws* wsi, unsigned int status, const char* reason)
{
    if (!_closeSent) {
        const unsigned char payload[2] = {static_cast<unsigned char>(status >> 8), static_cast<unsigned char>(status)};
        _closeSent = true;
        writeFrame(wsi, WebSocketFrameReader::kClose, payload, sizeof(payload), true);
    }
    _listener.onTransportFailed(reason);
    return -1;
}

bool LwsWebSocketTransport::onFramePiece(const char* bytes, size_t length, uint64_t remaining, bool binary)
{
    return _listener.onTransportReceived(bytes, length, static_cast<size_t>(remaining), binary);
}

void LwsWebSocketTransport::onPing(const unsigned char* payload, size_t length)
{
    std::memcpy(_pong, payload, length);
    _pongLength = length;
    _pongOwed = true;
    requestWritable();
}

void LwsWebSocketTransport::onClose(const unsigned char* payload, size_t length)
{
    // The answer to our own Close frame ends the connection.
    if (_closeSent) {
        _closeAnswered = true;
        return;
    }
    // The answer carries the status received.
    _closeAnswerLength = length >= 2 ? 2 : 0;
    std::memcpy(_closeAnswer, payload, _closeAnswerLength);
    _closeOwed = true;
    requestWritable();
}

int LwsWebSocketTransport::receive(lws* wsi, const unsigned char* bytes, size_t length)
{
    if (!_tls)
        return receivePlain(wsi, bytes, length);
    std::string plain;
    const TlsClientSession::State state = _tls->receive(bytes, length, plain);
    // The session's own answers (the handshake's next flight, an alert)
    // go at the next writable event.
    if (_tls->hasOutgoing())
        lws_callback_on_writable(wsi);
    if (!plain.empty() && receivePlain(wsi, reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) < 0)
        return -1;
    switch (state) {
    case TlsClientSession::State::HANDSHAKE:
        return 0;
    case TlsClientSession::State::OPEN:
        if (!_requestSent)
            lws_callback_on_writable(wsi);
        return 0;
    case TlsClientSession::State::CLOSED:
        return _opened ? -1 : connectFailed("the server ended the TLS session during the handshake");
    case TlsClientSession::State::FAILED:
        flushTls(wsi);
        if (!_opened)
            return connectFailed(_tls->error().c_str());
        _listener.onTransportFailed(_tls->error().c_str());
        return -1;
    }
    return 0;
}

int LwsWebSocketTransport::receivePlain(lws* wsi, const unsigned char* bytes, size_t length)
{
    if (!_opened) {
        if (_connectFailed || !_handshake || !_requestSent)
            return -1;
        size_t used = 0;
        switch (_handshake->read(reinterpret_cast<const char*>(bytes), length, used)) {
        case WebSocketHandshake::State::READING:
            return 0;
        case WebSocketHandshake::State::REFUSED:
            return connectFailed(_handshake->refusal().c_str());
        case WebSocketHandshake::State::ACCEPTED:
            break;
        }
        lws_set_timeout(wsi, NO_PENDING_TIMEOUT, 0);
        _opened = true;
        _listener.onTransportOpened();
        bytes += used;
        length -= used;
    }
    if (length == 0)
        return 0;
    switch (_frames->read(bytes, length)) {
    case WebSocketFrameReader::State::READING:
        return 0;
    case WebSocketFrameReader::State::STOPPED:
        return -1;
    case WebSocketFrameReader::State::CLOSED:
        return _closeAnswered ? -1 : 0;
    case WebSocketFrameReader::State::FAILED:
        return fail(wsi, _frames->failureStatus(), _frames->failureReason());
    }
    return 0;
}

int LwsWebSocketTransport::callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    (void)user;
    lws_context* context = lws_get_context(wsi);
    auto* transport = context ? static_cast<LwsWebSocketTransport*>(lws_context_user(context)) : nullptr;
    if (transport)
        return transport->handle(wsi, reason, in, len);
    return 0;
}

int LwsWebSocketTransport::handle(lws* wsi, lws_callback_reasons reason, void* in, size_t len)
{
    // Events of the connection itself see it in requestWritable and write.
    struct EventScope
    {
        EventScope(lws*& slot, lws* wsi)
            : _slot(slot)
            , _outer(slot)
        {
            _slot = wsi;
        }
        ~EventScope() { _slot = _outer; }
        lws*& _slot;
        lws* _outer;
    };
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
        const std::string text = in && len > 0 ? std::string(static_cast<const char*>(in), len) : std::string();
        _connection = nullptr;
        connectFailed(in && len > 0 ? text.c_str() : nullptr);
        break;
    }
    case LWS_CALLBACK_RAW_CONNECTED:
        // Connected: the TLS handshake (its first flight waits) and the
        // request go at the writable events, the answers awaited for a while.
        if (!_handshake) {
            unsigned char nonce[16];
            lws_get_random(lws_get_context(wsi), nonce, sizeof(nonce));
            _handshake.reset(new WebSocketHandshake(_endpoint.host, _endpoint.path, _endpoint.protocols, nonce));
            lws_set_timeout(wsi, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, kHandshakeSeconds);
            lws_callback_on_writable(wsi);
        }
        break;
    case LWS_CALLBACK_RAW_CLOSE:
        _connection = nullptr;
        if (_opened)
            _listener.onTransportClosed();
        else
            connectFailed("the connection closed during the handshake");
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == _connection) {
            _connection = nullptr;
            _listener.onTransportGone();
        }
        break;
    case LWS_CALLBACK_RAW_RX: {
        EventScope scope(_eventConnection, wsi);
        if (!in || len == 0)
            break;
        return receive(wsi, static_cast<const unsigned char*>(in), len);
    }
    case LWS_CALLBACK_RAW_WRITEABLE: {
        EventScope scope(_eventConnection, wsi);
        if (!flushTls(wsi))
            return -1;
        if (!_handshake || (_tls && _tls->state() != TlsClientSession::State::OPEN))
            break;
        if (!_requestSent) {
            const std::string& request = _handshake->request();
            std::string frame(LWS_PRE, '\0');
            frame += request;
            _requestSent = true;
            if (!send(wsi, reinterpret_cast<unsigned char*>(&frame[LWS_PRE]), request.size()))
                return connectFailed("the handshake could not be sent");
            break;
        }
        if (!_opened)
            break;
        if (_closeOwed) {
            // The server's close answered: the connection ends.
            _closeOwed = false;
            writeFrame(wsi, WebSocketFrameReader::kClose, _closeAnswer, _closeAnswerLength, true);
            return -1;
        }
        if (_frames->state() != WebSocketFrameReader::State::READING)
            break;
        if (_pongOwed) {
            _pongOwed = false;
            writeFrame(wsi, WebSocketFrameReader::kPong, _pong, _pongLength, true);
            lws_callback_on_writable(wsi);
            break;
        }
        if (_closeSent)
            break;
        if (!_listener.onTransportWritable()) {
            // The Close frame with the normal status; the server's answer ends the connection.
            const unsigned char normal[2] = {1000 >> 8, 1000 & 0xFF};
            _closeSent = true;
            writeFrame(wsi, WebSocketFrameReader::kClose, normal, sizeof(normal), true);
        }
        break;
    }
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        _listener.onTransportWoken();
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

std::unique_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketTransport::Listener& listener)
{
    return std::unique_ptr<WebSocketTransport>(new LwsWebSocketTransport(listener));
}

} // namespace kite
