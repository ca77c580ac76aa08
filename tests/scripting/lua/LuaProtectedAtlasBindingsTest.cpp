// The script classes "kt.ProtectedNode", "kt.GLProgramState" and
// "kt.AtlasNode" on the headless context: the protected child list, uniform
// values set by location or by name and read back from the GL after apply,
// the atlas node's texture, blend function and the range of its quad count,
// required objects, and the error texts (matched as the end of the message).

#include "tests/scripting/lua/LuaBindingTestSupport.h"

#include "kite/2d/sprite/AtlasNode.h"
#include "kite/2d/ProtectedNode.h"
#include "tests/2d/sprite/SpriteTestSupport.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/TextureAtlas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kite {
namespace test {
namespace {

class LuaProtectedAtlasBindingsTest : public LuaBindingFixtureOn<SpriteFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<SpriteFixture>::SetUp();
        // As a fatal failure in the base SetUp does not leave this function, it has to be asked
        // for before the Lua state and the textures are used.
        if (HasFatalFailure())
            return;
        declareStandInClasses(lua.state(), {{"kt.GLProgram", "kt.Ref"}, {"kt.TextureAtlas", "kt.Ref"}});
        // lua_pushstring copies the text, so the temporary string may go away at the end of the
        // statement. The image is 16 by 8, which the cell sizes in the AtlasNodes test divide
        // evenly.
        lua_pushstring(lua.state(), quadrantFile("cells.png", 16, 8, kUpright).c_str());
        lua_setglobal(lua.state(), "cells");
        setGlobal("texture", quadrantTexture(16, 8, kUpright), "kt.Texture2D");
        ASSERT_EQ("", lua.run("identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}"));
    }

    // The program whose state the tests set: u_pointSize (a float) and
    // u_color (a vector of four) are its own uniforms.
    static GLProgram* program() { return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR); }

    // The uniform's floats in the GL after the state the global names has
    // been applied.
    std::string applied(const char* stateGlobal, const char* uniform, int count)
    {
        // A state only stores its values; they reach the program when it is applied, so this has
        // to run before the read below. The check is an EXPECT because a fatal ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ("", lua.run(std::string(stateGlobal) + ":applyGLProgram(identity):applyUniforms()"));
        // Four floats hold the largest uniform read here, a vector of four, so count must not
        // exceed 4. The -1 fill shows up in the text if the GL writes nothing.
        GLfloat values[4] = {-1, -1, -1, -1};
        glGetUniformfv(program()->getProgram(), program()->getUniformLocation(uniform), values);
        std::string text;
        for (int i = 0; i < count; ++i) {
            char number[32];
            // The %g format drops trailing zeros, so 0.5 reads "0.5" and 1 reads "1", the form the
            // expected texts are written in.
            std::snprintf(number, sizeof number, "%g", values[i]);
            text += (i ? " " : "") + std::string(number);
        }
        return text;
    }
};

TEST_F(LuaProtectedAtlasBindingsTest, ProtectedChildren)
{
    // The chain works because addProtectedChild answers its receiver, and it runs through the
    // forms with order and tag, with order alone and with neither. Two of the tags are set only
    // after adding, so finding the sprite under 8 shows that the lookup uses a child's present
    // tag.
    ASSERT_EQ("", lua.run(R"(
        p = kt.ProtectedNode:create()
        child = kt.Node:create() sprite = kt.Sprite:create() other = kt.Node:create()
        p:addProtectedChild(child, 2, 7):addProtectedChild(sprite, 1):addProtectedChild(other)
        sprite:setTag(8) other:setTag(9)
    )"));
    // rawequal asks for the very same userdata, so the chained calls must answer p itself. The
    // child count of 0 shows that protected children stay out of the ordinary list. The reorder
    // comes last because an earlier row still expects the child's first order, 2.
    expectValues({
        {"tolua.type(p)", "kt.ProtectedNode"},
        {"rawequal(p:getProtectedChildByTag(7), child)", "true"},
        {"child:getLocalZOrder() .. ' ' .. sprite:getLocalZOrder()", "2 1"},
        {"tolua.type(p:getProtectedChildByTag(8))", "kt.Sprite"},
        {"p:getProtectedChildByTag(99)", "nil"},
        {"#p:getChildren()", "0"},
        {"rawequal(p:removeProtectedChild(nil), p) and p:getProtectedChildByTag(7) ~= nil", "true"},
        {"rawequal(p:disableCascadeColor():disableCascadeOpacity():sortAllProtectedChildren(), p)", "true"},
        {"p:reorderProtectedChild(child, 5) and child:getLocalZOrder()", "5"},
    });
    // Removal by tag cleans up unless told not to: a cleaned-up child's
    // actions are gone.
    ASSERT_EQ("", lua.run("child:runAction(kt.MoveBy:create(1, {})) sprite:runAction(kt.MoveBy:create(1, {}))"));
    // The rows take the children away step by step: 7 with the default cleanup, which leaves no
    // running action, then 8 with cleanup refused, which leaves its one action, and finally the
    // rest, so that 9 is gone too.
    expectValues({
        {"p:removeProtectedChildByTag(7) and child:getNumberOfRunningActions()", "0"},
        {"p:removeProtectedChildByTag(8, false) and sprite:getNumberOfRunningActions()", "1"},
        {"tostring(child:getParent()) .. ' ' .. tostring(p:getProtectedChildByTag(8))", "nil nil"},
        {"p:removeAllProtectedChildrenWithCleanup(true):getProtectedChildByTag(9)", "nil"},
    });
    // For addProtectedChild a wrong type ends in the count text, "2, was expecting 3", although
    // two arguments are an accepted number. removeProtectedChildByTag reports a wrong type as
    // invalid arguments instead. The call written with a dot passes a plain node as the receiver,
    // which must be refused because it is only of the base class.
    expectErrors({
        {"p:addProtectedChild(kt.Node:create(), 'x')",
         "kt.ProtectedNode:addProtectedChild has wrong number of arguments: 2, was expecting 3 \n"},
        {"p:addProtectedChild(nil)", "kt.ProtectedNode:addProtectedChild has wrong number of arguments: 1, was expecting 3 \n"},
        {"p:removeProtectedChildByTag()",
         "kt.ProtectedNode:removeProtectedChildByTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:removeProtectedChildByTag(1, 'x')", "invalid arguments in function 'lua_kite_ProtectedNode_removeProtectedChildByTag'"},
        {"p:reorderProtectedChild(nil, 1)", "invalid arguments in function 'lua_kite_ProtectedNode_reorderProtectedChild'"},
        {"kt.ProtectedNode.disableCascadeColor(kt.Node:create())",
         "invalid arguments in function 'lua_kite_ProtectedNode_disableCascadeColor'"},
        {"kt.ProtectedNode:create(1)", "kt.ProtectedNode:create has wrong number of arguments: 1, was expecting 0\n "},
    });
}

TEST_F(LuaProtectedAtlasBindingsTest, ProgramStateUniformsByLocationOrName)
{
    ASSERT_NE(nullptr, program());
    const GLint pointSize = program()->getUniformLocation("u_pointSize");
    // The GL gives -1 for a name that is no active uniform, and the rows that set by location
    // would then test nothing.
    ASSERT_GE(pointSize, 0);
    lua_pushinteger(lua.state(), pointSize);
    lua_setglobal(lua.state(), "pointSize");
    // s is the state shared by users of this program, and own is a separate state on the same
    // program, so the two can hold different values for one uniform.
    ASSERT_EQ("", lua.run("s = kt.GLProgramState:getOrCreateWithGLProgramName('ShaderPosition_uColor') "
                          "own = kt.GLProgramState:create(s:getGLProgram())"));
    // The expected counts come from the native state instead of being written out, so the rows
    // compare the script's view with the engine's for whatever the program holds.
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program());
    expectValues({
        {"tolua.type(s)", "kt.GLProgramState"},
        {"rawequal(s, kt.GLProgramState:getOrCreateWithGLProgramName('ShaderPosition_uColor'))", "true"},
        {"rawequal(s, kt.GLProgramState:getOrCreateWithGLProgram(s:getGLProgram()))", "true"},
        {"rawequal(s, own)", "false"},
        {"kt.GLProgramState:getOrCreateWithGLProgramName('no such program')", "nil"},
        {"s:getUniformCount()", std::to_string(shared->getUniformCount())},
        {"s:getVertexAttribCount()", std::to_string(shared->getVertexAttribCount())},
        {"s:getVertexAttribsFlags()", std::to_string(shared->getVertexAttribsFlags())},
        {"rawequal(s:applyAttributes(), s) and rawequal(s:applyAttributes(false), s)", "true"},
        {"rawequal(s:setUniformInt('no such uniform', 1), s)", "true"},
        {"rawequal(s:setUniformTexture('KT_Texture0', texture), s)", "true"},
        {"rawequal(s:setUniformTexture(2, texture), s)", "true"},
        {"rawequal(s:setUniformTexture('KT_Texture0', texture:getName()), s)", "true"},
        {"rawequal(s:setUniformTexture(3, 0), s)", "true"},
    });
    // By name, by location, by a location written as a numeric string; a
    // state of its own keeps its own values.
    const struct
    {
        // The rows run in order on the global s. Successive values of u_pointSize differ (0.5,
        // 0.25, 0.75), so a call that sets nothing leaves the old value and fails. Fields left out
        // of a vector read as 0: {x = 1} gives "1 0 0 0". The last row also points s at own, so
        // applied("s") then applies that state, and the error rows below run on it as well.
        const char* call;
        const char* uniform;
        int count;
        const char* expected;
    } cases[] = {
        {"s:setUniformFloat('u_pointSize', 0.5)", "u_pointSize", 1, "0.5"},
        {"s:setUniformFloat(pointSize, 0.25)", "u_pointSize", 1, "0.25"},
        {"s:setUniformFloat(tostring(pointSize), 0.75)", "u_pointSize", 1, "0.75"},
        {"s:setUniformVec4('u_color', {x = 1, y = 0.5, z = 0.25, w = 1})", "u_color", 4, "1 0.5 0.25 1"},
        {"s:setUniformVec4('u_color', {x = 1})", "u_color", 4, "1 0 0 0"},
        {"own:setUniformFloat('u_pointSize', 2) s = own", "u_pointSize", 1, "2"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", lua.run(c.call)) << c.call;
        EXPECT_EQ(c.expected, applied("s", c.uniform, c.count)) << c.call;
    }

    // "2, was expecting 2" is no slip: these setters take a name or a location, and when the types
    // fit neither form they end in the count text even though the count is right. The matrix row
    // fails because its table has 15 numbers instead of 16. The methods that report invalid
    // arguments name the function instead.
    expectErrors({
        {"s:setUniformMat4('u_color', {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})",
         "kt.GLProgramState:setUniformMat4 has wrong number of arguments: 2, was expecting 2 \n"},
        {"s:setUniformFloat('u_pointSize')",
         "kt.GLProgramState:setUniformFloat has wrong number of arguments: 1, was expecting 2 \n"},
        {"s:setUniformVec3(1, 2)", "kt.GLProgramState:setUniformVec3 has wrong number of arguments: 2, was expecting 2 \n"},
        {"s:setUniformTexture('KT_Texture0', nil)",
         "kt.GLProgramState:setUniformTexture has wrong number of arguments: 2, was expecting 2 \n"},
        {"s:apply({1, 2})", "invalid arguments in function 'lua_kite_GLProgramState_apply'"},
        {"s:applyGLProgram(5)", "invalid arguments in function 'lua_kite_GLProgramState_applyGLProgram'"},
        {"s:setGLProgram(nil)", "invalid arguments in function 'lua_kite_GLProgramState_setGLProgram'"},
        {"kt.GLProgramState:create(nil)", "invalid arguments in function 'lua_kite_GLProgramState_create'"},
        {"kt.GLProgramState:getOrCreateWithGLProgram(nil)",
         "invalid arguments in function 'lua_kite_GLProgramState_getOrCreateWithGLProgram'"},
        {"kt.GLProgramState:getOrCreateWithGLProgramName()",
         "kt.GLProgramState:getOrCreateWithGLProgramName has wrong number of arguments: 0, was expecting 1\n "},
    });
}

TEST_F(LuaProtectedAtlasBindingsTest, AtlasNodes)
{
    ASSERT_EQ("", lua.run("a = kt.AtlasNode:create(cells, 8, 4, 3)"));
    auto* node = global<AtlasNode>("a", "kt.AtlasNode");
    ASSERT_NE(nullptr, node);
    // The capacity is read from the node, not assumed, and handed to the scripts, so the rows can
    // test both sides of the limit: capacity itself is accepted and capacity + 1 refused.
    const ssize_t capacity = node->getTextureAtlas()->getCapacity();
    lua_pushinteger(lua.state(), capacity);
    lua_setglobal(lua.state(), "capacity");
    // The quad count set to capacity here is left in place on purpose, as the check after the
    // refused calls relies on it. The script's getTextureAtlas gives nil, so the atlas used
    // further down is taken from the native node.
    expectValues({
        {"tolua.type(a)", "kt.AtlasNode"},
        {"a:getQuadsToDraw()", "3"},
        {"a:setQuadsToDraw(0):getQuadsToDraw()", "0"},
        {"a:setQuadsToDraw(capacity):getQuadsToDraw()", std::to_string(capacity)},
        {"blendText(a:setBlendFunc({src = 1, dst = 771}):getBlendFunc())", "1 771"},
        {"rawequal(a:setTexture(texture):getTexture(), texture)", "true"},
        {"a:getTextureAtlas()", "nil"},
        {"rawequal(a:updateAtlasValues(), a)", "true"},
        // A file that does not load, and cells of no width or height, make no node.
        {"kt.AtlasNode:create('no such file.png', 8, 4, 3)", "nil"},
        {"kt.AtlasNode:create(cells, 0, 4, 3)", "nil"},
        {"kt.AtlasNode:create(cells, 8, 0, 3)", "nil"},
        {"kt.AtlasNode:create(cells, -8, 4, 3)", "nil"},
    });
    // An atlas under the stand-in class is taken; the node draws from it.
    setGlobal("atlas", node->getTextureAtlas(), "kt.TextureAtlas");
    ASSERT_EQ("", lua.run("b = kt.AtlasNode:create(cells, 4, 4, 2) b:setTextureAtlas(atlas)"));
    // Comparing the pointers shows that b now holds the very atlas of a and not a copy, although b
    // was created with cells of another size.
    EXPECT_EQ(node->getTextureAtlas(), global<AtlasNode>("b", "kt.AtlasNode")->getTextureAtlas());
    // Out of range counts are refused and the count stays.
    expectErrors({
        {"a:setQuadsToDraw(-1)", "invalid arguments in function 'lua_kite_AtlasNode_setQuadsToDraw'"},
        {"a:setQuadsToDraw(capacity + 1)", "invalid arguments in function 'lua_kite_AtlasNode_setQuadsToDraw'"},
        {"a:setQuadsToDraw('x')", "invalid arguments in function 'lua_kite_AtlasNode_setQuadsToDraw'"},
        {"a:setTexture(nil)", "invalid arguments in function 'lua_kite_AtlasNode_setTexture'"},
        {"a:setTextureAtlas(nil)", "invalid arguments in function 'lua_kite_AtlasNode_setTextureAtlas'"},
        {"a:setTextureAtlas(texture)", "invalid arguments in function 'lua_kite_AtlasNode_setTextureAtlas'"},
        {"a:setBlendFunc(1, 771, 3)", "kt.AtlasNode:setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
        {"kt.AtlasNode:create(cells, 8, 4)", "kt.AtlasNode:create has wrong number of arguments: 3, was expecting 4\n "},
    });
    // The last accepted count was capacity, so neither -1, capacity + 1 nor 'x' may have changed
    // it. This has to be read before the count is set to 0 below.
    EXPECT_EQ(capacity, node->getQuadsToDraw());

    // With no quads to draw the node draws nothing.
    ASSERT_EQ("", lua.run("a:setQuadsToDraw(0)"));
    node->setPosition(Vec2(128, 128));
    Node* root = Node::create();
    root->addChild(node);
    // The atlas and its texture are still in place, so the result of 0 has to come from the quad
    // count.
    EXPECT_EQ(0, drawFrame(root));
}

} // namespace
} // namespace test
} // namespace kite
