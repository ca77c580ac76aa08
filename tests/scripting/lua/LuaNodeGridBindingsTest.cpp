// The script classes "kt.NodeGrid" and "kt.GridBase": a script puts a node
// under a grid effect and the effect moves its pixels; the grid's accessors
// read back what they set; a node grid keeps a grid and never draws itself
// as its own target; misuse raises the error texts (matched as the end of the
// message).

#include "tests/scripting/lua/LuaFrameBindingFixture.h"

#include "kite/2d/Scene.h"
#include "kite/2d/grid/GridBase.h"
#include "kite/2d/grid/NodeGrid.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {
namespace {

// size: a grid size of 4 x 3; node: a plain node.
class LuaNodeGridBindingsTest : public LuaFrameBindingFixture
{
protected:
    void SetUp() override
    {
        LuaFrameBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run("size = {width = 4, height = 3} node = kt.Node:create()"));
    }
};

TEST_F(LuaNodeGridBindingsTest, AGridEffectMovesTheNodesPixels)
{
    // The left half of the window is red, drawn under a node grid.
    ASSERT_EQ("", lua.run(R"(
        scene = kt.Scene:create()
        ng = kt.NodeGrid:create()
        ng:addChild(kt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 128, 256))
        scene:addChild(ng)
    )"));
    start(global<Scene>("scene", "kt.Scene"));
    EXPECT_TRUE(isRed(GLTestContext::readPixel(64, 128)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(192, 128)));
    EXPECT_EQ("nil", lua.eval("tostring(ng:getGrid())"));

    // Turned over about the vertical axis, the red half ends on the right.
    ASSERT_EQ("", lua.run("ng:runAction(kt.FlipX3D:create(0.25))"));
    frames(24);
    EXPECT_EQ("1 1 true", lua.eval("sizeText(ng:getGrid():getGridSize()) .. ' ' .. tostring(ng:getGrid():isActive())"));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(64, 128)));
    EXPECT_TRUE(isRed(GLTestContext::readPixel(192, 128)));

    // A plain grid captures the node but draws no mesh; inactive, it leaves
    // the node drawn as it is.
    ASSERT_EQ("", lua.run("plain = kt.GridBase:create(size) ng:setGrid(plain) plain:setActive(true)"));
    frame();
    EXPECT_FALSE(isRed(GLTestContext::readPixel(64, 128)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(192, 128)));
    EXPECT_EQ("same", lua.eval("rawequal(ng:getGrid(), plain) and 'same'"));
    ASSERT_EQ("", lua.run("plain:setActive(false)"));
    frame();
    EXPECT_TRUE(isRed(GLTestContext::readPixel(64, 128)));
    EXPECT_FALSE(isRed(GLTestContext::readPixel(192, 128)));
}

TEST_F(LuaNodeGridBindingsTest, NodeGridTargets)
{
    ASSERT_EQ("", lua.run("ng = kt.NodeGrid:create() outer = kt.Node:create() outer:addChild(ng)"));
    NodeGrid* ng = global<NodeGrid>("ng", "kt.NodeGrid");
    ASSERT_NE(nullptr, ng);
    expectValues({
        {"tolua.type(ng)", "kt.NodeGrid"},
        {"rawequal(ng:setTarget(node), ng) and 'self'", "self"},
    });
    EXPECT_EQ(global<Node>("node", "kt.Node"), ng->getTarget());
    // Neither the node grid nor an ancestor draws inside its own visit.
    expectErrors({
        {"ng:setTarget(ng)", "invalid arguments in function 'lua_kite_NodeGrid_setTarget'"},
        {"ng:setTarget(outer)", "invalid arguments in function 'lua_kite_NodeGrid_setTarget'"},
        {"ng:setTarget()", "kt.NodeGrid:setTarget has wrong number of arguments: 0, was expecting 1 \n"},
    });
    EXPECT_EQ(global<Node>("node", "kt.Node"), ng->getTarget());
    ASSERT_EQ("", lua.run("ng:setTarget(nil)"));
    EXPECT_EQ(nullptr, ng->getTarget());
}

TEST_F(LuaNodeGridBindingsTest, GridAccessors)
{
    ASSERT_EQ("", lua.run("g = kt.GridBase:create(size)"));
    expectValues({
        {"tolua.type(g) .. ' ' .. sizeText(g:getGridSize())", "kt.GridBase 4 3"},
        // The step is the window's size divided by the grid's.
        {"string.format('%g %.2f', g:getStep().x, g:getStep().y)", "64 85.33"},
        {"pointText(g:setStep({x = 1, y = 2}):getStep())", "1 2"},
        {"sizeText(g:setGridSize({width = 6, height = 2}):getGridSize())", "6 2"},
        // A grid has at least one row: a size without height is not taken.
        {"sizeText(g:setGridSize({width = 5}):getGridSize())", "6 2"},
        {"g:setReuseGrid(2):getReuseGrid()", "2"},
        {"tostring(g:isActive()) .. ' ' .. tostring(g:setActive(true):isActive()) .. ' ' .. tostring(g:setActive(false):isActive())",
         "false true false"},
        {"tostring(g:isTextureFlipped()) .. ' ' .. tostring(g:setTextureFlipped(true):isTextureFlipped())", "false true"},
        {"rawequal(g:beforeBlit():blit():afterBlit():reuse():calculateVertexPoints(), g) and 'self'", "self"},
        {"rawequal(g:set2DProjection():beforeDraw():afterDraw(nil):beforeDraw():afterDraw(node), g) and 'self'", "self"},
        // Initialised again: over a new texture, or over the one given.
        {"tostring(g:initWithSize({width = 2, height = 2})) .. ' ' .. sizeText(g:getGridSize())", "true 2 2"},
        {"tostring(g:initWithSize({width = 0, height = 2}))", "false"},
        {"tostring(g:initWithSize({width = 4, height = 4}, dot, true)) .. ' ' .. pointText(g:getStep())", "true 2 2"},
        {"(function() local f = kt.GridBase:create(size, dot, true) "
         "return tolua.type(f) .. ' ' .. tostring(f:isTextureFlipped()) end)()",
         "kt.GridBase true"},
        {"tostring(kt.GridBase:create({width = 0, height = 0}))", "nil"},
    });
}

TEST_F(LuaNodeGridBindingsTest, NodeGridAndGridErrors)
{
    ASSERT_EQ("", lua.run("ng = kt.NodeGrid:create() g = kt.GridBase:create(size) ng:setGrid(g)"));
    NodeGrid* ng = global<NodeGrid>("ng", "kt.NodeGrid");
    ASSERT_NE(nullptr, ng);
    GridBase* g = ng->getGrid();
    ASSERT_NE(nullptr, g);
    expectErrors({
        {"kt.NodeGrid:create(1)", "kt.NodeGrid:create has wrong number of arguments: 1, was expecting 0\n "},
        // A node grid keeps a grid.
        {"ng:setGrid(nil)", "invalid arguments in function 'lua_kite_NodeGrid_setGrid'"},
        {"ng:setGrid(node)", "invalid arguments in function 'lua_kite_NodeGrid_setGrid'"},
        {"ng:getGrid(1)", "kt.NodeGrid:getGrid has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.NodeGrid.getGrid(node)", "invalid arguments in function 'lua_kite_NodeGrid_getGrid'"},
        // The grid's forms: a size, or a size, a texture and the flip; a
        // grid over a texture needs one.
        {"kt.GridBase:create(size, dot)", "kt.GridBase:create has wrong number of arguments: 2, was expecting 3"},
        {"kt.GridBase:create(size, nil, true)", "kt.GridBase:create has wrong number of arguments: 3, was expecting 3"},
        {"kt.GridBase:create(1)", "kt.GridBase:create has wrong number of arguments: 1, was expecting 3"},
        {"g:initWithSize(size, dot)", "kt.GridBase:initWithSize has wrong number of arguments: 2, was expecting 3 \n"},
        {"g:initWithSize(size, nil, false)",
         "kt.GridBase:initWithSize has wrong number of arguments: 3, was expecting 3 \n"},
        {"g:setReuseGrid(true)", "invalid arguments in function 'lua_kite_GridBase_setReuseGrid'"},
        {"g:setStep(1)", "invalid arguments in function 'lua_kite_GridBase_setStep'"},
        {"g:getStep(1)", "kt.GridBase:getStep has wrong number of arguments: 1, was expecting 0 \n"},
        {"g:afterDraw(g)", "invalid arguments in function 'lua_kite_GridBase_afterDraw'"},
        {"kt.GridBase.isActive(node)", "invalid arguments in function 'lua_kite_GridBase_isActive'"},
    });
    EXPECT_EQ(g, ng->getGrid());
    EXPECT_EQ("4 3", lua.eval("sizeText(g:getGridSize())"));
}

} // namespace
} // namespace test
} // namespace kite
