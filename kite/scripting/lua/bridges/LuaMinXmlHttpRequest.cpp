/*
 * Runs a script's HTTP exchanges on the engine's client. open records method and address in a
 * request that serves as a template, send adds body and headers and hands a fresh copy to the
 * client, and the reply comes back through handleResponse, which stores its results before the
 * script's handler is called. Sends are numbered so that late replies can be told from current
 * ones. Each pending exchange holds a reference to the object, which therefore survives a script
 * letting go of it.
 */
#include "kite/scripting/lua/bridges/LuaMinXmlHttpRequest.h"

#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "kite/base/BaseContext.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"
#include "kite/base/ScriptSupport.h"
#include "kite/network/HttpClient.h"
#include "kite/network/HttpRequest.h"
#include "kite/network/HttpResponse.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

namespace kite {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

LuaMinXmlHttpRequest::LuaMinXmlHttpRequest()
    : _dataSize(0)
    , _readyState(UNSENT)
    , _status(0)
    , _responseType(0)
    , _timeout(0)
    , _isAsync(false)
    , _httpRequest(new HttpRequest())
    , _withCredentialsValue(true)
    , _errorFlag(false)
    , _isAborted(false)
    , _opened(false)
    , _sentSerial(0)
    , _abortedSerial(0)
{
}

// Gives back the template request made in the constructor; copies already sent are separate
// objects.
LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest()
{
    _httpRequest->release();
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async)
{
    _url = url;
    _meth = method;
    _opened = true;
    _readyState = OPENED;
    _isAsync = async;
    const std::string json = ".json";
    // An address ending in ".json" selects JSON, so "a.json" does but "a.json?x=1" and a bare
    // ".json" do not. Otherwise the type stays as it was, which keeps one set before open.
    if (url.size() > json.size() && url.compare(url.size() - json.size(), json.size(), json) == 0)
        _responseType = static_cast<int32_t>(ResponseType::JSON);

    // Only the all-lower and all-upper spellings are known: "Post" stays UNKNOWN.
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    if (method == "post" || method == "POST")
        type = HttpRequest::Type::POST;
    else if (method == "get" || method == "GET")
        type = HttpRequest::Type::GET;
    else if (method == "put" || method == "PUT")
        type = HttpRequest::Type::PUT;
    else if (method == "delete" || method == "DELETE")
        type = HttpRequest::Type::DELETE;
    _httpRequest->setRequestType(type);
    _httpRequest->setUrl(url);
    _status = 0;
    _isAborted = false;
}

void LuaMinXmlHttpRequest::setRequestHeader(const char* field, const char* value)
{
    // Setting "a" and then "b" for one name gives "a,b". Names are compared with their case.
    auto found = _requestHeader.find(field);
    if (found != _requestHeader.end())
        found->second += std::string(",") + value;
    else
        _requestHeader[field] = value;
}

void LuaMinXmlHttpRequest::send(const char* data, size_t length)
{
    _errorFlag = false;
    if (!_opened) {
        refuseSendBeforeOpen();
        return;
    }
    if (data && (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT"))
        _httpRequest->setRequestData(data, length);
    _setHttpRequestHeader();
    _sendRequest();
}

// Without open there is no request to send: no transfer starts, and on a later
// frame the reply handling runs as for a failed exchange.
void LuaMinXmlHttpRequest::refuseSendBeforeOpen()
{
    log("XMLHttpRequest: send before open: nothing is sent");
    // Takes a number as a real send does, so an abort before the scheduled function runs silences
    // this reply too.
    const uint64_t serial = ++_sentSerial;
    retain();
    // Released once the reply handling has run, or when a scheduler that
    // ends first drops the function.
    std::shared_ptr<LuaMinXmlHttpRequest> exchange(this, [](LuaMinXmlHttpRequest* request) { request->release(); });
    // Deferred so that the script's handler never runs inside its own call to send.
    BaseContext::current()->getScheduler()->performFunctionInKiteThread([exchange, serial] {
        if (exchange->isReplyDropped(serial))
            return;
        exchange->markExchangeFailed();
        exchange->tellHandler();
    });
}

void LuaMinXmlHttpRequest::abort()
{
    _isAborted = true;
    _readyState = UNSENT;
    _abortedSerial = _sentSerial;
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const
{
    std::string text;
    for (const auto& header : _httpHeader)
        text += header.first + ": " + header.second + "\n";
    return text;
}

const std::string* LuaMinXmlHttpRequest::getResponseHeader(const std::string& name) const
{
    auto found = _httpHeader.find(name);
    // Points into the header map: a later reply with the same header changes the text behind it.
    return found == _httpHeader.end() ? nullptr : &found->second;
}

void LuaMinXmlHttpRequest::_setHttpRequestHeader()
{
    if (_requestHeader.empty())
        return;
    std::vector<std::string> lines;
    for (const auto& header : _requestHeader)
        lines.push_back(header.first + ": " + header.second);
    _httpRequest->setHeaders(lines);
}

void LuaMinXmlHttpRequest::_sendRequest()
{
    // The client reads its request on the exchange's thread while the script
    // may open and send this object again: each exchange gets its own copy.
    auto* request = new (std::nothrow) HttpRequest();
    if (!request)
        return;
    request->setRequestType(_httpRequest->getRequestType());
    request->setUrl(_httpRequest->getUrl());
    if (_httpRequest->getRequestDataSize() > 0)
        request->setRequestData(_httpRequest->getRequestData(), static_cast<size_t>(_httpRequest->getRequestDataSize()));
    request->setHeaders(_httpRequest->getHeaders());
    // Captured by value below, since another send may raise the counter before this reply arrives.
    const uint64_t serial = ++_sentSerial;
    request->setResponseCallback(
        [this, serial](HttpClient* client, HttpResponse* response) { handleResponse(client, response, serial); });
    // The callback holds a bare this. This reference keeps it valid, and handleResponse gives it
    // back on each of its paths.
    retain();
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
}

void LuaMinXmlHttpRequest::_gotHeader(std::string header)
{
    // Splits at the first colon only, so a value may contain colons itself. A repeated header
    // keeps its last value.
    const size_t colon = header.find(':');
    if (colon != std::string::npos) {
        std::string value = header.substr(colon + 1);
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        _httpHeader[header.substr(0, colon)] = value;
        return;
    }
    // A line without a colon is tried as the status line: "HTTP/1.1 404 Not Found" sets the status
    // text to "404 Not Found". A blank line yields no words and changes nothing.
    std::istringstream words(header);
    std::string word;
    while (words >> word) {
        if (word.find("HTTP") == std::string::npos)
            continue;
        std::string code;
        std::string rest;
        words >> code;
        std::getline(words, rest);
        const size_t start = rest.find_first_not_of(' ');
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        _statusText = code + " " + rest;
        return;
    }
}

void LuaMinXmlHttpRequest::handleResponse(HttpClient* client, HttpResponse* response, uint64_t serial)
{
    (void)client;
    // A dropped reply leaves the stored results alone and calls no handler, but still has to give
    // back the exchange's reference.
    if (isReplyDropped(serial)) {
        release();
        return;
    }
    if (response->isSucceed()) {
        const std::vector<char>& headerText = *response->getResponseHeader();
        std::string line;
        for (char c : headerText) {
            if (c == '\n') {
                _gotHeader(line);
                line.clear();
            } else {
                line += c;
            }
        }
        // The last line may lack a newline; when the text ends with one, this passes an empty
        // line, which has no effect.
        _gotHeader(line);
        // Only code 200 stores a body and reaches DONE. After a 404 the status reads 0 and the
        // ready state is unchanged, while the status text parsed above still carries the code.
        if (response->getResponseCode() == 200) {
            _readyState = DONE;
            _status = 200;
            const std::vector<char>& body = *response->getResponseData();
            _data.assign(body.begin(), body.end());
            _dataSize = body.size();
        } else {
            _status = 0;
        }
    } else {
        markExchangeFailed();
    }
    // Called after all results are stored, because the handler may read them or open and send this
    // object again.
    tellHandler();
    // May destroy this object, and its handlers with it.
    release();
}

bool LuaMinXmlHttpRequest::isReplyDropped(uint64_t serial) const
{
    // Both tests are needed, as open clears the flag but not the number. With two sends, an abort,
    // an open and a third send, _abortedSerial is 2: replies 1 and 2 are dropped and 3 is
    // delivered.
    return _isAborted || serial <= _abortedSerial;
}

void LuaMinXmlHttpRequest::markExchangeFailed()
{
    // Leaves the ready state and any earlier body as they are, so the error flag is what marks the
    // failure.
    _errorFlag = true;
    _status = 0;
    _statusText.clear();
}

void LuaMinXmlHttpRequest::tellHandler()
{
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(
        this, ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Handler 0 means none is registered; the reply's results then stay readable through the
    // getters.
    if (handler && engine) {
        ScriptCommonData data(handler, "");
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    }
}

} // namespace kite
