#include "kite/network/WebSocket.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "kite/base/BaseContext.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/HttpAsynConnection.h"
#include "kite/network/WsMessage.h"
#include "kite/network/WsThreadHelper.h"

namespace kite {
namespace network {

WebSocket::WebSocket()
    : _readyState(static_cast<int>(State::CONNECTING))
    , _port(80)
    , _pendingFrameDataLen(0)
    , _currentDataLen(0)
    , _currentData(nullptr)
    , _currentDataCapacity(0)
    , _wsHelper(nullptr)
    , _delegate(nullptr)
    , _SSLConnection(0)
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
    delete[] _currentData;
}

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols)
{
    if (_wsHelper) {
        log("WebSocket: init called twice");
        return false;
    }
    _delegate = const_cast<Delegate*>(&delegate);
    bool secure = false;
    if (!parseUrl(url, &_host, &_port, &_path, &secure)) {
        log("WebSocket: cannot connect to \"%s\": no host or a bad port",
            HttpAsynConnection::loggableURL(url).c_str());
        // Nothing connects, and the socket ends as every failed one does:
        // error, then close, delivered on the next frames.
        _wsHelper = new WsThreadHelper();
        _wsHelper->_ws = this;
        reportFailure();
        queueToUIThread(WsMessage::kClose);
        return false;
    }
    _SSLConnection = secure ? 1 : 0;

    std::vector<std::string> names;
    if (protocols)
        for (const std::string& name : *protocols)
            if (!name.empty())
                names.push_back(name);
    if (names.empty())
        names.push_back("default-protocol");
    _protocolNames = names;
    _transport = makeWebSocketTransport(*this);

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
    return _protocolNames;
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
    // notice that follows an error) goes on. The network thread ends by
    // itself then (after an error or the server's close; a close() before
    // has waited for it): waited for here too, so that none of it still runs
    // once close() returns, as the socket is destroyed after it.
    const State state = getReadyState();
    if (state == State::CLOSING || state == State::CLOSED) {
        if (_wsHelper)
            _wsHelper->joinSubThread();
        return;
    }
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
    if (_transport)
        _transport->wake();
}

void WebSocket::destroyContext()
{
    _transport->end();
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
    WebSocketTransport::Endpoint endpoint;
    endpoint.host = _host;
    endpoint.port = _port;
    endpoint.path = _path;
    endpoint.secure = _SSLConnection != 0;
    endpoint.certificateFile = _sslFile;
    endpoint.protocols = _protocolNames;
    endpoint.maxFrameLength = static_cast<uint64_t>(kMaxFrameSize);
    if (!_transport->connect(endpoint))
        reportFailure();
}

int WebSocket::onSubThreadLoop()
{
    const State state = getReadyState();
    // After an error: the thread's end destroys the context and queues the close notice.
    if (state == State::CLOSING)
        return 1;
    const bool serving = _transport->isServing();
    if (state == State::CLOSED) {
        // close(): an open connection sends a Close frame at its next writable
        // callback and the library awaits the server's answer; the thread ends
        // when the library reports the connection closed, or at the deadline.
        if (!serving || !_transport->hasConnection() || !_established)
            return 1;
        const auto now = std::chrono::steady_clock::now();
        if (!_closeRequested) {
            _closeRequested = true;
            _closeDeadline = now + std::chrono::milliseconds(kCloseWaitMs);
            _transport->requestWritable();
        } else if (now >= _closeDeadline) {
            return 1;
        }
        // No waiting inside the library, so that the deadline holds.
        _transport->serve(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    if (!serving) {
        // No library context: idle until close().
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 0;
    }
    // Sleeps until traffic, a library timer, or a wake-up from the main thread.
    _transport->serve(true);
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

void WebSocket::onTransportConnectFailed(const char* reason)
{
    log("WebSocket: connection to %s failed: %s", _host.c_str(), reason ? reason : "no reason given");
    reportFailure();
    _established = false;
}

void WebSocket::onTransportOpened()
{
    if (changeState(State::CONNECTING, State::OPEN)) {
        _established = true;
        _transport->requestWritable();
        queueToUIThread(WsMessage::kOpen);
    }
}

void WebSocket::onTransportClosed()
{
    _wsHelper->quitSubThread();
    _established = false;
    // Closed by the server or the library: a close notice; before the
    // handshake was done it is a failure, and the error comes first.
    if (changeState(State::OPEN, State::CLOSED))
        queueToUIThread(WsMessage::kClose);
    else
        reportFailure();
}

void WebSocket::onTransportFailed(const char* reason)
{
    log("WebSocket: %s from %s; the connection is failed", reason, _host.c_str());
    reportFailure();
}

void WebSocket::onTransportGone()
{
    _established = false;
}

bool WebSocket::onTransportReceived(const char* bytes, size_t length, size_t remaining, bool binary)
{
    if (bytes && length > 0)
        receive(bytes, length, remaining, binary);
    return !_receiveRefused;
}

bool WebSocket::onTransportWritable()
{
    if (_closeRequested)
        return false;
    if (getReadyState() == State::OPEN)
        writeNextFragment();
    return true;
}

void WebSocket::onTransportWoken()
{
    // A wake-up from the main thread: new messages to send, or close().
    if (_transport->hasConnection() && getReadyState() == State::OPEN && _wsHelper->hasMessageForSubThread())
        _transport->requestWritable();
}

void WebSocket::receive(const char* in, size_t len, size_t remaining, bool binary)
{
    if (_receiveRefused)
        return;
    // The frame's whole length is known from its header: what has come, this
    // chunk and what is still to come.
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
    data->isBinary = binary;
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

void WebSocket::writeNextFragment()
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
            WebSocketTransport::FrameKind kind = WebSocketTransport::FrameKind::CONTINUATION;
            if (data->issued == 0)
                kind = msg->what == WsMessage::kSendString ? WebSocketTransport::FrameKind::TEXT
                                                           : WebSocketTransport::FrameKind::BINARY;
            // The last fragment ends the message.
            if (_transport->write(data->bytes + data->issued, static_cast<size_t>(n), kind, n == remaining)) {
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
        _transport->requestWritable();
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
