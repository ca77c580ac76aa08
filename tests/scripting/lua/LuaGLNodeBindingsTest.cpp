// The script class "kt.GLNode": a running scene's GL nodes call their draw
// handlers while the renderer executes their commands, with the transform
// they were visited with and the draw flags; handlers are replaced,
// unregistered and released; misuse raises tolua's error texts (matched as
// the end of the message).

#include "tests/scripting/lua/LuaSceneBindingFixture.h"

#include "kite/scripting/lua/bridges/GLNode.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"
#include "kite/scripting/lua/host/ScriptHandlerMgr.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <string>

namespace kite {
namespace test {
namespace {

// A black scene "scene" running with the GL node "glNode" at (30, 40); its
// handler, once registered, keeps what it received in "heard".
const char* kGLNodeScene = R"(
    d = kt.Director:getInstance()
    d:setClearColor({r = 0, g = 0, b = 0, a = 1})
    scene = kt.Scene:create()
    d:runWithScene(scene)
    glNode = kt.GLNode:create()
    glNode:setPosition({x = 30, y = 40})
    scene:addChild(glNode)
    heard = {}
    function hear(...)
        local m, flags = ...
        heard[#heard + 1] = string.format('%d %s %d %g %g %g %s %s', select('#', ...), type(m), #m, m[13], m[14],
            m[15], type(flags), tostring(math.floor(flags) == flags))
    end
)";

class LuaGLNodeBindingsTest : public LuaSceneBindingFixture
{
protected:
    void SetUp() override
    {
        LuaSceneBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ("", lua.run(kGLNodeScene));
    }

    int drawHandlerOf(const char* name)
    {
        return ScriptHandlerMgr::getInstance()->getObjectHandler(global<GLNode>(name, "kt.GLNode"),
                                                                 ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    }

    // Whether a handler id still finds its function in the main state.
    bool idFindsAFunction(int id)
    {
        lua_State* L = lua.state();
        toluafix_get_function_by_refid(L, id);
        const bool found = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return found;
    }
};

TEST_F(LuaGLNodeBindingsTest, TheClassIsANodeWithFourFunctions)
{
    expectValues({
        {"tolua.type(glNode)", "kt.GLNode"},
        {"glNode:getPositionX() .. ' ' .. glNode:getPositionY()", "30 40"},
        {"rawequal(glNode:getParent(), scene)", "true"},
        {"type(kt.GLNode.create) .. type(kt.GLNode.setShaderProgram) .. type(kt.GLNode.registerScriptDrawHandler)"
         " .. type(kt.GLNode.unregisterScriptDrawHandler)",
         "functionfunctionfunctionfunction"},
        // The program reaches the node through its virtual setter.
        {"(function() local p = kt.GLProgramCache:getInstance():getGLProgram('ShaderPosition_uColor')"
         " glNode:setShaderProgram(p) return rawequal(glNode:getGLProgram(), p) end)()",
         "true"},
        // Nothing after the call: no result.
        {"select('#', glNode:unregisterScriptDrawHandler())", "0"},
    });
}

TEST_F(LuaGLNodeBindingsTest, TheHandlerHearsTheVisitedTransformAndTheFlagsEachFrame)
{
    ASSERT_EQ("", lua.run("glNode:registerScriptDrawHandler(hear)"));
    frames(2);
    // Two arguments: 16 numbers whose 13 to 15 are the translation, an integer.
    expectValues({{"#heard", "2"}, {"heard[1]", "2 table 16 30 40 0 number true"}, {"heard[2]", "2 table 16 30 40 0 number true"}});

    // A node moved after the visit: its handler, run later in the same
    // frame, hears where it was visited; the next frame where it is now.
    ASSERT_EQ("", lua.run(R"(
        heard = {}
        mover = kt.GLNode:create()
        scene:addChild(mover, -1)
        mover:registerScriptDrawHandler(function() glNode:setPosition({x = 99, y = 77}) end)
    )"));
    frames(2);
    expectValues({{"heard[1]", "2 table 16 30 40 0 number true"}, {"heard[2]", "2 table 16 99 77 0 number true"}});
}

TEST_F(LuaGLNodeBindingsTest, ASecondHandlerReplacesTheFirstAndUnregisteringLetsGo)
{
    ASSERT_EQ("", lua.run("first = 0 glNode:registerScriptDrawHandler(function() first = first + 1 end)"));
    const int firstId = drawHandlerOf("glNode");
    ASSERT_GT(firstId, 0);
    ASSERT_EQ("", lua.run("glNode:registerScriptDrawHandler(hear)"));
    const int secondId = drawHandlerOf("glNode");
    EXPECT_GT(secondId, firstId);
    EXPECT_FALSE(idFindsAFunction(firstId)) << "the first id is released";
    frames(1);
    expectValues({{"first", "0"}, {"#heard", "1"}});

    ASSERT_EQ("", lua.run("glNode:unregisterScriptDrawHandler()"));
    EXPECT_EQ(0, drawHandlerOf("glNode"));
    EXPECT_FALSE(idFindsAFunction(secondId));
    frames(1);
    expectValues({{"#heard", "1"}});
    // Again, without a handler: nothing happens.
    expectValues({{"errorOf(function() glNode:unregisterScriptDrawHandler() end)", "no error"}});
    frames(1);
    EXPECT_EQ(0, drawHandlerOf("glNode"));
}

TEST_F(LuaGLNodeBindingsTest, HandlersThatRemoveNodesOrDrawFromInsideAScriptCallLeaveTheFrameWhole)
{
    // The first node's handler takes itself and a later node, whose command
    // is already queued, out of the scene.
    ASSERT_EQ("", lua.run(R"(
        later = 0
        glNode:registerScriptDrawHandler(function() later = later + 1 end)
        remover = kt.GLNode:create()
        scene:addChild(remover, -1)
        remover:registerScriptDrawHandler(function()
            if not armed then return end
            glNode:removeFromParent()
            remover:removeFromParent()
        end)
        children = scene:getChildrenCount()
    )"));
    // After a frame the scene is the nodes' only holder.
    frames(1);
    ASSERT_EQ("", lua.run("armed = true"));
    frames(3);
    expectValues({{"later", "2"}, {"children - scene:getChildrenCount()", "2"}});

    // A frame drawn by a script call: the handler runs inside it and the
    // call still returns its receiver.
    ASSERT_EQ("", lua.run("heard = {} n = kt.GLNode:create() scene:addChild(n) n:registerScriptDrawHandler(hear)"));
    expectValues({{"tolua.type(d:drawScene())", "kt.Director"}, {"#heard", "1"}});
}

TEST_F(LuaGLNodeBindingsTest, AHandlerDrawsWithRawGLCallsAndReadsItsColourBack)
{
    // The handler clears, builds a program and a vertex buffer once, draws a
    // triangle over the view and reads the centre back, all through "gl".
    ASSERT_EQ("", lua.run(R"(
        local GL_COLOR_BUFFER_BIT, GL_TRIANGLES, GL_FLOAT = 0x4000, 4, 0x1406
        local GL_ARRAY_BUFFER, GL_STATIC_DRAW = 0x8892, 0x88E4
        local GL_RGBA, GL_UNSIGNED_BYTE = 0x1908, 0x1401
        local function shader(kind, source)
            local s = gl._createShader(kind)
            gl._shaderSource(s, source)
            gl._compileShader(s)
            return s
        end
        glNode:registerScriptDrawHandler(function()
            if not program then
                program = gl._createProgram()
                gl._attachShader(program, shader(0x8B31,
                    'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }'))
                gl._attachShader(program, shader(0x8B30,
                    'precision mediump float; void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }'))
                gl._bindAttribLocation(program, 0, 'a_position')
                gl._linkProgram(program)
                buffer = gl._createBuffer()
            end
            gl.clearColor(1, 0, 0, 1)
            gl.clear(GL_COLOR_BUFFER_BIT)
            before = gl.readPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
            gl._useProgram(program)
            gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
            gl.bufferData(GL_ARRAY_BUFFER, 6, {-1, -1, 3, -1, -1, 3}, GL_STATIC_DRAW)
            gl.glEnableVertexAttribs(1)
            gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
            gl.drawArrays(GL_TRIANGLES, 0, 3)
            gl._bindBuffer(GL_ARRAY_BUFFER, 0)
            after = gl.readPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
        end)
    )"));
    frames(1);
    expectValues({{"table.concat(before, ' ')", "255 0 0 255"}, {"table.concat(after, ' ')", "0 255 0 255"}});
    EXPECT_EQ((std::array<uint8_t, 3> {0, 255, 0}), rgbAt(128, 128));
}

TEST_F(LuaGLNodeBindingsTest, MisusesRaiseToluaErrors)
{
    ASSERT_EQ("", lua.run("node = kt.Node:create() f = function() end"));
    expectErrors({
        {"kt.GLNode:create(1)", "error in function 'create'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"kt.GLNode.create()", "error in function 'create'.\n     argument #1 is '[no object]'; 'kt.GLNode' expected.\n"},
        {"kt.GLNode.create(glNode)", "error in function 'create'.\n     argument #1 is 'kt.GLNode'; 'kt.GLNode' expected.\n"},
        {"glNode:setShaderProgram(node)",
         "error in function 'setShaderProgram'.\n     argument #2 is 'kt.Node'; 'kt.GLProgram' expected.\n"},
        {"glNode:setShaderProgram(nil, 1)",
         "error in function 'setShaderProgram'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"kt.GLNode.setShaderProgram(node, nil)",
         "error in function 'setShaderProgram'.\n     argument #1 is 'kt.Node'; 'kt.GLNode' expected.\n"},
        {"kt.GLNode.setShaderProgram(nil, nil)", "invalid 'self' in function 'setShaderProgram'"},
        {"glNode:registerScriptDrawHandler()",
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is '[no object]'; '[not function]' expected.\n"},
        {"glNode:registerScriptDrawHandler(nil)",
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'nil'; 'value' expected.\n"},
        {"glNode:registerScriptDrawHandler(1)",
         "error in function 'registerScriptDrawHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"glNode:registerScriptDrawHandler(f, f)",
         "error in function 'registerScriptDrawHandler'.\n     argument #3 is 'function'; '[no object]' expected.\n"},
        {"kt.GLNode.registerScriptDrawHandler(node, f)",
         "error in function 'registerScriptDrawHandler'.\n     argument #1 is 'kt.Node'; 'kt.GLNode' expected.\n"},
        {"kt.GLNode.registerScriptDrawHandler(nil, f)", "invalid 'self' in function 'registerScriptDrawHandler'"},
        {"glNode:unregisterScriptDrawHandler(f)",
         "error in function 'unregisterScriptDrawHandler'.\n     argument #2 is 'function'; '[no object]' expected.\n"},
        {"kt.GLNode.unregisterScriptDrawHandler(nil)", "invalid 'self' in function 'unregisterScriptDrawHandler'"},
    });
    EXPECT_EQ(0, drawHandlerOf("glNode"));
}

TEST(LuaGLNodeRegistrationTest, TheHandlerMethodsAreAddedOnlyToARegisteredClass)
{
    EXPECT_EQ(0, register_glnode_manual(nullptr));
    lua_State* L = luaL_newstate();
    ASSERT_NE(nullptr, L);
    EXPECT_EQ(1, register_glnode_manual(L));
    EXPECT_EQ(0, lua_gettop(L));
    lua_getfield(L, LUA_REGISTRYINDEX, "kt.GLNode");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no class table is made";
    lua_close(L);
}

} // namespace
} // namespace test
} // namespace kite
