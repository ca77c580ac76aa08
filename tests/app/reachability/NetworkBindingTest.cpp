// The scripts' "HTTPRequest" on a loopback server, and the "Network"
// reachability queries with injected flags.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kite/base/AutoreleasePool.h"
#include "app/lua/GameModuleRegistrations.h"
#include "tests/support/LoopbackServer.h"
#include "app/reachability/Network.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/support/LuaTestHarness.h"

extern "C" {
#include <lauxlib.h>
}

namespace kite {
namespace test {

namespace {

// Runs real requests from Lua against a loopback server. A test starts a request in a script,
// steps frames until the wanted event has arrived, and then compares the Lua globals that the
// listener filled: events for the names, got for the last response.
class NetworkBindingTest : public testing::Test
{
protected:
    // One server serves all tests of the suite, so it is held in a static pointer and not in the
    // fixture object, which is made anew for each test.
    static void SetUpTestSuite() { s_server = new LoopbackServer("http_server.py", {}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    // Lua helpers for the tests: finals counts the events other than progress, and last gives the
    // newest name. dead relies on getState raising an error once the native request is gone.
    // saveTo is a global that makes the listener write the body to a file while the request still
    // exists.
    NetworkBindingTest()
    {
        luaopen_Network_luabinding(lua.state());
        // The listener keeps what a script reads in the final event: the
        // request is gone once that event is out.
        EXPECT_EQ("", lua.run("events = {}\n"
                              "got = {}\n"
                              "function listen(e) events[#events + 1] = e.name\n"
                              "  if e.name == 'progress' then return end\n"
                              "  local r = e.request\n"
                              "  got = {body = r:getResponseString(), data = r:getResponseData(),"
                              " length = r:getResponseDataLength(), status = r:getResponseStatusCode(),"
                              " headers = r:getResponseHeadersString(), code = r:getErrorCode(),"
                              " message = r:getErrorMessage(), state = r:getState()}\n"
                              "  if saveTo then got.saved = r:saveResponseData(saveTo) end\n"
                              "end\n"
                              "function dead(o) return not pcall(o.getState, o) end\n"
                              "function finals() local n = 0 for _, e in ipairs(events) do"
                              " if e ~= 'progress' then n = n + 1 end end return n end\n"
                              "function last() return events[#events] end\n"));
    }
    // The probe is static and would otherwise stay in place for later tests.
    ~NetworkBindingTest() override { extra::Network::setProbe(nullptr); }

    std::string url(const std::string& path) { return s_server->url("http", path); }

    // Runs frames (clearing the autorelease pool as the main loop does) until
    // the Lua condition holds; the deadline only bounds a failing run.
    bool runFramesUntil(const std::string& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (lua.eval(condition) != "true") {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // The order matters: the frame delivers what the request has queued for the scripts,
            // and the clear then drops autoreleased objects. Without the clear a wait for
            // dead(...) could run into the deadline. The short sleep leaves the processor to the
            // request's thread.
            lua.stepFrames(1);
            PoolManager::getInstance()->getCurrentPool()->clear();
            usleep(1000);
        }
        return true;
    }

    // Counts the Lua functions that native code holds, by walking the registry table that
    // tolua_fix keeps them in. A test compares the count before and after to see that a request
    // has let go of its listener.
    int handlerCount()
    {
        lua_State* L = lua.state();
        lua_getfield(L, LUA_REGISTRYINDEX, TOLUA_REFID_FUNCTION_MAPPING);
        int count = 0;
        lua_pushnil(L);
        // lua_next takes the key off the stack and pushes the next pair. Popping one value leaves
        // the key for the next turn; at the end the key is gone too, so a single pop removes the
        // table and leaves the stack as it was.
        while (lua_next(L, -2)) {
            ++count;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return count;
    }

    LuaTestHarness lua;
    static LoopbackServer* s_server;
};

LoopbackServer* NetworkBindingTest::s_server = nullptr;

} // namespace

TEST_F(NetworkBindingTest, PostFieldsHeadersAndOneFinalEvent)
{
    const int handlers = handlerCount();
    // The request is made as a GET, yet the added POST values turn it into a POST. The second
    // start is refused with false while the first goes on, so there is one listener and one final
    // event.
    ASSERT_EQ("", lua.run("req = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', kt.kKTHTTPRequestMethodGET)\n"
                                                                                          "req:addPOSTValue('b', '2')\n"
                                                                                          "req:addPOSTValue('a', 'x y')\n"
                                                                                          "req:addRequestHeader('X-One: 1')\n"
                                                                                          "req:addRequestHeader('X-Two:2')\n"
                                                                                          "started = req:start()\n"
                                                                                          "again = req:start()"));
    EXPECT_EQ("true", lua.eval("started"));
    EXPECT_EQ("false", lua.eval("again"));
    EXPECT_EQ(handlers + 1, handlerCount());
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("completed", lua.eval("last()"));
    const std::string body = lua.eval("got.body");
    EXPECT_EQ(0u, body.find("POST /echo\n")) << body;
    // The header given without a space after its colon, X-Two:2, arrives as X-Two: 2.
    EXPECT_NE(std::string::npos, body.find("X-One: 1\nX-Two: 2\n"));
    // The fields go out sorted by name, not in the order of the calls: b was added first but a
    // leads. The space in x y becomes %20, and each pair ends in &, the last one too.
    EXPECT_NE(std::string::npos, body.find("\n\na=x%20y&b=2&"));
    EXPECT_EQ("200", lua.eval("got.status"));
    EXPECT_EQ("0", lua.eval("got.code"));
    const std::string headers = lua.eval("got.headers");
    EXPECT_EQ(0u, headers.find("HTTP/1.1 200 OK\r\n")) << headers;
    // The header text keeps the order in which the server sent the lines.
    EXPECT_LT(headers.find("X-First: 1\r\n"), headers.find("X-Second: 2\r\n"));
    // The request goes once its thread is done and the final event is out;
    // its listener goes with it.
    ASSERT_TRUE(runFramesUntil("dead(req)"));
    EXPECT_EQ(handlers, handlerCount());
    // Further frames give a second final event the chance to show up; the count must stay at one.
    lua.stepFrames(5);
    EXPECT_EQ("1", lua.eval("finals()"));
}

TEST_F(NetworkBindingTest, BodiesKeepEveryByte)
{
    // mkdtemp writes the chosen name into its argument, so this has to be a writable array and not
    // a string literal.
    char folder[] = "/tmp/kite-httpreq-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/body.bin";
    ASSERT_EQ("", lua.run("kt.HTTPRequest:createWithUrl(listen, '" + url("/big/70000") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("70000", lua.eval("got.length"));
    EXPECT_EQ("70000", lua.eval("#got.data"));
    // Lua counts from 1, so byte 70000 is offset 69999, and 69999 * 7 % 251 is 41. A body cut
    // short or shifted by one would give another value.
    EXPECT_EQ("true", lua.eval("got.data:byte(70000) == (69999 * 7) % 251"));
    // getResponseString ends at the first zero byte, and this pattern gives 0 at offset 0, so the
    // text is empty although all 70000 bytes arrived.
    EXPECT_EQ("", lua.eval("got.body"));
    ASSERT_EQ("", lua.run("saveTo = '" + file + "'\n"
                                                "kt.HTTPRequest:createWithUrl(listen, '"
                          + url("/zero") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 2"));
    // The body is ab, a zero byte and cd. The string getter gives the 2 bytes before the zero,
    // while the data getter and the saved file have all 5.
    EXPECT_EQ("ab", lua.eval("got.body"));
    EXPECT_EQ("true", lua.eval("got.data == 'ab\\0cd'"));
    EXPECT_EQ("5", lua.eval("got.saved"));
    ASSERT_EQ("", lua.run("saveTo = '" + dir + "/missing/x'\n"
                                               "kt.HTTPRequest:createWithUrl(listen, '"
                          + url("/zero") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 3"));
    // A file that cannot be opened, here because its folder is missing, is reported as 0 bytes
    // saved and not as a script error.
    EXPECT_EQ("0", lua.eval("got.saved"));
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

TEST_F(NetworkBindingTest, FormPartsGoAsTheBodyAndTheServersCookiesAreKept)
{
    char folder[] = "/tmp/kite-httpform-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string file = dir + "/part.txt";
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::fputs("file text", out);
    std::fclose(out);
    // POST data is set before the form parts on purpose: the parts must win, and the earlier text
    // must not appear anywhere in the echoed request.
    ASSERT_EQ("", lua.run("r = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', kt.kKTHTTPRequestMethodPOST)\n"
                                                                                        "r:setPOSTData('replaced by the form')\n"
                                                                                        "r:addFormContents('field', 'value one')\n"
                                                                                        "r:addFormFile('upload', '"
                          + file + "', 'text/plain')\n"
                                   "r:start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("completed", lua.eval("last()"));
    const std::string body = lua.eval("got.body");
    EXPECT_EQ(0u, body.find("POST /echo\n")) << body;
    // The boundary differs from request to request, so the check stops just before its value.
    EXPECT_NE(std::string::npos, body.find("Content-Type: multipart/form-data; boundary=")) << body;
    EXPECT_NE(std::string::npos, body.find("name=\"field\"\r\n\r\nvalue one\r\n")) << body;
    // The server is told the bare file name part.txt, without the folder it was read from.
    EXPECT_NE(std::string::npos,
              body.find("name=\"upload\"; filename=\"part.txt\"\r\nContent-Type: text/plain\r\n\r\nfile text\r\n"))
        << body;
    EXPECT_EQ(std::string::npos, body.find("replaced by the form")) << body;

    // The cookies the server sets come back one Netscape line each; one for
    // another domain is refused.
    ASSERT_EQ("", lua.run("events = {}\n"
                          "function jar(e) events[#events + 1] = e.name\n"
                          "  if e.name ~= 'progress' then cookies = e.request:getCookieString() end\n"
                          "end\n"
                          "kt.HTTPRequest:createWithUrl(jar, '"
                          + url("/cookies/set") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    const std::string cookies = lua.eval("cookies");
    // The tab-separated fields are domain, whether subdomains match, path, whether it needs a
    // secure connection, expiry, name and value. An expiry of 0 marks a session cookie.
    EXPECT_NE(std::string::npos, cookies.find("127.0.0.1\tFALSE\t/\tFALSE\t0\ta\t1\n")) << cookies;
    EXPECT_EQ(std::string::npos, cookies.find("evil")) << cookies;
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

// Three ways for a request to end without a response: cancelled while running, failed to connect,
// and cancelled before any start. After all three the number of held listeners must be back where
// it began.
TEST_F(NetworkBindingTest, CancelFailureAndUnstartedRequests)
{
    const int handlers = handlerCount();
    ASSERT_EQ("", lua.run("slow = kt.HTTPRequest:createWithUrl(listen, '" + url("/slow") + "', 0)\n"
                                                                                           "slow:start()\n"
                                                                                           "slow:cancel()"));
    // Waiting for the request itself to go, and not just for an event, means that its thread is
    // done too, so the single final event counted next is really the last.
    ASSERT_TRUE(runFramesUntil("dead(slow)"));
    EXPECT_EQ("1", lua.eval("finals()"));
    EXPECT_EQ("cancelled", lua.eval("last()"));

    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // quickly and without an outside network.
    ASSERT_EQ("", lua.run("events = {}\n"
                          "bad = kt.HTTPRequest:createWithUrl(listen, 'http://127.0.0.1:1/', 0)\n"
                          "bad:start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("failed", lua.eval("last()"));
    EXPECT_EQ("true", lua.eval("got.code ~= 0 and #got.message > 0"));
    EXPECT_EQ("true", lua.eval("got.state == kt.kKTHTTPRequestStateFailed"));
    ASSERT_TRUE(runFramesUntil("dead(bad)"));

    // An unstarted request has no thread to wait for. Its state must be read in the same script,
    // because one frame and one clearing of the pool are enough to release it.
    ASSERT_EQ("", lua.run("idle = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', 0)\n"
                                                                                           "idle:cancel()\n"
                                                                                           "idleState = idle:getState()"));
    EXPECT_EQ("4", lua.eval("idleState"));
    lua.stepFrames(1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ("true", lua.eval("dead(idle)"));
    EXPECT_EQ(handlers, handlerCount());
}

// run returns the error text, or an empty string on success. A wrong object, missing arguments and
// a nil listener raise errors, whereas kt.Network:createHTTPRequest quietly returns nil.
TEST_F(NetworkBindingTest, MisuseIsAScriptError)
{
    EXPECT_NE("", lua.run("kt.HTTPRequest.start({})"));
    EXPECT_NE("", lua.run("kt.HTTPRequest:createWithUrl(listen)"));
    EXPECT_NE("", lua.run("kt.HTTPRequest:createWithUrl(nil, 'http://127.0.0.1/', 0)"));
    EXPECT_EQ("nil", lua.eval("kt.Network:createHTTPRequest(listen, 'http://127.0.0.1/', 0)"));
}

TEST_F(NetworkBindingTest, HeaderTextWithLineBreaksOrNulIsRefused)
{
    // All refused calls go to this one request, which is then sent. Anything that a refused call
    // had stored would therefore show up in the server's echo.
    ASSERT_EQ("", lua.run("req = kt.HTTPRequest:createWithUrl(listen, '" + url("/echo") + "', 0)"));
    // Lua text: \r, \n and \0 are the bytes themselves.
    const char* const calls[] = {
        "req:setCookieString('a=b\\r\\nX-Injected: yes')",
        "req:setCookieString('a=b\\nX-Injected: yes')",
        "req:setCookieString('a=b\\0\\r\\nX-Injected: yes')",
        "req:addRequestHeader('X-A: 1\\r\\nX-Injected: yes')",
        "req:addRequestHeader('X-A: 1\\rX-Injected: yes')",
        "req:addRequestHeader('X-A: 1\\0\\r\\nX-Injected: yes')",
        "req:addFormFile('f', '/dev/null', 'text/plain\\r\\nX-Injected: yes')",
        "req:addFormFile('f', '/dev/null', 'text/plain\\0')",
    };
    for (const char* call : calls)
        EXPECT_NE(std::string::npos, lua.run(call).find("holds CR, LF or NUL, which a header cannot carry")) << call;
    // The refusals set nothing; what is sound still goes out.
    ASSERT_EQ("", lua.run("req:setCookieString('a=b')\n"
                          "req:addRequestHeader('X-A: 1')\n"
                          "req:start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    // /echo answers with the request line and headers it received, so these checks see what really
    // went over the wire.
    const std::string body = lua.eval("got.body");
    EXPECT_EQ(0u, body.find("GET /echo\n")) << body;
    EXPECT_NE(std::string::npos, body.find("Cookie: a=b\n")) << body;
    EXPECT_NE(std::string::npos, body.find("X-A: 1\n")) << body;
    EXPECT_EQ(std::string::npos, body.find("X-Injected")) << body;
    // The log names a refused header, never its value nor a cookie's text;
    // what it quotes is escaped.
    EXPECT_TRUE(lua.logContains("header \"X-A\" holds CR or LF"));
    EXPECT_TRUE(lua.logContains("content type \"text/plain\\r\\nX-Injected: yes\""));
    EXPECT_FALSE(lua.logContains("a=b"));
}

TEST_F(NetworkBindingTest, LogLinesQuoteTheUrlEscaped)
{
    // Cleared first, so that the loop below sees just the lines this request causes.
    lua.clearLog();
    // The doubled backslashes leave \r\n for Lua to read, so the URL holds a real CR and LF. Which
    // final event it ends in does not matter here.
    ASSERT_EQ("", lua.run("kt.HTTPRequest:createWithUrl(listen, '" + url("/a\\r\\nForged: line") + "', 0):start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_TRUE(lua.logContains("/a\\r\\nForged: line")) << "no escaped URL in the log";
    for (std::string line : lua.logLines()) {
        // One newline at the end belongs to the log line itself. After it is removed, any CR or LF
        // left would be a line break taken over from the URL.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        EXPECT_EQ(std::string::npos, line.find_first_of("\r\n")) << line;
        EXPECT_NE(0u, line.find("Forged")) << line;
    }
}

TEST_F(NetworkBindingTest, ResponsesOverTheBoundFail)
{
    struct Case
    {
        const char* path;
        const char* setup;
        const char* final;
    };
    const Case cases[] = {
        {"/huge", "", "failed"}, // announces 3 GiB: the default 64 MiB refuses it at once
        {"/endless", "r:setMaxResponseSize(1048576)", "failed"},
        {"/gzip", "r:setMaxResponseSize(1048576) r:setAcceptEncoding(kt.kKTHTTPRequestAcceptEncodingGzip)", "failed"},
        {"/gzip", "r:setMaxResponseSize(1048576)", "failed"}, // sent unasked, decoded all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.setup);
        const auto begin = std::chrono::steady_clock::now();
        // Emptying events lets finals() == 1 mean this case's own final event and not that of the
        // case before.
        ASSERT_EQ("", lua.run("events = {}\n"
                              "r = kt.HTTPRequest:createWithUrl(listen, '"
                              + url(c.path) + "', 0)\n" + c.setup + "\nr:start()"));
        ASSERT_TRUE(runFramesUntil("finals() == 1"));
        // The bound has to end the transfer: /endless would otherwise run on until the deadline of
        // runFramesUntil, which is 30 seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
        EXPECT_EQ(c.final, lua.eval("last()"));
        // What was kept before the failure stays readable, but it may not exceed the bound of
        // 1048576 bytes, and the reported length must match the data.
        EXPECT_EQ("true", lua.eval("got.length <= 1048576 and got.length == #got.data"));
        if (std::string(c.final) == "failed") {
            EXPECT_EQ("63", lua.eval("got.code")); // CURLE_FILESIZE_EXCEEDED
            EXPECT_EQ("Maximum file size exceeded", lua.eval("got.message"));
        }
    }
}

// The script reads the plain bytes of an encoded body, asked for with
// setAcceptEncoding or a header of its own, or sent unasked.
TEST_F(NetworkBindingTest, EncodedBodiesReachTheScriptDecoded)
{
    struct Case
    {
        const char* path;
        const char* setup;
        const char* coding; // what the server encodes with
        const char* heard; // the Accept-Encoding the server heard; null: gzip and deflate among others
    };
    const Case cases[] = {
        {"/encoded/gzip", "", "gzip", nullptr},
        {"/encoded/deflate", "", "deflate", nullptr},
        // Unasked.
        {"/encoded/gzip", "r:setAcceptEncoding(kt.kKTHTTPRequestAcceptEncodingIdentity)", "gzip", "identity"},
        {"/encoded/deflate", "r:addRequestHeader('Accept-Encoding: identity')", "deflate", "identity"},
        {"/negotiate", "r:setAcceptEncoding(kt.kKTHTTPRequestAcceptEncodingGzip)", "gzip", "gzip"},
        {"/negotiate", "r:setAcceptEncoding(kt.kKTHTTPRequestAcceptEncodingDeflate)", "deflate", "deflate"},
        {"/negotiate", "r:addRequestHeader('Accept-Encoding: gzip')", "gzip", "gzip"},
        {"/negotiate", "r:addRequestHeader('Accept-Encoding: deflate')", "deflate", "deflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.setup);
        ASSERT_EQ("", lua.run("events = {}\n"
                              "r = kt.HTTPRequest:createWithUrl(listen, '"
                              + url(c.path) + "', kt.kKTHTTPRequestMethodGET)\n" + c.setup + "\nr:start()"));
        ASSERT_TRUE(runFramesUntil("finals() == 1"));
        EXPECT_EQ("completed", lua.eval("last()"));
        // The response headers still name the coding, although the body handed to the script is
        // already decoded.
        EXPECT_NE(std::string::npos, lua.eval("got.headers").find(std::string("Content-Encoding: ") + c.coding));
        // The server's plain text repeats the Accept-Encoding it heard, and the capture takes that
        // part out. If the text does not match, the first two bytes are shown in hex; a gzip body
        // left as it was would give undecoded: 1f 8b.
        const std::string heard = lua.eval("got.body:match('^plain text; accept%-encoding: (.*)$') or"
                                           " string.format('undecoded: %02x %02x', got.body:byte(1, 2))");
        if (c.heard) {
            EXPECT_EQ(c.heard, heard);
        } else {
            EXPECT_TRUE(heard.find("gzip") != std::string::npos && heard.find("deflate") != std::string::npos)
                << heard;
        }
        // The length is that of the decoded body, not the number of bytes sent.
        EXPECT_EQ("true", lua.eval("got.length == #got.body and got.data == got.body"));
    }
}

TEST_F(NetworkBindingTest, ProgressFiguresStayWithinAnInt)
{
    // A bound of 8 GiB lets the 3 GiB announcement through; the request is
    // cancelled once the total is seen.
    ASSERT_EQ("", lua.run("events = {}\n"
                          "function watch(e) events[#events + 1] = e.name\n"
                          "  if e.name == 'progress' and e.total ~= 0 and not total then"
                          " total = e.total now = e.dltotal e.request:cancel() end\n"
                          "end\n"
                          "r = kt.HTTPRequest:createWithUrl(watch, '"
                          + url("/huge") + "', 0)\n"
                                           "r:setMaxResponseSize(8 * 1024 ^ 3)\n"
                                           "r:start()"));
    ASSERT_TRUE(runFramesUntil("finals() == 1"));
    EXPECT_EQ("cancelled", lua.eval("last()"));
    EXPECT_EQ("2147483647", lua.eval("total"));
    EXPECT_EQ("true", lua.eval("now >= 0 and now < total"));
}

TEST_F(NetworkBindingTest, ReachabilityFollowsTheFlags)
{
    using extra::Network;
    struct Case
    {
        unsigned flags;
        const char* internet;
        const char* status;
    };
    // No flag means no connection. kIsWWAN changes the status from 1 to 2. kConnectionRequired
    // alone still counts as connected, but together with kTransientConnection it does not.
    const Case cases[] = {
        {0, "false", "0"},
        {Network::kReachable, "true", "1"},
        {Network::kReachable | Network::kIsWWAN, "true", "2"},
        {Network::kReachable | Network::kConnectionRequired, "true", "1"},
        {Network::kReachable | Network::kConnectionRequired | Network::kTransientConnection, "false", "0"},
    };
    for (const Case& c : cases) {
        const unsigned flags = c.flags;
        // The lambda holds its own copy of the flags, so the stored probe does not depend on the
        // loop's variables. It reports failure for no.such, which must make that host unreachable
        // whatever the flags say.
        Network::setProbe([flags](const std::string& target, unsigned* out) {
            *out = flags;
            return target != "no.such";
        });
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isInternetConnectionAvailable()")) << c.flags;
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isLocalWiFiAvailable()")) << c.flags;
        EXPECT_EQ(c.internet, lua.eval("kt.Network:isHostNameReachable('example.com')")) << c.flags;
        EXPECT_EQ(c.status, lua.eval("kt.Network:getInternetConnectionStatus()")) << c.flags;
        EXPECT_EQ("false", lua.eval("kt.Network:isHostNameReachable('no.such')"));
    }
    Network::setProbe(nullptr);
    // Asks the built-in probe directly: the loopback address must come back as reachable, and a
    // name with a space and a semicolon must be refused.
    unsigned flags = 0;
    EXPECT_TRUE(Network::probeLocal("127.0.0.1", &flags));
    EXPECT_TRUE(flags & Network::kReachable);
    EXPECT_FALSE(Network::probeLocal("bad host;name", &flags));
}

} // namespace test
} // namespace kite
