#pragma once
// One HTTP or HTTPS request of the scripts, on the platform's HTTP transport
// (kite::network::HttpAsynConnection): the transfer runs on a detached thread;
// a per-frame update on the main thread reports progress and then exactly one
// final event to the Lua listener, through the call the Lua layer installs.

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/base/Ref.h"

namespace kite {
namespace network {
class HttpAsynConnection;
}

namespace extra {

enum
{
    kKTHTTPRequestMethodGET = 0,
    kKTHTTPRequestMethodPOST = 1,
    kKTHTTPRequestAcceptEncodingIdentity = 0,
    kKTHTTPRequestAcceptEncodingGzip = 1,
    kKTHTTPRequestAcceptEncodingDeflate = 2,
    kKTHTTPRequestStateIdle = 0,
    kKTHTTPRequestStateCleared = 1,
    kKTHTTPRequestStateInProgress = 2,
    kKTHTTPRequestStateCompleted = 3,
    kKTHTTPRequestStateCancelled = 4,
    kKTHTTPRequestStateFailed = 5,
};

class HTTPRequest : public Ref
{
public:
    static HTTPRequest* createWithUrlLua(int listener, const char* url, int method);
    ~HTTPRequest() override;

    bool initWithUrl(const char* url, int method);
    void setRequestUrl(const char* url);
    std::string getRequestUrl() const { return _url; }
    // The header line, the cookie and a form part's content type become
    // header text: one holding CR or LF is refused (false, logged, nothing
    // set), so that no text a script passes can add a header line of its own.
    bool addRequestHeader(const char* header);
    void addPOSTValue(const char* key, const char* value);
    void setPOSTData(const char* data, size_t length);
    bool addFormFile(const char* name, const char* filePath, const char* contentType);
    void addFormContents(const char* name, const char* value);
    bool setCookieString(const char* cookie);
    std::string getCookieString() const { return _cookies; }
    void setAcceptEncoding(int encoding);
    void setTimeout(int seconds);
    // The most body bytes the response may bring (counted decoded); one that
    // announces or delivers more fails the request with error 63 ("Maximum
    // file size exceeded"). 0 or less restores the default, 64 MiB.
    void setMaxResponseSize(int64_t bytes);
    int64_t getMaxResponseSize() const { return _maxResponseSize; }

    // False, with nothing started, for a second start or one after cleanup.
    bool start();
    void cancel();

    int getState() const { return _state.load(std::memory_order_acquire); }
    int getResponseStatusCode() const { return _responseCode; }
    std::string getResponseHeadersString() const;
    std::string getResponseString() const;
    // The response is read only once its transfer is over: while the
    // transfer thread runs it grows the buffer, so these give nothing then.
    const char* getResponseData() const { return transferRunning() ? nullptr : _responseBuffer; }
    // The length as an int, saturated at INT_MAX; getResponseDataSize is the
    // whole length.
    int getResponseDataLength() const
    {
        const size_t size = getResponseDataSize();
        return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    }
    size_t getResponseDataSize() const { return transferRunning() ? 0 : _responseDataLength; }
    int getErrorCode() const { return _errorCode; }
    std::string getErrorMessage() const { return _errorMessage; }
    // Bytes written; 0 when the file cannot be opened.
    size_t saveResponseData(const char* path);

    virtual void update(float dt);
    void checkCURLState(float dt);
    void cleanup();

    int getListener() const { return _listener; }

    // What a request hands its script listener: the event's name
    // ("progress", "completed", "cancelled", "failed"), for "progress" the
    // download total and the bytes so far, and the request.
    struct ListenerEvent
    {
        const char* name;
        bool hasProgress;
        double total;
        double downloaded;
        HTTPRequest* request;
    };
    // Delivers an event to a listener (a script handler id). The game's Lua
    // layer installs it with the scripts' class; until then events go nowhere.
    using ListenerCall = void (*)(int listener, const ListenerEvent& event);
    static void setListenerCall(ListenerCall call);

private:
    explicit HTTPRequest(int listener);

    static void requestCURL(HTTPRequest* request);
    void onRequest();
    void onWriteData(const char* bytes, size_t length);
    void onWriteHeader(const char* bytes, size_t length);
    bool onProgress(double dltotal, double dlnow, double ultotal, double ulnow);
    void callListener(const char* name);

    std::string _url;
    int _listener;
    std::atomic<int> _curlState;
    // The transfer and its multipart form, made by initWithUrl and gone when
    // the transfer ends.
    std::unique_ptr<network::HttpAsynConnection> _connection;
    std::atomic<int> _state;
    int _errorCode;
    std::string _errorMessage;
    std::map<std::string, std::string> _postFields;
    std::vector<std::string> _headers;
    std::string _postData;
    bool _hasPostData;
    bool transferRunning() const { return _curlState.load(std::memory_order_acquire) == 1; }

    std::vector<std::string> _responseHeaders;
    char* _responseBuffer;
    size_t _responseDataLength;
    size_t _responseBufferCapacity;
    int _responseCode;
    std::string _cookies;
    int64_t _maxResponseSize;
    std::atomic<double> _dltotal;
    std::atomic<double> _dlnow;
    std::atomic<double> _ultotal;
    std::atomic<double> _ulnow;
};

} // namespace extra
} // namespace kite
