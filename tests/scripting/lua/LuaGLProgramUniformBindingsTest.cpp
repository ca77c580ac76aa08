// The hand-written functions of "kt.GLProgram", "kt.GLProgramState" and
// "kt.Texture2D": a script makes a program from shader files, sets its
// uniforms from numbers and arrays (read back with glGetUniform*), reads its
// uniform and attribute records, points an attribute at its own numbers or
// at a buffer and draws with it (the pixels show the triangle), and sets a
// texture's sampling; misuse raises the error texts (matched as the
// message's end), and arrays shorter than their counts reach no GL call.

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/math/Mat4.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

const std::string kUniformShaders = std::string(KITE_TEST_DATA_DIR) + "/scripting/lua/shaders/";
const std::string kUniformImage = std::string(KITE_TEST_DATA_DIR) + "/2d/fonts/digits.png";

class LuaGLProgramUniformBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        if (HasFatalFailure())
            return;
        setText("vsFile", kUniformShaders + "uniforms.vert");
        setText("fsFile", kUniformShaders + "uniforms.frag");
        setText("image", kUniformImage);
        // p: the linked program, in use; at(name): a uniform's location.
        ASSERT_EQ("", lua.run(R"(
            p = kt.GLProgram:create(vsFile, fsFile)
            linked = p:link()
            p:updateUniforms()
            p:use()
            function at(name) return p:getUniform(name).location end
        )"));
        ASSERT_EQ("true", lua.eval("linked"));
        program = global<GLProgram>("p", "kt.GLProgram");
        ASSERT_NE(nullptr, program);
    }

    void TearDown() override
    {
        if (buffer)
            glDeleteBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(0);
        LuaViewBindingFixture::TearDown();
    }

    void setText(const char* name, const std::string& text)
    {
        lua_pushstring(lua.state(), text.c_str());
        lua_setglobal(lua.state(), name);
    }

    // The float values of a uniform element, as GL holds them.
    std::vector<float> floats(const char* name, int count)
    {
        std::vector<float> values(static_cast<size_t>(count), -1.0f);
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values.data());
        return values;
    }

    std::vector<int> ints(const char* name, int count)
    {
        std::vector<int> values(static_cast<size_t>(count), -1);
        glGetUniformiv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values.data());
        return values;
    }

    // The centre pixel after the program state s draws one triangle over
    // black, with boundBuffer bound when the state is applied.
    std::array<uint8_t, 4> drawnCentre(GLuint boundBuffer)
    {
        GLProgramState* state = global<GLProgramState>("s", "kt.GLProgramState");
        EXPECT_NE(nullptr, state);
        if (!state)
            return {};
        GL::bindVAO(0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindBuffer(GL_ARRAY_BUFFER, boundBuffer);
        state->apply(Mat4::IDENTITY);
        // The state's pointer keeps its own buffer; the caller's binding
        // stays for what the caller draws.
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(static_cast<GLint>(boundBuffer), bound);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        return GLTestContext::readPixel(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2);
    }

    GLProgram* program = nullptr;
    GLuint buffer = 0;
};

TEST_F(LuaGLProgramUniformBindingsTest, UniformsSetFromScriptsReachTheProgram)
{
    ASSERT_EQ("", lua.run(R"(
        local sixteen = {}
        for i = 1, 16 do sixteen[i] = i end
        chained = rawequal(p:setUniformLocationWithMatrix2fv(at('u_m2'), {1, 2, 3, 4, 5, 6, 7, 8}, 2), p)
        p:setUniformLocationWithMatrix3fv(at('u_m3'), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1)
        p:setUniformLocationWithMatrix4fv(at('u_m4'), sixteen, 1)
        p:setUniformLocationWith2iv(at('u_i2'), {1, 2, 3, 4}, 2)
        p:setUniformLocationWith3iv(at('u_i3'), {5.9, -6.9, 'seven'}, 1)
        p:setUniformLocationWith4iv(at('u_i4'), {8, 9, 10, 11}, 1)
        p:setUniformLocationF32(at('u_f1'), 0.5)
        p:setUniformLocationF32(at('u_f2'), 1.5, 2.5)
        p:setUniformLocationF32(at('u_f3'), 3, 4, 5)
        p:setUniformLocationF32(at('u_colour'), 0.25, 0.5, 0.75, 1)
    )"));
    EXPECT_EQ("true", lua.eval("chained"));
    EXPECT_EQ((std::vector<float> {1, 2, 3, 4}), floats("u_m2[0]", 4));
    EXPECT_EQ((std::vector<float> {5, 6, 7, 8}), floats("u_m2[1]", 4));
    EXPECT_EQ((std::vector<float> {1, 2, 3, 4, 5, 6, 7, 8, 9}), floats("u_m3", 9));
    EXPECT_EQ(16.0f, floats("u_m4", 16)[15]);
    EXPECT_EQ((std::vector<int> {1, 2}), ints("u_i2[0]", 2));
    EXPECT_EQ((std::vector<int> {3, 4}), ints("u_i2[1]", 2));
    // Numbers are truncated; an entry that is no number reads as 0.
    EXPECT_EQ((std::vector<int> {5, -6, 0}), ints("u_i3", 3));
    EXPECT_EQ((std::vector<int> {8, 9, 10, 11}), ints("u_i4", 4));
    EXPECT_EQ((std::vector<float> {0.5f}), floats("u_f1", 1));
    EXPECT_EQ((std::vector<float> {1.5f, 2.5f}), floats("u_f2", 2));
    EXPECT_EQ((std::vector<float> {3, 4, 5}), floats("u_f3", 3));
    EXPECT_EQ((std::vector<float> {0.25f, 0.5f, 0.75f, 1}), floats("u_colour", 4));

    // Entries past the end of the table read as 0, so GL reads only what
    // the binding filled; a count past what can be indexed is refused as a
    // buffer that cannot be had, and the uniform keeps its values.
    ASSERT_EQ("", lua.run(R"(
        p:setUniformLocationWithMatrix2fv(at('u_m2'), {9, 9, 9, 9, 9}, 2)
        p:setUniformLocationWith2iv(at('u_i2'), {9, 9, 9}, 2)
        p:setUniformLocationWithMatrix3fv(at('u_m3'), {}, 1)
    )"));
    EXPECT_EQ((std::vector<float> {9, 9, 9, 9}), floats("u_m2[0]", 4));
    EXPECT_EQ((std::vector<float> {9, 0, 0, 0}), floats("u_m2[1]", 4));
    EXPECT_EQ((std::vector<int> {9, 0}), ints("u_i2[1]", 2));
    EXPECT_EQ(0.0f, floats("u_m3", 9)[0]);
    expectErrors({
        {"p:setUniformLocationWith4iv(at('u_i4'), {9, 9, 9, 9}, 4294967295)",
         "Allocate intArray in the lua_kite_GLProgram_setUniformLocationWith4iv failed!"},
        {"p:setUniformLocationWithMatrix4fv(at('u_m4'), {}, 4294967295)",
         "Allocate matrixArry in the lua_kite_GLProgram_setUniformLocationWithMatrix4fv failed!"},
    });
    EXPECT_EQ((std::vector<int> {8, 9, 10, 11}), ints("u_i4", 4));
    EXPECT_EQ(16.0f, floats("u_m4", 16)[15]);
}

TEST_F(LuaGLProgramUniformBindingsTest, ProgramsAnswerWithTheirRecords)
{
    lua_pushinteger(lua.state(), static_cast<lua_Integer>(program->getProgram()));
    lua_setglobal(lua.state(), "glName");
    ASSERT_EQ("", lua.run(R"(
        function recordText(r)
            if r == nil then return 'nil' end
            return string.format('%d %d %d %s', r.location or r.index, r.size, r.type, r.name)
        end
        missing = kt.GLProgram:create('no such.vert', fsFile)
    )"));
    expectValues({
        {"p:getProgram() == glName", "true"},
        {"recordText(p:getUniform('u_m2'))", std::to_string(program->getUniformLocation("u_m2[0]")) + " 2 35674 u_m2"},
        {"recordText(p:getUniform('u_colour'))", std::to_string(program->getUniformLocation("u_colour")) + " 1 35666 u_colour"},
        {"recordText(p:getUniform('u_unused'))", "nil"},
        {"recordText(p:getVertexAttrib('a_position'))", "0 1 35664 a_position"},
        {"recordText(p:getVertexAttrib('a_color'))", "nil"},
        {"select('#', p:getUniform({}))", "0"},
        // A program whose shaders do not load is made all the same, and has
        // no uniforms.
        {"tolua.type(missing) .. ' ' .. tostring(missing:link())", "kt.GLProgram false"},
        {"recordText(missing:getUniform('u_colour'))", "nil"},
        {"select('#', kt.GLProgram:create({}, fsFile))", "0"},
    });
    expectErrors({
        {"kt.GLProgram:create(vsFile)", "kt.GLProgram:create wrong number of arguments: 1, was expecting 2\n"},
        {"p:getProgram(1)", "kt.GLProgram:getProgram has wrong number of arguments: 1, was expecting 0\n"},
        {"p:setUniformLocationF32(1)",
         " kt.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n"},
        {"p:setUniformLocationF32(1, 1, 2, 3, 4, 5)",
         " kt.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n"},
        {"p:getUniform()", "kt.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:getVertexAttrib('a', 'b')", "kt.GLProgram:getVertexAttrib has wrong number of arguments: 2, was expecting 1 \n"},
        {"p:setUniformLocationWith2iv(1, {})",
         "kt.GLProgram:setUniformLocationWith2iv has wrong number of arguments: 2, was expecting 3 \n"},
        {"p:setUniformLocationWithMatrix4fv(1, {}, 1, 1)",
         "kt.GLProgram:setUniformLocationWithMatrix4fv has wrong number of arguments: 4, was expecting 3 \n"},
        {"p:setUniformLocationWithMatrix4fv('where', {}, 1)",
         "Parse params error in the lua_kite_GLProgram_setUniformLocationWithMatrix4fv"},
        {"p:setUniformLocationWith3iv(1, {}, 'many')", "Parse params error in the lua_kite_GLProgram_setUniformLocationWith3iv"},
        {"kt.GLProgram.getProgram(kt.Node:create())", "invalid 'self' in function 'kt.GLProgram:getProgram'"},
        {"kt.GLProgram.setUniformLocationWith4iv(nil, 1, {}, 0)",
         "invalid 'self' in function 'kt.GLProgram:setUniformLocationWith4iv'"},
    });
}

TEST_F(LuaGLProgramUniformBindingsTest, AttributesPointAtScriptNumbersOrIntoABoundBuffer)
{
    // A triangle over the whole view, from numbers the state keeps: the
    // script's table is gone when it draws, and the buffer bound then does
    // not stand in for them.
    ASSERT_EQ("", lua.run(R"(
        s = kt.GLProgramState:create(p)
        s:setUniformVec4('u_colour', {x = 0, y = 1, z = 0, w = 1})
        chained = rawequal(s:setVertexAttribPointer('a_position', 2, 5126, false, 0, {-1, -1, 3, -1, -1, 3}, 6), s)
        collectgarbage()
    )"));
    EXPECT_EQ("true", lua.eval("chained"));
    const std::vector<GLfloat> shifted = {9, 9, -1, -1, 3, -1, -1, 3};
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shifted.size() * sizeof(GLfloat)), shifted.data(),
                 GL_STATIC_DRAW);
    auto pixel = drawnCentre(buffer);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);

    // An offset into the buffer bound when the script sets it; the state
    // binds that buffer again to draw.
    lua_pushinteger(lua.state(), static_cast<lua_Integer>(buffer));
    lua_setglobal(lua.state(), "buffer");
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    ASSERT_EQ("", lua.run(R"(
        s:setUniformVec4('u_colour', {x = 1, y = 0, z = 0, w = 1})
        chained = rawequal(s:setVertexAttribPointer('a_position', 2, 5126, false, 0, 8), s)
    )"));
    EXPECT_EQ("true", lua.eval("chained"));
    pixel = drawnCentre(0);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);

    // With no buffer bound a number would be an address: refused, and the
    // attribute keeps pointing into the buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ("", lua.run("s:setUniformVec4('u_colour', {x = 0, y = 0, z = 1, w = 1})"));
    expectErrors({
        {"s:setVertexAttribPointer('a_position', 2, 5126, false, 0, 4096)",
         "kt.GLProgramState:setVertexAttribPointer: no array buffer is bound, so 4096 would be read as an address"},
        {"s:setVertexAttribPointer('a_position', 2, 5126, false, 0, {1, 2, 3, 4, 5, 6}, 8)",
         "table size is  6,but input size is 8 \n"},
        {"s:setVertexAttribPointer('a_position', 2, 5126, false, 0, {1, 2}, -1)", "table size is  2,but input size is -1 \n"},
        {"s:setVertexAttribPointer('a_position', 2)",
         "kt.GLProgramState:setVertexAttribPointer has wrong number of arguments: 2, was expecting 6 \n"},
        {"kt.GLProgramState.setVertexAttribPointer(p, 'a_position', 2, 5126, false, 0, 0)",
         "invalid 'self' in function 'kt.GLProgramState:setVertexAttribPointer'"},
    });
    pixel = drawnCentre(0);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[2]);
    // Arguments that do not read do nothing and return nothing.
    expectValues({
        {"select('#', s:setVertexAttribPointer('a_position', 'two', 5126, false, 0, 0))", "0"},
        {"select('#', s:setVertexAttribPointer('a_position', 2, 5126, false, 0, 'data', 4))", "0"},
        {"select('#', s:setVertexAttribPointer({}, 2, 5126, false, 0, {1, 2}, 2))", "0"},
    });
}

TEST_F(LuaGLProgramUniformBindingsTest, TexturesTakeTheirSamplingFromFourNumbers)
{
    ASSERT_EQ("", lua.run("t = kt.Sprite:create(image):getTexture()"));
    Texture2D* texture = global<Texture2D>("t", "kt.Texture2D");
    ASSERT_NE(nullptr, texture);
    ASSERT_EQ("", lua.run("t:setTexParameters(9728, 9729, 33071, 33648)"));
    GLint values[4] = {};
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &values[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &values[1]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &values[2]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &values[3]);
    EXPECT_EQ(GL_NEAREST, values[0]);
    EXPECT_EQ(GL_LINEAR, values[1]);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, values[2]);
    EXPECT_EQ(GL_MIRRORED_REPEAT, values[3]);
    expectErrors({
        {"t:setTexParameters(9728, 9729, 33071)",
         "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n"},
        {"kt.Texture2D.setTexParameters(kt.Node:create(), 1, 2, 3, 4)",
         "invalid 'self' in function 'kt.Texture2D:setTexParameters'"},
    });
}

} // namespace
} // namespace test
} // namespace kite
