#pragma once
// The engine's HTTP client: each request runs on a detached thread of its own
// (HttpAsynConnection) and its response reaches the request's callback on the
// main thread through the Director's scheduler, in the order exchanges end.

#include <cstdint>
#include <string>

namespace kite {
namespace network {

class HttpCookie;
class HttpRequest;
class HttpResponse;

class HttpClient
{
public:
    static HttpClient* getInstance();

    // Main thread; returns at once. A null request does nothing.
    void sendImmediate(HttpRequest* request);

    void setTimeoutForConnect(int value) { _timeoutForConnect = value; }
    int getTimeoutForConnect() const { return _timeoutForConnect; }
    // Held for callers; the transfer does not apply it (the connect time-out
    // also bounds a stall, the total time-out the whole exchange).
    void setTimeoutForRead(int value) { _timeoutForRead = value; }
    int getTimeoutForRead() const { return _timeoutForRead; }
    // Seconds allowed for a whole exchange, however steadily it moves; 0
    // means no limit. 600 at start.
    void setTimeoutForTotal(int value) { _timeoutForTotal = value; }
    int getTimeoutForTotal() const { return _timeoutForTotal; }
    // The most body bytes one response may bring (counted decoded); one that
    // announces or delivers more fails the exchange with "Maximum file size
    // exceeded". 0 or less restores the default, 64 MiB.
    void setMaxResponseSize(int64_t bytes);
    int64_t getMaxResponseSize() const { return _maxResponseSize; }

    // Set before the first exchange, if at all. A cookie-file name turns the
    // cookie store on (written when the client goes); a CA-certificate file
    // becomes the only trust anchor of HTTPS servers.
    static void setCookieFileName(const std::string& fileName);
    static void setSslCaFilename(const std::string& fileName);
    // The CA-certificate file set ("" for the system's anchors); the asset
    // managers trust the same anchor. Main thread.
    static const std::string& getSslCaFilename();
    // The store, when a cookie-file name is set; else null.
    static HttpCookie* getCookie();

    void networkThreadAlone(HttpRequest* request, HttpResponse* response);

    virtual ~HttpClient();

private:
    HttpClient();

    int _timeoutForConnect;
    int _timeoutForRead;
    int _timeoutForTotal;
    int64_t _maxResponseSize;
};

} // namespace network
} // namespace kite
