/*
 * Runs one blocking HTTP exchange on a libcurl handle owned by the object. The setters store what
 * libcurl needs and set its options, then startRequest clears the last results, picks the trust
 * anchors and performs the transfer. During that call libcurl re-enters the object through static
 * callbacks, which collect headers and body or pass them to the hooks. A callback that wants to
 * stop records a code in _abortCode, and startRequest puts it in place of libcurl's own error.
 * Setters therefore belong before startRequest, and result getters after it.
 */
#include "kite/network/HttpAsynConnection.h"

#include <curl/curl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

#include "kite/base/Log.h"

namespace kite {
namespace network {

namespace {

// libcurl's global set-up is not thread-safe: it runs once, before the first
// handle, whichever thread makes it.
void initCurlOnce()
{
    // Threads that arrive during the first call wait until it has finished, so none goes on to
    // make a handle too early.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A DER certificate as one PEM block (libcurl reads PEM anchors).
std::string derToPem(const std::string& der)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Each group of 3 bytes becomes 4 characters of 6 bits, with '=' for missing bytes. A single
    // byte 255 gives indexes 63 and 48, hence "/w==".
    for (size_t i = 0; i < der.size(); i += 3) {
        unsigned value = static_cast<unsigned char>(der[i]) << 16;
        if (i + 1 < der.size())
            value |= static_cast<unsigned char>(der[i + 1]) << 8;
        if (i + 2 < der.size())
            value |= static_cast<unsigned char>(der[i + 2]);
        encoded += kAlphabet[(value >> 18) & 63];
        encoded += kAlphabet[(value >> 12) & 63];
        encoded += i + 1 < der.size() ? kAlphabet[(value >> 6) & 63] : '=';
        encoded += i + 2 < der.size() ? kAlphabet[value & 63] : '=';
    }
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    // PEM text is broken at 64 characters: 100 bytes encode to 136 characters, written as lines of
    // 64, 64 and 8.
    for (size_t i = 0; i < encoded.size(); i += 64)
        pem += encoded.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return pem;
}

// The end also loses CR and LF, because libcurl delivers a header line with its terminator. Text
// made only of blanks gives an empty string.
std::string trimHeaderText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

std::string HttpAsynConnection::loggableURL(const std::string& url)
{
    // The query and fragment go first, so a '/' or '@' inside them cannot mislead the searches
    // below.
    std::string shown = url.substr(0, url.find_first_of("?#"));
    const size_t authority = shown.find("://");
    const size_t start = authority == std::string::npos ? 0 : authority + 3;
    const size_t end = shown.find('/', start);
    // The search runs backward from the end of the authority, so an '@' in the path is ignored and
    // user information that itself holds an '@' is removed whole.
    const size_t at = shown.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= start)
        shown.erase(start, at + 1 - start);
    return escapeForLog(shown);
}

HttpAsynConnection::HttpAsynConnection()
    : _curl(nullptr)
    , _headerList(nullptr)
    , _pinnedMissing(false)
    , _responseCode(0)
    , _resultCode(0)
    , _finish(false)
    , _maxBodySize(0)
    , _bodyBytes(0)
    , _abortCode(CURLE_OK)
{
    initCurlOnce();
    _curl = curl_easy_init();
    // The object stays usable without a handle: setters skip their libcurl calls and startRequest
    // fails with CURLE_FAILED_INIT.
    if (!_curl) {
        log("HttpAsynConnection: libcurl could not make a handle");
        return;
    }
    // Keeps libcurl from using signals for its timeouts, which would be unsafe when transfers run
    // on several threads.
    curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(_curl, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl require that the certificate names the host being contacted.
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The callbacks are static and find the object through the pointer registered beside each.
    // That address must stay valid for the life of the handle, which is one reason the class
    // cannot be copied.
    curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &HttpAsynConnection::writeData);
    curl_easy_setopt(_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, &HttpAsynConnection::writeHeader);
    curl_easy_setopt(_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &HttpAsynConnection::progress);
    curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, this);
    // Progress reporting is off by default in libcurl; without this line the progress callback
    // would not run.
    curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
}

HttpAsynConnection::~HttpAsynConnection()
{
    // The handle goes before the header list because it still points at it. Freeing a null list
    // does nothing.
    if (_curl)
        curl_easy_cleanup(_curl);
    curl_slist_free_all(_headerList);
}

void HttpAsynConnection::setSrcURL(const std::string& url)
{
    // The copy serves the log lines, and stands in for the effective URL if libcurl reports none.
    _srcURL = url;
    if (_curl)
        curl_easy_setopt(_curl, CURLOPT_URL, _srcURL.c_str());
}

void HttpAsynConnection::setSslFile(const std::string& path)
{
    // Forgets the previous certificate first, so each call replaces the last one. The choice takes
    // effect in startRequest.
    _pinnedPem.clear();
    _pinnedMissing = false;
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that will not open leaves the stream failed without end of file. This and an empty
    // file are both flagged, so startRequest refuses HTTPS servers instead of using the system
    // anchors.
    if (!in.good() && !in.eof()) {
        _pinnedMissing = true;
    } else if (bytes.empty()) {
        _pinnedMissing = true;
    } else {
        // Only the PEM marker is looked for. Other bytes are wrapped as DER without being parsed,
        // so bad content shows up only when libcurl loads it.
        _pinnedPem = bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos ? bytes : derToPem(bytes);
    }
    if (_pinnedMissing)
        log("HttpAsynConnection: certificate %s cannot be read; no HTTPS server is trusted", path.c_str());
}

void HttpAsynConnection::setMethod(const std::string& method)
{
    if (!_curl || method.empty())
        return;
    if (method == "GET")
        curl_easy_setopt(_curl, CURLOPT_HTTPGET, 1L);
    else if (method == "POST")
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
    else
        curl_easy_setopt(_curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The custom request text changes only the method word; the POST option is what makes libcurl
    // send the body with it.
    if (method == "PUT")
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
}

void HttpAsynConnection::setHeaders(const std::vector<Header>& headers)
{
    // libcurl does not copy the list, so the handle points at freed memory until the last step of
    // this method gives it the new one.
    curl_slist_free_all(_headerList);
    _headerList = nullptr;
    // A later field of the same name replaces an earlier one, in its place.
    std::vector<Header> merged;
    for (const Header& header : headers) {
        bool replaced = false;
        for (Header& kept : merged) {
            // Field names are compared without regard to case. "Accept: a", "X: b", "accept: c"
            // become "Accept: c", "X: b": the first spelling and place stay, the last value wins.
            if (strcasecmp(kept.first.c_str(), header.first.c_str()) == 0) {
                kept.second = header.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            merged.push_back(header);
    }
    for (const Header& header : merged) {
        // "Name;" is libcurl's form of a field with an empty value; "Name:"
        // would remove the field instead.
        const std::string line = header.second.empty() ? header.first + ";" : header.first + ":" + header.second;
        // CR or LF would end the field early, and NUL would cut the C string given to libcurl. The
        // explicit length 3 keeps the NUL in the search set.
        if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            log("HttpAsynConnection: header field \"%s\" holds CR, LF or NUL and is not sent",
                escapeForLog(header.first).c_str());
            continue;
        }
        _headerList = curl_slist_append(_headerList, line.c_str());
    }
    if (_curl)
        curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, _headerList);
}

void HttpAsynConnection::setBody(const char* bytes, size_t length)
{
    // libcurl keeps only a pointer to the body, so _body must stay unchanged until the transfer
    // ends.
    _body.assign(bytes, length);
    if (!_curl)
        return;
    // The explicit size lets the body contain NUL bytes; otherwise libcurl would measure it as a C
    // string.
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_body.size()));
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _body.data());
}

void HttpAsynConnection::setTimeouts(long connectSeconds, long totalSeconds)
{
    if (!_curl)
        return;
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, connectSeconds);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, totalSeconds);
}

void HttpAsynConnection::setMaxBodySize(int64_t bytes)
{
    // Negative bounds become 0, which both libcurl and writeData take as no bound.
    _maxBodySize = bytes > 0 ? bytes : 0;
    // libcurl refuses an announced length over the bound before any body
    // arrives; writeData counts what arrives, decoded, for the rest.
    if (_curl)
        curl_easy_setopt(_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_maxBodySize));
}

void HttpAsynConnection::setStallTimeout(long seconds)
{
    if (!_curl)
        return;
    // libcurl watches speed rather than silence: staying under 1 byte per second for the given
    // time ends the transfer as timed out.
    curl_easy_setopt(_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(_curl, CURLOPT_LOW_SPEED_TIME, seconds);
}

bool HttpAsynConnection::startRequest()
{
    log("Starting to load %s", loggableURL(_srcURL).c_str());
    // Clears what an earlier exchange left, above all _abortCode, which would otherwise make
    // writeData refuse the first bytes.
    _finish = false;
    _responseCode = 0;
    _statusString.clear();
    _responseHeader.clear();
    _responseData.clear();
    _responseError.clear();
    _connError.clear();
    _bodyBytes = 0;
    _abortCode = CURLE_OK;
    if (!_curl) {
        _resultCode = CURLE_FAILED_INIT;
        _connError = curl_easy_strerror(CURLE_FAILED_INIT);
        _finish = true;
        return false;
    }
    if (_pinnedMissing) {
        // No anchor at all: nothing chains, every HTTPS server is refused.
        curl_easy_setopt(_curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(_curl, CURLOPT_CAINFO, "/nonexistent/kite-no-anchor.pem");
    } else if (!_pinnedPem.empty()) {
        curl_blob blob;
        // The blob type wants a non-const pointer. The copy flag makes libcurl take its own copy,
        // so the local struct may go out of scope.
        blob.data = const_cast<char*>(_pinnedPem.data());
        blob.len = _pinnedPem.size();
        blob.flags = CURL_BLOB_COPY;
        // Clears the default certificate directory and file, so the pinned certificate is the only
        // anchor.
        curl_easy_setopt(_curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(_curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(_curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    char errorBuffer[CURL_ERROR_SIZE];
    errorBuffer[0] = '\0';
    curl_easy_setopt(_curl, CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode result = curl_easy_perform(_curl);
    // The buffer lives on this stack frame and the handle outlives it, so it must be detached
    // before returning.
    curl_easy_setopt(_curl, CURLOPT_ERRORBUFFER, nullptr);
    // A stop asked for by writeData or a hook reaches here as a write error.
    if (_abortCode != CURLE_OK && result != CURLE_OK)
        result = static_cast<CURLcode>(_abortCode);
    _resultCode = result;
    _finish = true;
    if (result != CURLE_OK) {
        _connError = curl_easy_strerror(result);
        // Both libcurl's refusal of an announced length and writeData's count end here, with the
        // same text. For other aborts libcurl's detail is left out, since it would describe the
        // write error and not the real cause.
        if (result == CURLE_FILESIZE_EXCEEDED)
            _connError += ": the response body is over " + std::to_string(_maxBodySize) + " bytes";
        else if (errorBuffer[0] && result != static_cast<CURLcode>(_abortCode))
            _connError += std::string(": ") + errorBuffer;
        log("HttpAsynConnection: %s failed: %s", loggableURL(_srcURL).c_str(), escapeForLog(_connError).c_str());
        return false;
    }
    long code = 0;
    curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &code);
    _responseCode = code;
    _statusString = reasonPhrase(code);
    char* effective = nullptr;
    curl_easy_getinfo(_curl, CURLINFO_EFFECTIVE_URL, &effective);
    _effectiveURL = effective ? effective : _srcURL;
    // A 404 still returns true: the exchange worked, and callers learn of the status from
    // _responseError or the code.
    if (code < 200 || code >= 300)
        _responseError = "Bad HTTP Response Code";
    return true;
}

// libcurl stops with a write error when this returns anything but the length it was given.
size_t HttpAsynConnection::writeData(char* bytes, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<HttpAsynConnection*>(self);
    const size_t length = size * count;
    if (connection->_abortCode != CURLE_OK)
        return 0;
    // Counted before delivery, so the chunk that crosses the bound is dropped whole: with a bound
    // of 100, chunks of 60 and 60 deliver only the first.
    connection->_bodyBytes += length;
    if (connection->_maxBodySize > 0 && connection->_bodyBytes > static_cast<uint64_t>(connection->_maxBodySize)) {
        connection->_abortCode = CURLE_FILESIZE_EXCEEDED;
        return 0;
    }
    if (connection->onData) {
        connection->onData(bytes, length);
    } else {
        // An exception must not pass through libcurl's C code, so running out of memory becomes an
        // abort code.
        try {
            connection->_responseData.insert(connection->_responseData.end(), bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            connection->_abortCode = CURLE_OUT_OF_MEMORY;
        }
    }
    // Read again because onData may have called abortTransfer during this chunk.
    return connection->_abortCode == CURLE_OK ? length : 0;
}

size_t HttpAsynConnection::writeHeader(char* bytes, size_t size, size_t count, void* self)
{
    auto* connection = static_cast<HttpAsynConnection*>(self);
    const size_t length = size * count;
    // Parsed before the hook runs, so a hook that reads getResponseHeader already finds this
    // field. The hook gets the raw line, terminator included.
    connection->receiveHeaderLine(bytes, length);
    if (connection->onHeaderLine)
        connection->onHeaderLine(bytes, length);
    return length;
}

void HttpAsynConnection::receiveHeaderLine(const char* bytes, size_t length)
{
    const std::string line(bytes, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Each response (an interim one, a redirect) starts headers and body afresh.
        _responseHeader.clear();
        // The bound thus applies to each response, and a redirect's collected body is not kept.
        // Bytes already given to onData stay with the hook.
        _responseData.clear();
        _bodyBytes = 0;
        return;
    }
    // Only the first colon splits, so "Host: a:80" gives "Host" and "a:80". The blank line that
    // closes the headers has none and is skipped.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return;
    _responseHeader.emplace_back(trimHeaderText(line.substr(0, colon)), trimHeaderText(line.substr(colon + 1)));
}

int HttpAsynConnection::progress(void* self, long long dltotal, long long dlnow, long long ultotal, long long ulnow)
{
    auto* connection = static_cast<HttpAsynConnection*>(self);
    // A nonzero return makes libcurl abort the transfer; without a hook it goes on.
    if (connection->onProgress && !connection->onProgress(double(dltotal), double(dlnow), double(ultotal), double(ulnow)))
        return 1;
    return 0;
}

const char* HttpAsynConnection::reasonPhrase(long statusCode)
{
    struct Phrase
    {
        long code;
        const char* text;
    };
    static const Phrase kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    };
    // An unlisted code such as 418 falls through to the empty string, not null, so startRequest
    // can assign the result to a std::string.
    for (const Phrase& phrase : kPhrases)
        if (phrase.code == statusCode)
            return phrase.text;
    return "";
}

} // namespace network
} // namespace kite
