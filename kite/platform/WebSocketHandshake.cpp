/*
 * Builds the client's upgrade request in the constructor, then collects the answer up to its blank
 * line and judges it once as a whole. read passes the finished header lines to check, whose text
 * is empty for acceptance and otherwise becomes the refusal. The key ties the two halves together:
 * it goes out in the request, and check derives from it the accept value the answer must carry.
 * ACCEPTED and REFUSED are final.
 */
#include "kite/platform/WebSocketHandshake.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <strings.h>

#include <cstring>

namespace kite {

namespace {

// The fixed text the WebSocket protocol appends to the key before hashing; with any other, no
// server's accept value would match.
const char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

std::string base64(const unsigned char* bytes, size_t length)
{
    // EVP_EncodeBlock also writes a terminating null that its result does not count, hence the
    // extra byte. The 16-byte nonce needs 25 bytes and gives 24 characters.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytes, static_cast<int>(length));
    text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return text;
}

std::string trimmed(const std::string& text, size_t first, size_t last)
{
    while (first < last && (text[first] == ' ' || text[first] == '\t'))
        ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t'))
        --last;
    return text.substr(first, last - first);
}

// The value of a header field in an answer's lines ("" when absent), its
// name matched without case.
std::string headerValue(const std::string& answer, const char* name)
{
    const size_t nameLength = std::strlen(name);
    size_t at = answer.find("\r\n");
    while (at != std::string::npos && at + 2 < answer.size()) {
        const size_t begin = at + 2;
        size_t endOfLine = answer.find("\r\n", begin);
        if (endOfLine == std::string::npos)
            endOfLine = answer.size();
        // The length test comes first so that the colon is looked up inside the line. The colon
        // right after the name keeps a longer name with the same beginning from matching.
        if (endOfLine - begin > nameLength && answer[begin + nameLength] == ':'
            && strncasecmp(answer.c_str() + begin, name, nameLength) == 0)
            return trimmed(answer, begin + nameLength + 1, endOfLine);
        at = endOfLine;
    }
    return std::string();
}

// Whether a comma-separated field value holds the token, without case.
bool hasToken(const std::string& value, const char* token)
{
    size_t begin = 0;
    // Equality is allowed so that an empty last item is still looked at; begin then moves past the
    // size and ends the loop.
    while (begin <= value.size()) {
        size_t end = value.find(',', begin);
        if (end == std::string::npos)
            end = value.size();
        const std::string item = trimmed(value, begin, end);
        if (strcasecmp(item.c_str(), token) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

} // namespace

WebSocketHandshake::WebSocketHandshake(const std::string& host, const std::string& path,
                                       const std::vector<std::string>& protocols, const unsigned char nonce[16])
    : _protocols(protocols)
    , _key(base64(nonce, 16))
{
    _request = "GET " + path + " HTTP/1.1\r\nHost: " + host
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + _key + "\r\nOrigin: http://" + host
        + "\r\n";
    if (!protocols.empty()) {
        _request += "Sec-WebSocket-Protocol: ";
        for (size_t i = 0; i < protocols.size(); ++i)
            _request += (i ? ", " : "") + protocols[i];
        _request += "\r\n";
    }
    _request += "Sec-WebSocket-Version: 13\r\n\r\n";
}

std::string WebSocketHandshake::acceptFor(const std::string& key)
{
    const std::string joined = key + kAcceptGuid;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    return base64(digest, sizeof(digest));
}

WebSocketHandshake::State WebSocketHandshake::read(const char* bytes, size_t length, size_t& used)
{
    used = 0;
    if (_state != State::READING)
        return _state;
    const size_t before = _answer.size();
    // _answer never grows beyond kMaxAnswer, so this cannot wrap below zero.
    const size_t room = kMaxAnswer - before;
    _answer.append(bytes, length < room ? length : room);
    // The search steps back three bytes because the blank line may be split between calls, with
    // "\r\n\r" in the last piece and "\n" in this one.
    const size_t end = _answer.find("\r\n\r\n", before > 3 ? before - 3 : 0);
    if (end == std::string::npos) {
        if (_answer.size() == kMaxAnswer) {
            _refusal = "the server's handshake answer is too long";
            _state = State::REFUSED;
        }
        return _state;
    }
    _refusal = check(_answer.substr(0, end + 2));
    _state = _refusal.empty() ? State::ACCEPTED : State::REFUSED;
    // Counts only this call's bytes: with 100 held before and the blank line found at 120, the
    // answer ends at 124 and used is 24.
    used = end + 4 - before;
    _answer.clear();
    return _state;
}

std::string WebSocketHandshake::check(const std::string& answer) const
{
    const std::string status = answer.substr(0, answer.find("\r\n"));
    const size_t space = status.find(' ');
    // The character after the code must be a space or the end of the line, so "1010" does not pass
    // as 101.
    if (status.compare(0, 5, "HTTP/") != 0 || space == std::string::npos || status.compare(space + 1, 3, "101") != 0
        || (status.size() > space + 4 && status[space + 4] != ' '))
        return "the server answered \"" + status + "\" to the handshake";
    if (strcasecmp(headerValue(answer, "Upgrade").c_str(), "websocket") != 0
        || !hasToken(headerValue(answer, "Connection"), "upgrade"))
        return "the server's answer upgrades to no WebSocket";
    if (headerValue(answer, "Sec-WebSocket-Accept") != acceptFor(_key))
        return "the server's Sec-WebSocket-Accept does not match the key";
    if (!headerValue(answer, "Sec-WebSocket-Extensions").empty())
        return "the server chose an extension none was offered";
    const std::string protocol = headerValue(answer, "Sec-WebSocket-Protocol");
    if (!protocol.empty()) {
        bool offered = false;
        // The name must match an offered one exactly, with case. An answer that names no protocol
        // is accepted even when some were offered.
        for (const std::string& name : _protocols)
            offered = offered || name == protocol;
        if (!offered)
            return "the server chose the protocol \"" + protocol + "\", which was not offered";
    }
    return std::string();
}

} // namespace kite
