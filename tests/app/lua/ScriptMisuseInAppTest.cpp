// Calls a game's scripts make out of turn or with the wrong values, run in
// kite-app: what they answer and what the log says. KTString:isEqual takes
// any object; a request sent before open starts no transfer and fails as an
// exchange does; a point list no physics creator can take is logged with the
// binding's name and the fault; a worker's file task that finds no file names
// the file the script asked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptResultsText.h"

namespace kite {
namespace test {
namespace {

TEST(ScriptMisuseInApp, AnswersAndLogLinesNameWhatWasWrong)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kScriptResultsText) + R"lua(
kt.Director:getInstance():runWithScene(kt.Scene:create())
local function try(name, f, ...)
    release_print(name .. ' => ' .. resultsText((function(...) return {n = select('#', ...), ...} end)(pcall(f, ...))))
end

local s = KTString:create('ab')
for _, case in ipairs({
    {'same text', KTString:create('ab')},
    {'other text', KTString:create('abc')},
    {'array', KTArray:create()},
    {'node', kt.Node:create()},
    {'nil', nil},
    {'number', 5},
}) do
    try('isEqual ' .. case[1], s.isEqual, s, case[2])
end

try('polygon of nothing', kt.PhysicsBody.createPolygon, kt.PhysicsBody, {})
try('chain of a number', kt.PhysicsShapeEdgeChain.create, kt.PhysicsShapeEdgeChain, 5)
try('moment of a number point', kt.PhysicsShapePolygon.calculateMoment, kt.PhysicsShapePolygon, 1, {{x = 0, y = 0}, 7})

local waiting = 2
local function arrived()
    waiting = waiting - 1
    if waiting == 0 then os.exit(0) end
end

local request = kt.XMLHttpRequest:new()
request:retain()
local told = 0
request:registerScriptHandler(function()
    told = told + 1
    release_print('request told ' .. told .. ': ' .. request.readyState .. ' ' .. request.status .. " '" .. request.statusText .. "'")
    request:release()
    arrived()
end)
try('send before open', request.send, request, 'body')

local threads = dAre.ThreadManager:getInstance()
threads:startThread(1, 0)
local worker = threads:getNewThread():getID()
function __DARE_RECEIVE__(from, to, text)
    release_print('worker ' .. text)
    arrived()
    return ''
end
try('doFile', threads.doFile, threads, worker, 'work/missing.lua')
threads:doStr(worker, "dAre.ThreadManager:getInstance():sendStr(__DARE_THREAD_ID__, 1, 'went on', nil)")
)lua");
    // Real time: the handler and the worker's message end the run.
    const AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1800"});
    ASSERT_EQ(0, run.status) << run.out << run.err;
    const std::vector<std::string> expected = {
        "[LUA-print] isEqual same text => true true",
        "[LUA-print] isEqual other text => true false",
        "[LUA-print] isEqual array => true false",
        "[LUA-print] isEqual node => true false",
        "[LUA-print] isEqual nil => true false",
        "[LUA-print] isEqual number => false error in function 'isEqual'. argument #2 is 'number'; 'kt.Ref' expected. ",
        "invalid arguments in function 'lua_kite_physics_PhysicsBody_createPolygon': argument #2 is an empty table; a list of points expected",
        "[LUA-print] polygon of nothing => true",
        "invalid arguments in function 'lua_kite_physics_PhysicsShapeEdgeChain_create': argument #2 is 'number'; a list of points expected",
        "[LUA-print] chain of a number => true",
        "invalid arguments in function 'lua_kite_physics_PhysicsShapePolygon_calculateMoment': argument #3 has [2] = 'number'; a point {x, y} expected",
        "[LUA-print] moment of a number point => true",
        "XMLHttpRequest: send before open: nothing is sent",
        "[LUA-print] send before open => true",
        "[LUA-print] doFile => true true",
        "[LUA ERROR] cannot read script file work/missing.lua",
    };
    for (const std::string& line : expected)
        EXPECT_GE(lineIndex(run.lines, line), 0) << line << "\n"
                                                 << run.out;
    // A failed exchange's answer, told once, on a later frame.
    EXPECT_GT(lineIndex(run.lines, "[LUA-print] request told 1: 0 0 ''"),
              lineIndex(run.lines, "kite-app: frame loop started"))
        << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("request told 2")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("Starting to load")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find("lua: ERROR: File")) << run.out;
    // The worker goes on with its next task.
    EXPECT_GT(lineIndex(run.lines, "[LUA-print] worker went on"),
              lineIndex(run.lines, "[LUA ERROR] cannot read script file work/missing.lua"))
        << run.out;
}

} // namespace
} // namespace test
} // namespace kite
