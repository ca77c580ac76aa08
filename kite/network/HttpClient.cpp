#include "kite/network/HttpClient.h"

#include <strings.h>

#include <new>
#include <thread>

#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"
#include "kite/network/HttpCookie.h"
#include "kite/network/HttpRequest.h"
#include "kite/network/HttpResponse.h"
#include "kite/platform/HttpAsynConnection.h"

namespace kite {
namespace network {

namespace {

HttpClient* s_pHttpClient = nullptr;
std::string s_cookieFilename;
std::string s_sslCaFilename;
HttpCookie* s_cookie = nullptr;

// What an exchange reads of the client's settings, taken on the main thread
// when it starts, so that the request thread shares nothing that changes.
struct ExchangeSettings
{
    int timeout;
    int totalTimeout;
    int64_t maxBodySize;
    HttpCookie* cookies; // null when the store is off
    std::string caFile;
};

ExchangeSettings currentSettings(const HttpClient* client)
{
    return {client->getTimeoutForConnect(), client->getTimeoutForTotal(), client->getMaxResponseSize(),
            s_cookieFilename.empty() ? nullptr : s_cookie, s_sslCaFilename};
}

const char* methodText(HttpRequest::Type type)
{
    switch (type) {
    case HttpRequest::Type::GET:
        return "GET";
    case HttpRequest::Type::POST:
        return "POST";
    case HttpRequest::Type::PUT:
        return "PUT";
    case HttpRequest::Type::DELETE:
        return "DELETE";
    default:
        return "";
    }
}

} // namespace

// One exchange on the request thread. errorBuffer is unused: libcurl's whole
// text goes into the response.
static void processResponse(HttpResponse* response, char* errorBuffer, const ExchangeSettings& settings)
{
    (void)errorBuffer;
    HttpRequest* request = response->getHttpRequest();
    const HttpRequest::Type type = request->getRequestType();
    HttpAsynConnection connection;
    connection.setSrcURL(request->getUrl());
    connection.setMethod(methodText(type));
    // The connect time-out also ends an exchange that stalls that long, as
    // the platform loader's time-out interval does; a transfer that keeps
    // moving is cut only by the total time-out.
    const int timeout = settings.timeout;
    connection.setTimeouts(timeout, settings.totalTimeout);
    connection.setStallTimeout(timeout);
    connection.setMaxBodySize(settings.maxBodySize);

    std::vector<HttpAsynConnection::Header> headers;
    for (const std::string& line : request->getHeaders()) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            headers.emplace_back(line, line);
        else
            headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    if (type == HttpRequest::Type::PUT)
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    if (settings.cookies) {
        const std::string cookie = settings.cookies->getCookieHeader(request->getUrl());
        if (!cookie.empty())
            headers.emplace_back("Cookie", " " + cookie);
    }
    connection.setHeaders(headers);
    if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT)
        connection.setBody(request->getRequestData(), static_cast<size_t>(request->getRequestDataSize()));
    connection.setSslFile(settings.caFile);

    if (!connection.startRequest()) {
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(connection.getConnError().c_str());
        return;
    }
    response->setResponseCode(connection.getResponseCode());
    std::string headerText = "HTTP/1.1 " + std::to_string(connection.getResponseCode()) + " "
        + connection.getStatusString() + "\n";
    for (const HttpAsynConnection::Header& field : connection.getResponseHeader()) {
        headerText += field.first + ": " + field.second + "\n";
        // Cookies belong to the host that set them: after redirects, the last one.
        if (settings.cookies && strcasecmp(field.first.c_str(), "Set-Cookie") == 0)
            settings.cookies->addSetCookie(connection.getEffectiveURL(), field.second);
    }
    headerText.pop_back();
    response->getResponseHeader()->insert(response->getResponseHeader()->end(), headerText.begin(), headerText.end());
    // The response is new: the connection's body becomes its body, not a copy.
    *response->getResponseData() = connection.takeResponseData();
    response->setSucceed(true);
}

HttpClient* HttpClient::getInstance()
{
    if (!s_pHttpClient)
        s_pHttpClient = new (std::nothrow) HttpClient();
    return s_pHttpClient;
}

void HttpClient::setCookieFileName(const std::string& fileName)
{
    s_cookieFilename = fileName;
    if (fileName.empty())
        return;
    if (!s_cookie)
        s_cookie = new HttpCookie();
    s_cookie->setCookieFileName(fileName);
}

void HttpClient::setSslCaFilename(const std::string& fileName)
{
    s_sslCaFilename = fileName;
}

const std::string& HttpClient::getSslCaFilename()
{
    return s_sslCaFilename;
}

HttpCookie* HttpClient::getCookie()
{
    return s_cookieFilename.empty() ? nullptr : s_cookie;
}

HttpClient::HttpClient()
    : _timeoutForConnect(30)
    , _timeoutForRead(60)
    , _timeoutForTotal(600)
    , _maxResponseSize(HttpAsynConnection::kDefaultMaxBodySize)
{
}

void HttpClient::setMaxResponseSize(int64_t bytes)
{
    _maxResponseSize = bytes > 0 ? bytes : HttpAsynConnection::kDefaultMaxBodySize;
}

HttpClient::~HttpClient()
{
    s_pHttpClient = nullptr;
    if (!s_cookieFilename.empty() && s_cookie)
        s_cookie->writeFile();
}

// The request thread's work: the exchange, then the answer queued for the
// main thread, which calls the request's callback and lets go of everything.
static void exchange(HttpClient* client, HttpRequest* request, HttpResponse* response, Scheduler* scheduler,
                     const ExchangeSettings& settings)
{
    char errorBuffer[256] = {};
    processResponse(response, errorBuffer, settings);
    scheduler->performFunctionInKiteThread([client, request, response, scheduler] {
        if (const HttpRequest::ktHttpRequestCallback& callback = request->getCallback())
            callback(client, response);
        else if (request->getTarget() && request->getSelector())
            (request->getTarget()->*request->getSelector())(client, response);
        response->release();
        request->release();
        scheduler->release();
    });
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (!request)
        return;
    request->retain();
    auto* response = new (std::nothrow) HttpResponse(request);
    if (!response) {
        request->release();
        return;
    }
    // The scheduler and the settings are taken here, on the main thread: the
    // request thread never makes the Director nor reads what the main thread
    // may change, and a Director torn down meanwhile cannot free the
    // scheduler the answer is queued on.
    Scheduler* scheduler = BaseContext::current()->getScheduler();
    scheduler->retain();
    HttpAsynConnection::prepare();
    std::thread(exchange, this, request, response, scheduler, currentSettings(this)).detach();
}

void HttpClient::networkThreadAlone(HttpRequest* request, HttpResponse* response)
{
    Scheduler* scheduler = BaseContext::current()->getScheduler();
    scheduler->retain();
    exchange(this, request, response, scheduler, currentSettings(this));
}

} // namespace network
} // namespace kite
