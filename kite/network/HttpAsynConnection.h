#pragma once
// One HTTP or HTTPS exchange over libcurl, run on the calling thread: the one
// transfer layer of the engine's HTTP client and of the game's HTTPRequest.
// Every handle it makes verifies the server: peer and host checks are on with
// the system CA bundle, or with a pinned certificate as the only trust anchor;
// nothing turns them off. Only http and https are fetched, redirects included.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace kite {
namespace network {

class HttpAsynConnection
{
public:
    using Header = std::pair<std::string, std::string>;

    HttpAsynConnection();
    ~HttpAsynConnection();

    HttpAsynConnection(const HttpAsynConnection&) = delete;
    HttpAsynConnection& operator=(const HttpAsynConnection&) = delete;

    // The libcurl handle, for options of one caller (forms, cookies); null
    // when it could not be made. Verification options must not be changed.
    CURL* handle() const { return _curl; }

    // The URL text fetched and named in log lines.
    void setSrcURL(const std::string& url);
    const std::string& getSrcURL() const { return _srcURL; }
    // A certificate file (PEM or DER) that becomes the only trust anchor;
    // empty means the system's anchors. A missing or unreadable file makes
    // every HTTPS server untrusted.
    void setSslFile(const std::string& path);
    // The method text ("GET", "POST", ...); empty keeps libcurl's default.
    void setMethod(const std::string& method);
    // Header fields sent in order; a later field of the same name replaces
    // an earlier one.
    void setHeaders(const std::vector<Header>& headers);
    // The request body (copied); a POST method sends it.
    void setBody(const char* bytes, size_t length);
    // Seconds to connect and for the whole exchange; 0 means no limit.
    void setTimeouts(long connectSeconds, long totalSeconds);
    // Ends the exchange once no byte has moved for this many seconds.
    void setStallTimeout(long seconds);
    // The most body bytes one response may bring, counted after content
    // decoding; 0 or less means no bound (the default). A response that
    // announces or delivers more ends the exchange with
    // CURLE_FILESIZE_EXCEEDED.
    void setMaxBodySize(int64_t bytes);
    // The bound HttpClient and HTTPRequest put on a body they hold in memory
    // unless told otherwise: 64 MiB.
    static constexpr int64_t kDefaultMaxBodySize = int64_t(64) << 20;

    // Optional hooks, called on the transfer thread. With onData set the body
    // is not collected here; a hook that cannot take its bytes calls
    // abortTransfer. onProgress returning false aborts the transfer.
    std::function<void(const char* bytes, size_t length)> onData;
    std::function<void(const char* line, size_t length)> onHeaderLine;
    std::function<bool(double dltotal, double dlnow, double ultotal, double ulnow)> onProgress;

    // Runs the exchange to its end; true when a response arrived (whatever its
    // status), false when the connection failed (see getConnError).
    bool startRequest();
    // From a hook: ends the exchange, which then fails with this libcurl
    // result code (CURLE_OUT_OF_MEMORY, say).
    void abortTransfer(int resultCode) { _abortCode = resultCode; }

    // Results, valid after startRequest.
    long getResponseCode() const { return _responseCode; }
    const std::string& getStatusString() const { return _statusString; }
    // The URL the final response came from, after redirects.
    const std::string& getEffectiveURL() const { return _effectiveURL; }
    // The header fields of the last response, in the order received.
    const std::vector<Header>& getResponseHeader() const { return _responseHeader; }
    const std::vector<char>& getResponseData() const { return _responseData; }
    // The collected body, moved out: the caller keeps the one copy.
    std::vector<char> takeResponseData() { return std::move(_responseData); }
    // Set when the status is outside 200 to 299: "Bad HTTP Response Code".
    const std::string& getResponseError() const { return _responseError; }
    // libcurl's text of a failed connection; empty when a response arrived.
    const std::string& getConnError() const { return _connError; }
    int getResultCode() const { return _resultCode; }
    bool isFinished() const { return _finish; }

    // The URL as log lines show it: without user information, query or
    // fragment, which may carry credentials or tokens, and escaped.
    static std::string loggableURL(const std::string& url);

    // The reason phrase of a status code ("OK" for 200; "" when unknown).
    static const char* reasonPhrase(long statusCode);

private:
    static size_t writeData(char* bytes, size_t size, size_t count, void* self);
    static size_t writeHeader(char* bytes, size_t size, size_t count, void* self);
    static int progress(void* self, long long dltotal, long long dlnow, long long ultotal, long long ulnow);
    void receiveHeaderLine(const char* bytes, size_t length);

    CURL* _curl;
    curl_slist* _headerList;
    std::string _srcURL;
    std::string _pinnedPem;
    bool _pinnedMissing;
    std::string _body;
    long _responseCode;
    std::string _statusString;
    std::string _effectiveURL;
    std::vector<Header> _responseHeader;
    std::vector<char> _responseData;
    std::string _responseError;
    std::string _connError;
    int _resultCode;
    bool _finish;
    int64_t _maxBodySize;
    uint64_t _bodyBytes;
    int _abortCode;
};

} // namespace network
} // namespace kite
