/*
 * Runs one HTTP transfer on a detached thread and reports it to a script listener from the main
 * thread's frames. Two atomics steer it: _state is the outcome the listener hears, and _curlState
 * is the thread's stage, 0 before start, 1 while running, 2 when done. Settings take effect only
 * at stage 0. start retains the request and launches onRequest, which fills the response fields
 * and then publishes stage 2. Meanwhile update sends progress and one final event, after which
 * checkCURLState drops the reference.
 */
#include "app/reachability/HTTPRequest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kite/director/Director.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/platform/HttpAsynConnection.h"

namespace kite {
namespace extra {

namespace {

using network::HttpAsynConnection;

// Set by the Lua layer with the scripts' class; main thread only.
HTTPRequest::ListenerCall s_httpRequestListenerCall = nullptr;

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// CR and LF would end a header line early; a NUL never reaches here (the
// text is C text and the binding refuses one inside a script string).
bool isHeaderText(const char* text)
{
    return std::strpbrk(orEmpty(text), "\r\n") == nullptr;
}

} // namespace

HTTPRequest* HTTPRequest::createWithUrlLua(int listener, const char* url, int method)
{
    auto* request = new HTTPRequest(listener);
    request->initWithUrl(url, method);
    // The caller gets no reference of its own and must retain the request to keep it; start takes
    // a separate one for the transfer.
    request->autorelease();
    return request;
}

HTTPRequest::HTTPRequest(int listener)
    : _listener(listener)
    , _curlState(0)
    , _state(kKTHTTPRequestStateIdle)
    , _errorCode(0)
    , _hasPostData(false)
    , _responseBuffer(nullptr)
    , _responseDataLength(0)
    , _responseBufferCapacity(0)
    , _responseCode(0)
    , _maxResponseSize(HttpAsynConnection::kDefaultMaxBodySize)
    , _dltotal(0)
    , _dlnow(0)
    , _ultotal(0)
    , _ulnow(0)
{
}

HTTPRequest::~HTTPRequest()
{
    // The reference taken by start is held until stage 2, so a running transfer does not normally
    // meet this destructor and cleanup can free the buffer.
    cleanup();
    if (_listener) {
        // The script engine may already be gone, in which case there is no handler left to remove.
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_listener);
        _listener = 0;
    }
}

bool HTTPRequest::initWithUrl(const char* url, int method)
{
    _connection.reset(new HttpAsynConnection());
    _connection->setSrcURL(orEmpty(url));
    _connection->setUserAgent("libcurl");
    _connection->setCookieFile("");
    _connection->setTimeouts(10, 10);
    _connection->setMaxBodySize(_maxResponseSize);
    if (method == kKTHTTPRequestMethodPOST) {
        _connection->setMethod("POST");
        _connection->setBody("", 0);
    }
    // The callbacks hold a bare this. That works because the request owns the connection and stays
    // retained while the transfer runs.
    _connection->onData = [this](const char* bytes, size_t length) { onWriteData(bytes, length); };
    _connection->onHeaderLine = [this](const char* bytes, size_t length) { onWriteHeader(bytes, length); };
    _connection->onProgress = [this](double dltotal, double dlnow, double ultotal, double ulnow) {
        return onProgress(dltotal, dlnow, ultotal, ulnow);
    };
    return true;
}

void HTTPRequest::setRequestUrl(const char* url)
{
    _url = orEmpty(url);
    if (_connection && _curlState.load() == 0)
        _connection->setSrcURL(_url);
}

// Like the other settings, headers and fields are fixed once the request starts:
// the transfer thread reads them.
bool HTTPRequest::addRequestHeader(const char* header)
{
    if (!isHeaderText(header)) {
        // Only the name is shown: a value may be a credential.
        const std::string line = header;
        log("HTTPRequest: header \"%s\" holds CR or LF and is refused",
            escapeForLog(line.substr(0, line.find(':'))).c_str());
        return false;
    }
    // After the start the header is dropped, yet the answer is still true: false is kept for
    // refused text.
    if (_curlState.load() == 0)
        _headers.push_back(orEmpty(header));
    return true;
}

void HTTPRequest::addPOSTValue(const char* key, const char* value)
{
    // A key added twice keeps only its last value.
    if (_curlState.load() == 0)
        _postFields[orEmpty(key)] = orEmpty(value);
}

void HTTPRequest::setPOSTData(const char* data, size_t length)
{
    // A raw body replaces the fields added so far. Fields added afterwards win, because onRequest
    // builds its body from them just before the transfer.
    _postFields.clear();
    // Length 0 means data is C text to be measured, so binary data with zero bytes needs its
    // length given.
    if (length == 0)
        length = data ? std::strlen(data) : 0;
    if (length == 0 || !_connection || _curlState.load() != 0)
        return;
    _postData.assign(data, length);
    _hasPostData = true;
    _connection->setMethod("POST");
    _connection->setBody(_postData.data(), _postData.size());
}

bool HTTPRequest::addFormFile(const char* name, const char* filePath, const char* contentType)
{
    if (!isHeaderText(contentType)) {
        log("HTTPRequest: content type \"%s\" holds CR or LF and is refused", escapeForLog(orEmpty(contentType)).c_str());
        return false;
    }
    if (!_connection || !_connection->isReady() || _curlState.load() != 0)
        return true;
    // An unreadable file is only logged and the call still returns true; false is kept for a
    // refused content type.
    if (!_connection->addFormFile(orEmpty(name), orEmpty(filePath), contentType ? contentType : "application/octet-stream"))
        log("HTTPRequest: form file \"%s\" cannot be read", escapeForLog(orEmpty(filePath)).c_str());
    return true;
}

void HTTPRequest::addFormContents(const char* name, const char* value)
{
    if (!_connection || !_connection->isReady() || _curlState.load() != 0)
        return;
    _connection->addFormText(orEmpty(name), orEmpty(value));
}

bool HTTPRequest::setCookieString(const char* cookie)
{
    if (!isHeaderText(cookie)) {
        log("HTTPRequest: a cookie holding CR or LF is refused"); // its text may be a credential
        return false;
    }
    // The transfer thread reads it: it changes only while no transfer runs.
    if (_curlState.load() != 0)
        return true;
    if (_connection)
        _connection->setCookie(orEmpty(cookie));
    return true;
}

void HTTPRequest::setAcceptEncoding(int encoding)
{
    if (!_connection || _curlState.load() != 0)
        return;
    // Any value other than gzip or deflate falls back to "identity".
    const char* name = encoding == kKTHTTPRequestAcceptEncodingGzip
        ? "gzip"
        : (encoding == kKTHTTPRequestAcceptEncodingDeflate ? "deflate" : "identity");
    _connection->setAcceptEncoding(name);
}

void HTTPRequest::setTimeout(int seconds)
{
    if (_connection && _curlState.load() == 0)
        _connection->setTimeouts(seconds, seconds);
}

void HTTPRequest::setMaxResponseSize(int64_t bytes)
{
    if (_curlState.load() != 0)
        return;
    _maxResponseSize = bytes > 0 ? bytes : HttpAsynConnection::kDefaultMaxBodySize;
    if (_connection)
        _connection->setMaxBodySize(_maxResponseSize);
}

bool HTTPRequest::start()
{
    // Requiring the idle state also turns away a request that was cancelled before its start or
    // already cleaned up.
    if (_curlState.load() != 0 || !_connection || getState() != kKTHTTPRequestStateIdle)
        return false;
    // Both values are set before the thread exists. Set later, they could overwrite the outcome
    // and the stage 2 of a transfer that ended quickly.
    _state.store(kKTHTTPRequestStateInProgress, std::memory_order_release);
    _curlState.store(1, std::memory_order_release);
    // The thread and the scheduled update use bare pointers, so this reference keeps the request
    // alive for them until checkCURLState releases it.
    retain();
    std::thread(&HTTPRequest::requestCURL, this).detach();
    Director::getInstance()->getScheduler()->schedulePerFrame([this](float dt) { update(dt); }, this, 0, false);
    return true;
}

void HTTPRequest::cancel()
{
    // Only an idle or running request can become cancelled; a finished one keeps its outcome. The
    // transfer itself learns of it through onProgress.
    int expected = kKTHTTPRequestStateIdle;
    if (_state.compare_exchange_strong(expected, kKTHTTPRequestStateCancelled))
        return;
    expected = kKTHTTPRequestStateInProgress;
    _state.compare_exchange_strong(expected, kKTHTTPRequestStateCancelled);
}

void HTTPRequest::requestCURL(HTTPRequest* request)
{
    request->onRequest();
}

void HTTPRequest::onRequest()
{
    // Fields go out in key order, each pair followed by "&": a=1 and b=2 give "a=1&b=2&".
    if (!_postFields.empty() && _connection->isReady()) {
        std::string body;
        for (const auto& field : _postFields)
            body += HttpAsynConnection::escape(field.first) + "="
                + HttpAsynConnection::escape(field.second) + "&";
        _connection->setMethod("POST");
        _connection->setBody(body.data(), body.size());
    }
    std::vector<HttpAsynConnection::Header> headers;
    for (const std::string& line : _headers) {
        const size_t colon = line.find(':');
        // "Accept: text" becomes the name "Accept" and the value " text" with its space kept. A
        // line without a colon becomes a name with an empty value.
        if (colon == std::string::npos)
            headers.emplace_back(line, "");
        else
            headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    _connection->setHeaders(headers);

    const bool answered = _connection->startRequest();
    // Code, cookies and result have to be taken from the connection before the reset below
    // destroys it.
    _responseCode = answered ? static_cast<int>(_connection->getResponseCode()) : 0;
    const std::vector<std::string> cookies = _connection->getCookieList();
    if (!cookies.empty()) {
        std::string text;
        for (const std::string& line : cookies)
            text += line + "\n";
        _cookies = text;
    }
    const int result = _connection->getResultCode();
    _connection.reset();
    _errorCode = result;
    _errorMessage = result == HttpAsynConnection::kOk ? "" : HttpAsynConnection::errorText(result);
    // A cancel already recorded stays: the listener hears "cancelled".
    int expected = kKTHTTPRequestStateInProgress;
    _state.compare_exchange_strong(expected, result == HttpAsynConnection::kOk ? kKTHTTPRequestStateCompleted : kKTHTTPRequestStateFailed,
                                   std::memory_order_acq_rel);
    // This must stay the thread's last access to the request. The release store makes the response
    // fields visible to a reader that sees 2, and from then on the main thread may drop the last
    // reference.
    _curlState.store(2, std::memory_order_release);
}

void HTTPRequest::onWriteData(const char* bytes, size_t length)
{
    // The extra byte is for the closing zero. A first chunk of 40000 bytes needs 40001, so the
    // capacity goes from 32768 to 65536.
    const size_t needed = _responseDataLength + length + 1;
    if (needed > _responseBufferCapacity) {
        // Geometric growth: a large body costs a few copies, not one per 32 KiB.
        size_t capacity = _responseBufferCapacity ? _responseBufferCapacity : 32768;
        // Past half of SIZE_MAX doubling would overflow, so the capacity jumps straight to what is
        // needed.
        while (capacity < needed)
            capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
        // The result is kept apart because a failed realloc leaves the old block valid, and
        // cleanup still has to free it.
        auto* grown = static_cast<char*>(std::realloc(_responseBuffer, capacity));
        if (!grown) {
            // The body cannot be kept whole: the request fails, it does not
            // complete with bytes missing.
            _connection->abortTransfer(HttpAsynConnection::kOutOfMemory);
            return;
        }
        _responseBuffer = grown;
        _responseBufferCapacity = capacity;
    }
    std::memcpy(_responseBuffer + _responseDataLength, bytes, length);
    _responseDataLength += length;
    _responseBuffer[_responseDataLength] = '\0';
}

void HTTPRequest::onWriteHeader(const char* bytes, size_t length)
{
    const std::string line(bytes, length);
    // The line is cut at its first zero byte; without one, find returns npos and the whole line is
    // kept.
    _responseHeaders.push_back(line.substr(0, line.find('\0')));
}

bool HTTPRequest::onProgress(double dltotal, double dlnow, double ultotal, double ulnow)
{
    _dltotal.store(dltotal);
    _dlnow.store(dlnow);
    _ultotal.store(ultotal);
    _ulnow.store(ulnow);
    // Turns false once cancel was recorded, which is how a cancel on the main thread reaches the
    // transfer thread.
    return getState() != kKTHTTPRequestStateCancelled;
}

std::string HTTPRequest::getResponseHeadersString() const
{
    std::string text;
    if (transferRunning())
        return text;
    // Nothing is put between the lines, so any line breaks are those that arrived with them.
    for (const std::string& line : _responseHeaders)
        text += line;
    return text;
}

std::string HTTPRequest::getResponseString() const
{
    // The text ends at the first zero byte of the body; saveResponseData and getResponseDataSize
    // cover the full length.
    return _responseBuffer && !transferRunning() ? std::string(_responseBuffer) : std::string();
}

size_t HTTPRequest::saveResponseData(const char* path)
{
    if (transferRunning())
        return 0;
    FILE* file = std::fopen(orEmpty(path), "wb");
    if (!file) {
        log("HTTPRequest: cannot write \"%s\"", escapeForLog(orEmpty(path)).c_str());
        return 0;
    }
    // An empty response has no buffer to write from; the file is still created and the result is
    // 0.
    const size_t written = _responseDataLength ? std::fwrite(_responseBuffer, 1, _responseDataLength, file) : 0;
    std::fclose(file);
    return written;
}

void HTTPRequest::setListenerCall(ListenerCall call)
{
    s_httpRequestListenerCall = call;
}

void HTTPRequest::callListener(const char* name)
{
    if (!_listener || !s_httpRequestListenerCall)
        return;
    const ListenerEvent event {name, std::strcmp(name, "progress") == 0, _dltotal.load(), _dlnow.load(), this};
    s_httpRequestListenerCall(_listener, event);
}

void HTTPRequest::update(float dt)
{
    (void)dt;
    // The state is read once, so the branch taken and the event name agree even if the thread
    // finishes meanwhile.
    const int state = getState();
    if (state == kKTHTTPRequestStateInProgress) {
        callListener("progress");
        return;
    }
    // A cancelled transfer is reported once its thread has let go of the
    // response fields, which the listener may read.
    if (state == kKTHTTPRequestStateCancelled && _curlState.load(std::memory_order_acquire) == 1)
        return;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Stopping the per-frame update before the final event is what keeps that event from
    // repeating.
    scheduler->unscheduleAllForTarget(this);
    // The reference from start is given back only when checkCURLState gets its own call, so the
    // request outlives the listener call below.
    if (_curlState.load(std::memory_order_acquire) != 0)
        scheduler->schedulePerFrame([this](float delta) { checkCURLState(delta); }, this, 0, false);
    // "unknown" is heard when cleanup cleared a finished request before its outcome was reported.
    const char* name = state == kKTHTTPRequestStateCompleted
        ? "completed"
        : (state == kKTHTTPRequestStateCancelled ? "cancelled"
                                                 : (state == kKTHTTPRequestStateFailed ? "failed" : "unknown"));
    callListener(name);
}

void HTTPRequest::checkCURLState(float dt)
{
    (void)dt;
    if (_curlState.load(std::memory_order_acquire) != 2)
        return;
    // Unscheduling comes first because release may destroy the request.
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    release();
}

void HTTPRequest::cleanup()
{
    // The transfer thread owns the handle and buffers while it runs.
    if (_curlState.load(std::memory_order_acquire) == 1)
        return;
    // Cleared is not idle, so start refuses the request from here on.
    _state.store(kKTHTTPRequestStateCleared, std::memory_order_release);
    _postData.clear();
    std::free(_responseBuffer);
    // Pointer, length and capacity are reset together, so the getters report an empty response
    // instead of reading freed memory.
    _responseBuffer = nullptr;
    _responseDataLength = 0;
    _responseBufferCapacity = 0;
    _connection.reset();
}

} // namespace extra
} // namespace kite
