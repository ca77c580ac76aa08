#pragma once
// One HTTP or HTTPS exchange, run on the calling thread: the HTTP transport of
// the engine's HTTP client, the downloader and the game's HTTPRequest. The
// platform's backend carries it (libcurl in linux/). Every exchange verifies
// the server: peer and host checks are on with the system's anchors, or with
// a pinned certificate as the only trust anchor; nothing turns them off. Only
// http and https are fetched, redirects included.
//
// Result codes and their texts are the backend's own, carried unchanged: the
// scripts and the downloader's errors show them as they are.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace network {

class HttpAsynConnection
{
public:
    using Header = std::pair<std::string, std::string>;

    // The result codes callers compare against (the numbers scripts see).
    static constexpr int kOk = 0;
    static constexpr int kFailedInit = 2;
    static constexpr int kWriteError = 23;
    static constexpr int kOutOfMemory = 27;
    static constexpr int kFileSizeExceeded = 63;

    HttpAsynConnection();
    ~HttpAsynConnection();

    HttpAsynConnection(const HttpAsynConnection&) = delete;
    HttpAsynConnection& operator=(const HttpAsynConnection&) = delete;

    // False when the backend could not make the exchange: the options set
    // then are dropped and startRequest fails with kFailedInit.
    bool isReady() const { return _handle != nullptr; }

    // The URL text fetched and named in log lines.
    void setSrcURL(const std::string& url);
    const std::string& getSrcURL() const { return _srcURL; }
    // A certificate file (PEM or DER) that becomes the only trust anchor;
    // empty means the system's anchors. A missing or unreadable file makes
    // every HTTPS server untrusted.
    void setSslFile(const std::string& path);
    // The method text ("GET", "POST", ...); empty keeps the default (GET).
    void setMethod(const std::string& method);
    // Header fields sent in order; a later field of the same name replaces
    // an earlier one. A field holding CR, LF or NUL is logged and not sent.
    void setHeaders(const std::vector<Header>& headers);
    // The request body (copied); a POST method sends it.
    void setBody(const char* bytes, size_t length);
    // Seconds to connect and for the whole exchange. A connect time-out of 0
    // is the backend's own (300 s), a total of 0 means no limit.
    void setTimeouts(long connectSeconds, long totalSeconds);
    // Ends the exchange once no byte has moved for this many seconds.
    void setStallTimeout(long seconds);
    // The most body bytes one response may bring, counted after content
    // decoding; 0 or less means no bound (the default). A response that
    // announces or delivers more ends the exchange with kFileSizeExceeded.
    void setMaxBodySize(int64_t bytes);
    // The bound HttpClient and HTTPRequest put on a body they hold in memory
    // unless told otherwise: 64 MiB.
    static constexpr int64_t kDefaultMaxBodySize = int64_t(64) << 20;

    // Redirects are followed, at most 20, unless set here.
    void setRedirects(bool follow, long most);
    // A status of 400 or more fails the exchange (code 22) before any body.
    void setFailOnHttpError(bool fail);
    // Asks for the body from this byte on (a continued download).
    void setResumeFrom(int64_t offset);
    // Asks for the header only (HEAD over HTTP).
    void setNoBody();
    // The byte range asked for ("0-").
    void setRange(const std::string& range);
    void setUserAgent(const std::string& agent);
    // Accept-Encoding ("gzip", "deflate", "identity") in place of the offer
    // of every encoding the backend decodes. A body arrives decoded whatever
    // was asked, and a header field of this name set with setHeaders is sent
    // as it stands.
    void setAcceptEncoding(const std::string& encoding);
    // Turns on the cookie store of the exchange, first reading the cookies of
    // this file ("": none). The cookies it holds at the end: getCookieList.
    void setCookieFile(const std::string& path);
    // Cookie header text ("a=b; c=d") sent with the stored cookies.
    void setCookie(const std::string& cookies);
    // Parts of a multipart form, sent as the body in place of setBody's. A
    // file part is read when the exchange runs; false when the file cannot be
    // opened now.
    bool addFormFile(const std::string& name, const std::string& path, const std::string& contentType);
    void addFormText(const std::string& name, const std::string& value);

    // Optional hooks, called on the transfer thread. With onData set the body
    // is not collected here; a hook that cannot take its bytes calls
    // abortTransfer. onProgress returning false aborts the transfer.
    std::function<void(const char* bytes, size_t length)> onData;
    std::function<void(const char* line, size_t length)> onHeaderLine;
    std::function<bool(double dltotal, double dlnow, double ultotal, double ulnow)> onProgress;

    // Runs the exchange to its end; true when a response arrived (whatever its
    // status), false when the connection failed (see getConnError).
    bool startRequest();
    // From a hook: ends the exchange, which then fails with this result code
    // (kOutOfMemory, say).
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
    // The backend's text of a failed connection; empty when a response arrived.
    const std::string& getConnError() const { return _connError; }
    int getResultCode() const { return _resultCode; }
    bool isFinished() const { return _finish; }
    // The status of the response received so far, from a hook or after the
    // exchange however it ended; 0 before one.
    long receivedStatus() const;
    // The cookie store's cookies, one line each in the Netscape format.
    std::vector<std::string> getCookieList() const;

    // The backend's text of a result code ("Maximum file size exceeded").
    static const char* errorText(int resultCode);
    // The HTTP library's one-time global set-up (its TLS library's too), on
    // the calling thread; a connection made first does it itself. Called on
    // the main thread before the first request thread starts, so that the
    // set-up is never under way on a request thread while the process's exit
    // takes it down.
    static void prepare();
    // Text with every byte but ASCII letters, digits and "-._~" as %XX.
    static std::string escape(const std::string& text);
    // Seconds since 1970 of an HTTP date ("Wed, 09 Jun 2021 10:18:14 GMT" and
    // the older forms); -1 when it is none.
    static long long parseDate(const std::string& text);

    // The URL as log lines show it: without user information, query or
    // fragment, which may carry credentials or tokens, and escaped.
    static std::string loggableURL(const std::string& url);

    // The reason phrase of a status code ("OK" for 200; "" when unknown).
    static const char* reasonPhrase(long statusCode);

    // Exchanges run side by side on the calling thread; the connections added
    // outlive the group. Its codes are the backend's too (kGroupOk when none
    // failed).
    class Group
    {
    public:
        static constexpr int kGroupOk = 0;

        Group();
        ~Group();
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;

        bool isReady() const { return _handle != nullptr; }
        // Adds a ready connection; its code.
        int add(HttpAsynConnection* connection);
        // Runs the added exchanges until each has ended or the group itself
        // fails; its code. An exchange that ended is finished (isFinished)
        // with its result code; the others are not.
        int run();
        static const char* errorText(int code);

    private:
        struct Handle;
        Handle* _handle;
    };

private:
    struct Handle;

    // Backend: runs the exchange; its result code, and for a failure any
    // detail the backend gave. On success it sets the response code and the
    // effective URL.
    int perform(std::string* detail);
    // Clears the results of an earlier exchange.
    void resetResults();
    void applyHeaders(const std::vector<Header>& headers);
    // The shared steps of the backend's callbacks.
    bool receiveBody(const char* bytes, size_t length);
    void receiveHeaderLine(const char* bytes, size_t length);
    bool reportProgress(double dltotal, double dlnow, double ultotal, double ulnow);
    // The result of an exchange, the stop a hook asked for taking the place
    // of the backend's failure.
    int endResult(int backendResult) const;

    Handle* _handle;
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
