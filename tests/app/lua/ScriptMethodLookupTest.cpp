// How a script reaches the methods and fields of engine objects, run in
// kite-app: methods of the class and its bases (those added to a base class
// table at run time too), fields and peer tables set on objects (shadowing a
// method, a Lua class behind tolua.setpeer), tolua.cast and tolua.type, the
// class tables, C/C++ variables, and the errors of a missing method, a
// destroyed object and a receiver or argument of the wrong type. The table
// runs twice in one kite-app, with the JIT on and then off, each case in a
// frame of its own; the cases that loop give the JIT traces to compile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptCaseFrames.h"
#include "tests/app/lua/ScriptResultsText.h"

namespace kite {
namespace test {
namespace {

// The cases run one a frame, first with the JIT on, then with it off; each
// prints "lookup <jit on|jit off> <name> => <pcall's results>".
const char kMethodLookupDriver[] = R"lua(
local function runMode(mode, following)
    runCaseFrames(CASES, function(name, results)
        release_print('lookup ' .. mode .. ' ' .. name .. ' => ' .. resultsText(results))
    end, following)
end
jit.on()
runMode('jit on', function()
    jit.off()
    jit.flush()
    runMode('jit off', function() release_print('lookup: every case ran') end)
end)
)lua";

using MethodLookupCase = ScriptCase;

// Each entry is a name, a Lua body and the text its printed results must equal. The first word of
// that text is pcall's status: after "true" come the values the body returned, after "false" the
// error message. A body that ends in later(...) reports what its inner function answers, once the
// frame that made the objects is over; this is how the cases about a destroyed node get one. Names
// must stay unique, since the output is searched by name.
const std::vector<MethodLookupCase>& methodLookupCases()
{
    // Built once and shared by every call, so the references the test's loop takes stay valid. The
    // sums of the looping cases show whether each turn reached the right method. Tags 1 to 500 add
    // up to 500 * 501 / 2 = 125250. With the peer's getTag set at turn 200, turns 1 to 199 read
    // the default tag -1 (-199) and turns 200 to 400 read 1 (+201), which leaves 2; a compiled
    // trace that kept calling the class's method after the store would give another sum.
    static const std::vector<MethodLookupCase> cases = {
        // methods of the class and its bases
        {"own method", "local s = kt.Sprite:create() s:setFlippedX(true) return s:isFlippedX()", "true true"},
        {"base method", "local s = kt.Sprite:create() s:setTag(7) return s:getTag(), s:getChildrenCount()", "true 7 0"},
        {"method added to a base at run time",
         "function kt.Node:lookupProbe(n) return tolua.type(self) .. ' ' .. n end "
         "return kt.Sprite:create():lookupProbe(1), kt.Node:create():lookupProbe(2), kt.Label:create():lookupProbe(3)",
         "true kt.Sprite 1 kt.Node 2 kt.Label 3"},
        {"method replaced in a base at run time",
         "local old = kt.Node.getTag kt.Node.getTag = function(self) return 'replaced ' .. old(self) end "
         "local a = kt.Sprite:create():getTag() kt.Node.getTag = old return a, kt.Sprite:create():getTag()",
         "true replaced -1 -1"},
        {"method through a hot loop",
         "local s, t = kt.Sprite:create(), 0 for i = 1, 500 do s:setTag(i) t = t + s:getTag() end return t",
         "true 125250"},
        {"missing method and field", "local s = kt.Sprite:create() return s.noSuchMethod, kt.Sprite.noSuchMethod, s[1]",
         "true nil nil nil"},
        {"call of a missing method", "return kt.Sprite:create():noSuchMethod()",
         "false attempt to call method 'noSuchMethod' (a nil value)"},
        // fields and peer tables
        {"field set on an object", "local n = kt.Node:create() n.hp = 3 n.hp = n.hp + 1 return n.hp, n:getTag()",
         "true 4 -1"},
        {"field shadowing a method", "local n = kt.Node:create() n.getTag = function() return 'field' end return n:getTag()",
         "true field"},
        {"field on one object only",
         "local a, b = kt.Node:create(), kt.Node:create() a.getTag = function() return 'a' end return a:getTag(), b:getTag()",
         "true a -1"},
        {"lua class behind setpeer",
         "local C = {} C.__index = C function C:getTag() return 'class ' .. kt.Node.getTag(self) end "
         "function C:hello() return 'hi' end local n = kt.Sprite:create() local peer = setmetatable({}, C) "
         "tolua.setpeer(n, peer) return n:getTag(), n:hello(), n:getChildrenCount(), rawequal(tolua.getpeer(n), peer)",
         "true class -1 hi 0 true"},
        {"peer dropped again",
         "local n = kt.Node:create() tolua.setpeer(n, {getTag = function() return 'peer' end}) local a = n:getTag() "
         "tolua.setpeer(n, nil) return a, n:getTag(), tolua.getpeer(n)",
         "true peer -1 nil"},
        {"peer set inside a hot loop",
         "local n, t = kt.Node:create(), 0 for i = 1, 400 do if i == 200 then n.getTag = function() return 1 end end "
         "t = t + n:getTag() end return t",
         "true 2"},
        {"object with a peer as receiver and argument",
         "local p, s = kt.Node:create(), kt.Sprite:create() s.hp = 1 p.hp = 2 s:setTag(4) p:addChild(s) "
         "return s:getTag(), s:getParent() == p, p:getChildren()[1].hp, s:getParent().hp",
         "true 4 true 1 2"},
        {"fields dropped with the object",
         "local n = kt.Node:create() n.hp = 5 later(function() return n.hp, tolua.getpeer(n) end)", "true nil nil"},
        // types, casts and the class tables
        {"tolua.type", "local s = kt.Sprite:create() local a = tolua.type(s) s.hp = 1 return a, tolua.type(s), tolua.type(kt.Sprite)",
         "true kt.Sprite kt.Sprite class kt.Sprite"},
        {"cast of an object with fields",
         "local s = kt.Sprite:create() s.hp = 5 local n = tolua.cast(s, 'kt.Node') "
         "return rawequal(n, s), n.hp, tolua.type(n), tolua.cast(n, 'kt.Sprite').hp, tolua.cast(s, 'kt.Label')",
         "true true 5 kt.Sprite 5 nil"},
        {"metatable is the class table",
         "local s = kt.Sprite:create() local a = getmetatable(s) == kt.Sprite s.hp = 1 "
         "return a, getmetatable(s) == kt.Sprite, getmetatable(kt.Node:create()) == kt.Node",
         "true true true true"},
        {"class table reads through its bases",
         "return kt.Sprite.create ~= kt.Node.create, kt.Sprite.getTag == kt.Node.getTag, type(kt.Sprite.setTag)",
         "true true true function"},
        {"class table fields", "kt.Node.lookupValue = 9 return kt.Sprite.lookupValue, kt.Node:create().lookupValue, rawget(kt.Sprite, 'lookupValue')",
         "true 9 9 nil"},
        {"equality", "local p, s = kt.Node:create(), kt.Sprite:create() p:addChild(s) local a = p:getChildren()[1] == s "
                     "s.hp = 1 return a, p:getChildren()[1] == s, s == p",
         "true true true false"},
        {"events of the class table",
         "return type(kt.Node.__gc), type(getmetatable(kt.Sprite:create()).__gc), kt.Node.__index(kt.Node)",
         "true function function nil"},
        {"call of an object", "return kt.Node:create()()", "false Attempt to call a non-callable object."},
        {"call of a class table", "return kt.Node()", "false attempt to call field 'Node' (a table value)"},
        {"call of a root class table", "return kt.Ref()", "false Attempt to call a non-callable object."},
        // C/C++ variables
        {"variables", "local x = kt.XMLHttpRequest:new() x.timeout = 7 x.responseType = 1 "
                      "return x.timeout, x.responseType, x.readyState, type(x.open)",
         "true 7 1 0 function"},
        {"variables and fields", "local x = kt.XMLHttpRequest:new() x.hp = 2 x.timeout = 3 return x.hp, x.timeout, x.status",
         "true 2 3 0"},
        // errors
        {"method of a destroyed object", "local n = kt.Node:create() later(function() return n:getTag() end)",
         "false invalid arguments in function 'lua_kite_Node_getTag'"},
        {"receiver of another class", "return kt.Sprite.isFlippedX(kt.Node:create())",
         "false invalid arguments in function 'lua_kite_Sprite_isFlippedX'"},
        {"argument of the wrong type", "return kt.Node:create():setTag({})",
         "false invalid arguments in function 'lua_kite_Node_setTag'"},
        {"argument of another class", "return kt.Node:create():addChild(kt.Director:getInstance())",
         "false kt.Node:addChild has wrong number of arguments: 1, was expecting 3 "},
    };
    return cases;
}

// Both passes share one Lua state, so what a case leaves in a class table is still there for later
// cases and for the whole second pass: lookupProbe and lookupValue stay in kt.Node, while the case
// that replaces getTag puts the old one back before it returns. A new case that changes a class
// table must do the same if others read that entry. The flush between the passes drops the traces
// compiled in the first, so the second does not run on them.
TEST(ScriptMethodLookup, MethodsFieldsPeersCastsAndErrorsWithTheJitOnAndOff)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    // The order of the pieces matters: the driver starts the first pass as soon as the chunk
    // reaches it, and uses CASES, resultsText and runCaseFrames, none of which it defines itself.
    // It therefore has to come last.
    std::string script = scriptCaseTable(methodLookupCases());
    script += kScriptResultsText;
    script += kScriptCaseFrames;
    script += kMethodLookupDriver;
    bundle.write("src/start/main.lua", script);
    // The budget grows with the table: two frames a case and four spare ones, as for the finalizer
    // cases, doubled because both passes run here. 31 cases give 4 * 31 + 8 = 132 frames.
    const std::string frames = std::to_string(4 * methodLookupCases().size() + 8);
    // No KITE_LUA_JIT is passed, unlike in the finalizer tests: the script switches the JIT itself
    // between its passes.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", frames, "--fixed-dt"});
    EXPECT_EQ(0, run.status) << run.out << run.err;
    // Printed only from the callback that follows the second pass, so it shows that both passes
    // reached their end, which the exit status alone would not.
    EXPECT_NE(std::string::npos, run.out.find("lookup: every case ran\n")) << run.out << run.err;
    // These two matter in sanitizer builds; elsewhere they hold trivially. The second is the
    // wording of UndefinedBehaviorSanitizer, which by default reports and lets the process go on,
    // so a zero status would not rule it out.
    EXPECT_EQ(std::string::npos, run.err.find("ERROR: AddressSanitizer")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("runtime error:")) << run.err;
    // These strings must equal the ones the driver hands to runMode, since they are part of each
    // printed line.
    for (const char* mode : {"jit on", "jit off"}) {
        // The newline closes the match, so "true 4" is not satisfied by a printed "true 42". For
        // the same reason the space at the end of the addChild error's expected text is
        // significant and must be kept. A failed expectation does not stop the loop, so one run
        // names every case that differs, in either mode.
        for (const MethodLookupCase& c : methodLookupCases())
            EXPECT_NE(std::string::npos,
                      run.out.find(std::string("lookup ") + mode + " " + c.name + " => " + c.expected + "\n"))
                << mode << " " << c.name << " => " << c.expected << "\n"
                << run.out;
    }
}

} // namespace
} // namespace test
} // namespace kite
