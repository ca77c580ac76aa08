#pragma once
// The HTTP client's cookie store: the cookies servers have set, the cookies to
// send with a request, and the cookie file in the Netscape format. Every
// operation is serialised by the store's own mutex (request threads share it).

#include <mutex>
#include <string>
#include <vector>

namespace kite {
namespace network {

struct CookiesInfo
{
    std::string domain;
    bool tailmatch = false; // also sent to the domain's subdomains
    std::string path;
    bool secure = false; // sent over https only
    std::string name;
    std::string value;
    std::string expires; // seconds since 1970 UTC; "0" for a session cookie
};

class HttpCookie
{
public:
    void setCookieFileName(const std::string& fileName);
    const std::string& getCookieFileName() const { return _cookieFileName; }

    // The first stored cookie that may be sent to url, copied into *cookie:
    // its host is the cookie's domain (or below it, for tailmatch), its path
    // lies under the cookie's path, it is https for a secure cookie, and the
    // cookie has not expired.
    bool getMatchCookie(const std::string& url, CookiesInfo* cookie) const;
    // The Cookie header value for url: "name=value" of every match, "; "-joined.
    std::string getCookieHeader(const std::string& url) const;
    // Replaces the stored cookie of the same domain, path and name, or appends.
    void updateOrAddCookie(const CookiesInfo& cookie);
    // Reads one Set-Cookie value received from url; false (nothing stored)
    // when it is malformed or names a domain the host does not belong to.
    bool addSetCookie(const std::string& url, const std::string& headerValue);
    std::vector<CookiesInfo> getCookies() const;

    // Replaces the cookie file with the whole store (mode 0600: the values
    // are credentials). False when it cannot be written.
    bool writeFile() const;

    // Helpers of the matching rules, for the client and its tests.
    struct URLParts
    {
        bool https = false;
        std::string host;
        std::string path;
    };
    static bool splitURL(const std::string& url, URLParts* parts);

private:
    bool matches(const CookiesInfo& cookie, const URLParts& parts, long long now) const;

    mutable std::mutex _mutex;
    std::string _cookieFileName;
    std::vector<CookiesInfo> _cookies;
};

} // namespace network
} // namespace kite
