#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "kite/network/HttpCookie.h"

using kite::network::CookiesInfo;
using kite::network::HttpCookie;

namespace {

CookiesInfo cookie(const std::string& domain, bool tailmatch, const std::string& name, bool secure = false)
{
    CookiesInfo c;
    c.domain = domain;
    c.tailmatch = tailmatch;
    c.path = "/";
    c.secure = secure;
    c.name = name;
    c.value = "v-" + name;
    c.expires = "0";
    return c;
}

} // namespace

TEST(HttpCookieTest, CookiesGoOnlyToTheirOwnHosts)
{
    HttpCookie store;
    store.updateOrAddCookie(cookie("example.com", true, "wide"));
    store.updateOrAddCookie(cookie("only.example.com", false, "narrow"));
    store.updateOrAddCookie(cookie("example.com", true, "secret", true));
    struct Case
    {
        const char* url;
        const char* header;
    };
    const Case cases[] = {
        {"https://example.com/", "wide=v-wide; secret=v-secret"},
        {"http://example.com/", "wide=v-wide"},
        {"http://a.example.com/x", "wide=v-wide"},
        {"http://only.example.com/", "wide=v-wide; narrow=v-narrow"},
        {"http://sub.only.example.com/", "wide=v-wide"},
        {"http://badexample.com/", ""},
        {"http://evil.test/example.com", ""},
        {"http://example.com.evil.test/", ""},
        {"not a url", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.header, store.getCookieHeader(c.url)) << c.url;
    CookiesInfo found;
    ASSERT_TRUE(store.getMatchCookie("http://a.example.com/", &found));
    EXPECT_EQ("wide", found.name);
    EXPECT_FALSE(store.getMatchCookie("http://evil.test/example.com", &found));
}

TEST(HttpCookieTest, SameDomainPathAndNameReplacesOthersAreKept)
{
    HttpCookie store;
    store.updateOrAddCookie(cookie("example.com", true, "a"));
    store.updateOrAddCookie(cookie("example.com", true, "b"));
    CookiesInfo again = cookie("example.com", true, "a");
    again.value = "new";
    store.updateOrAddCookie(again);
    ASSERT_EQ(2u, store.getCookies().size());
    EXPECT_EQ("new", store.getCookies()[0].value);
    EXPECT_EQ("b", store.getCookies()[1].name);
}

TEST(HttpCookieTest, SetCookieValuesAreReadOrRefused)
{
    HttpCookie store;
    struct Case
    {
        const char* value;
        bool stored;
    };
    const Case cases[] = {
        {"sid=abc; Path=/; Secure; Max-Age=3600", true},
        {"host=1", true},
        {"wide=1; Domain=.example.com", true},
        {"other=1; Domain=evil.test", false},
        {"tld=1; Domain=.com", false},
        {"forever=1; Max-Age=9223372036854775807", true},
        {"novalue", false},
        {"=empty", false},
        {"", false},
        {"tab=a\tb", false},
        {"dated=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", true},
        {"undated=1; Expires=some day", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored, store.addSetCookie("https://www.example.com/app/page", c.value)) << c.value;
    const auto cookies = store.getCookies();
    ASSERT_EQ(6u, cookies.size());
    EXPECT_TRUE(cookies[0].secure);
    EXPECT_NE("0", cookies[0].expires);
    // A huge age does not wrap into the past.
    EXPECT_EQ("9223372036854775807", cookies[3].expires);
    // An Expires date is read as seconds since 1970; one that is no date
    // leaves a session cookie.
    EXPECT_EQ("1623233894", cookies[4].expires);
    EXPECT_EQ("0", cookies[5].expires);
    EXPECT_EQ("www.example.com", cookies[1].domain);
    EXPECT_FALSE(cookies[1].tailmatch);
    EXPECT_EQ("/app", cookies[1].path);
    EXPECT_EQ("example.com", cookies[2].domain);
    EXPECT_TRUE(cookies[2].tailmatch);
}

TEST(HttpCookieTest, CookieFileHasTheNetscapeFormat)
{
    char folder[] = "/tmp/kite-cookie-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string path = dir + "/cookies.txt";
    HttpCookie store;
    EXPECT_FALSE(store.writeFile()); // no file name
    store.setCookieFileName(path);
    CookiesInfo secure = cookie("example.com", true, "sid", true);
    secure.expires = "1999999999";
    store.updateOrAddCookie(secure);
    store.updateOrAddCookie(cookie("host.test", false, "plain"));
    ASSERT_TRUE(store.writeFile());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_EQ(0u, lines.find("# Netscape HTTP Cookie File\n#"));
    const size_t body = lines.find("\n\n");
    ASSERT_NE(std::string::npos, body);
    EXPECT_EQ("example.com\tTRUE\t/\tTRUE\t1999999999\tsid\tv-sid\n"
              "host.test\tFALSE\t/\tFALSE\t0\tplain\tv-plain\n",
              lines.substr(body + 2));
    struct stat info
    {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    store.setCookieFileName(dir + "/missing/cookies.txt");
    EXPECT_FALSE(store.writeFile());
    std::remove(path.c_str());
    rmdir(dir.c_str());
}
