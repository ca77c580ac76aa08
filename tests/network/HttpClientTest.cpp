#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/director/Director.h"
#include "kite/base/Scheduler.h"
#include "kite/network/HttpClient.h"
#include "kite/network/HttpCookie.h"
#include "kite/network/HttpRequest.h"
#include "kite/network/HttpResponse.h"
#include "kite/platform/HttpAsynConnection.h"
#include "tests/support/LoopbackServer.h"

using kite::network::HttpAsynConnection;
using kite::network::HttpClient;
using kite::network::HttpRequest;
using kite::network::HttpResponse;
using kite::test::LoopbackServer;

namespace {

struct Result
{
    bool called = false;
    bool succeeded = false;
    long long code = 0;
    std::string header;
    std::string body;
    std::string error;
};

// Sends the request and runs frames until its callback has run (the deadline
// only bounds a failing run).
Result exchange(HttpRequest* request)
{
    Result result;
    request->setResponseCallback([&result](HttpClient*, HttpResponse* response) {
        result.called = true;
        result.succeeded = response->isSucceed();
        result.code = response->getResponseCode();
        result.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        result.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        result.error = response->getErrorBuffer();
    });
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    HttpClient::getInstance()->sendImmediate(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!result.called && std::chrono::steady_clock::now() < deadline) {
        scheduler->update(1.0f / 60);
        usleep(2000);
    }
    return result;
}

Result exchange(HttpRequest::Type type, const std::string& url, const std::vector<std::string>& headers = {},
                const std::string& data = "")
{
    auto* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setHeaders(headers);
    request->setRequestData(data.data(), data.size());
    Result result = exchange(request);
    request->release();
    return result;
}

class HttpClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new LoopbackServer("http_server.py", {}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    static std::string url(const std::string& path) { return s_server->url("http", path); }
    static LoopbackServer* s_server;
};

LoopbackServer* HttpClientTest::s_server = nullptr;

} // namespace

TEST_F(HttpClientTest, MethodsSendTheirBodiesAndHeaders)
{
    struct Case
    {
        HttpRequest::Type type;
        const char* method;
        bool bodySent;
    };
    const Case cases[] = {
        {HttpRequest::Type::GET, "GET", false},
        {HttpRequest::Type::POST, "POST", true},
        {HttpRequest::Type::PUT, "PUT", true},
        {HttpRequest::Type::DELETE, "DELETE", false},
        {HttpRequest::Type::UNKNOWN, "GET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Result r = exchange(c.type, url("/echo"), {"X-Plain:tight", "X-Spaced: loose"}, "payload=1");
        ASSERT_TRUE(r.called);
        EXPECT_TRUE(r.succeeded);
        EXPECT_EQ(200, r.code);
        EXPECT_EQ(0u, r.body.find(std::string(c.method) + " /echo\n")) << r.body;
        EXPECT_NE(std::string::npos, r.body.find("X-Plain: tight\n"));
        EXPECT_NE(std::string::npos, r.body.find("X-Spaced: loose\n"));
        EXPECT_EQ(c.bodySent, r.body.find("\n\npayload=1") != std::string::npos) << r.body;
        EXPECT_EQ(0u, r.header.find("HTTP/1.1 200 OK\n"));
        // Fields in the order the server sent them; no final newline.
        EXPECT_LT(r.header.find("X-First: 1"), r.header.find("X-Second: 2"));
        EXPECT_NE('\n', r.header.back());
    }
}

TEST_F(HttpClientTest, PutReplacesTheContentType)
{
    const Result r = exchange(HttpRequest::Type::PUT, url("/echo"), {"Content-Type: text/plain"}, "x");
    EXPECT_NE(std::string::npos, r.body.find("Content-Type: application/x-www-form-urlencoded\n")) << r.body;
    EXPECT_EQ(std::string::npos, r.body.find("text/plain"));
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerWithItsBody)
{
    const Result r = exchange(HttpRequest::Type::GET, url("/status/404"));
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(404, r.code);
    EXPECT_EQ(0u, r.header.find("HTTP/1.1 404 Not Found\n"));
    EXPECT_EQ("status body", r.body);
}

TEST_F(HttpClientTest, FailedExchangesGiveTheErrorResult)
{
    const std::string urls[] = {
        "http://127.0.0.1:" + std::to_string(kite::test::closedLoopbackPort()) + "/",
        "http://bad host/",
        url("/malformed"),
        "ftp://127.0.0.1/file",
        url("/redirect-ftp"),
    };
    for (const std::string& u : urls) {
        SCOPED_TRACE(u);
        const Result r = exchange(HttpRequest::Type::GET, u);
        ASSERT_TRUE(r.called);
        EXPECT_FALSE(r.succeeded);
        EXPECT_EQ(-1, r.code);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.header.empty());
        EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndBigBodiesArriveWhole)
{
    const Result redirected = exchange(HttpRequest::Type::GET, url("/redirect"));
    EXPECT_EQ(200, redirected.code);
    EXPECT_EQ(0u, redirected.body.find("GET /echo\n"));
    EXPECT_EQ(0u, redirected.header.find("HTTP/1.1 200 OK"));

    const Result big = exchange(HttpRequest::Type::GET, url("/big/3000000"));
    ASSERT_EQ(3000000u, big.body.size());
    bool same = true;
    for (size_t i = 0; i < big.body.size() && same; ++i)
        same = static_cast<unsigned char>(big.body[i]) == (i * 7) % 251;
    EXPECT_TRUE(same);
}

TEST_F(HttpClientTest, ConnectTimeOutEndsASlowExchange)
{
    HttpClient* client = HttpClient::getInstance();
    const int saved = client->getTimeoutForConnect();
    client->setTimeoutForConnect(1);
    const Result r = exchange(HttpRequest::Type::GET, url("/slow"));
    client->setTimeoutForConnect(saved);
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(-1, r.code);
    EXPECT_NE(std::string::npos, r.error.find("Timeout")) << r.error;
}

TEST_F(HttpClientTest, RequestWithoutCallbackIsReleased)
{
    auto* request = new HttpRequest();
    request->setUrl(url("/echo"));
    request->retain();
    HttpClient::getInstance()->sendImmediate(request);
    kite::Scheduler* scheduler = kite::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (request->getReferenceCount() > 2 && std::chrono::steady_clock::now() < deadline) {
        scheduler->update(1.0f / 60);
        usleep(2000);
    }
    EXPECT_EQ(2u, request->getReferenceCount());
    request->release();
    request->release();
}

TEST(HttpAsynConnectionTest, StatusTextAndResponseError)
{
    EXPECT_STREQ("OK", HttpAsynConnection::reasonPhrase(200));
    EXPECT_STREQ("Not Found", HttpAsynConnection::reasonPhrase(404));
    EXPECT_EQ("http://host/path", HttpAsynConnection::loggableURL("http://user:secret@host/path?token=1#x"));
    EXPECT_EQ("http://host/a\\r\\nForged: line", HttpAsynConnection::loggableURL("http://host/a\r\nForged: line"));
}

TEST_F(HttpClientTest, BodiesOverTheBoundFailTheExchange)
{
    HttpClient* client = HttpClient::getInstance();
    EXPECT_EQ(int64_t(64) << 20, client->getMaxResponseSize());
    struct Case
    {
        const char* path;
        int64_t bound; // 0: the default
        bool succeeds;
    };
    const Case cases[] = {
        {"/huge", 0, false}, // announces 3 GiB: refused before any body
        {"/endless", 1 << 20, false}, // no length: stopped once past 1 MiB
        {"/big/3000000", 3000000, true},
        {"/big/3000000", 2999999, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.bound));
        client->setMaxResponseSize(c.bound);
        const auto begin = std::chrono::steady_clock::now();
        const Result r = exchange(HttpRequest::Type::GET, url(c.path));
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        ASSERT_TRUE(r.called);
        EXPECT_EQ(c.succeeds, r.succeeded);
        if (c.succeeds) {
            EXPECT_EQ(200, r.code);
            EXPECT_EQ(3000000u, r.body.size());
        } else {
            EXPECT_EQ(-1, r.code);
            EXPECT_NE(std::string::npos, r.error.find("Maximum file size exceeded")) << r.error;
            EXPECT_TRUE(r.body.empty());
        }
    }
    client->setMaxResponseSize(0);
    EXPECT_EQ(int64_t(64) << 20, client->getMaxResponseSize());
}

// A body arrives as its plain bytes in every encoding, asked for or sent
// unasked; an Accept-Encoding field of the request's own goes as it stands.
TEST_F(HttpClientTest, EncodedBodiesArriveDecoded)
{
    struct Case
    {
        const char* path;
        const char* field; // the request's Accept-Encoding; null for none
        const char* coding; // what the server encodes with
    };
    const Case cases[] = {
        {"/encoded/gzip", nullptr, "gzip"},
        {"/encoded/deflate", nullptr, "deflate"},
        {"/encoded/gzip", "identity", "gzip"}, // unasked
        {"/encoded/deflate", "identity", "deflate"},
        {"/negotiate", "gzip", "gzip"},
        {"/negotiate", "deflate", "deflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + (c.field ? c.field : "(none)"));
        std::vector<std::string> headers;
        if (c.field)
            headers.push_back(std::string("Accept-Encoding: ") + c.field);
        const Result r = exchange(HttpRequest::Type::GET, url(c.path), headers);
        ASSERT_TRUE(r.called);
        EXPECT_TRUE(r.succeeded);
        EXPECT_NE(std::string::npos, r.header.find(std::string("Content-Encoding: ") + c.coding)) << r.header;
        const std::string prefix = "plain text; accept-encoding: ";
        ASSERT_EQ(0u, r.body.find(prefix)) << r.body;
        const std::string heard = r.body.substr(prefix.size());
        if (c.field) {
            EXPECT_EQ(c.field, heard);
        } else {
            EXPECT_NE(std::string::npos, heard.find("gzip")) << heard;
            EXPECT_NE(std::string::npos, heard.find("deflate")) << heard;
        }
    }
}

TEST_F(HttpClientTest, TotalTimeOutEndsAnExchangeThatKeepsMoving)
{
    HttpClient* client = HttpClient::getInstance();
    EXPECT_EQ(600, client->getTimeoutForTotal());
    // A byte every 0.1 s never stalls long enough for the 30 s stall limit.
    client->setTimeoutForTotal(1);
    const auto begin = std::chrono::steady_clock::now();
    const Result r = exchange(HttpRequest::Type::GET, url("/trickle"));
    client->setTimeoutForTotal(600);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(r.succeeded);
    EXPECT_EQ(-1, r.code);
    EXPECT_NE(std::string::npos, r.error.find("Timeout")) << r.error;
}

TEST_F(HttpClientTest, CookiesMakeARoundTrip)
{
    char folder[] = "/tmp/kite-client-cookie-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/cookies.txt";
    HttpClient::setCookieFileName(file);
    const Result set = exchange(HttpRequest::Type::GET, url("/cookies/set"));
    const Result echoed = exchange(HttpRequest::Type::GET, url("/echo"));
    kite::network::HttpCookie* store = HttpClient::getCookie();
    ASSERT_NE(nullptr, store);
    ASSERT_TRUE(store->writeFile());
    HttpClient::setCookieFileName("");
    EXPECT_EQ(nullptr, HttpClient::getCookie());
    const Result after = exchange(HttpRequest::Type::GET, url("/echo"));

    EXPECT_EQ(200, set.code);
    // The secure cookie stays off plain http; one for a foreign domain is refused.
    EXPECT_NE(std::string::npos, echoed.body.find("Cookie: a=1\n")) << echoed.body;
    EXPECT_EQ(std::string::npos, echoed.body.find("b=2"));
    EXPECT_EQ(std::string::npos, echoed.body.find("evil"));
    EXPECT_EQ(std::string::npos, after.body.find("Cookie:"));
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("# Netscape HTTP Cookie File", lines[0]);
    EXPECT_EQ("127.0.0.1\tFALSE\t/\tFALSE\t0\ta\t1", lines[5]);
    EXPECT_EQ("127.0.0.1\tFALSE\t/\tTRUE\t0\tb\t2", lines[6]);
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

// An address has no parent domains: a server at 127.0.0.1 keeps its cookies
// to itself, whatever tail it names, and a stored cookie for a tail of
// addresses goes to none of them.
TEST_F(HttpClientTest, CookiesOfAnAddressStayWithIt)
{
    const std::string other = "127.9.0.1";
    LoopbackServer neighbour("http_server.py", {"--host", other});
    ASSERT_GT(neighbour.port(), 0);
    const std::string neighbourUrl = "http://" + other + ":" + std::to_string(neighbour.port()) + "/echo";
    char folder[] = "/tmp/kite-client-cookie-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/cookies.txt";
    HttpClient::setCookieFileName(file);
    kite::network::CookiesInfo stored;
    stored.domain = "0.1";
    stored.tailmatch = true;
    stored.path = "/";
    stored.name = "stored";
    stored.value = "1";
    stored.expires = "0";
    HttpClient::getCookie()->updateOrAddCookie(stored);
    exchange(HttpRequest::Type::GET, url("/cookies/address"));
    const Result own = exchange(HttpRequest::Type::GET, url("/echo"));
    const Result neighbours = exchange(HttpRequest::Type::GET, neighbourUrl);
    ASSERT_TRUE(HttpClient::getCookie()->writeFile());
    HttpClient::setCookieFileName("");

    EXPECT_EQ(200, neighbours.code) << neighbours.error;
    EXPECT_EQ(std::string::npos, neighbours.body.find("Cookie:")) << neighbours.body;
    for (const char* sent : {"own=1", "exact=1"})
        EXPECT_NE(std::string::npos, own.body.find(sent)) << own.body;
    for (const char* refused : {"tail=1", "dotted=1"})
        EXPECT_EQ(std::string::npos, own.body.find(refused)) << own.body;
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("\n127.0.0.1\tFALSE\t/\tFALSE\t0\texact\t1\n")) << text;
    std::remove(file.c_str());
    rmdir(dir.c_str());
}
