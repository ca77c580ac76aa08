// The WebSocket transport over libwebsockets (kite/platform/WebSocketTransport.h).
#include "kite/platform/WebSocketTransport.h"

#include <libwebsockets.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kite/base/Log.h"

namespace kite {

namespace {

const char* const kSystemCABundle = "/etc/ssl/certs/ca-certificates.crt";

// The library's TLS start-up (OpenSSL's, and the library's own indices for
// its data on TLS objects) runs once a process, in a context made for it
// alone. Run again by a later context, it renumbers those indices under the
// connections of the live ones, whose certificate checks and TLS-context
// cleanup then miss. Each socket's TLS context comes with its own host.
void initTlsLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof(info));
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
        if (lws_context* context = lws_create_context(&info))
            lws_context_destroy(context);
    });
}

// Reads a text in pieces: false at the first byte that makes it no UTF-8
// (overlong forms, surrogates and code points past U+10FFFF included);
// complete() once no character is left open.
class Utf8Reader
{
public:
    bool read(const unsigned char* bytes, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            const unsigned char c = bytes[i];
            if (_needed > 0) {
                if (c < _low || c > _high)
                    return false;
                _low = 0x80;
                _high = 0xBF;
                --_needed;
            } else if (c >= 0x80) {
                if (c >= 0xC2 && c <= 0xDF)
                    _needed = 1;
                else if (c >= 0xE0 && c <= 0xEF)
                    _needed = 2;
                else if (c >= 0xF0 && c <= 0xF4)
                    _needed = 3;
                else
                    return false;
                if (c == 0xE0)
                    _low = 0xA0;
                else if (c == 0xED)
                    _high = 0x9F;
                else if (c == 0xF0)
                    _low = 0x90;
                else if (c == 0xF4)
                    _high = 0x8F;
            }
        }
        return true;
    }
    bool complete() const { return _needed == 0; }

private:
    int _needed = 0;
    unsigned char _low = 0x80;
    unsigned char _high = 0xBF;
};

// A status a close frame may carry: the defined ones a peer may send and
// those for libraries and applications (3000-4999).
bool isValidCloseStatus(unsigned int status)
{
    return (status >= 1000 && status <= 1003) || (status >= 1007 && status <= 1014)
        || (status >= 3000 && status <= 4999);
}

class LwsWebSocketTransport : public WebSocketTransport
{
public:
    explicit LwsWebSocketTransport(Listener& listener)
        : _listener(listener)
    {
    }

    ~LwsWebSocketTransport() override
    {
        end();
        if (_protocols) {
            for (int i = 0; _protocols[i].name; ++i)
                free(const_cast<char*>(_protocols[i].name));
            delete[] _protocols;
        }
    }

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
    int handle(lws* wsi, lws_callback_reasons reason, void* in, size_t len);
    // Reports the failure and has the library close with the status.
    int fail(lws* wsi, lws_close_status status, const char* reason);
    // What the server's close frame holds is a status and a UTF-8 reason, or nothing.
    static bool isValidClosePayload(const unsigned char* payload, size_t length);

    Listener& _listener;
    lws_protocols* _protocols = nullptr;
    // The endpoint's texts, which the library reads while it connects.
    Endpoint _endpoint;
    std::string _protocolList;
    // Guards _context between wake on other threads and end.
    mutable std::mutex _contextMutex;
    lws_context* _context = nullptr;
    // The client connection; the library clears it should it fail early.
    lws* _connection = nullptr;
    // The connection whose event is being handled, for requestWritable and
    // write.
    lws* _eventConnection = nullptr;
    // The text message being received, checked as it comes.
    Utf8Reader _text;
};

bool LwsWebSocketTransport::connect(const Endpoint& endpoint)
{
    _endpoint = endpoint;
    _protocols = new lws_protocols[endpoint.protocols.size() + 1];
    std::memset(_protocols, 0, sizeof(lws_protocols) * (endpoint.protocols.size() + 1));
    for (size_t i = 0; i < endpoint.protocols.size(); ++i) {
        _protocols[i].name = strdup(endpoint.protocols[i].c_str());
        _protocols[i].callback = &LwsWebSocketTransport::callback;
    }

    // The library's notices would fill the log; its warnings and errors stay.
    static std::once_flag quiet;
    std::call_once(quiet, [] { lws_set_log_level(LLL_ERR | LLL_WARN, nullptr); });
    if (_endpoint.secure)
        initTlsLibraryOnce();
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

    // The one host of the context carries the protocols and, for "wss://",
    // the TLS context: the system's anchors or the one file set.
    lws_context_creation_info host;
    std::memset(&host, 0, sizeof(host));
    host.port = CONTEXT_PORT_NO_LISTEN;
    host.protocols = _protocols;
    host.gid = -1;
    host.uid = -1;
    if (_endpoint.secure) {
        host.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (!_endpoint.certificateFile.empty()) {
            if (access(_endpoint.certificateFile.c_str(), R_OK) != 0) {
                log("WebSocket: the certificate file \"%s\" cannot be read", _endpoint.certificateFile.c_str());
                return false;
            }
            host.client_ssl_ca_filepath = _endpoint.certificateFile.c_str();
            host.options |= LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
        } else if (access(kSystemCABundle, R_OK) == 0) {
            host.client_ssl_ca_filepath = kSystemCABundle;
        }
    }
    lws_vhost* vhost = lws_create_vhost(context, &host);
    if (!vhost) {
        log("WebSocket: the library host for %s cannot be made", _endpoint.host.c_str());
        return false;
    }

    for (size_t i = 0; i < _endpoint.protocols.size(); ++i) {
        if (i)
            _protocolList += ", ";
        _protocolList += _endpoint.protocols[i];
    }
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.vhost = vhost;
    connect.address = _endpoint.host.c_str();
    connect.port = static_cast<int>(_endpoint.port);
    // TLS verifies the peer's chain and its host name; no flag relaxes that.
    connect.ssl_connection = _endpoint.secure ? LCCSCF_USE_SSL : 0;
    connect.path = _endpoint.path.c_str();
    connect.host = _endpoint.host.c_str();
    connect.origin = _endpoint.host.c_str();
    connect.protocol = _protocolList.c_str();
    connect.ietf_version_or_minus_one = -1;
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

bool LwsWebSocketTransport::write(const char* bytes, size_t length, FrameKind kind, bool final)
{
    int type = kind == FrameKind::TEXT ? LWS_WRITE_TEXT
        : kind == FrameKind::BINARY    ? LWS_WRITE_BINARY
                                       : LWS_WRITE_CONTINUATION;
    if (!final)
        type |= LWS_WRITE_NO_FIN;
    auto* frame = new unsigned char[LWS_PRE + length + 1];
    if (length)
        std::memcpy(frame + LWS_PRE, bytes, length);
    const int written = lws_write(_eventConnection, frame + LWS_PRE, length, static_cast<lws_write_protocol>(type));
    delete[] frame;
    return written >= 0;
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

int LwsWebSocketTransport::fail(lws* wsi, lws_close_status status, const char* reason)
{
    lws_close_reason(wsi, status, nullptr, 0);
    _listener.onTransportFailed(reason);
    return -1;
}

bool LwsWebSocketTransport::isValidClosePayload(const unsigned char* payload, size_t length)
{
    if (length == 0)
        return true;
    Utf8Reader reason;
    return length >= 2 && isValidCloseStatus((payload[0] << 8) | payload[1])
        && reason.read(payload + 2, length - 2) && reason.complete();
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
        _listener.onTransportConnectFailed(in && len > 0 ? text.c_str() : nullptr);
        break;
    }
    case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        EventScope scope(_eventConnection, wsi);
        _listener.onTransportOpened();
        break;
    }
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLIENT_CLOSED:
        _connection = nullptr;
        _listener.onTransportClosed();
        break;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
        if (!isValidClosePayload(static_cast<const unsigned char*>(in), in ? len : 0))
            return fail(wsi, LWS_CLOSE_STATUS_PROTOCOL_ERR, "a close frame with no valid status");
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == _connection) {
            _connection = nullptr;
            _listener.onTransportGone();
        }
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
        EventScope scope(_eventConnection, wsi);
        const bool piece = in && len > 0;
        const size_t remaining = piece ? lws_remaining_packet_payload(wsi) : 0;
        const bool binary = piece && lws_frame_is_binary(wsi) != 0;
        // A text message is UTF-8 as a whole: a character may span frames.
        if (!lws_frame_is_binary(wsi)) {
            if (piece && !_text.read(static_cast<const unsigned char*>(in), len))
                return fail(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD, "a text message that is no UTF-8");
            if (lws_is_final_fragment(wsi)) {
                const bool whole = _text.complete();
                _text = Utf8Reader();
                if (!whole)
                    return fail(wsi, LWS_CLOSE_STATUS_INVALID_PAYLOAD, "a text message that is no UTF-8");
            }
        }
        if (!_listener.onTransportReceived(piece ? static_cast<const char*>(in) : nullptr, piece ? len : 0,
                                           remaining, binary))
            return -1;
        break;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
        EventScope scope(_eventConnection, wsi);
        if (!_listener.onTransportWritable()) {
            // The library sends the Close frame with this status, then awaits the answer.
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;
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
