// What every backend of the HTTP transport shares: the trust file, the header
// fields, the bounded body, the response's header lines and the texts of a
// result. The backend (linux/HttpAsynConnectionCurl.cpp) runs the exchange.

#include "kite/platform/HttpAsynConnection.h"

#include <strings.h>

#include <fstream>
#include <iterator>
#include <new>

#include "kite/base/Log.h"

namespace kite {
namespace network {

namespace {

// A DER certificate as one PEM block (the backend reads PEM anchors).
std::string derToPem(const std::string& der)
{
    // The input is taken as raw DER bytes and cut into groups of three: 24 bits give four 6-bit
    // indexes into the alphabet. The bytes "Man" become "TWFu"; a lone last byte "M" becomes
    // "TQ==", with '=' standing for the bytes that are not there.
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < der.size(); i += 3) {
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
        // which would set the higher bits of the value.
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
    // PEM text is broken into lines of 64 characters. substr stops at the end of the text, so the
    // last line may be shorter.
    for (size_t i = 0; i < encoded.size(); i += 64)
        pem += encoded.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return pem;
}

// Cuts blanks and tabs at both ends, and at the far end also the CR LF a received line still
// carries: " text/html\r\n" gives "text/html". Text of blanks alone gives an empty string.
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
    std::string shown = url.substr(0, url.find_first_of("?#"));
    const size_t authority = shown.find("://");
    const size_t start = authority == std::string::npos ? 0 : authority + 3;
    const size_t end = shown.find('/', start);
    const size_t at = shown.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= start)
        shown.erase(start, at + 1 - start);
    return escapeForLog(shown);
}

// The file is read here and not when the exchange runs, so later changes to it have no effect
// until the next call. Clearing both fields first makes each call replace the earlier choice, and
// an empty path goes back to the system's anchors.
void HttpAsynConnection::setSslFile(const std::string& path)
{
    _pinnedPem.clear();
    _pinnedMissing = false;
    if (path.empty())
        return;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read from the stream's buffer and leave the stream's flags alone, so this
    // catches a file that did not open. One that opened but gave no bytes is caught by the next
    // test.
    if (!in.good() && !in.eof()) {
        _pinnedMissing = true;
    } else if (bytes.empty()) {
        _pinnedMissing = true;
    } else {
        // A file with a PEM marker is kept whole, so it may hold several certificates; anything
        // else is wrapped as a single DER certificate.
        _pinnedPem = bytes.find("-----BEGIN CERTIFICATE-----") != std::string::npos ? bytes : derToPem(bytes);
    }
    if (_pinnedMissing)
        log("HttpAsynConnection: certificate %s cannot be read; no HTTPS server is trusted", path.c_str());
}

void HttpAsynConnection::setHeaders(const std::vector<Header>& headers)
{
    // A later field of the same name replaces an earlier one, in its place.
    std::vector<Header> merged;
    for (const Header& header : headers) {
        bool replaced = false;
        for (Header& kept : merged) {
            // Names match without regard to case. "accept: a" followed by "Accept: b" is sent as
            // "accept: b": the first spelling and place, the last value.
            if (strcasecmp(kept.first.c_str(), header.first.c_str()) == 0) {
                kept.second = header.second;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            merged.push_back(header);
    }
    std::vector<Header> sent;
    for (const Header& header : merged) {
        // The length is passed because the set itself holds a NUL, at which a plain C string would
        // end.
        const std::string breaks("\r\n\0", 3);
        // A line break inside a field would end its line early and turn the rest into another
        // field. The test runs after the merge, so a refused later value does not bring back the
        // earlier one it replaced.
        if (header.first.find_first_of(breaks) != std::string::npos
            || header.second.find_first_of(breaks) != std::string::npos) {
            log("HttpAsynConnection: header field \"%s\" holds CR, LF or NUL and is not sent",
                escapeForLog(header.first).c_str());
            continue;
        }
        sent.push_back(header);
    }
    applyHeaders(sent);
}

// Control goes from resetResults through the backend's perform to endResult, which picks the code
// to report. The return value tells whether the connection worked: a 404 returns true, with only
// the response error set.
bool HttpAsynConnection::startRequest()
{
    log("Starting to load %s", loggableURL(_srcURL).c_str());
    resetResults();
    if (!_handle) {
        _resultCode = kFailedInit;
        _connError = errorText(kFailedInit);
        _finish = true;
        return false;
    }
    std::string detail;
    const int result = endResult(perform(&detail));
    _resultCode = result;
    _finish = true;
    if (result != kOk) {
        _connError = errorText(result);
        if (result == kFileSizeExceeded)
            _connError += ": the response body is over " + std::to_string(_maxBodySize) + " bytes";
        else if (!detail.empty() && result != _abortCode)
            _connError += ": " + detail;
        log("HttpAsynConnection: %s failed: %s", loggableURL(_srcURL).c_str(), escapeForLog(_connError).c_str());
        return false;
    }
    _statusString = reasonPhrase(_responseCode);
    if (_responseCode < 200 || _responseCode >= 300)
        _responseError = "Bad HTTP Response Code";
    return true;
}

void HttpAsynConnection::resetResults()
{
    _finish = false;
    _responseCode = 0;
    _statusString.clear();
    _responseHeader.clear();
    _responseData.clear();
    _responseError.clear();
    _connError.clear();
    _bodyBytes = 0;
    // A stop left over from an earlier exchange would make receiveBody refuse the first bytes of
    // the next one.
    _abortCode = kOk;
}

// An oversized body, for instance, comes back from the backend as 23 and is reported as 63. A
// backend result of kOk stands even when a stop was asked for.
int HttpAsynConnection::endResult(int backendResult) const
{
    // A stop asked for by receiveBody or a hook reaches the backend as a
    // write error or an abort.
    return _abortCode != kOk && backendResult != kOk ? _abortCode : backendResult;
}

bool HttpAsynConnection::receiveBody(const char* bytes, size_t length)
{
    if (_abortCode != kOk)
        return false;
    // Counted before the bytes are stored, so a piece that goes over the bound is not kept. With a
    // bound of 10, ten bytes pass and the eleventh ends the exchange.
    _bodyBytes += length;
    if (_maxBodySize > 0 && _bodyBytes > static_cast<uint64_t>(_maxBodySize)) {
        _abortCode = kFileSizeExceeded;
        return false;
    }
    if (onData) {
        onData(bytes, length);
    } else {
        try {
            // Running out of memory becomes a result code here, so the exception does not unwind
            // through the backend that made the call.
            _responseData.insert(_responseData.end(), bytes, bytes + length);
        } catch (const std::bad_alloc&) {
            _abortCode = kOutOfMemory;
        }
    }
    // Tested again because the onData hook may have called abortTransfer while it handled these
    // bytes.
    return _abortCode == kOk;
}

void HttpAsynConnection::receiveHeaderLine(const char* bytes, size_t length)
{
    // A status line starts with "HTTP/" and marks a new response, so what is left at the end
    // belongs to the last one. The byte count restarts too: a redirect's body does not use up the
    // bound of the page it leads to.
    const std::string line(bytes, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Each response (an interim one, a redirect) starts headers and body afresh.
        _responseHeader.clear();
        _responseData.clear();
        _bodyBytes = 0;
    } else {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            _responseHeader.emplace_back(trimHeaderText(line.substr(0, colon)), trimHeaderText(line.substr(colon + 1)));
    }
    if (onHeaderLine)
        onHeaderLine(bytes, length);
}

bool HttpAsynConnection::reportProgress(double dltotal, double dlnow, double ultotal, double ulnow)
{
    return !onProgress || onProgress(dltotal, dlnow, ultotal, ulnow);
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
    // The text comes from this table and not from the server's status line; a code without a row,
    // such as 418, gives "". The result points to static text that the caller must not free.
    for (const Phrase& phrase : kPhrases)
        if (phrase.code == statusCode)
            return phrase.text;
    return "";
}

} // namespace network
} // namespace kite
