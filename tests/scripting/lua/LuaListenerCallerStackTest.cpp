// Listeners that native code calls inside a script's own binding call (a
// scroll view's resize scrolls it, a focus request moves the focus, a world
// step reports contacts) leave that call's stack as they found it: the call
// still answers its object, so a chain goes on.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

// Runs all cases in one app process and reads the result from its output. A binding call returns
// its object from the Lua stack; if a listener fired inside the call left a value there, the chain
// would go on with the wrong value or fail.
TEST(LuaListenerCallerStack, ChainedCallsThatFireTheirListenersAnswerTheirObject)
{
    // Each body fires its listener in one call and chains another to the answer, as with
    // setInnerContainerSize followed by setBounceEnabled. The world case calls step five times and
    // keeps the last answer. Its two boxes are 20 wide and stand at x 201 and 202, so they overlap
    // and give a contact to report.
    const struct
    {
        const char* label;
        const char* body; // sets up a listener that calls heard(), returns the chained call's result
        const char* type;
    } cases[] = {
        {"scroll view resize",
         "local sv = ktui.ScrollView:create()\n"
         "sv:setContentSize({width = 100, height = 100})\n"
         "sv:addEventListener(heard)\n"
         "return sv:setInnerContainerSize({width = 100, height = 300}):setBounceEnabled(true)",
         "ktui.ScrollView"},
        {"list view resize",
         "local lv = ktui.ListView:create()\n"
         "lv:setContentSize({width = 100, height = 100})\n"
         "lv:addScrollViewEventListener(heard)\n"
         "return lv:setInnerContainerSize({width = 100, height = 300}):setItemsMargin(2)",
         "ktui.ListView"},
        {"focus request",
         "local focus = kt.EventListenerFocus:create()\n"
         "focus:registerScriptHandler(heard)\n"
         "kt.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(focus, 1)\n"
         "return ktui.Button:create():requestFocus():setTitleText('focused')",
         "ktui.Button"},
        {"world step",
         "local world = scene:getPhysicsWorld()\n"
         "world:setAutoStep(false)\n"
         "for i = 1, 2 do\n"
         "    local node = kt.Node:create()\n"
         "    local body = kt.PhysicsBody:createBox({width = 20, height = 20})\n"
         "    body:setContactTestBitmask(-1)\n"
         "    node:setPhysicsBody(body)\n"
         "    node:setPosition(200 + i, 200)\n"
         "    scene:addChild(node)\n"
         "end\n"
         "local contact = kt.EventListenerPhysicsContact:create()\n"
         "contact:registerScriptHandler(heard, 53)\n"
         "kt.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(contact, 1)\n"
         "local answer = world\n"
         "for i = 1, 5 do answer = answer and world:step(1 / 60) end\n"
         "return answer",
         "kt.PhysicsWorld"},
    };
    // The function heard notes the case that is running and returns true, so the native caller has
    // a result to take off the stack again.
    std::string script = "scene = kt.Scene:createWithPhysics()\n"
                         "kt.Director:getInstance():runWithScene(scene)\n"
                         "local hearing = {}\n"
                         "local current\n"
                         "function heard() hearing[current] = true return true end\n"
                         "local cases = {}\n";
    // Wraps each body in a function, so its locals stay apart and it can be called under pcall.
    // The label goes between single quotes and must not contain one.
    for (const auto& c : cases)
        script += "cases[#cases + 1] = {'" + std::string(c.label) + "', function()\n" + c.body + "\nend}\n";
    // The scene runs from the first frame on; the cases run in the second.
    script += "local scheduler = kt.Director:getInstance():getScheduler()\n"
              "local frames, entry = 0\n"
              "entry = scheduler:scheduleScriptFunc(function()\n"
              "    frames = frames + 1\n"
              "    if frames ~= 2 then return end\n"
              "    scheduler:unscheduleScriptEntry(entry)\n"
              "    for _, c in ipairs(cases) do\n"
              "        current = c[1]\n"
              "        local ok, answer = pcall(c[2])\n"
              "        release_print('case ' .. c[1] .. ': ' .. (ok and tolua.type(answer) or tostring(answer))\n"
              "            .. (hearing[c[1]] and ', heard' or ', not heard'))\n"
              "    end\n"
              "end, 0, false)\n";
    // Both folders must outlive the run, since the app is given their paths.
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);
    // The cases run in the second call of the scheduled function, which then unschedules itself;
    // four frames leave room for that.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "4", "--fixed-dt"});
    // Stops here after a failed run, whose output could lack the case lines and would only repeat
    // the failure.
    ASSERT_EQ(0, run.status) << run.out << run.err;
    // The expected line carries both checks, as in "case focus request: ktui.Button, heard". A
    // case that raised an error prints its message in place of the type, and a silent listener
    // prints "not heard"; neither matches.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string line = "case " + std::string(c.label) + ": " + c.type + ", heard";
        EXPECT_NE(-1, lineIndex(run.lines, line)) << run.out << run.err;
    }
}

} // namespace test
} // namespace kite
