// Script finalizers (a __gc of newproxy's, debug.setmetatable's, rawset's,
// ffi.gc's or ffi.metatype's) run by collector steps inside the engine's own
// work: the clean-up of a dying node, its pushes, its handler calls, and the
// allocations of code the JIT compiled. A finalizer that reaches a dying node
// finds it gone, and no getter hands it out again; one that raises ends as a
// logged Lua error, with the JIT on and off, and leaves the engine's records
// whole. Each group runs in one
// kite-app, a case a frame (the pool's drain comes between a case and its
// check); the AddressSanitizer tree runs the same tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppProcess.h"
#include "tests/app/lua/ScriptCaseFrames.h"
#include "tests/app/lua/ScriptResultsText.h"

namespace kite {
namespace test {
namespace {

// everyStep(f): until stopSteps(), the collector runs a whole cycle at each
// of its steps (the engine's calls into Lua included), and each cycle calls
// f from a finalizer: a proxy's __gc that makes the next proxy first.
// duringGet(get, change, at) answers get() and whether change() ran: a
// finalizer runs change once, at the collector step `at` (3 when not given)
// from the call, inside the pushes of what get answers (the steps are back
// to normal from there). answering(list, method) counts the
// objects of the list whose method answers.
// churn(n) makes n sprites with a child, a label and an update handler, adds
// them to the scene and takes every second one out again. keptChildren(n)
// makes n sprites with an update handler in no parent (the pool's drain
// destroys them), each with a child the script keeps, and answers the
// children. handedNode(n) is what a finalizer does with a node it was
// handed: one whose count is 0 (being destroyed) is counted in DYING and run
// an action, retained and released; a live one is counted in LIVE.
const char kFinalizerSetup[] = R"lua(
SCENE = kt.Scene:create()
kt.Director:getInstance():runWithScene(SCENE)
local action
local seed = newproxy(true)
getmetatable(seed).__gc = function(p) if action then newproxy(p) action() end end
function everyStep(f)
    action = f
    newproxy(seed)
    collectgarbage('setpause', 0) collectgarbage('setstepmul', 0) collectgarbage('step')
end
function stopSteps()
    action = nil
    collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)
    collectgarbage('collect')
end
function churn(n)
    for i = 1, n do
        local s = kt.Sprite:create()
        s:addChild(kt.Node:create())
        s:addChild(kt.Label:createWithSystemFont('x', 'Arial', 12))
        s:scheduleUpdateWithPriorityLua(function() end, 0)
        SCENE:addChild(s)
        s:setPosition(i, i)
        if i % 2 == 0 then s:removeFromParent() end
    end
end
function keptChildren(n)
    local kids = {}
    for i = 1, n do
        local s = kt.Sprite:create()
        s:scheduleUpdateWithPriorityLua(function() end, 0)
        kids[i] = kt.Node:create():retain()
        s:addChild(kids[i])
    end
    return kids
end
function duringGet(get, change, at)
    local steps, changed = 0, false
    everyStep(function()
        steps = steps + 1
        if steps == (at or 3) then
            action = nil
            collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)
            changed = true
            change()
        end
    end)
    local got = get()
    stopSteps()
    return got, changed
end
function answering(list, method)
    local n = 0
    for _, o in ipairs(list) do if pcall(o[method], o) then n = n + 1 end end
    return n
end
function handedNode(n)
    if n:getReferenceCount() == 0 then
        DYING = DYING + 1
        n:runAction(kt.DelayTime:create(1))
        n:retain() n:release()
    else
        LIVE = LIVE + 1
    end
end
)lua";

const char kFinalizerDriver[] = R"lua(
runCaseFrames(CASES, function(name, results)
    release_print('finalizer ' .. name .. ' => ' .. resultsText(results))
end, function() release_print('finalizers: every case ran') end)
)lua";

// Runs the cases in one kite-app with the JIT as given and checks every
// case's line, the clean end, the absence of a sanitizer report and each of
// the texts the output must hold.
void expectFinalizerCases(const char* jit, const std::vector<ScriptCase>& cases,
                          const std::vector<std::string>& logged = {})
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    std::string script = std::string(kFinalizerSetup) + "\n" + scriptCaseTable(cases);
    script += kScriptResultsText;
    script += kScriptCaseFrames;
    script += kFinalizerDriver;
    bundle.write("src/start/main.lua", script);
    const std::string frames = std::to_string(2 * cases.size() + 4);
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", frames, "--fixed-dt"},
                        {std::string("KITE_LUA_JIT=") + jit});
    EXPECT_EQ(0, run.status) << jit << "\n"
                             << run.out << run.err;
    EXPECT_NE(std::string::npos, run.out.find("finalizers: every case ran\n")) << jit << "\n"
                                                                               << run.out << run.err;
    for (const ScriptCase& c : cases)
        EXPECT_NE(std::string::npos, run.out.find("finalizer " + c.name + " => " + c.expected + "\n"))
            << jit << ": " << c.name << " => " << c.expected << "\n"
            << run.out;
    for (const std::string& text : logged)
        EXPECT_NE(std::string::npos, run.out.find(text)) << jit << ": " << text << "\n"
                                                         << run.out;
    // The records of dying objects were cleared whole.
    EXPECT_EQ(std::string::npos, run.out.find("remove KTObject")) << jit << "\n"
                                                                  << run.out;
    EXPECT_EQ(std::string::npos, run.err.find("ERROR: AddressSanitizer")) << jit << "\n"
                                                                          << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("runtime error:")) << jit << "\n"
                                                                 << run.err;
}

} // namespace

// A finalizer calling a method of a node that dies meanwhile: while the node
// lives the call answers, from the moment its destruction begins (its own
// destructors, the engine's clean-up of its records) it is refused as for
// any collected box, and no getter hands the node out again.
TEST(ScriptFinalizers, ANodeBeingDestroyedIsRefused)
{
    // Each case: the node's method as called by the finalizer; later, whether
    // a call answered while it lived and whether one was refused after.
    const char kReport[] = "later(function() stopSteps() return answered > 0, refusal end)";
    const std::vector<ScriptCase> cases = {
        {"node the pool destroys",
         "local n = kt.Node:create() n:addChild(kt.Node:create()) SCENE:addChild(n) n:removeFromParent() "
         "answered, refusal = 0, nil "
         "everyStep(function() local ok, e = pcall(n.getChildrenCount, n) "
         "if ok then answered = answered + 1 else refusal = refusal or tostring(e):gsub('^.-:%d+: ', '') end end) "
             + std::string(kReport),
         "true true invalid arguments in function 'lua_kite_Node_getChildrenCount'"},
        {"sprite with an update handler",
         "local s = kt.Sprite:create() s:scheduleUpdateWithPriorityLua(function() end, 0) SCENE:addChild(s) "
         "s:removeFromParent() answered, refusal = 0, nil "
         "everyStep(function() local ok, e = pcall(s.isFlippedX, s) "
         "if ok then answered = answered + 1 else refusal = refusal or tostring(e):gsub('^.-:%d+: ', '') end end) "
             + std::string(kReport),
         "true true invalid arguments in function 'lua_kite_Sprite_isFlippedX'"},
        // Many nodes dying at the pool's drain while a finalizer calls each
        // of them: no call answers from a node whose count is already 0.
        {"nodes the pool destroys, asked their count",
         "local nodes = {} for i = 1, 300 do nodes[i] = kt.Node:create() end answered, atZero = 0, 0 "
         "everyStep(function() for _, n in ipairs(nodes) do local ok, count = pcall(n.getReferenceCount, n) "
         "if ok then answered = answered + 1 if count == 0 then atZero = atZero + 1 end end end end) "
         "later(function() stopSteps() return answered > 0, atZero end)",
         "true true 0"},
        // A getter asked for nodes while they die (their clean-up lets a
        // collector step run) never hands out one being destroyed, so
        // nothing can run, retain or release it; it hands out the live ones.
        // Each: the dying nodes handed out, whether live ones were, and what
        // is left after.
        {"parent of a kept child",
         "DYING, LIVE = 0, 0 local kids = keptChildren(300) "
         "everyStep(function() for _, c in ipairs(kids) do local p = c:getParent() if p then handedNode(p) end end end) "
         "later(function() stopSteps() local orphans = 0 "
         "for _, c in ipairs(kids) do if not c:getParent() then orphans = orphans + 1 end c:release() end "
         "return DYING, LIVE > 0, orphans end)",
         "true 0 true 300"},
        {"children of a node letting them go",
         "DYING, LIVE = 0, 0 local holder = kt.Node:create():retain() "
         "for i = 1, 300 do local s = kt.Sprite:create() s:scheduleUpdateWithPriorityLua(function() end, 0) holder:addChild(s) end "
         "everyStep(function() for _, c in ipairs(holder:getChildren()) do handedNode(c) end end) "
         "later(function() holder:removeAllChildren(false) stopSteps() local left = holder:getChildrenCount() "
         "holder:release() return DYING, LIVE > 0, left end)",
         "true 0 true 0"},
        {"items of a list view letting them go",
         "DYING, LIVE = 0, 0 local list = ktui.ListView:create():retain() "
         "for i = 1, 100 do local w = ktui.Widget:create() w:scheduleUpdateWithPriorityLua(function() end, 0) list:pushBackCustomItem(w) end "
         "everyStep(function() for _, w in ipairs(list:getItems()) do handedNode(w) end end) "
         "later(function() list:removeAllItems() stopSteps() local left = #list:getItems() "
         "list:release() return DYING, LIVE > 0, left end)",
         "true 0 true 0"},
        {"pages of a page view letting them go",
         "DYING, LIVE = 0, 0 local pages = ktui.PageView:create():retain() "
         "for i = 1, 100 do local p = ktui.Layout:create() p:scheduleUpdateWithPriorityLua(function() end, 0) pages:addPage(p) end "
         "everyStep(function() for _, p in ipairs(pages:getPages()) do handedNode(p) end end) "
         "later(function() pages:removeAllPages() stopSteps() local left = #pages:getPages() "
         "pages:release() return DYING, LIVE > 0, left end)",
         "true 0 true 0"},
        {"current target of a kept event",
         "DYING, LIVE = 0, 0 local ev = kt.EventCustom:new('kept target'):retain() local s = kt.Sprite:create() "
         "s:scheduleUpdateWithPriorityLua(function() end, 0) SCENE:addChild(s) local d = SCENE:getEventDispatcher() "
         "d:addEventListenerWithSceneGraphPriority(kt.EventListenerCustom:create('kept target', "
         "function(e) handedNode(e:getCurrentTarget()) end), s) "
         "d:dispatchEvent(ev) s:removeFromParent(false) s = nil "
         "everyStep(function() local t = ev:getCurrentTarget() if t then handedNode(t) end end) "
         "later(function() stopSteps() local t = ev:getCurrentTarget() ev:release() return DYING, LIVE, t end)",
         "true 0 1 nil"},
    };
    for (const char* jit : {"on", "off"})
        expectFinalizerCases(jit, cases);
}

// A getter's list read while a finalizer that runs during its pushes changes
// the engine's list: takes every object out (they die), adds many, replaces
// the list or frees its objects. The table holds what the list held at the
// call, and nothing read freed memory. Each case builds its list in one
// frame (so that only the list holds its objects) and reads it in the next;
// each reports whether the change ran, what the table holds and what is
// left of the list.
TEST(ScriptFinalizers, AListIsReadAsItWasWhenAFinalizerChangesIt)
{
    const std::vector<ScriptCase> cases = {
        {"children taken out",
         "local holder = kt.Node:create():retain() for i = 1, 200 do holder:addChild(kt.Node:create()) end "
         "later(function() local got, changed = duringGet(function() return holder:getChildren() end, "
         "function() holder:removeAllChildren() end) local left = holder:getChildrenCount() holder:release() "
         "return changed, #got, answering(got, 'getParent'), left end)",
         "true true 200 0 0"},
        {"children added",
         "local holder = kt.Node:create():retain() for i = 1, 200 do holder:addChild(kt.Node:create()) end "
         "later(function() local got, changed = duringGet(function() return holder:getChildren() end, "
         "function() for i = 1, 300 do holder:addChild(kt.Node:create()) end end) "
         "local left = holder:getChildrenCount() holder:release() return changed, #got, left end)",
         "true true 200 500"},
        {"children found by name, taken out",
         "local holder = kt.Node:create():retain() for i = 1, 200 do holder:addChild(kt.Node:create(), 0, 'kid') end "
         "later(function() local got, changed = duringGet(function() return kt.utils:findChildren(holder, 'kid') end, "
         "function() holder:removeAllChildren() end) holder:release() "
         "return changed, #got, answering(got, 'getParent') end)",
         "true true 200 0"},
        {"sprites of a batch taken out",
         "local tex = kt.RenderTexture:create(4, 4):getSprite():getTexture() "
         "local batch = kt.SpriteBatchNode:createWithTexture(tex, 200):retain() "
         "for i = 1, 200 do batch:addChild(kt.Sprite:createWithTexture(tex)) end "
         "later(function() local got, changed = duringGet(function() return batch:getDescendants() end, "
         "function() batch:removeAllChildren() end) local left = #batch:getDescendants() batch:release() "
         "return changed, #got, answering(got, 'getParent'), left end)",
         "true true 200 0 0"},
        {"bodies of a world taken out",
         "local scene = kt.Scene:createWithPhysics():retain() local world = scene:getPhysicsWorld() "
         "for i = 1, 100 do local n = kt.Node:create() n:setPhysicsBody(kt.PhysicsBody:createCircle(5)) scene:addChild(n) end "
         "later(function() local got, changed = duringGet(function() return world:getAllBodies() end, "
         "function() world:removeAllBodies() scene:removeAllChildren() end) local left = #world:getAllBodies() "
         "scene:release() return changed, #got, left end)",
         "true true 100 0"},
        {"shapes of a body taken out",
         "local body = kt.PhysicsBody:create():retain() for i = 1, 100 do body:addShape(kt.PhysicsShapeCircle:create(1)) end "
         "later(function() local got, changed = duringGet(function() return body:getShapes() end, "
         "function() body:removeAllShapes() end) local left = #body:getShapes() body:release() "
         "return changed, #got, answering(got, 'getBody'), left end)",
         "true true 100 0 0"},
        {"joints of a body freed",
         "local a = kt.PhysicsBody:create():retain() local others = {} "
         "for i = 1, 100 do others[i] = kt.PhysicsBody:create():retain() kt.PhysicsJointPin:construct(a, others[i], {x = 0, y = 0}) end "
         "later(function() local got, changed = duringGet(function() return a:getJoints() end, "
         "function() for _, b in ipairs(others) do b:release() end end) local left = #a:getJoints() a:release() "
         "return changed, #got, answering(got, 'getTag'), left end)",
         "true true 100 0 0"},
        {"items of a list view taken out",
         "local list = ktui.ListView:create():retain() for i = 1, 100 do list:pushBackCustomItem(ktui.Widget:create()) end "
         "later(function() local got, changed = duringGet(function() return list:getItems() end, "
         "function() list:removeAllItems() end) local left = #list:getItems() list:release() "
         "return changed, #got, answering(got, 'getParent'), left end)",
         "true true 100 0 0"},
        {"pages of a page view taken out",
         "local pages = ktui.PageView:create():retain() for i = 1, 100 do pages:addPage(ktui.Layout:create()) end "
         "later(function() local got, changed = duringGet(function() return pages:getPages() end, "
         "function() pages:removeAllPages() end) local left = #pages:getPages() pages:release() "
         "return changed, #got, answering(got, 'getParent'), left end)",
         "true true 100 0 0"},
        {"particles of a pool put back",
         "local path = kt.FileUtils:getInstance():getWritablePath() .. 'finalizer-list.pu' local f = io.open(path, 'w') "
         "f:write(table.concat({'system s', '{', 'technique t', '{', 'visual_particle_quota 100', 'renderer Billboard', "
         "'{', '}', 'emitter Box', '{', 'emission_rate 1000', 'time_to_live 100', 'velocity 0', 'force_emission true', "
         "'}', '}', '}'}, '\\n')) f:close() "
         "local system = kt.FxParticleSystem3D:create(path) SCENE:addChild(system) system:startParticleSystem() "
         "local technique = system:getChildren()[1] "
         "later(function() local pool = technique:getParticlePool() local before = #pool:getActiveDataList() "
         "local got, changed = duringGet(function() return pool:getActiveDataList() end, "
         "function() technique:clearAllParticles() end, 12) local left = #pool:getActiveDataList() "
         "system:removeFromParent() return changed, before, #got, answering(got, 'getWidth'), left end)",
         "true true 100 100 0 0"},
        {"object groups of a map replaced",
         "local xml = {'<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">'} "
         "for i = 1, 100 do xml[#xml + 1] = '<objectgroup name=\"g' .. i .. '\"/>' end xml[#xml + 1] = '</map>' "
         "local map = kt.TMXTiledMap:createWithXML(table.concat(xml), ''):retain() "
         "later(function() local got, changed = duringGet(function() return map:getObjectGroups() end, "
         "function() map:setObjectGroups({}) end) local left = #map:getObjectGroups() map:release() "
         "return changed, #got, answering(got, 'getGroupName'), left end)",
         "true true 100 0 0"},
        {"properties of a map replaced",
         "local xml = {'<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><properties>'} "
         "for i = 1, 100 do xml[#xml + 1] = '<property name=\"p' .. i .. '\" value=\"' .. string.rep('v', 40) .. '\"/>' end "
         "xml[#xml + 1] = '</properties></map>' local map = kt.TMXTiledMap:createWithXML(table.concat(xml), ''):retain() "
         "later(function() local got, changed = duringGet(function() return map:getProperties() end, "
         "function() map:setProperties({}) end) local n, whole = 0, 0 "
         "for k, v in pairs(got) do n = n + 1 if v == string.rep('v', 40) then whole = whole + 1 end end "
         "local left = 0 for _ in pairs(map:getProperties()) do left = left + 1 end map:release() "
         "return changed, n, whole, left end)",
         "true true 100 100 0"},
        {"objects of an object group replaced",
         "local xml = {'<map version=\"1.0\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"><objectgroup name=\"g\">'} "
         "for i = 1, 100 do xml[#xml + 1] = '<object name=\"object' .. i .. '\" x=\"1\" y=\"2\"/>' end "
         "xml[#xml + 1] = '</objectgroup></map>' local map = kt.TMXTiledMap:createWithXML(table.concat(xml), ''):retain() "
         "local group = map:getObjectGroup('g') local more = {} for i = 1, 300 do more[i] = {name = 'more'} end "
         "later(function() local got, changed = duringGet(function() return group:getObjects() end, "
         "function() group:setObjects(more) end) local named = 0 "
         "for i, o in ipairs(got) do if o.name == 'object' .. i then named = named + 1 end end "
         "local left = #group:getObjects() map:release() return changed, #got, named, left end)",
         "true true 100 100 300"},
    };
    for (const char* jit : {"on", "off"})
        expectFinalizerCases(jit, cases);
}

// Finalizers that raise at every collector step while the engine makes,
// draws and destroys nodes: each error is logged with its traceback and the
// run goes on; the finalizers the wrapping cannot reach (one stored over
// another with a plain store) raise where the collector ran, and the engine's
// records of the objects that die meanwhile are still cleared whole.
TEST(ScriptFinalizers, ARaisingFinalizerEndsAsALoggedLuaError)
{
    const std::vector<ScriptCase> cases = {
        {"raising while nodes churn",
         "raised = 0 everyStep(function() raised = raised + 1 error('proxy finalizer fails') end) churn(6) "
         "later(function() churn(2) stopSteps() return raised > 0 end)",
         "true true"},
        {"ffi.gc finalizers raising",
         "local ffi = require('ffi') local fails = 0 "
         "for i = 1, 20 do ffi.gc(ffi.new('int[1]'), function() fails = fails + 1 error('cdata finalizer fails') end) end "
         "everyStep(function() end) churn(4) "
         "later(function() churn(2) stopSteps() return fails end)",
         "true 20"},
        {"debug.setmetatable finalizers raising",
         "local fails = 0 local mt = {__gc = function() fails = fails + 1 error('userdata finalizer fails') end} "
         "for i = 1, 20 do debug.setmetatable(newproxy(), mt) end "
         "everyStep(function() end) churn(4) "
         "later(function() churn(2) stopSteps() return fails end)",
         "true 20"},
        // A finalizer stored over another with a plain store is not wrapped.
        {"release_print beside an unwrapped finalizer",
         "local p = newproxy(true) local mt = getmetatable(p) mt.__gc = function() end "
         "mt.__gc = function() error('unwrapped finalizer fails') end "
         "everyStep(function() end) p = nil "
         "local ok, e = pcall(release_print, 1, 2) stopSteps() return ok, (tostring(e):gsub('^.-:%d+: ', ''))",
         "true false unwrapped finalizer fails"},
        {"unwrapped finalizers while nodes churn",
         "local raising, p = true, newproxy(true) local mt = getmetatable(p) mt.__gc = function() end "
         "local raised = 0 mt.__gc = function() if raising then raised = raised + 1 error('unwrapped finalizer fails') end end "
         "everyStep(function() end) "
         "for i = 1, 10 do pcall(function() newproxy(p) churn(1) end) end raising = false "
         "later(function() churn(2) stopSteps() return raised, kt.Node:create():getChildrenCount() end)",
         "true 10 0"},
    };
    for (const char* jit : {"on", "off"})
        expectFinalizerCases(jit, cases,
                             {"[LUA ERROR] ", "proxy finalizer fails", "cdata finalizer fails",
                              "userdata finalizer fails"});
}

// Finalizers installed each way the wrapping reaches, raising while a loop
// the JIT compiled allocates: the collector steps of its allocations run
// them (an error raised there would end the process), and each error is
// logged while the loop runs on.
TEST(ScriptFinalizers, FinalizersRaisingUnderCompiledCodeAreLogged)
{
    // Each case makes 20 objects whose finalizer is `fin` inside make(), then
    // reports whether the allocating loop ran through and how many ran.
    const char kSetup[] = "local ffi = require('ffi') local fails = 0 "
                          "local function fin() fails = fails + 1 error('compiled-loop finalizer fails') end ";
    const char kRun[] = "for i = 1, 20 do make(i) end "
                        "local sink = {} local ok = pcall(function() "
                        "for j = 1, 300000 do sink[j % 16] = {j} end end) "
                        "collectgarbage('collect') return ok, fails";
    struct Form
    {
        const char* name;
        const char* make; // defines make(i)
    };
    const Form forms[] = {
        {"ffi.metatype", "local ct = ffi.metatype(ffi.typeof('struct { int v; }'), {__gc = fin}) "
                         "local function make(i) ct(i) end "},
        {"ffi.metatype with methods", "local mt = {__gc = fin} mt.__index = mt function mt.twice(c) return 2 * c.v end "
                                      "local ct = ffi.metatype(ffi.typeof('struct { int v; }'), mt) "
                                      "assert(rawget(mt, '__index') == mt) "
                                      "local function make(i) assert(ct(i):twice() == 2 * i) end "},
        {"ffi.metatype's first finalizer stored later",
         "local mt = {} local ct = ffi.metatype(ffi.typeof('struct { int v; }'), mt) mt.__gc = fin "
         "local function make(i) ct(i) end "},
        {"rawset into newproxy's metatable",
         "local function make(i) rawset(getmetatable(newproxy(true)), '__gc', fin) end "},
        {"rawset over newproxy's finalizer", "local function make(i) local mt = getmetatable(newproxy(true)) "
                                             "mt.__gc = function() end rawset(mt, '__gc', fin) end "},
        {"rawset into debug.setmetatable's metatable", "local mt = {} rawset(mt, '__gc', function() end) "
                                                       "local function make(i) debug.setmetatable(newproxy(), mt) "
                                                       "rawset(mt, '__gc', fin) end "},
        {"a finalizer that is not a function",
         "local function make(i) fails = fails + 1 getmetatable(newproxy(true)).__gc = 'not a function' end "},
        {"a C function as ffi.metatype's finalizer",
         "local ct = ffi.metatype(ffi.typeof('struct { int v; }'), {__gc = error}) "
         "local function make(i) fails = fails + 1 ct(i) end "},
        // What debug.getupvalue finds in the guarding functions is no way
        // past them: each is called in place of the function it guards.
        {"rawset's upvalues", "local raw = select(2, debug.getupvalue(rawset, 3)) or rawset "
                              "local function make(i) local mt = getmetatable(newproxy(true)) "
                              "mt.__gc = function() end raw(mt, '__gc', fin) end "},
        {"newproxy's upvalue", "local proxy = select(2, debug.getupvalue(newproxy, 1)) or newproxy "
                               "local function make(i) getmetatable(proxy(true)).__gc = fin end "},
        {"debug.setmetatable's upvalue",
         "local set = select(2, debug.getupvalue(debug.setmetatable, 1)) or debug.setmetatable "
         "local function make(i) set(newproxy(), {__gc = fin}) end "},
        {"ffi.gc's upvalue", "local gc = select(2, debug.getupvalue(ffi.gc, 1)) or ffi.gc "
                             "local function make(i) gc(ffi.new('int[1]'), fin) end "},
        {"ffi.metatype's upvalue", "local metatype = select(2, debug.getupvalue(ffi.metatype, 1)) or ffi.metatype "
                                   "local ct = metatype(ffi.typeof('struct { int v; }'), {__gc = fin}) "
                                   "local function make(i) ct(i) end "},
    };
    std::vector<ScriptCase> cases;
    for (const Form& form : forms)
        cases.push_back({form.name, std::string(kSetup) + form.make + kRun, "true true 20"});
    for (const char* jit : {"on", "off"})
        expectFinalizerCases(jit, cases,
                             {"[LUA ERROR] ", "compiled-loop finalizer fails", "attempt to call a string value",
                              "[LUA ERROR] cdata"});
}

} // namespace test
} // namespace kite
