// The hand-written drawing of "kt.DrawNode" (polygons, outlines, GL points
// and splines from Lua arrays) and the two-number setBlendFunc of the eight
// blending classes: a script draws into a running scene and the pixels read
// back show what it drew and how it blended; misuse raises the error texts
// (matched as the message's end).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/2d/draw/DrawNode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kite {
namespace test {
namespace {

using Rgb = std::array<uint8_t, 3>;

const std::string kDrawNodeBlendImage = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png";

class LuaDrawNodeBlendBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        lua_pushstring(lua.state(), kDrawNodeBlendImage.c_str());
        lua_setglobal(lua.state(), "image");
        // A running scene with one draw node d; square(x0, y0, x1, y1) gives
        // the corners of a square; counts() the vertices d holds.
        ASSERT_EQ("", lua.run(R"(
            scene = kt.Scene:create()
            d = kt.DrawNode:create()
            scene:addChild(d)
            kt.Director:getInstance():runWithScene(scene)
            red, green, blue = {r = 1, g = 0, b = 0, a = 1}, {r = 0, g = 1, b = 0, a = 1}, {r = 0, g = 0, b = 1, a = 1}
            function square(x0, y0, x1, y1)
                return {{x = x0, y = y0}, {x = x1, y = y0}, {x = x1, y = y1}, {x = x0, y = y1}}
            end
        )"));
        node = global<DrawNode>("d", "kt.DrawNode");
        ASSERT_NE(nullptr, node);
    }

    // The three vertex counts of d, as "triangles lines points".
    std::string counts() const
    {
        return std::to_string(node->getTriangleVertexCount()) + " " + std::to_string(node->getLineVertexCount()) + " "
            + std::to_string(node->getPointVertexCount());
    }

    DrawNode* node = nullptr;
};

TEST_F(LuaDrawNodeBlendBindingsTest, PolygonsAndPointsReachTheScreen)
{
    ASSERT_EQ("", lua.run(R"(
        d:drawPolygon(square(20, 20, 100, 100), 4, red, 4, green)
        d:drawSolidPoly({{x = 140, y = 20}, {x = 240, y = 20}, {x = 140, y = 120}}, 3, blue)
        d:drawPoints({{x = 60, y = 200}, {x = 200, y = 200}}, 2, 9, green)
        d:drawPoints({{x = 128.5, y = 240.5}}, 1, red)
    )"));
    frames(2);
    const struct
    {
        int x, y;
        Rgb rgb;
    } pixels[] = {
        {60, 60, {255, 0, 0}}, // the polygon's fill
        {20, 60, {0, 255, 0}}, // on its border, 4 to each side of the outline
        {60, 98, {0, 255, 0}},
        {60, 108, {0, 0, 0}}, // beyond the border
        {160, 40, {0, 0, 255}}, // the solid triangle
        {230, 110, {0, 0, 0}}, // past its long side
        {63, 203, {0, 255, 0}}, // inside the 9-point squares
        {203, 197, {0, 255, 0}},
        {60, 210, {0, 0, 0}}, // beyond them
        {128, 240, {255, 0, 0}}, // a point of the default size, one pixel
    };
    for (const auto& p : pixels)
        EXPECT_EQ(p.rgb, rgbAt(p.x, p.y)) << p.x << ", " << p.y;
}

TEST_F(LuaDrawNodeBlendBindingsTest, CountsTablesAndSplinesDecideWhatIsDrawn)
{
    // Each statement alone on a cleared node, and the vertices it leaves.
    const struct
    {
        const char* statement;
        const char* counts;
    } cases[] = {
        {"d:drawSolidPoly(square(0, 0, 10, 10), 4, red)", "6 0 0"},
        // A count below the table's length uses the first entries only.
        {"d:drawSolidPoly(square(0, 0, 10, 10), 3, red)", "3 0 0"},
        {"d:drawPolygon(square(0, 0, 10, 10), 4.9, red, 0, green)", "6 0 0"},
        {"d:drawPolygon(square(0, 0, 10, 10), 4, red, 1, green)", "30 0 0"},
        // A count past the table's end, or an entry that is no table, draws
        // nothing.
        {"d:drawSolidPoly(square(0, 0, 10, 10), 5, red)", "0 0 0"},
        {"d:drawPolygon(square(0, 0, 10, 10), 2147483647, red, 0, green)", "0 0 0"},
        {"d:drawPoly({{x = 0, y = 0}, {x = 1, y = 1}, 7, {x = 2, y = 0}}, 4, true, red)", "0 0 0"},
        {"d:drawPoly(square(0, 0, 10, 10), 4, true, red)", "0 8 0"},
        {"d:drawPoly(square(0, 0, 10, 10), 4, false, red)", "0 6 0"},
        {"d:drawPoly(square(0, 0, 10, 10), 4, 'closed', red)", "0 0 0"},
        {"d:drawPoints(square(0, 0, 10, 10), 4, 3, red)", "0 0 4"},
        {"d:drawPoints(square(0, 0, 10, 10), 2, 'large', red)", "0 0 2"},
        {"d:drawPoints(square(0, 0, 10, 10), 4, 'red')", "0 0 0"},
        // A spline through its control points, sampled in segments + 1
        // points: an open line of segments pieces.
        {"d:drawCardinalSpline(square(0, 0, 50, 50), 0.5, 10, red)", "0 20 0"},
        {"d:drawCatmullRom(square(0, 0, 50, 50), 6, red)", "0 12 0"},
        {"d:drawCardinalSpline({}, 0.5, 10, red)", "0 0 0"},
        {"d:drawCatmullRom({{x = 0, y = 0}, 'corner'}, 6, red)", "0 0 0"},
        {"d:drawCardinalSpline(square(0, 0, 50, 50), 'taut', 10, red)", "0 0 0"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", lua.run(std::string("d:clear() ") + c.statement)) << c.statement;
        EXPECT_EQ(c.counts, counts()) << c.statement;
    }
    // The drawing methods return nothing.
    EXPECT_EQ("0", lua.eval("select('#', d:drawSolidPoly(square(0, 0, 1, 1), 4, red))"));
    ASSERT_EQ("", lua.run("d:clear()"));

    expectErrors({
        {"d:drawSolidPoly(square(0, 0, 1, 1), 0, red)",
         "kt.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
        {"d:drawSolidPoly(square(0, 0, 1, 1), 'four', red)",
         "kt.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n"},
        {"d:drawPolygon(square(0, 0, 1, 1), 0.5, red, 1, green)",
         "kt.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n"},
        {"d:drawPolygon(square(0, 0, 1, 1), 4, red)",
         "kt.DrawNode:drawPolygon has wrong number of arguments: 3, was expecting 5\n"},
        {"d:drawPoly(square(0, 0, 1, 1), -3, true, red)",
         "kt.DrawNode:drawPoly has wrong number of arguments: 4, was expecting 4 \n"},
        {"d:drawPoints(square(0, 0, 1, 1), 4)", "kt.DrawNode:drawPoints has wrong number of arguments: 2, was expecting 3 \n"},
        {"d:drawPoints(square(0, 0, 1, 1), 4, 1, red, 5)",
         "kt.DrawNode:drawPoints has wrong number of arguments: 5, was expecting 3 \n"},
        {"d:drawCardinalSpline(square(0, 0, 1, 1), 0.5, red)",
         "kt.DrawNode:drawCardinalSpline has wrong number of arguments: 3, was expecting 4 \n"},
        {"d:drawCatmullRom(square(0, 0, 1, 1))", "kt.DrawNode:drawCatmullRom has wrong number of arguments: 1, was expecting 3 \n"},
        {"kt.DrawNode.drawPoly(kt.Node:create(), square(0, 0, 1, 1), 4, true, red)",
         "invalid 'self' in function 'kt.DrawNode:drawPoly'"},
        {"kt.DrawNode.drawPoints(nil, square(0, 0, 1, 1), 4, red)", "invalid 'self' in function 'kt.DrawNode:drawPoints'"},
    });
    EXPECT_EQ("0 0 0", counts());
}

TEST_F(LuaDrawNodeBlendBindingsTest, TwoNumbersSetTheBlendFunctionOfEveryBlendingClass)
{
    ASSERT_EQ("", lua.run(R"(
        objects = {
            DrawNode = d,
            Sprite = kt.Sprite:create(image),
            LayerColor = kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}),
            ParticleSystem = kt.ParticleSystemQuad:createWithTotalParticles(4),
            SpriteBatchNode = kt.SpriteBatchNode:create(image),
            MotionStreak = kt.MotionStreak:create(1, 1, 4, {r = 255, g = 255, b = 255}, image),
            AtlasNode = kt.AtlasNode:create(image, 8, 8, 4),
            ParticleBatchNode = kt.ParticleBatchNode:create(image, 4),
        }
        function blendOf(name, ...)
            local object = objects[name]
            object:setBlendFunc(...)
            return blendText(object:getBlendFunc())
        end
    )"));
    for (const char* name : {"DrawNode", "Sprite", "LayerColor", "ParticleSystem", "SpriteBatchNode", "MotionStreak",
                             "AtlasNode", "ParticleBatchNode"}) {
        const std::string call = std::string("blendOf('") + name + "', ";
        expectValues({
            {call + "772, 773)", "772 773"},
            // One table goes to the one-table form.
            {call + "{src = 1, dst = 0})", "1 0"},
            // Two values that are no numbers change nothing.
            {call + "'one', 'zero')", "1 0"},
            {call + "1, 'zero')", "1 0"},
            {"select('#', objects." + std::string(name) + ":setBlendFunc(770, 771))", "0"},
        });
        expectErrors({
            {std::string("objects.") + name + ":setBlendFunc(1, 2, 3)",
             std::string("kt.") + name + ":setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
            {std::string("kt.") + name + ".setBlendFunc(kt.Node:create(), 1, 0)",
             std::string("invalid 'self' in function 'kt.") + name + ":setBlendFunc'"},
        });
    }
}

TEST_F(LuaDrawNodeBlendBindingsTest, BlendFunctionsFromNumbersShowOnScreen)
{
    // A half-transparent red layer over a green square, blended three ways.
    ASSERT_EQ("", lua.run(R"(
        d:drawSolidPoly(square(0, 0, 256, 256), 4, green)
        layer = kt.LayerColor:create({r = 255, g = 0, b = 0, a = 128})
        scene:addChild(layer)
    )"));
    const struct
    {
        const char* statement;
        Rgb rgb;
    } cases[] = {
        {"layer:setBlendFunc(770, 771)", {128, 127, 0}}, // source alpha, one minus source alpha
        {"layer:setBlendFunc(1, 0)", {255, 0, 0}}, // the layer replaces what is under it
        {"layer:setBlendFunc(0, 1)", {0, 255, 0}}, // the layer leaves it
        {"layer:setBlendFunc(1, 1)", {255, 255, 0}}, // both added
        {"d:setBlendFunc(0, 0) layer:setBlendFunc(0, 1)", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", lua.run(c.statement)) << c.statement;
        frames(1);
        const Rgb pixel = rgbAt(128, 128);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.rgb[i], pixel[i], 1) << c.statement << " channel " << i;
    }
}

} // namespace
} // namespace test
} // namespace kite
