// The script module "kt.DrawPrimitives", driven from a GL node's draw handler
// in a running scene and read back: lines, polygons, rectangles, circles and
// points show where and in the colour they are given, point lists draw as
// many points as their count, and lists the shapes cannot use draw nothing;
// misuse raises tolua's error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/draw/DrawPrimitives.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kite {
namespace test {
namespace {

using Rgb = std::array<uint8_t, 3>;

// Draws shapes through the script module from inside a GL node's handler and compares single
// pixels with exact colours, then calls the same functions directly to check their errors. SetUp
// loads the scene script for each test, but the handler runs only when a test advances frames.
// Errors inside the handler are caught and kept in a Lua global, so a test has to read that global
// before it trusts the pixels. Draw colour and point size are state of the C++ drawing functions,
// shared by all shapes and put back in TearDown.
const Rgb kShapeBlack = {0, 0, 0};
const Rgb kShapeRed = {255, 0, 0};
const Rgb kShapeGreen = {0, 255, 0};
const Rgb kShapeBlue = {0, 0, 255};
const Rgb kShapeYellow = {255, 255, 0};

// A black scene whose GL node draws the shapes below each frame; "drawn"
// counts the frames and "failure" keeps an error the drawing raised.
const char* kPrimitivesScene = R"(
    d = kt.Director:getInstance()
    d:setClearColor({r = 0, g = 0, b = 0, a = 1})
    scene = kt.Scene:create()
    d:runWithScene(scene)
    canvas = kt.GLNode:create()
    scene:addChild(canvas)
    drawn, failure = 0, 'none'
    local P = kt.DrawPrimitives
    function drawShapes()
        P.drawColor4F(1, 0, 0, 1)
        P.drawLine({x = 10, y = 20.5}, {x = 240, y = 20.5})
        P.drawColor4B(0, 255, 0, 255)
        P.drawPoly({{x = 20.5, y = 40.5}, {x = 100.5, y = 40.5}, {x = 100.5, y = 120.5}}, 3, true)
        P.drawSolidRect({x = 140, y = 40}, {x = 200, y = 100}, {r = 0, g = 0, b = 1, a = 1})
        P.drawColor4F(1, 1, 0, 1)
        P.drawCircle({x = 128, y = 180.5}, 40, 0, 64, false)
        P.setPointSize(3)
        P.drawPoints({{x = 30.5, y = 230.5}, {x = 50.5, y = 230.5}, {x = 70.5, y = 230.5}}, 2)
        P.drawPoint({x = 100.5})
        P.drawPoints({{x = 200.5, y = 230.5}}, 0)
        P.drawCatmullRom({{x = 150, y = 150}, 5, {x = 240, y = 240}}, 16)
        P.setPointSize(1)
    end
    canvas:registerScriptDrawHandler(function()
        local ok, e = pcall(drawShapes)
        if not ok then failure = tostring(e) end
        drawn = drawn + 1
    end)
)";

class LuaDrawPrimitivesBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Builds the scene and registers the handler, but draws nothing yet, so "drawn" is still 0
        // when a test begins.
        ASSERT_EQ("", lua.run(kPrimitivesScene));
    }

    void TearDown() override
    {
        // The colour is held outside the Lua state and drawShapes leaves it yellow, so without
        // this reset it would carry over into later tests.
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        // drawShapes sets the size back to 1 itself, but an error raised between its two
        // setPointSize calls would skip that and leave 3.
        DrawPrimitives::setPointSize(1);
        LuaSceneBindingFixture::TearDown();
    }
};

TEST_F(LuaDrawPrimitivesBindingsTest, AGLNodeHandlerDrawsTheShapesIntoTheFrame)
{
    frames(2);
    // Shows that the handler ran once per frame and raised nothing. It is fatal because an error
    // part of the way through drawShapes would leave out the later shapes, and the pixel checks
    // would then report many failures with one cause.
    ASSERT_EQ("2 none", lua.eval("drawn .. ' ' .. failure"));
    // The halves in the coordinates put shapes on pixel centres, so a line at y = 20.5 fills row
    // 20. The circle round (128, 180.5) with radius 40 spans x from 88 to 168 and tops out at
    // 220.5, hence the pixels 88, 167 and 220. The closing edge of the polygon runs from (100.5,
    // 120.5) to (20.5, 40.5), where y is x + 20, so it passes (60, 80). The refused spline would
    // have crossed (195, 195), halfway between its two good points.
    const struct
    {
        const char* what;
        int x, y;
        Rgb colour;
    } cases[] = {
        {"line", 128, 20, kShapeRed},
        {"beside the line", 128, 24, kShapeBlack},
        {"polygon, bottom edge", 60, 40, kShapeGreen},
        {"polygon, right edge", 100, 80, kShapeGreen},
        {"polygon, closing edge", 60, 80, kShapeGreen},
        {"inside the outline", 80, 60, kShapeBlack},
        {"solid rectangle, its own colour", 170, 70, kShapeBlue},
        {"beside the rectangle", 205, 70, kShapeBlack},
        {"circle, right", 167, 180, kShapeYellow},
        {"circle, left", 88, 180, kShapeYellow},
        {"circle, top", 128, 220, kShapeYellow},
        {"circle, no line to its centre", 128, 180, kShapeBlack},
        {"first of the counted points", 30, 230, kShapeYellow},
        {"second of the counted points", 50, 230, kShapeYellow},
        {"the point past the count", 70, 230, kShapeBlack},
        {"a point without y, at y = 0", 100, 0, kShapeYellow},
        {"a count of 0", 200, 230, kShapeBlack},
        {"a spline with a number entry", 195, 195, kShapeBlack},
    };
    // Channels must match exactly, with no tolerance, which works because all the colours used are
    // fully on or off.
    for (const auto& c : cases)
        EXPECT_EQ(c.colour, rgbAt(c.x, c.y)) << c.what << " at " << c.x << ", " << c.y;
}

TEST_F(LuaDrawPrimitivesBindingsTest, MisusesRaiseToluaErrorsAndDrawNothing)
{
    // P has to be set again here, since the scene script declares its own P as local and that name
    // ends with the script.
    ASSERT_EQ("", lua.run("P = kt.DrawPrimitives p = {x = 1, y = 1} c = {r = 1, g = 1, b = 1, a = 1}"));
    // The functions are called with a dot, so argument #1 is the first value given, and '[no
    // object]' stands for a position with nothing in it. An entry of a point list is checked while
    // it lies on top of the Lua stack, which is why its number is -1. A count of 4294967295 with a
    // single point therefore fails at the second entry, just as 3 with two points fails at the
    // third. Errors of drawPoly carry the name 'ktDrawPoly'.
    expectErrors({
        {"P.drawPoint(5)", "error in function 'drawPoint'.\n     argument #1 is 'number'; 'table' expected.\n"},
        {"P.drawPoint(p, p)", "error in function 'drawPoint'.\n     argument #2 is 'table'; '[no object]' expected.\n"},
        {"P.drawPoints({p}, 'two')", "error in function 'drawPoints'.\n     argument #2 is 'string'; 'number' expected.\n"},
        // A count past the list fails at its first missing entry; an entry
        // that is no point fails the same way.
        {"P.drawPoints({p, p}, 3)", "error in function 'drawPoints'.\n     argument #-1 is 'nil'; 'table' expected.\n"},
        {"P.drawPoints({p, 7, p}, 3)", "error in function 'drawPoints'.\n     argument #-1 is 'number'; 'table' expected.\n"},
        {"P.drawPoints({p}, 4294967295)", "error in function 'drawPoints'.\n     argument #-1 is 'nil'; 'table' expected.\n"},
        {"P.drawLine(p)", "error in function 'drawLine'.\n     argument #2 is '[no object]'; 'table' expected.\n"},
        {"P.drawRect(p, 'q')", "error in function 'drawRect'.\n     argument #2 is 'string'; 'table' expected.\n"},
        {"P.drawSolidRect(p, p, 1)", "error in function 'drawSolidRect'.\n     argument #3 is 'number'; 'table' expected.\n"},
        {"P.drawPoly({p, p}, 2, 1)", "error in function 'ktDrawPoly'.\n     argument #3 is 'number'; 'boolean' expected.\n"},
        {"P.drawPoly({p}, 2, true)", "error in function 'ktDrawPoly'.\n     argument #-1 is 'nil'; 'table' expected.\n"},
        {"P.drawSolidPoly({p, p, p}, 3, 'red')", "error in function 'drawSolidPoly'.\n     argument #3 is 'string'; 'table' expected.\n"},
        {"P.drawSolidPoly({p, false, p}, 3, c)", "error in function 'drawSolidPoly'.\n     argument #-1 is 'boolean'; 'table' expected.\n"},
        {"P.drawCircle(p, 1, 0, 8, 1)", "error in function 'drawCircle'.\n     argument #5 is 'number'; 'boolean' expected.\n"},
        {"P.drawCircle(p, 1, 0, 8, false, 1, 1, 1)", "error in function 'drawCircle'.\n     argument #8 is 'number'; '[no object]' expected.\n"},
        {"P.drawSolidCircle(p, 1, 0, 8, 'wide')", "error in function 'drawSolidCircle'.\n     argument #5 is 'string'; 'number' expected.\n"},
        {"P.drawQuadBezier(p, p, p)", "error in function 'drawQuadBezier'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
        {"P.drawCubicBezier(p, p, p, 3, 8)", "error in function 'drawCubicBezier'.\n     argument #4 is 'number'; 'table' expected.\n"},
        {"P.drawCatmullRom(p)", "error in function 'drawCatmullRom'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"P.drawCardinalSpline({p}, 0.5)", "error in function 'drawCardinalSpline'.\n     argument #3 is '[no object]'; 'number' expected.\n"},
        {"P.drawColor4B(1, 2, 3)", "error in function 'drawColor4B'.\n     argument #4 is '[no object]'; 'number' expected.\n"},
        {"P.drawColor4F(1, 2, 3, {})", "error in function 'drawColor4F'.\n     argument #4 is 'table'; 'number' expected.\n"},
        {"P.setPointSize()", "error in function 'setPointSize'.\n     argument #1 is '[no object]'; 'number' expected.\n"},
    });
    // Lists that fit no shape draw nothing and raise nothing.
    expectValues({
        {"errorOf(function() P.drawPoints({p}, 0) P.drawPoints({}, 0) P.drawCatmullRom({p, 5}, 8)"
         " P.drawCardinalSpline({}, 0.5, 8) end)",
         "no error"},
    });
}

TEST_F(LuaDrawPrimitivesBindingsTest, TheModuleHoldsItsSixteenFunctions)
{
    // pairs visits the module table itself and not what a metatable might add, so 16 is the number
    // of functions registered in it, and adding or removing one changes this row. The second row
    // joins three type names without a separator.
    expectValues({
        {"(function() local n = 0 for k, v in pairs(kt.DrawPrimitives) do"
         " if type(v) == 'function' then n = n + 1 end end return n end)()",
         "16"},
        {"type(kt.DrawPrimitives.drawCardinalSpline) .. type(kt.DrawPrimitives.drawColor4B)"
         " .. type(kt.DrawPrimitives.setPointSize)",
         "functionfunctionfunction"},
    });
}

} // namespace
} // namespace test
} // namespace kite
