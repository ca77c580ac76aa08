#include "kite/network/WebSocket.h"

#include <libwebsockets.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "kite/base/BaseContext.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/network/HttpAsynConnection.h"
#include "kite/network/WsMessage.h"
#include "kite/network/WsThreadHelper.h"

namespace kite {
namespace network {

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

} // namespace

class WebSocketCallbackWrapper
{
public:
    static int onSocketCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
    {
        lws_context* context = lws_get_context(wsi);
        auto* ws = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
        if (ws)
            return ws->onSocketCallback(wsi, reason, user, in, static_cast<ssize_t>(len));
        return 0;
    }
};

WebSocket::WebSocket()
    : _readyState(static_cast<int>(State::CONNECTING))
    , _port(80)
    , _pendingFrameDataLen(0)
    , _currentDataLen(0)
    , _currentData(nullptr)
    , _currentDataCapacity(0)
    , _wsHelper(nullptr)
    , _wsInstance(nullptr)
    , _wsContext(nullptr)
    , _delegate(nullptr)
    , _SSLConnection(0)
    , _wsProtocols(nullptr)
    , _errorQueued(false)
    , _receiveRefused(false)
    , _established(false)
    , _closeRequested(false)
{
}

WebSocket::~WebSocket()
{
    close();
    if (_wsHelper) {
        _wsHelper->joinSubThread();
        _wsHelper->_ws = nullptr;
        _wsHelper->release();
        _wsHelper = nullptr;
    }
    if (_wsProtocols) {
        for (int i = 0; _wsProtocols[i].name; ++i)
            free(const_cast<char*>(_wsProtocols[i].name));
        delete[] _wsProtocols;
    }
    delete[] _currentData;
}

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    if (_wsHelper) {
        log("WebSocket: init called twice");
        return false;
    }
    bool secure = false;
    if (!parseUrl(url, &_host, &_port, &_path, &secure)) {
        log("WebSocket: cannot connect to \"%s\": no host or a bad port",
            HttpAsynConnection::loggableURL(url).c_str());
        return false;
    }
    _SSLConnection = secure ? 1 : 0;
    _delegate = const_cast<Delegate*>(&delegate);

    std::vector<std::string> names;
    if (protocols)
        for (const std::string& name : *protocols)
            if (!name.empty())
                names.push_back(name);
    if (names.empty())
        names.push_back("default-protocol");
    _wsProtocols = new lws_protocols[names.size() + 1];
    std::memset(_wsProtocols, 0, sizeof(lws_protocols) * (names.size() + 1));
    for (size_t i = 0; i < names.size(); ++i) {
        _wsProtocols[i].name = strdup(names[i].c_str());
        _wsProtocols[i].callback = &WebSocketCallbackWrapper::onSocketCallback;
    }

    _wsHelper = new WsThreadHelper();
    _wsHelper->createThread(*this);
    return true;
}

bool WebSocket::parseUrl(const std::string& url, std::string* host, unsigned int* port, std::string* path,
                         bool* secure)
{
    std::string rest = url;
    *secure = false;
    if (rest.compare(0, 5, "ws://") == 0) {
        rest.erase(0, 5);
    } else if (rest.compare(0, 6, "wss://") == 0) {
        rest.erase(0, 6);
        *secure = true;
    }
    // The authority ends at the first '/'; the port comes from it alone.
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const size_t colon = authority.find(':');
    long number = *secure ? 443 : 80;
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        char* end = nullptr;
        number = digits.empty() ? 0 : std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end != '\0')
            number = 0;
    }
    if (authority.substr(0, colon).empty() || number < 1 || number > 65535)
        return false;
    *host = authority.substr(0, colon);
    *port = static_cast<unsigned int>(number);
    *path = slash == std::string::npos ? "/" : rest.substr(slash);
    return true;
}

std::vector<std::string> WebSocket::getProtocolNames() const
{
    std::vector<std::string> names;
    for (int i = 0; _wsProtocols && _wsProtocols[i].name; ++i)
        names.push_back(_wsProtocols[i].name);
    return names;
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() != State::OPEN)
        return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<ssize_t>(message.size());
    auto* msg = new WsMessage();
    msg->what = WsMessage::kSendString;
    msg->obj = data;
    _wsHelper->sendMessageToSubThread(msg);
    wakeNetworkThread();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (getReadyState() != State::OPEN || (!binaryMsg && len))
        return;
    auto* data = new Data();
    data->bytes = new char[len ? len : 1];
    if (len)
        std::memcpy(data->bytes, binaryMsg, len);
    data->len = static_cast<ssize_t>(len);
    data->isBinary = true;
    auto* msg = new WsMessage();
    msg->what = WsMessage::kSendBinary;
    msg->obj = data;
    _wsHelper->sendMessageToSubThread(msg);
    wakeNetworkThread();
}

void WebSocket::close()
{
    // Closing or closed already: the delivery of what is queued (the close
    // notice that follows an error) goes on.
    const State state = getReadyState();
    if (state == State::CLOSING || state == State::CLOSED)
        return;
    if (_wsHelper)
        BaseContext::current()->getScheduler()->unscheduleAllForTarget(_wsHelper);
    setState(State::CLOSED);
    if (_wsHelper) {
        wakeNetworkThread();
        _wsHelper->joinSubThread();
    }
    // Last: the delegate may destroy this socket.
    if (_delegate)
        _delegate->onClose(this);
}

void WebSocket::wakeNetworkThread()
{
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext)
        lws_cancel_service(_wsContext);
}

void WebSocket::destroyContext()
{
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _wsContext;
        _wsContext = nullptr;
    }
    if (context)
        lws_context_destroy(context);
    _wsInstance = nullptr;
}

void WebSocket::queueToUIThread(unsigned int what, Data* data)
{
    auto* msg = new WsMessage();
    msg->what = what;
    msg->obj = data;
    _wsHelper->sendMessageToUIThread(msg);
}

void WebSocket::onSubThreadStarted()
{
    // The library's notices would fill the log; its warnings and errors stay.
    static std::once_flag quiet;
    std::call_once(quiet, [] { lws_set_log_level(LLL_ERR | LLL_WARN, nullptr); });
    if (_SSLConnection)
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
        reportFailure();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = context;
    }

    // The one host of the context carries the protocols and, for "wss://",
    // the TLS context: the system's anchors or the one file set.
    lws_context_creation_info host;
    std::memset(&host, 0, sizeof(host));
    host.port = CONTEXT_PORT_NO_LISTEN;
    host.protocols = _wsProtocols;
    host.gid = -1;
    host.uid = -1;
    if (_SSLConnection) {
        host.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (!_sslFile.empty()) {
            if (access(_sslFile.c_str(), R_OK) != 0) {
                log("WebSocket: the certificate file \"%s\" cannot be read", _sslFile.c_str());
                reportFailure();
                return;
            }
            host.client_ssl_ca_filepath = _sslFile.c_str();
            host.options |= LWS_SERVER_OPTION_DISABLE_OS_CA_CERTS;
        } else if (access(kSystemCABundle, R_OK) == 0) {
            host.client_ssl_ca_filepath = kSystemCABundle;
        }
    }
    lws_vhost* vhost = lws_create_vhost(context, &host);
    if (!vhost) {
        log("WebSocket: the library host for %s cannot be made", _host.c_str());
        reportFailure();
        return;
    }

    std::string names;
    for (int i = 0; _wsProtocols[i].name; ++i) {
        if (i)
            names += ", ";
        names += _wsProtocols[i].name;
    }
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.vhost = vhost;
    connect.address = _host.c_str();
    connect.port = static_cast<int>(_port);
    // TLS verifies the peer's chain and its host name; no flag relaxes that.
    connect.ssl_connection = _SSLConnection ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = _host.c_str();
    connect.origin = _host.c_str();
    connect.protocol = names.c_str();
    connect.ietf_version_or_minus_one = -1;
    connect.pwsi = &_wsInstance;
    if (!lws_client_connect_via_info(&connect))
        reportFailure();
}

int WebSocket::onSubThreadLoop()
{
    const State state = getReadyState();
    // After an error: the thread's end destroys the context and queues the close notice.
    if (state == State::CLOSING)
        return 1;
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _wsContext;
    }
    if (state == State::CLOSED) {
        // close(): an open connection sends a Close frame at its next writable
        // callback and the library awaits the server's answer; the thread ends
        // when the library reports the connection closed, or at the deadline.
        if (!context || !_wsInstance || !_established)
            return 1;
        const auto now = std::chrono::steady_clock::now();
        if (!_closeRequested) {
            _closeRequested = true;
            _closeDeadline = now + std::chrono::milliseconds(kCloseWaitMs);
            lws_callback_on_writable(_wsInstance);
        } else if (now >= _closeDeadline) {
            return 1;
        }
        // No waiting inside the library, so that the deadline holds.
        lws_service(context, -1);
        usleep(1000);
        return 0;
    }
    if (!context) {
        // No library context: idle until close().
        usleep(50 * 1000);
        return 0;
    }
    // Sleeps until traffic, a library timer, or a wake-up from the main thread.
    lws_service(context, 0);
    return 0;
}

void WebSocket::onSubThreadEnded()
{
    // Every failure ends here in the closing state: its close notice follows the error.
    if (getReadyState() == State::CLOSING)
        queueToUIThread(WsMessage::kClose);
}

void WebSocket::reportFailure()
{
    if ((changeState(State::CONNECTING, State::CLOSING) || changeState(State::OPEN, State::CLOSING))
        && !_errorQueued) {
        _errorQueued = true;
        queueToUIThread(WsMessage::kError);
    }
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* user, void* in, ssize_t len)
{
    (void)user;
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        log("WebSocket: connection to %s failed: %s", _host.c_str(),
            in && len > 0 ? std::string(static_cast<const char*>(in), size_t(len)).c_str() : "no reason given");
        reportFailure();
        _wsInstance = nullptr;
        _established = false;
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        if (changeState(State::CONNECTING, State::OPEN)) {
            _established = true;
            lws_callback_on_writable(wsi);
            queueToUIThread(WsMessage::kOpen);
        }
        break;
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLIENT_CLOSED:
        _wsHelper->quitSubThread();
        _wsInstance = nullptr;
        _established = false;
        // Closed by the server or the library: a close notice; before the
        // handshake was done it is a failure, and the error comes first.
        if (changeState(State::OPEN, State::CLOSED))
            queueToUIThread(WsMessage::kClose);
        else
            reportFailure();
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == _wsInstance) {
            _wsInstance = nullptr;
            _established = false;
        }
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        if (in && len > 0)
            receive(wsi, static_cast<const char*>(in), static_cast<size_t>(len));
        if (_receiveRefused)
            return -1;
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (_closeRequested) {
            // The library sends the Close frame with this status, then awaits the answer.
            lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
            return -1;
        }
        if (getReadyState() == State::OPEN)
            writeNextFragment(wsi);
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // A wake-up from the main thread: new messages to send, or close().
        if (_wsInstance && getReadyState() == State::OPEN && _wsHelper->hasMessageForSubThread())
            lws_callback_on_writable(_wsInstance);
        break;
    default:
        break;
    }
    return 0;
}

void WebSocket::receive(lws* wsi, const char* in, size_t len)
{
    if (_receiveRefused)
        return;
    // The library knows the frame's whole length from its header: what has
    // come, this chunk and what is still to come.
    const size_t remaining = lws_remaining_packet_payload(wsi);
    const size_t cap = static_cast<size_t>(kMaxFrameSize);
    const size_t have = static_cast<size_t>(_currentDataLen);
    if (len > cap - have || remaining > cap - have - len) {
        log("WebSocket: a frame from %s exceeds %zd bytes; the connection is closed", _host.c_str(), kMaxFrameSize);
        freeReceiveBuffer();
        _receiveRefused = true;
        reportFailure();
        return;
    }
    // Room for the whole frame and a text's closing 0 at its first chunk;
    // should more come than announced, the buffer doubles (up to the cap).
    const size_t needed = have + len + remaining + 1;
    const size_t capacity = static_cast<size_t>(_currentDataCapacity);
    if (needed > capacity) {
        const size_t doubled = capacity * 2 < cap + 1 ? capacity * 2 : cap + 1;
        const size_t size = needed > doubled ? needed : doubled;
        char* grown = new (std::nothrow) char[size];
        if (!grown) {
            log("WebSocket: no memory for a frame of %zu bytes from %s; the connection is closed", needed - 1,
                _host.c_str());
            freeReceiveBuffer();
            _receiveRefused = true;
            reportFailure();
            return;
        }
        if (have)
            std::memcpy(grown, _currentData, have);
        delete[] _currentData;
        _currentData = grown;
        _currentDataCapacity = static_cast<ssize_t>(size);
    }
    std::memcpy(_currentData + have, in, len);
    _currentDataLen += static_cast<ssize_t>(len);

    _pendingFrameDataLen = static_cast<ssize_t>(remaining);
    if (_pendingFrameDataLen > 0)
        return;

    // The frame is whole: its buffer becomes the message's bytes.
    auto* data = new Data();
    data->bytes = _currentData;
    data->len = _currentDataLen;
    data->isBinary = lws_frame_is_binary(wsi) != 0;
    if (!data->isBinary)
        data->bytes[data->len] = '\0';
    _currentData = nullptr;
    _currentDataLen = 0;
    _currentDataCapacity = 0;
    queueToUIThread(WsMessage::kMessage, data);
}

void WebSocket::freeReceiveBuffer()
{
    delete[] _currentData;
    _currentData = nullptr;
    _currentDataLen = 0;
    _currentDataCapacity = 0;
    _pendingFrameDataLen = 0;
}

void WebSocket::writeNextFragment(lws* wsi)
{
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(_wsHelper->subThreadMutex());
        std::list<WsMessage*>& queue = _wsHelper->subThreadQueue();
        if (!queue.empty()) {
            WsMessage* msg = queue.front();
            auto* data = static_cast<Data*>(msg->obj);
            const ssize_t remaining = data->len - data->issued;
            const ssize_t n = remaining < kFragmentSize ? remaining : kFragmentSize;
            auto* frame = new unsigned char[LWS_PRE + static_cast<size_t>(n) + 1];
            if (n)
                std::memcpy(frame + LWS_PRE, data->bytes + data->issued, static_cast<size_t>(n));
            int type;
            if (data->issued == 0) {
                type = msg->what == WsMessage::kSendString ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                if (data->len > kFragmentSize)
                    type |= LWS_WRITE_NO_FIN;
            } else {
                type = LWS_WRITE_CONTINUATION;
                if (n < remaining)
                    type |= LWS_WRITE_NO_FIN;
            }
            const int written = lws_write(wsi, frame + LWS_PRE, static_cast<size_t>(n),
                                          static_cast<lws_write_protocol>(type));
            delete[] frame;
            if (written >= 0) {
                if (n < remaining) {
                    data->issued += n;
                } else {
                    queue.pop_front();
                    delete[] data->bytes;
                    delete data;
                    delete msg;
                }
            }
            more = !queue.empty();
        }
    }
    // One write a writable callback, as the library asks; the next fragment
    // or message goes at the next one.
    if (more)
        lws_callback_on_writable(wsi);
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* msg)
{
    switch (msg->what) {
    case WsMessage::kOpen:
        if (_delegate)
            _delegate->onOpen(this);
        break;
    case WsMessage::kMessage: {
        auto* data = static_cast<Data*>(msg->obj);
        msg->obj = nullptr;
        if (_delegate)
            _delegate->onMessage(this, *data);
        delete[] data->bytes;
        delete data;
        break;
    }
    case WsMessage::kError:
        if (_delegate)
            _delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        break;
    case WsMessage::kClose:
        if (_wsHelper)
            _wsHelper->joinSubThread();
        // After an error too the socket ends closed.
        setState(State::CLOSED);
        if (_delegate)
            _delegate->onClose(this);
        break;
    default:
        break;
    }
}

} // namespace network
} // namespace kite
