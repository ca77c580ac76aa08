// The hand-written physics bindings called with a wrong number of arguments
// raise their own texts, with the counts they show, in a running kite-app.

#include <gtest/gtest.h>

#include <string>

#include "tests/app/AppProcess.h"

namespace kite {
namespace test {

// Builds one Lua script from a table of calls, runs it once in a kite-app process and compares
// what each call printed with the table. The script catches every error itself, so one run covers
// the whole table and a call that raises nothing still prints a line. The two loops over the table
// are tied together only by a running number: the first writes it into the script, the second
// looks it up in the output, so both must walk the same table in the same order.
TEST(PhysicsBindingMessages, WrongCountsRaiseTheBindingsOwnTexts)
{
    // A call, and the error it raises with every newline written as \n.
    const struct
    {
        // Pasted as a statement into a Lua function body, so it must be a complete call and may
        // use only globals and the locals the script sets up before the checks.
        const char* call;
        // Compared in full, so spaces count: some texts have one before the newline, others after
        // it. The doubled backslash gives two characters, a backslash and an n, which is what the
        // script prints in place of a real newline; a real one would split the message over two
        // output lines.
        const char* message;
    } cases[] = {
        {"world:rayCast(print, { x = 1, y = 1 })", "rayCast has wrong number of arguments: 2, was expecting 4 \\n"},
        {"world:queryRect(print)", "queryRect has wrong number of arguments: 1, was expecting 3 \\n"},
        {"world:queryPoint(print, {}, {})", "queryPoint has wrong number of arguments: 3, was expecting 3 \\n"},
        {"world:getScene(1)", "getScene has wrong number of arguments: 1, was expecting 0 \\n"},
        {"box:getPoints(1)", "getPoints has wrong number of arguments: 1, was expecting 1 \\n"},
        {"polygon:getPoints(1, 2)", "getPoints has wrong number of arguments: 2, was expecting 1 \\n"},
        {"edgeBox:getPoints(1)", "getPoints has wrong number of arguments: 1, was expecting 1 \\n"},
        {"edgePolygon:getPoints(1)", "getPoints has wrong number of arguments: 1, was expecting 1 \\n"},
        {"edgeChain:getPoints(1)", "getPoints has wrong number of arguments: 1, was expecting 1 \\n"},
        {"body:getJoints(1)", "getJoints has wrong number of arguments: 1, was expecting 0 \\n"},
        {"kt.PhysicsBody:createPolygon()", "createPolygon has wrong number of arguments: 0, was expecting 2\\n "},
        {"kt.PhysicsBody:createEdgePolygon(points, {}, 1, 2)",
         "createEdgePolygon has wrong number of arguments: 4, was expecting 2\\n "},
        {"kt.PhysicsBody:createEdgeChain()", "createEdgeChain has wrong number of arguments: 0, was expecting 2\\n "},
        {"kt.PhysicsShapePolygon:create()", "create has wrong number of arguments: 0, was expecting 2\\n "},
        {"kt.PhysicsShapeEdgePolygon:create(points, {}, 1, 2)",
         "create has wrong number of arguments: 4, was expecting 2\\n "},
        {"kt.PhysicsShapeEdgeChain:create()", "create has wrong number of arguments: 0, was expecting 2\\n "},
        {"kt.PhysicsShape:recenterPoints(points, {}, 1)",
         "recenterPoints has wrong number of arguments: 3, was expecting 2\\n "},
        {"kt.PhysicsShape:getPolyonCenter()", "getPolyonCenter has wrong number of arguments: 0, was expecting 2\\n "},
        {"kt.PhysicsShapePolygon:calculateArea(points, 1)",
         "calculateArea has wrong number of arguments: 2, was expecting 2\\n "},
        {"kt.PhysicsShapePolygon:calculateMoment(1)",
         "calculateMoment has wrong number of arguments: 1, was expecting 3\\n "},
        {"listener:registerScriptHandler(print)",
         "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\\n"},
    };

    // These locals must come before the appended checks, whose functions capture them by name. A
    // call that succeeds prints "no error", which then fails the comparison.
    std::string script = R"lua(
        local scene = kt.Scene:createWithPhysics()
        local world = scene:getPhysicsWorld()
        local points = { { x = 0, y = 0 }, { x = 0, y = 10 }, { x = 10, y = 0 } } -- clockwise
        local box = kt.PhysicsShapeBox:create({ width = 10, height = 10 })
        local polygon = kt.PhysicsShapePolygon:create(points)
        local edgeBox = kt.PhysicsShapeEdgeBox:create({ width = 10, height = 10 })
        local edgePolygon = kt.PhysicsShapeEdgePolygon:create(points)
        local edgeChain = kt.PhysicsShapeEdgeChain:create(points)
        local body = kt.PhysicsBody:createCircle(5)
        local listener = kt.EventListenerPhysicsContact:create()
        -- The message without the calling line's place, newlines shown as \n.
        local function check(number, call)
            local ok, message = pcall(call)
            message = ok and "no error" or tostring(message):gsub('^src/start/main%.lua:%d+: ', ''):gsub("\n", "\\n")
            release_print(string.format("call %d: %s", number, message))
        end
    )lua";
    int number = 0;
    // The first case becomes check(1, function() world:rayCast(print, { x = 1, y = 1 }) end).
    for (const auto& c : cases)
        script += "check(" + std::to_string(++number) + ", function() " + c.call + " end)\n";

    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", script);
    // One frame is enough, since the checks run while main.lua itself executes and wait for no
    // scene or callback.
    AppRun run = runApp({"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1", "--fixed-dt"});
    ASSERT_EQ(0, run.status) << run.out << run.err;

    // Starts over so that each case gets the number it had in the script.
    number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The colon after the number keeps call 1 from matching the lines of calls 10 to 19.
        const std::string prefix = "[LUA-print] call " + std::to_string(++number) + ": ";
        const int at = lineIndex(run.lines, prefix);
        // Must stop here when the line is missing, because the index is used next.
        ASSERT_GE(at, 0) << run.out;
        EXPECT_EQ(c.message, run.lines[at].substr(run.lines[at].find(prefix) + prefix.size()));
    }
}

} // namespace test
} // namespace kite
