// The HTTP transport over libcurl: one easy handle an exchange, a multi
// handle a group. The result codes are libcurl's, unchanged.

#include <curl/curl.h>

#include <mutex>

#include "kite/base/Log.h"
#include "kite/platform/HttpAsynConnection.h"

namespace kite {
namespace network {

// perform() and Group::run() hand libcurl's numbers out as plain int, and both errorText functions
// cast them back, so a libcurl whose numbers differ stops the build here.
static_assert(HttpAsynConnection::kOk == CURLE_OK, "result codes are libcurl's");
static_assert(HttpAsynConnection::kFailedInit == CURLE_FAILED_INIT, "result codes are libcurl's");
static_assert(HttpAsynConnection::kWriteError == CURLE_WRITE_ERROR, "result codes are libcurl's");
static_assert(HttpAsynConnection::kOutOfMemory == CURLE_OUT_OF_MEMORY, "result codes are libcurl's");
static_assert(HttpAsynConnection::kFileSizeExceeded == CURLE_FILESIZE_EXCEEDED, "result codes are libcurl's");
static_assert(HttpAsynConnection::Group::kGroupOk == CURLM_OK, "group codes are libcurl's");

// What libcurl holds for one connection. libcurl keeps headerList and form by pointer, not by
// copy, so both must stay alive as long as a transfer on curl may read them.
struct HttpAsynConnection::Handle
{
    CURL* curl = nullptr;
    curl_slist* headerList = nullptr;
    curl_mime* form = nullptr;
    char errorBuffer[CURL_ERROR_SIZE];

    // A new named part of the form, which is made with its first part.
    curl_mimepart* addFormPart(const std::string& name)
    {
        if (!form)
            form = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(form);
        // libcurl copies the name, so the caller's string need not outlive the call.
        curl_mime_name(part, name.c_str());
        return part;
    }

    // The callbacks libcurl makes during a transfer, handed to the connection.
    static size_t writeBody(char* bytes, size_t size, size_t count, void* self)
    {
        // Returning a count other than the one delivered makes libcurl end the transfer with
        // CURLE_WRITE_ERROR; that is how a false from receiveBody stops a download.
        const size_t length = size * count;
        return static_cast<HttpAsynConnection*>(self)->receiveBody(bytes, length) ? length : 0;
    }
    // libcurl calls this once for each complete header line, the status line included, and again
    // for the headers of each response in a redirect chain. The full length is returned whatever
    // the connection makes of the line, so a header does not end the transfer.
    static size_t writeHeader(char* bytes, size_t size, size_t count, void* self)
    {
        const size_t length = size * count;
        static_cast<HttpAsynConnection*>(self)->receiveHeaderLine(bytes, length);
        return length;
    }
    // The result is inverted for libcurl: true from reportProgress becomes 0 (go on), false
    // becomes 1, which ends the transfer with CURLE_ABORTED_BY_CALLBACK. A total is 0 while its
    // size is unknown.
    static int progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
    {
        return static_cast<HttpAsynConnection*>(self)->reportProgress(double(dltotal), double(dlnow), double(ultotal),
                                                                      double(ulnow))
            ? 0
            : 1;
    }
};

namespace {

// libcurl's global set-up is not thread-safe: it runs once, before the first
// handle, whichever thread makes it.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

// Lets a caller run the global set-up at a moment it chooses; the constructors then find it done.
void HttpAsynConnection::prepare()
{
    initCurlOnce();
}

HttpAsynConnection::HttpAsynConnection()
    : _handle(nullptr)
    , _pinnedMissing(false)
    , _responseCode(0)
    , _resultCode(0)
    , _finish(false)
    , _maxBodySize(0)
    , _bodyBytes(0)
    , _abortCode(kOk)
{
    // When no easy handle can be made, _handle stays null. The setters test for that and skip
    // their libcurl call.
    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        log("HttpAsynConnection: libcurl could not make a handle");
        return;
    }
    _handle = new Handle();
    _handle->curl = curl;
    // Keeps libcurl from using signals for its timeouts, which is needed where transfers run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets have a list of their own: a Location header naming a file: or ftp: address
    // ends the transfer instead of being followed.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks for the host name to match the certificate; the line above asks for the chain to lead
    // to a known anchor. Both are needed to know the server.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Handle::writeBody);
    // libcurl keeps this raw pointer for the callbacks, so the connection must stay at its address
    // while the handle lives.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Handle::writeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Handle::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default in libcurl; without this line Handle::progress would not
    // run and reportProgress could not stop a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // Every encoding libcurl can decode is offered and decoded, also one a
    // server sends unasked: a body always arrives as its plain bytes. An
    // Accept-Encoding field of the caller's own is sent in place of the offer.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
}

HttpAsynConnection::~HttpAsynConnection()
{
    if (!_handle)
        return;
    // The form goes after the handle that may still point at it.
    curl_easy_cleanup(_handle->curl);
    curl_slist_free_all(_handle->headerList);
    curl_mime_free(_handle->form);
    delete _handle;
}

void HttpAsynConnection::setSrcURL(const std::string& url)
{
    _srcURL = url;
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_URL, _srcURL.c_str());
}

// GET and POST have options of their own, matched in upper case; another name just replaces the
// word on the request line. An empty name leaves the method as it is.
void HttpAsynConnection::setMethod(const std::string& method)
{
    if (!_handle || method.empty())
        return;
    CURL* curl = _handle->curl;
    if (method == "GET")
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    else if (method == "POST")
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
    else
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // PUT takes two options: CUSTOMREQUEST above puts the word PUT on the request line, and POST
    // makes libcurl send the body given by setBody().
    if (method == "PUT")
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
}

// Replaces the whole list of an earlier call. {"X-A", "1"} is sent as "X-A:1", while {"X-A", ""}
// is handed over as "X-A;". No headers gives a null list, which takes the custom fields off the
// handle.
void HttpAsynConnection::applyHeaders(const std::vector<Header>& headers)
{
    if (!_handle)
        return;
    curl_slist_free_all(_handle->headerList);
    _handle->headerList = nullptr;
    for (const Header& header : headers) {
        // "Name;" is libcurl's form of a field with an empty value; "Name:"
        // would remove the field instead.
        const std::string line = header.second.empty() ? header.first + ";" : header.first + ":" + header.second;
        _handle->headerList = curl_slist_append(_handle->headerList, line.c_str());
    }
    curl_easy_setopt(_handle->curl, CURLOPT_HTTPHEADER, _handle->headerList);
}

// POSTFIELDS is not copied: libcurl reads straight from _body, which must not change until the
// transfer is over. The explicit size lets the body contain zero bytes. Setting POSTFIELDS also
// turns the request into a POST, so a setMethod("GET") made before this call loses its effect.
void HttpAsynConnection::setBody(const char* bytes, size_t length)
{
    _body.assign(bytes, length);
    if (!_handle)
        return;
    curl_easy_setopt(_handle->curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_body.size()));
    curl_easy_setopt(_handle->curl, CURLOPT_POSTFIELDS, _body.data());
}

// Whole seconds. A total of 0 means no limit, while a connect time of 0 means libcurl's default.
void HttpAsynConnection::setTimeouts(long connectSeconds, long totalSeconds)
{
    if (!_handle)
        return;
    curl_easy_setopt(_handle->curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(_handle->curl, CURLOPT_TIMEOUT, totalSeconds);
}

void HttpAsynConnection::setMaxBodySize(int64_t bytes)
{
    // Zero or less means no bound: -5 is stored as 0, which libcurl also reads as no limit.
    _maxBodySize = bytes > 0 ? bytes : 0;
    // libcurl refuses an announced length over the bound before any body
    // arrives; receiveBody counts what arrives, decoded, for the rest.
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_maxBodySize));
}

// With the limit at 1 byte a second, a transfer that stays slower than that for the given seconds
// ends with CURLE_OPERATION_TIMEDOUT. 0 seconds turns the check off.
void HttpAsynConnection::setStallTimeout(long seconds)
{
    if (!_handle)
        return;
    curl_easy_setopt(_handle->curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(_handle->curl, CURLOPT_LOW_SPEED_TIME, seconds);
}

// Overrides the constructor's 20 redirects. A most of 0 refuses the first redirect, -1 sets no
// limit.
void HttpAsynConnection::setRedirects(bool follow, long most)
{
    if (!_handle)
        return;
    curl_easy_setopt(_handle->curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(_handle->curl, CURLOPT_MAXREDIRS, most);
}

// When on, a status of 400 or above makes perform() return CURLE_HTTP_RETURNED_ERROR before it
// stores _responseCode; receivedStatus() still gives the status.
void HttpAsynConnection::setFailOnHttpError(bool fail)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_FAILONERROR, fail ? 1L : 0L);
}

// An offset of 1000 asks the server for "bytes=1000-", so the body that arrives starts at byte
// 1000.
void HttpAsynConnection::setResumeFrom(int64_t offset)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(offset));
}

void HttpAsynConnection::setNoBody()
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_NOBODY, 1L);
}

// The range goes without its unit: "0-499" asks for the first 500 bytes.
void HttpAsynConnection::setRange(const std::string& range)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_RANGE, range.c_str());
}

void HttpAsynConnection::setUserAgent(const std::string& agent)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_USERAGENT, agent.c_str());
}

void HttpAsynConnection::setAcceptEncoding(const std::string& encoding)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_ACCEPT_ENCODING, encoding.c_str());
}

// Naming a file also switches on libcurl's cookie engine, from which getCookieList() reads. The
// file is only read, not written.
void HttpAsynConnection::setCookieFile(const std::string& path)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_COOKIEFILE, path.c_str());
}

void HttpAsynConnection::setCookie(const std::string& cookies)
{
    if (_handle)
        curl_easy_setopt(_handle->curl, CURLOPT_COOKIE, cookies.c_str());
}

// False means the file could not be read now, but the part stays in the form. The content is read
// during the transfer, so the file must still be there then.
bool HttpAsynConnection::addFormFile(const std::string& name, const std::string& path, const std::string& contentType)
{
    if (!_handle)
        return false;
    curl_mimepart* part = _handle->addFormPart(name);
    const bool readable = curl_mime_filedata(part, path.c_str()) == CURLE_OK;
    curl_mime_type(part, contentType.c_str());
    return readable;
}

void HttpAsynConnection::addFormText(const std::string& name, const std::string& value)
{
    if (_handle)
        curl_mime_data(_handle->addFormPart(name), value.c_str(), CURL_ZERO_TERMINATED);
}

// Runs the exchange on the calling thread until it ends. detail is written only on failure;
// _responseCode and _effectiveURL are stored only on success.
int HttpAsynConnection::perform(std::string* detail)
{
    CURL* curl = _handle->curl;
    if (_pinnedMissing) {
        // No anchor at all: nothing chains, every HTTPS server is refused.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAINFO, "/nonexistent/kite-no-anchor.pem");
    } else if (!_pinnedPem.empty()) {
        curl_blob blob;
        blob.data = const_cast<char*>(_pinnedPem.data());
        blob.len = _pinnedPem.size();
        // libcurl takes its own copy, since blob is gone when this branch ends.
        blob.flags = CURL_BLOB_COPY;
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        // Clears the default bundle and folder, so the pinned certificates are the only anchors.
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    // The form, when there is one, is the body: set last, it wins over POSTFIELDS.
    if (_handle->form)
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, _handle->form);
    // libcurl may fail without writing a message; emptying the buffer keeps the text of an earlier
    // transfer out of detail.
    _handle->errorBuffer[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, _handle->errorBuffer);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK) {
        *detail = _handle->errorBuffer;
        return result;
    }
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    _responseCode = code;
    char* effective = nullptr;
    // The string belongs to the handle, so it is copied at once. After redirects it is the last
    // address fetched.
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    _effectiveURL = effective ? effective : _srcURL;
    return CURLE_OK;
}

// Asks the handle rather than _responseCode, so it also works after a failed transfer. 0 means no
// status arrived.
long HttpAsynConnection::receivedStatus() const
{
    long code = 0;
    if (_handle)
        curl_easy_getinfo(_handle->curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// Each line is one cookie in the tab-separated Netscape file format. The list libcurl hands out is
// the caller's to free, and freeing a null list does nothing.
std::vector<std::string> HttpAsynConnection::getCookieList() const
{
    std::vector<std::string> lines;
    curl_slist* cookies = nullptr;
    if (_handle && curl_easy_getinfo(_handle->curl, CURLINFO_COOKIELIST, &cookies) == CURLE_OK)
        for (curl_slist* line = cookies; line; line = line->next)
            lines.emplace_back(line->data);
    curl_slist_free_all(cookies);
    return lines;
}

const char* HttpAsynConnection::errorText(int resultCode)
{
    return curl_easy_strerror(static_cast<CURLcode>(resultCode));
}

// "a b&c" becomes "a%20b%26c". The result is copied because libcurl's string must go back through
// curl_free.
std::string HttpAsynConnection::escape(const std::string& text)
{
    // libcurl ignores the handle here.
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = escaped ? escaped : "";
    curl_free(escaped);
    return result;
}

// Seconds since 1970 in UTC: "Thu, 01 Jan 1970 00:01:00 GMT" gives 60. Text that is no date gives
// -1.
long long HttpAsynConnection::parseDate(const std::string& text)
{
    return static_cast<long long>(curl_getdate(text.c_str(), nullptr));
}

// The connections are borrowed, not owned. They are listed because a finished transfer is reported
// by its easy handle, and run() has to find the connection it belongs to.
struct HttpAsynConnection::Group::Handle
{
    CURLM* multi = nullptr;
    std::vector<HttpAsynConnection*> connections;
};

namespace {

// The longest one wait for activity lasts before the group looks again.
const int kGroupWaitMilliseconds = 30000;

} // namespace

HttpAsynConnection::Group::Group()
    : _handle(nullptr)
{
    initCurlOnce();
    CURLM* multi = curl_multi_init();
    if (!multi)
        return;
    _handle = new Handle();
    _handle->multi = multi;
}

// Easy handles must leave the multi handle before it is cleaned up. The loop reads each added
// connection, so those must outlive the group.
HttpAsynConnection::Group::~Group()
{
    if (!_handle)
        return;
    for (HttpAsynConnection* connection : _handle->connections)
        curl_multi_remove_handle(_handle->multi, connection->_handle->curl);
    curl_multi_cleanup(_handle->multi);
    delete _handle;
}

int HttpAsynConnection::Group::add(HttpAsynConnection* connection)
{
    if (!_handle)
        return CURLM_BAD_HANDLE;
    // A connection without a handle passes null, which libcurl refuses. Only accepted connections
    // enter the list, so run() and the destructor use their _handle unchecked.
    const CURLMcode added
        = curl_multi_add_handle(_handle->multi, connection->_handle ? connection->_handle->curl : nullptr);
    if (added == CURLM_OK) {
        connection->resetResults();
        _handle->connections.push_back(connection);
    }
    return added;
}

// Blocks until the transfers end or the multi handle fails. The returned code is about the group;
// how each exchange went is in its connection's _resultCode.
int HttpAsynConnection::Group::run()
{
    if (!_handle)
        return CURLM_BAD_HANDLE;
    CURLM* multi = _handle->multi;
    int running = 0;
    CURLMcode code;
    do {
        code = curl_multi_perform(multi, &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    // A multi handle that keeps failing would spin: the run ends, and its
    // unfinished exchanges stay unfinished.
    while (code == CURLM_OK && running > 0) {
        // Returns early when a socket is active or a libcurl timer is due, so 30 seconds is the
        // most it sleeps, not a delay.
        if (curl_multi_wait(multi, nullptr, 0, kGroupWaitMilliseconds, nullptr) != CURLM_OK)
            break;
        do {
            code = curl_multi_perform(multi, &running);
        } while (code == CURLM_CALL_MULTI_PERFORM);
    }
    int queued = 0;
    // A message is valid only until the next read, so its result is taken at once. Connections
    // with no message keep _finish as it was.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        for (HttpAsynConnection* connection : _handle->connections) {
            if (connection->_handle->curl == message->easy_handle) {
                connection->_resultCode = connection->endResult(message->data.result);
                connection->_finish = true;
            }
        }
    }
    return code;
}

// Group codes are a separate series from the connection's: 1 is CURLM_BAD_HANDLE here, but
// CURLE_UNSUPPORTED_PROTOCOL in HttpAsynConnection::errorText.
const char* HttpAsynConnection::Group::errorText(int code)
{
    return curl_multi_strerror(static_cast<CURLMcode>(code));
}

} // namespace network
} // namespace kite
