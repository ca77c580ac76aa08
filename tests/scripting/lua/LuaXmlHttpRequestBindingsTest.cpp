// The script class "kt.XMLHttpRequest" on the engine's HttpClient: scripts
// fetch from loopback servers (http_server.py, over http and https) and are
// told once per reply on the main thread; failures, other statuses and abort
// reach scripts as the class says; misuse raises its error texts.

#include "kite/network/HttpClient.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "tests/scripting/lua/LuaBindingTestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace kite {
namespace test {
namespace {

// Drives script request objects against loopback servers and compares what their Lua handlers
// recorded with the expected text. A test starts its requests in one Lua chunk, then steps frames
// until a Lua condition holds, because the outcome reaches the handlers only while frames run. The
// Lua globals, above all the table calls, carry the results from the handlers back to the C++
// checks. The fixture publishes the server's URL and the Lua helpers before a test body starts. It
// also stores the test's thread in the variable below, which handlers compare with the thread they
// run on.
std::thread::id s_xhrTestThread;

// Called from inside a handler, so the thread it compares is the one that runs the handler, not
// the one that sent the request.
int xhrTestOnMainThread(lua_State* L)
{
    lua_pushboolean(L, std::this_thread::get_id() == s_xhrTestThread);
    // The number of results Lua takes from the stack: the one boolean.
    return 1;
}

// watch(x, key): counts the calls of x's handler in calls[key] and keeps what
// the handler saw (its argument, the thread, the state and status then).
const char kXhrTestHelpers[] = R"(
    calls = {}
    function watch(x, key)
        calls[key] = {n = 0}
        x:registerScriptHandler(function(...)
            local c = calls[key]
            c.n = c.n + 1
            c.args = select('#', ...)
            c.arg = (...)
            c.main = onMainThread()
            c.state = x.readyState
            c.status = x.status
        end)
    end
    function fetch(key, method, url)
        local x = kt.XMLHttpRequest:new()
        x:open(method, url)
        watch(x, key)
        x:send()
        return x
    end
)";

// One plain http server serves the whole suite, while the Lua globals are set up afresh before
// each test. Tests that need https start servers of their own. Helpers that wait return a bool or
// nothing, so the asserts stay in the test bodies, where a fatal failure ends the test.
class LuaXmlHttpRequestBindingsTest : public LuaBindingFixtureOn<>
{
protected:
    // Googletest calls this once before the suite's first test, so s_server is set by the time
    // SetUp() asks it for a URL.
    static void SetUpTestSuite() { s_server = new LoopbackServer("http_server.py", {}); }
    static void TearDownTestSuite()
    {
        delete s_server;
        // A repeated run of the suite in the same process then starts from null and gets a new
        // server.
        s_server = nullptr;
    }

    void SetUp() override
    {
        LuaBindingFixtureOn<>::SetUp();
        // A fatal assert in the base SetUp() returns only from that function, so without this
        // check the code below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Taken on the thread that later steps the frames, and before any script can register a
        // handler.
        s_xhrTestThread = std::this_thread::get_id();
        lua_State* L = lua.state();
        register_network_module(L);
        lua_register(L, "onMainThread", xhrTestOnMainThread);
        // lua_pushstring copies the text, so the temporary std::string may die at the end of the
        // statement.
        lua_pushstring(L, s_server->url("http", "").c_str());
        lua_setglobal(L, "base");
        // A URL on a port taken from closedLoopbackPort(), for requests that must fail to connect.
        lua_pushstring(L, ("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/").c_str());
        lua_setglobal(L, "closed");
        // run() gives back the error text, so an empty string means that the chunk loaded and ran
        // to its end.
        ASSERT_EQ("", lua.run(kXhrTestHelpers));
    }

    // Runs frames until the Lua expression is true (the deadline only
    // bounds a failing run).
    bool waitFor(const std::string& expression)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // eval() answers in text, hence the comparison with "true". The condition is tested
            // before a frame is stepped, so one that already holds costs no frame.
            if (lua.eval(expression) == "true")
                return true;
            lua.stepFrames(1);
            // Gives the network and the server time to work between frames; how many frames a
            // reply takes is therefore not fixed.
            usleep(2000);
        }
        // Running out of time records no failure here, so a caller must assert the result.
        return false;
    }

    // Frames enough for a second, wrong call to show.
    void settle()
    {
        // Twenty frames with 5 ms between them watch for at least 100 ms.
        for (int i = 0; i < 20; ++i) {
            lua.stepFrames(1);
            usleep(5000);
        }
    }

    // Owned by the two suite functions above; tests only borrow it.
    static LoopbackServer* s_server;
};

LoopbackServer* LuaXmlHttpRequestBindingsTest::s_server = nullptr;

// The ready state goes from 0 for a new object to 1 after open() and 4 when the handler runs. The
// script sets no response type: the 4 read back comes from the URL's ".json" ending, and it makes
// response nil until a reply is there.
TEST_F(LuaXmlHttpRequestBindingsTest, FetchesAJsonDocument)
{
    ASSERT_EQ("", lua.run(R"(
        x = kt.XMLHttpRequest:new()
        states = {x.readyState}
        x:open('GET', base .. '/doc.json')
        states[2] = x.readyState
        before = tostring(x.response)
        watch(x, 'doc')
        x:send()
    )"));
    // Waiting for "more than 0" rather than "exactly 1" lets a double call through to the count
    // check below, instead of running into the deadline.
    ASSERT_TRUE(waitFor("calls.doc.n > 0"));
    settle();
    // The brackets make spaces and empty strings visible. A header value keeps the space that
    // followed its colon, and the full listing adds one more, hence two spaces in its patterns.
    // Header names are matched by exact case, so 'content-type' finds nothing. The handler's
    // single argument is an empty string.
    expectValues({
        {"table.concat(states, ' ') .. ' ' .. calls.doc.state", "0 1 4"},
        {"calls.doc.n .. ' ' .. calls.doc.args .. ' [' .. calls.doc.arg .. '] ' .. tostring(calls.doc.main)",
         "1 1 [] true"},
        {"x.status .. '|' .. x.statusText .. '|' .. x.responseType", "200|200 OK|4"},
        {"before", "nil"},
        {"x.response", R"({"name": "kite", "sizes": [1, 2, 3]})"},
        {"x.responseText == x.response", "true"},
        {"'[' .. x:getResponseHeader('Content-Type') .. ']'", "[ application/json]"},
        {"tostring(x:getResponseHeader('content-type'))", "nil"},
        {"tostring(x:getResponseHeader('X-Missing'))", "nil"},
        {"x:getAllResponseHeaders():match('Content%-Length:  %d+\\n') ~= nil", "true"},
        {"x:getAllResponseHeaders():match('Content%-Type:  application/json\\n') ~= nil", "true"},
    });
}

TEST_F(LuaXmlHttpRequestBindingsTest, ResponseTypesReadTheBody)
{
    // responseType is set after send() and still decides how response reads the body.
    ASSERT_EQ("", lua.run(R"(
        bytes = fetch('bytes', 'GET', base .. '/bytes')
        bytes.responseType = 1
        zero = fetch('zero', 'GET', base .. '/zero')
    )"));
    ASSERT_TRUE(waitFor("calls.bytes.n > 0 and calls.zero.n > 0"));
    // Type 1 gives a table of byte values. A zero byte must not cut the text short: 'ab\0cd' has
    // to count 5, where a C string would stop at 2.
    expectValues({
        {"table.concat(bytes.response, ',') .. ' ' .. #bytes.response", "0,255,10 3"},
        {"#bytes.responseText", "3"},
        {"#zero.responseText .. ' ' .. #zero.response", "5 5"},
        {"zero.responseText == 'ab\\0cd'", "true"},
    });
    // Text before any reply; bytes and JSON not until one has come.
    const LuaValueCase fresh[] = {
        {"0", "''"},
        {"1", "nil"},
        {"2", "''"},
        {"4", "nil"},
    };
    // The field named expression holds the response type here, and is pasted into a function that
    // reads response from a request never sent. The function answers '' when there is a value and
    // nil when there is none.
    for (const LuaValueCase& c : fresh)
        EXPECT_EQ(c.expected, lua.eval("(function() local x = kt.XMLHttpRequest:new() x.responseType = " + c.expression + " local r = x.response return r and \"''\" or 'nil' end)()"))
            << c.expression;
}

// Methods are known in all upper or all lower case only, so "Post" matches neither and goes out as
// GET. The script passes a body every time, but just POST and PUT carry it.
TEST_F(LuaXmlHttpRequestBindingsTest, MethodsBodiesAndHeadersAreSent)
{
    struct Case
    {
        const char* method;
        const char* sent; // the request line's method; "GET" also for none
        bool bodySent;
    };
    const Case cases[] = {
        {"GET", "GET", false},
        {"get", "GET", false},
        {"POST", "POST", true},
        {"post", "POST", true},
        {"PUT", "PUT", true},
        {"put", "PUT", true},
        {"DELETE", "DELETE", false},
        {"delete", "DELETE", false},
        {"Post", "GET", false}, // no method: the client's default, no body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The raw string opens by closing the quote around the method. Setting a header twice
        // joins the values with a comma, so 'a' and 'b' arrive as "a,b", and the number 7 arrives
        // as text.
        ASSERT_EQ("", lua.run(std::string("m = kt.XMLHttpRequest:new() m:open('") + c.method + R"(', base .. '/echo')
            m:setRequestHeader('X-Twice', 'a')
            m:setRequestHeader('X-Twice', 'b')
            m:setRequestHeader('X-Number', 7)
            watch(m, 'm')
            m:send('payload=1')
        )"));
        // m is a new object in each round, and watch() puts a new counter under the same key
        // before send(), so the count of the round before cannot end this wait.
        ASSERT_TRUE(waitFor("calls.m.n == 1"));
        const std::string text = lua.eval("m.responseText");
        // Position 0 is demanded because the echo begins with the request line.
        EXPECT_EQ(0u, text.find(std::string(c.sent) + " /echo\n")) << text;
        EXPECT_NE(std::string::npos, text.find("X-Twice: a,b\n")) << text;
        EXPECT_NE(std::string::npos, text.find("X-Number: 7\n")) << text;
        // The echo puts an empty line between headers and body, so the two line breaks tell a real
        // body from the same text elsewhere.
        EXPECT_EQ(c.bodySent, text.find("\n\npayload=1") != std::string::npos) << text;
    }
}

// The script reads the plain text of an encoded body, asked for or sent
// unasked; its own Accept-Encoding goes as it stands.
TEST_F(LuaXmlHttpRequestBindingsTest, EncodedBodiesReachTheScriptDecoded)
{
    struct Case
    {
        const char* path;
        const char* field; // the script's Accept-Encoding; "" for none
        const char* coding; // what the server encodes with
        const char* heard; // the Accept-Encoding the server heard
    };
    // Serves as a marker as well as a text: the check below compares pointers, so a new row must
    // name this variable and not repeat the literal.
    const char* const offered = "offered"; // gzip and deflate among others
    const Case cases[] = {
        {"/encoded/gzip", "", "gzip", offered},
        {"/encoded/deflate", "", "deflate", offered},
        {"/encoded/gzip", "identity", "gzip", "identity"}, // unasked
        {"/encoded/deflate", "identity", "deflate", "identity"},
        {"/negotiate", "gzip", "gzip", "gzip"},
        {"/negotiate", "deflate", "deflate", "deflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.field);
        // Assigns both globals at once, as in path, field = '/negotiate', 'gzip'. The next chunk
        // can then be a fixed raw string.
        ASSERT_EQ("", lua.run(std::string("path, field = '") + c.path + "', '" + c.field + "'"));
        ASSERT_EQ("", lua.run(R"(
            e = kt.XMLHttpRequest:new()
            e:open('GET', base .. path)
            if field ~= '' then e:setRequestHeader('Accept-Encoding', field) end
            watch(e, 'e')
            e:send()
        )"));
        ASSERT_TRUE(waitFor("calls.e.n == 1"));
        EXPECT_EQ("200", lua.eval("e.status"));
        // The header still names the coding although the body is already decoded, and its value
        // keeps the leading space.
        EXPECT_EQ(std::string(" ") + c.coding, lua.eval("tostring(e:getResponseHeader('Content-Encoding'))"));
        // The server's plain text quotes the Accept-Encoding it heard, which the pattern captures.
        // If the text does not match, the first two bytes are shown in hex, so a failure tells
        // what arrived instead.
        const std::string heard = lua.eval("e.responseText:match('^plain text; accept%-encoding: (.*)$') or"
                                           " string.format('undecoded: %02x %02x', e.responseText:byte(1, 2))");
        // True for exactly the rows that hold the marker. There the client chose the field itself,
        // so only the two codings are looked for and not the whole list.
        if (c.heard == offered) {
            EXPECT_TRUE(heard.find("gzip") != std::string::npos && heard.find("deflate") != std::string::npos)
                << heard;
        } else {
            EXPECT_EQ(c.heard, heard);
        }
        EXPECT_EQ("true", lua.eval("e.response == e.responseText"));
    }
}

// One object makes three requests in a row, which shows what a later reply changes and what it
// leaves from an earlier one. Only the 200 reply can move the state to 4; after the 404 and the
// failed connect it stays at 1.
TEST_F(LuaXmlHttpRequestBindingsTest, OtherStatusesKeepTheStateOpened)
{
    ASSERT_EQ("", lua.run(R"(
        x = fetch('ok', 'GET', base .. '/zero')
    )"));
    ASSERT_TRUE(waitFor("calls.ok.n == 1"));
    // watch() registers a new handler in place of the old one and counts under a new key, so the
    // counts of the two requests stay apart.
    ASSERT_EQ("", lua.run(R"(
        x:open('GET', base .. '/status/404')
        watch(x, 'missing')
        x:send()
    )"));
    ASSERT_TRUE(waitFor("calls.missing.n == 1"));
    // 404 is no error: headers taken, status 0, the body of the last 200 kept.
    expectValues({
        {"calls.missing.state .. ' ' .. x.readyState .. ' ' .. x.status", "1 1 0"},
        {"x.statusText", "404 Not Found"},
        {"#x.responseText", "5"},
        {"x:getResponseHeader('Content-Length')", " 11"},
    });
    ASSERT_EQ("", lua.run(R"(
        x:open('GET', closed)
        watch(x, 'failed')
        x:send()
    )"));
    ASSERT_TRUE(waitFor("calls.failed.n == 1"));
    // The "404 Not Found" of the request before must be gone, since the failed exchange brought no
    // status line.
    expectValues({{"x.readyState .. ' ' .. x.status .. ' [' .. x.statusText .. ']'", "1 0 []"}});
}

TEST_F(LuaXmlHttpRequestBindingsTest, FailedExchangesReachTheHandlerOnce)
{
    network::HttpClient* client = network::HttpClient::getInstance();
    const int savedConnect = client->getTimeoutForConnect();
    // Shortened so that the '/slow' request ends soon. The client is a shared instance, so the old
    // value is saved first.
    client->setTimeoutForConnect(1);
    // Five ways to fail: nobody listening, a connection reset, a server too slow, a space in the
    // host name, and send() without open().
    ASSERT_EQ("", lua.run(R"(
        fetch('closed', 'GET', closed)
        fetch('reset', 'GET', base .. '/reset')
        fetch('timeout', 'GET', base .. '/slow')
        fetch('badhost', 'GET', 'http://bad host/')
        unopened = kt.XMLHttpRequest:new()
        watch(unopened, 'unopened')
        unopened:send()
    )"));
    // The sum alone can mislead: counts of 2, 1, 1, 1 and 0 also make 5. The check of each key
    // below demands exactly one call apiece.
    const bool ended = waitFor("calls.closed.n + calls.reset.n + calls.timeout.n + calls.badhost.n + calls.unopened.n >= 5");
    // Restored before the assert, which would leave the test at once and hand the short timeout to
    // later tests.
    client->setTimeoutForConnect(savedConnect);
    ASSERT_TRUE(ended);
    settle();
    for (const char* key : {"closed", "reset", "timeout", "badhost", "unopened"}) {
        SCOPED_TRACE(key);
        const std::string c = std::string("calls.") + key;
        // The four values are the calls, the handler's arguments, the status and whether it ran on
        // the main thread.
        EXPECT_EQ("1 1 0 true", lua.eval(c + ".n .. ' ' .. " + c + ".args .. ' ' .. " + c + ".status .. ' ' .. tostring(" + c + ".main)"));
        // A failure leaves the state where open() had put it, so the request never opened still
        // reads 0. The std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(key == std::string("unopened") ? "0" : "1", lua.eval(c + ".state"));
    }
}

TEST_F(LuaXmlHttpRequestBindingsTest, AbortDropsEveryReplySentBefore)
{
    // retain() keeps both objects alive for the checks after their exchanges end. The second
    // object is opened and sent again after abort(), with the handler it already had.
    ASSERT_EQ("", lua.run(R"(
        dropped = fetch('dropped', 'GET', base .. '/echo')
        dropped:retain()
        dropped:abort()
        state = dropped.readyState
        again = fetch('again', 'GET', base .. '/echo?first')
        again:retain()
        again:abort()
        again:open('GET', base .. '/echo?second')
        again:send()
    )"));
    // Drained before the wait, which counts on the script's own retain() being the last reference.
    drainPool();
    // An aborted request calls no handler, so the reference count is the sign that its exchange is
    // over.
    ASSERT_TRUE(waitFor("dropped:getReferenceCount() == 1 and again:getReferenceCount() == 1"))
        << "each exchange lets go of its object";
    settle();
    // Only the second send of again may count: one call, with the body of '/echo?second'. The
    // aborted object keeps state 0 and an empty text.
    expectValues({
        {"state .. ' ' .. calls.dropped.n .. ' ' .. dropped.readyState .. ' [' .. dropped.responseText .. ']'", "0 0 0 []"},
        {"calls.again.n", "1"},
        {"again.responseText:match('^[^\\n]*')", "GET /echo?second"},
    });
    // Balances the two retain() calls of the first chunk.
    ASSERT_EQ("", lua.run("dropped:release() again:release()"));
}

TEST_F(LuaXmlHttpRequestBindingsTest, OverlappingSendsGetTheirOwnReplies)
{
    // The same object is opened and sent again without waiting. Its handler reads responseText
    // during the call, so each call must find the reply it was made for.
    ASSERT_EQ("", lua.run(R"(
        x = kt.XMLHttpRequest:new()
        seen = {}
        x:registerScriptHandler(function() seen[#seen + 1] = x.responseText:match('^[^\n]*') end)
        for _, path in ipairs({'/echo?a', '/echo?b', '/echo?c'}) do
            x:open('GET', base .. path)
            x:send()
        end
    )"));
    ASSERT_TRUE(waitFor("#seen == 3"));
    settle();
    // Replies may come in any order, so the list is sorted before it is compared. The leading
    // count would show an extra call.
    EXPECT_EQ("3 GET /echo?a,GET /echo?b,GET /echo?c", lua.eval("(function() table.sort(seen) return #seen .. ' ' .. table.concat(seen, ',') end)()"));
}

// A request succeeds only when the named anchor vouches for the server's certificate. The CA file
// vouches for the "good" one, and the self-signed one fails with or without it.
TEST_F(LuaXmlHttpRequestBindingsTest, HttpsTrustsOnlyANamedCertificate)
{
    TestCertificates certs("xhr-tls", TestCertificates::Key::RSA_2048, {{"good", "IP:127.0.0.1"}});
    ASSERT_TRUE(certs.ready()) << "openssl could not make the test certificates";
    // Given a certificate and its key, the same server script answers over https.
    LoopbackServer good("http_server.py", {certs.path("good.pem"), certs.path("good.key")});
    LoopbackServer self("http_server.py", {certs.path("self.pem"), certs.path("self.key")});
    struct Case
    {
        const LoopbackServer& server;
        std::string anchor;
        const char* result; // readyState, status, the JSON document's name
    };
    const Case cases[] = {
        {good, "", "1 0 nil"}, // the test CA is no system anchor
        {good, certs.path("ca.pem"), "4 200 kite"},
        {self, certs.path("ca.pem"), "1 0 nil"},
        {self, "", "1 0 nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.url("https", "/") + " anchored by " + (c.anchor.empty() ? "the system" : c.anchor));
        // A static setting of the client, not of one request, so it has to be in place before the
        // fetch.
        network::HttpClient::setSslCaFilename(c.anchor);
        lua.run("t = fetch('tls', 'GET', '" + c.server.url("https", "/doc.json") + "')");
        const bool answered = waitFor("calls.tls.n == 1");
        // Put back before the assert can leave the test, or later tests would run with this
        // round's anchor.
        network::HttpClient::setSslCaFilename("");
        ASSERT_TRUE(answered);
        // A failed request has a nil response, so the expression tests it before calling match on
        // it. The row with the right anchor reads "4 200 kite", where kite is the name in the JSON
        // document.
        EXPECT_EQ(c.result, lua.eval("t.readyState .. ' ' .. t.status .. ' ' .. tostring(t.response and t.response:match('\"name\": \"(%a+)\"'))"));
    }
}

TEST_F(LuaXmlHttpRequestBindingsTest, PropertiesAndHandlerIds)
{
    // Numbers are fitted to the field: 2.9 is cut to 2, -1e300 becomes the smallest 32-bit int,
    // and a timeout below zero or not a number becomes 0, while 1e20 becomes the largest unsigned
    // 32-bit value. 'a.json' selects type 4, but '.json' with nothing before it does not. abort()
    // with an argument leaves the state as it is, here 1.
    expectValues({
        {"tolua.type(kt.XMLHttpRequest:new())", "kt.XMLHttpRequest"},
        {"(function() local x = kt.XMLHttpRequest:new() return table.concat({x.readyState, x.status, '[' .. x.statusText .. ']', x.responseType, x.timeout, tostring(x.withCredentials)}, ' ') end)()",
         "0 0 [] 0 0 true"},
        {"(function() local x = kt.XMLHttpRequest:new() x.responseType = 2.9 return x.responseType end)()", "2"},
        {"(function() local x = kt.XMLHttpRequest:new() x.responseType = -1e300 return x.responseType end)()", "-2147483648"},
        {"(function() local x = kt.XMLHttpRequest:new() x.timeout = -5 return x.timeout end)()", "0"},
        {"(function() local x = kt.XMLHttpRequest:new() x.timeout = 0/0 return x.timeout end)()", "0"},
        {"(function() local x = kt.XMLHttpRequest:new() x.timeout = 1e20 return x.timeout end)()", "4294967295"},
        {"(function() local x = kt.XMLHttpRequest:new() x.withCredentials = nil return tostring(x.withCredentials) end)()", "false"},
        {"(function() local x = kt.XMLHttpRequest:new() x:open('GET', 'a.json') return x.responseType end)()", "4"},
        {"(function() local x = kt.XMLHttpRequest:new() x:open('GET', '.json') return x.responseType end)()", "0"},
        {"(function() local x = kt.XMLHttpRequest:new() x:abort(1) x:open('GET', 'u') x:abort(1) return x.readyState end)()", "1"},
    });
    // A handler that is no function replaces the earlier one with id 0; an
    // unregistered one is not called either.
    ASSERT_EQ("", lua.run(R"(
        called = 0
        a = fetch('a', 'GET', base .. '/echo')
        a:registerScriptHandler('not a function')
        b = fetch('b', 'GET', base .. '/echo')
        b:registerScriptHandler(function() called = called + 1 end)
        b:unregisterScriptHandler()
        c = fetch('c', 'GET', base .. '/echo')
    )"));
    // a and b have no working handler left, so their replies are recognised by state 4; c shows
    // that an untouched handler is still called.
    ASSERT_TRUE(waitFor("calls.c.n == 1 and a.readyState == 4 and b.readyState == 4"));
    expectValues({{"calls.a.n .. ' ' .. calls.b.n .. ' ' .. called", "0 0 0"}});
    // The collector frees nothing the reference count still holds.
    ASSERT_EQ("", lua.run("local x = kt.XMLHttpRequest:new() tolua.takeownership(x) x = nil collectgarbage() collectgarbage()"));
    drainPool();
}

TEST_F(LuaXmlHttpRequestBindingsTest, MisusesRaiseTheirMessages)
{
    // n is a valid object of another class, used below as a wrong receiver.
    ASSERT_EQ("", lua.run("x = kt.XMLHttpRequest:new() n = kt.Node:create()"));
    // The shared middle of the messages. The counts leave out the receiver, so x:open('GET')
    // reports 1 and expects 2.
    const char kCount[] = " function of XMLHttpRequest wrong number of arguments: ";
    const std::string refused = "'setRequestHeader' function of XMLHttpRequest refuses a name that is no token or a value with CR, LF or NUL\n";
    // The setters are fetched from the metatable because a plain assignment always passes exactly
    // one value and could not get the count wrong. The doubled backslashes leave the escapes for
    // Lua to turn into the real characters.
    expectErrors({
        {"kt.XMLHttpRequest:new(1)", "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n"},
        {"x:open('GET')", std::string("'open'") + kCount + "1, was expecting 2\n"},
        {"x:setRequestHeader('A')", std::string("'setRequestHeader'") + kCount + "1, was expecting 2\n"},
        {"x:getAllResponseHeaders(1)", std::string("'getAllResponseHeaders'") + kCount + "1, was expecting 0\n"},
        {"x:getResponseHeader()", std::string("'getResponseHeader'") + kCount + "0, was expecting 1\n"},
        {"x:registerScriptHandler()", std::string("'registerScriptHandler'") + kCount + "0, was expecting 1\n"},
        {"x:unregisterScriptHandler(1)", std::string("'unregisterScriptHandler'") + kCount + "1, was expecting 0\n"},
        {"getmetatable(x)['.set'].responseType(x)", std::string("'setResponseType'") + kCount + "0, was expecting 1\n"},
        {"getmetatable(x)['.set'].withCredentials(x, 1, 2)", std::string("'setWithCredentials'") + kCount + "2, was expecting 1\n"},
        {"getmetatable(x)['.set'].timeout(x)", std::string("'setTimeout'") + kCount + "0, was expecting 1\n"},
        {"x:setRequestHeader('X-A', 'v\\r\\nHost: evil')", refused},
        {"x:setRequestHeader('X-A', 'v\\nB: c')", refused},
        {"x:setRequestHeader('X-A\\r\\nB', 'v')", refused},
        {"x:setRequestHeader('X-A', 'v\\0w')", refused},
        {"kt.XMLHttpRequest.open(nil, 'GET', 'u')", "invalid 'self' in function 'kt.XMLHttpRequest:open'"},
        {"kt.XMLHttpRequest.send(n)", "invalid 'self' in function 'kt.XMLHttpRequest:send'"},
        {"kt.XMLHttpRequest.abort(n)", "invalid 'self' in function 'kt.XMLHttpRequest:abort'"},
    });
    // A refused header leaves the others as they were.
    ASSERT_EQ("", lua.run(R"(
        h = kt.XMLHttpRequest:new()
        h:open('POST', base .. '/echo')
        h:setRequestHeader('X-Kept', '1')
        pcall(h.setRequestHeader, h, 'X-Kept', '2\r\nX-Forged: 1')
        watch(h, 'h')
        h:send('b')
    )"));
    // The chunk got as far as send() because pcall caught the error of the refused header.
    ASSERT_TRUE(waitFor("calls.h.n == 1"));
    const std::string text = lua.eval("h.responseText");
    // Repeated headers are joined with a comma, so the line break right after the 1 shows that
    // nothing of the second value was added.
    EXPECT_NE(std::string::npos, text.find("X-Kept: 1\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("X-Forged")) << text;
}

} // namespace
} // namespace test
} // namespace kite
