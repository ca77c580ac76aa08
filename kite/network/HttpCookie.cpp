/*
 * Turns Set-Cookie values into stored cookies, picks the ones that fit a request's URL, and writes
 * the store out as tab-separated text. Storing and matching both begin with splitURL, whose host,
 * path and https flag feed the domain, path and secure rules. URLs are parsed before the mutex is
 * taken, so the lock covers little more than the walk over the list. Expired cookies stay in the
 * list and are passed over when matching.
 */
#include "kite/network/HttpCookie.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "kite/base/Log.h"
#include "kite/platform/AtomicFile.h"
#include "kite/platform/FileSystem.h"
#include "kite/platform/HttpAsynConnection.h"

namespace kite {
namespace network {

namespace {

std::string trimCookieText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters: isspace is undefined for a negative char. Text that is all blanks ends
    // with begin == end and gives "".
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An IP address: a bracketed IPv6 address, or a host whose last label is a
// number (decimal, or hexadecimal after "0x"), which resolvers read as an
// IPv4 address. Such a host has no parent domains: its cookies are its own.
bool isAddress(const std::string& host)
{
    if (!host.empty() && host[0] == '[')
        return true;
    const size_t dot = host.rfind('.');
    const std::string label = host.substr(dot == std::string::npos ? 0 : dot + 1);
    const bool hex = label.size() > 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X');
    if (label.empty())
        return false;
    for (size_t i = hex ? 2 : 0; i < label.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(label[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c)))
            return false;
    }
    return true;
}

// host is the domain, or lies below it on a label boundary when tailmatch;
// an address lies below nothing.
bool domainMatches(const std::string& host, const std::string& domain, bool tailmatch)
{
    if (host == domain)
        return true;
    // The size test comes first, so the subtractions cannot wrap. For the domain "example.com",
    // "a.example.com" has a '.' just before the match and passes, while "badexample.com" has a 'd'
    // there and fails.
    return tailmatch && !isAddress(host) && host.size() > domain.size()
        && host.compare(host.size() - domain.size(), domain.size(), domain) == 0
        && host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    if (cookiePath.empty() || cookiePath == "/")
        return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    // The prefix is known to match here. "/shop" covers "/shop" and "/shop/cart" but not
    // "/shopping"; the last index is read only when requestPath is longer than cookiePath.
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

const char* flag(bool value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace

void HttpCookie::setCookieFileName(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _cookieFileName = fileName;
}

bool HttpCookie::splitURL(const std::string& url, URLParts* parts)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string name = lower(url.substr(0, scheme));
    if (name != "http" && name != "https")
        return false;
    parts->https = name == "https";
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user information, so an earlier '@' inside it does not end up in the
    // host.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        // The colons inside the brackets belong to the IPv6 address, so the cut is made after ']'
        // and not at the first ':'.
        const size_t close = authority.find(']');
        parts->host = lower(authority.substr(0, close == std::string::npos ? std::string::npos : close + 1));
    } else {
        parts->host = lower(authority.substr(0, authority.find(':')));
    }
    parts->path = "/";
    if (end != std::string::npos && url[end] == '/')
        parts->path = url.substr(end, url.find_first_of("?#", end) - end);
    return !parts->host.empty();
}

// Takes no lock itself: both callers hold _mutex while they pass in stored cookies. They also read
// the clock once, so one walk judges every cookie by the same now.
bool HttpCookie::matches(const CookiesInfo& cookie, const URLParts& parts, long long now) const
{
    // updateOrAddCookie stores a domain as given, so upper case and a leading dot are evened out
    // here, on a copy.
    std::string domain = lower(cookie.domain);
    if (!domain.empty() && domain[0] == '.')
        domain.erase(0, 1);
    if (!domainMatches(parts.host, domain, cookie.tailmatch))
        return false;
    if (!pathMatches(parts.path, cookie.path))
        return false;
    if (cookie.secure && !parts.https)
        return false;
    // Text that does not start with a number reads as 0 and so counts as a session cookie. A
    // cookie whose expiry equals now is already expired.
    const long long expires = std::atoll(cookie.expires.c_str());
    return expires == 0 || expires > now;
}

bool HttpCookie::getMatchCookie(const std::string& url, CookiesInfo* cookie) const
{
    URLParts parts;
    if (!splitURL(url, &parts))
        return false;
    const long long now = static_cast<long long>(std::time(nullptr));
    std::lock_guard<std::mutex> lock(_mutex);
    for (const CookiesInfo& stored : _cookies) {
        if (matches(stored, parts, now)) {
            if (cookie)
                *cookie = stored;
            return true;
        }
    }
    return false;
}

std::string HttpCookie::getCookieHeader(const std::string& url) const
{
    URLParts parts;
    if (!splitURL(url, &parts))
        return "";
    const long long now = static_cast<long long>(std::time(nullptr));
    std::string header;
    std::lock_guard<std::mutex> lock(_mutex);
    for (const CookiesInfo& stored : _cookies) {
        if (!matches(stored, parts, now))
            continue;
        if (!header.empty())
            header += "; ";
        // Matches go out in stored order, for example "a=1; b=2".
        header += stored.name + "=" + stored.value;
    }
    return header;
}

void HttpCookie::updateOrAddCookie(const CookiesInfo& cookie)
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (CookiesInfo& stored : _cookies) {
        // The three fields are compared exactly, so ".example.com" and "example.com" are separate
        // entries. A replaced cookie keeps its place in the list, and so in the header.
        if (stored.domain == cookie.domain && stored.path == cookie.path && stored.name == cookie.name) {
            stored = cookie;
            return;
        }
    }
    _cookies.push_back(cookie);
}

bool HttpCookie::addSetCookie(const std::string& url, const std::string& headerValue)
{
    URLParts parts;
    if (!splitURL(url, &parts))
        return false;
    CookiesInfo cookie;
    // position stays npos when there are no attributes; substr then takes the whole value and the
    // loop below does not run.
    size_t position = headerValue.find(';');
    const std::string pair = headerValue.substr(0, position);
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return false;
    cookie.name = trimCookieText(pair.substr(0, equals));
    cookie.value = trimCookieText(pair.substr(equals + 1));
    // Tabs and line breaks separate the fields and rows of the cookie file, so text holding one
    // would break its row. An empty value is accepted, an empty name is not.
    if (cookie.name.empty() || cookie.name.find_first_of("\t\r\n") != std::string::npos
        || cookie.value.find_first_of("\t\r\n") != std::string::npos)
        return false;
    // Without a Domain attribute the cookie goes back to this exact host only.
    cookie.domain = parts.host;
    cookie.tailmatch = false;
    // The default path is the URL's directory: "/shop/cart" gives "/shop", and "/cart" gives "/".
    const size_t slash = parts.path.rfind('/');
    cookie.path = slash == 0 || slash == std::string::npos ? "/" : parts.path.substr(0, slash);
    cookie.expires = "0";
    bool maxAgeSeen = false;
    while (position != std::string::npos) {
        const size_t next = headerValue.find(';', position + 1);
        const std::string attribute = headerValue.substr(position + 1, next == std::string::npos ? std::string::npos : next - position - 1);
        // Advanced before the attribute is looked at, because the continue below would otherwise
        // read the same attribute for ever.
        position = next;
        const size_t attributeEquals = attribute.find('=');
        const std::string key = lower(trimCookieText(attribute.substr(0, attributeEquals)));
        const std::string value = attributeEquals == std::string::npos ? "" : trimCookieText(attribute.substr(attributeEquals + 1));
        if (key == "domain" && !value.empty()) {
            std::string domain = lower(value);
            if (domain[0] == '.')
                domain.erase(0, 1);
            // A server sets cookies for its own domain only, never for a
            // whole top-level domain ("com"). An address may name only
            // itself, which keeps the cookie its own.
            if (domain.empty() || domain.find('.') == std::string::npos || !domainMatches(parts.host, domain, true)
                || domain.find_first_of("\t\r\n") != std::string::npos)
                return false;
            // The cookie keeps the host set above with tailmatch false; further attributes still
            // apply.
            if (domain == parts.host && isAddress(domain))
                continue;
            cookie.domain = domain;
            cookie.tailmatch = true;
        } else if (key == "path" && !value.empty() && value[0] == '/') {
            if (value.find_first_of("\t\r\n") != std::string::npos)
                return false;
            cookie.path = value;
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "max-age" && !value.empty()) {
            char* end = nullptr;
            const long long seconds = std::strtoll(value.c_str(), &end, 10);
            // The number must fill the whole value: "60" counts, "60s" is ignored.
            if (end && *end == '\0') {
                // With now at 1000, an age of 60 gives 1060. An age of 0 or less gives 1, a moment
                // long past, since 0 would mean a session cookie.
                const long long now = static_cast<long long>(std::time(nullptr));
                // A huge age lasts for ever rather than overflowing into the past.
                const long long expires = seconds <= 0 ? 1 : seconds > LLONG_MAX - now ? LLONG_MAX
                                                                                       : now + seconds;
                cookie.expires = std::to_string(expires);
                // Max-Age wins in either order: it overwrites an earlier Expires, and this flag
                // skips a later one.
                maxAgeSeen = true;
            }
        } else if (key == "expires" && !maxAgeSeen) {
            const long long when = HttpAsynConnection::parseDate(value);
            if (when > 0)
                cookie.expires = std::to_string(when);
        }
    }
    // Called with _mutex free, as it locks the mutex itself and a std::mutex cannot be locked
    // twice by one thread. An already expired cookie is stored too, replacing the live one, which
    // is how a server deletes a cookie.
    updateOrAddCookie(cookie);
    return true;
}

std::vector<CookiesInfo> HttpCookie::getCookies() const
{
    // The copy is made under the lock, so the caller can walk it while request threads change the
    // store.
    std::lock_guard<std::mutex> lock(_mutex);
    return _cookies;
}

bool HttpCookie::writeFile() const
{
    // Held until the file is written, so the rows are one consistent state; request threads that
    // need the store wait meanwhile.
    std::lock_guard<std::mutex> lock(_mutex);
    if (_cookieFileName.empty())
        return false;
    std::string text = "# Netscape HTTP Cookie File\n"
                       "# Written by the kite HTTP client.\n"
                       "# Each line: domain, tailmatch, path, secure, expires, name, value.\n"
                       "# Lines are replaced whole when the client writes the file again.\n"
                       "\n";
    for (const CookiesInfo& cookie : _cookies) {
        // A row reads, with tabs between the fields: example.com TRUE / FALSE 0 id 7.
        text += cookie.domain + "\t" + flag(cookie.tailmatch) + "\t" + cookie.path + "\t" + flag(cookie.secure) + "\t"
            + cookie.expires + "\t" + cookie.name + "\t" + cookie.value + "\n";
    }
    AtomicWriteError error;
    if (!writeFileAtomically(_cookieFileName, text.data(), text.size(), &error)) {
        log("HttpCookie: %s", describeAtomicWriteError(_cookieFileName, error).c_str());
        return false;
    }
    FileSystem::makeOwnerOnly(_cookieFileName);
    return true;
}

} // namespace network
} // namespace kite
