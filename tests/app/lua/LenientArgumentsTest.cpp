// The lenient argument style of the game's service classes (kt.Crypto,
// kt.Native, kt.HTTPRequest, kt.Network), as a game's script meets it in
// kite-app: arguments are not counted, a missing or odd number reads as 0, a
// text may be a number, an optional text that is not one counts as absent,
// a missing required text or listener is the argument error of the method's
// own name, a receiver that is not a request is "invalid 'self'", and a call
// with no result gives no value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptResultsText.h"

namespace kite {
namespace test {
namespace {

// Each case prints "lenient <name> => <pcall's results>".
const char kLenientDriver[] = R"lua(
local function pack(...) return {n = select('#', ...), ...} end
for _, case in ipairs(CASES) do
    release_print('lenient ' .. case[1] .. ' => ' .. resultsText(pack(pcall(case[2]))))
end
)lua";

struct LenientCase
{
    std::string name;
    std::string body; // a function body
    std::string expected; // what the case prints after "=>"
};

const std::string kStringExpected = "; 'string' expected.";

TEST(LenientArguments, ServiceClassesReadScriptArgumentsLoosely)
{
    const std::vector<LenientCase> cases = {
        {"native call gives no value", "return select('#', kt.Native:vibrate())", "true 0"},
        {"native extra arguments", "return select('#', kt.Native:cancelAlert(1, {}, 'x'))", "true 0"},
        {"native odd texts are absent", "return kt.Native:getInputText({}, nil, print)", "true "},
        {"native alert without an alert", "return select('#', kt.Native:showAlert(print))", "true 0"},
        {"crypto extra arguments", "return kt.Crypto:MD5('a', false, 'x', {})", "true 0cc175b9c0f1b6a831c399e269772661"},
        {"crypto count as text", "return kt.Crypto:encodeBase64('abc', '2')", "true YWI="},
        {"crypto count not a number", "return kt.Crypto:encodeBase64('abc', 'x')", "true nil"},
        {"crypto class table unread", "return kt.Crypto.MD5(nil, 'abc')", "true 900150983cd24fb0d6963f7d28e17f72"},
        {"crypto text of a number", "return kt.Crypto:MD5(1) == kt.Crypto:MD5('1')", "true true"},
        {"request of a table", "return kt.HTTPRequest.start({})", "false invalid 'self' in function 'start'"},
        {"request of a class", "return kt.HTTPRequest.getState(kt.Crypto)", "false invalid 'self' in function 'getState'"},
        {"request without a url", "return kt.HTTPRequest:createWithUrl(print)",
         "false error in function 'createWithUrl'. argument #3 is 'no value'" + kStringExpected},
        {"request without a listener", "return kt.HTTPRequest:createWithUrl(nil, 'http://127.0.0.1:9/', 0)",
         "false error in function 'createWithUrl'. argument #2 is 'nil'; 'function' expected."},
        {"request type and state", "return tolua.type(R), R:getState(), R:getResponseStatusCode()", "true HTTPRequest 0 0"},
        {"request setter gives no value", "R:setMaxResponseSize() return select('#', R:setTimeout('x'))", "true 0"},
        {"request url of a number", "R:setRequestUrl(12) return R:getRequestUrl()", "true 12"},
        {"request url missing", "return R:setRequestUrl()",
         "false error in function 'setRequestUrl'. argument #2 is 'no value'" + kStringExpected},
        {"request cookie not a text", "R:setCookieString({}) return R:getCookieString()", "true "},
        {"request post value absent", "R:setPOSTData('d', 5) return select('#', R:addPOSTValue('k'))", "true 0"},
        {"request form contents missing", "return R:addFormContents('name')",
         "false error in function 'addFormContents'. argument #3 is 'no value'" + kStringExpected},
        {"request save of a table", "return R:saveResponseData({})",
         "false error in function 'saveResponseData'. argument #2 is 'table'" + kStringExpected},
        {"request data before a response", "return #R:getResponseData(), R:getResponseDataLength()", "true 0 0"},
        {"network host missing", "return kt.Network:isHostNameReachable()",
         "false error in function 'isHostNameReachable'. argument #2 is 'no value'" + kStringExpected},
        {"network request without a url", "return kt.Network:createHTTPRequest(print)",
         "false error in function 'createHTTPRequest'. argument #3 is 'no value'" + kStringExpected},
        {"network request gives nil", "return kt.Network:createHTTPRequest(nil, 'http://127.0.0.1:9/')", "true nil"},
        {"network status", "return type(kt.Network:getInternetConnectionStatus())", "true number"},
        {"network constants", "return kt.kKTHTTPRequestMethodPOST, kt.kKTNetworkStatusReachableViaWWAN", "true 1 2"},
    };
    std::string table = "CASES = {\n";
    for (const LenientCase& c : cases)
        table += "    {'" + c.name + "', function() " + c.body + " end},\n";
    table += "}\n";
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kScriptResultsText) + "R = kt.HTTPRequest:createWithUrl(print, 'http://127.0.0.1:9/', 0)\n" + table + kLenientDriver);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    for (const LenientCase& c : cases)
        EXPECT_NE(std::string::npos, run.out.find("[LUA-print] lenient " + c.name + " => " + c.expected + "\n"))
            << c.name << " => " << c.expected << "\n"
            << run.out;
}

} // namespace
} // namespace test
} // namespace kite
