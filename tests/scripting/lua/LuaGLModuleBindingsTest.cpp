// The module "gl": a script compiles a program with its calls, uploads a
// vertex buffer, draws from inside a render command and finds its colour with
// gl.readPixels; values cross to GL unchanged (fractions, vec2/vec3 uniforms
// read back with _getUniform, bytes of a texture read back through a
// framebuffer, the zero padding of bufferData); the queries give GL's records;
// and misuse, including counts smaller than what GL would read or write,
// raises the function's argument error before any GL call.

#include "tests/scripting/lua/LuaViewBindingFixture.h"

#include "kite/director/Director.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/scripting/lua/manual/LuaGLModule.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

// The last piece is where the cases differ: a separator at the end of "GL_a GL_b GL_c " adds no
// empty fourth name, yet an empty text and a null pointer both give a list of one empty name, not
// an empty list.
TEST(LuaGLExtensionSplitTest, NamesEndAtBlanksCommasAndTheEnd)
{
    const struct
    {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"GL_a GL_b GL_c ", {"GL_a", "GL_b", "GL_c"}},
        {"GL_a,GL_b", {"GL_a", "GL_b"}},
        {"GL_a GL_b", {"GL_a", "GL_b"}},
        {"GL_only", {"GL_only"}},
        {"", {""}},
        {nullptr, {""}},
    };
    // The null case needs a text of its own here, since a null character pointer must not be
    // streamed into the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(c.names, lua::splitGLExtensions(c.text)) << (c.text ? c.text : "(null)");
}

// The cases follow one sum: a row's stride is its pixels' bytes rounded up to the alignment, each
// row before the last costs a full stride, and the last costs only its own pixels. An RGB image of
// 1 x 2 at alignment 4 has rows of 3 bytes and a stride of 4, so it needs 4 + 3 = 7 bytes, and 6
// at alignment 1.
TEST(LuaGLPixelBytesTest, RectanglesCountTheirRowPadding)
{
    lua::GLPixelLayout packed;
    packed.alignment = 1;
    const lua::GLPixelLayout aligned; // 4
    // With a row length of 10 the stride comes from those 10 pixels and not from the width. For 4
    // x 2 one-byte pixels, one skipped row and one full row take 10 * 2 bytes, then 2 skipped
    // pixels and the 4 of the last row make 26.
    lua::GLPixelLayout skipping;
    skipping.alignment = 1;
    skipping.rowLength = 10;
    skipping.skipRows = 1;
    skipping.skipPixels = 2;
    const struct
    {
        int width, height;
        GLenum format, type;
        lua::GLPixelLayout layout;
        // An empty or negative size needs 0 bytes. A size whose product does not fit 64 bits is
        // expected as the largest value, so that it compares as too big for a count instead of
        // wrapping round to a small number.
        uint64_t bytes;
    } cases[] = {
        {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, aligned, 16},
        {1, 2, GL_RGB, GL_UNSIGNED_BYTE, aligned, 7},
        {1, 2, GL_RGB, GL_UNSIGNED_BYTE, packed, 6},
        {3, 3, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, aligned, 8 + 8 + 6},
        {2, 2, GL_LUMINANCE_ALPHA, GL_FLOAT, aligned, 32},
        {4, 2, GL_ALPHA, GL_UNSIGNED_BYTE, skipping, 10 * 2 + 2 + 4},
        {0, 5, GL_RGBA, GL_UNSIGNED_BYTE, aligned, 0},
        {5, -1, GL_RGBA, GL_UNSIGNED_BYTE, aligned, 0},
        {2147483647, 2147483647, GL_RGBA, GL_FLOAT, aligned, std::numeric_limits<uint64_t>::max()},
    };
    // The bytes of one pixel come from glPixelBytes and go straight into glImageBytes, so a wrong
    // pixel size shows up here as well; 2 x 2 pixels of two floats are 2 * 2 * 8 = 32 bytes.
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, lua::glImageBytes(c.width, c.height, lua::glPixelBytes(c.format, c.type), c.layout))
            << c.width << " x " << c.height << " of " << c.format << "/" << c.type;
    // A pixel size of 0 marks a format or type that is not known, whichever of the two is wrong.
    EXPECT_EQ(0u, lua::glPixelBytes(GL_RGBA, GL_TRIANGLES));
    EXPECT_EQ(0u, lua::glPixelBytes(GL_TRIANGLES, GL_UNSIGNED_BYTE));
}

// The error text of a function whose argument did not pass its test.
std::string glModuleRefusal(const char* function, int argument, const char* given, const char* expected)
{
    // The tests compare the whole text, so the line break, the five spaces before "argument" and
    // the final newline are part of the contract. The given and expected words are Lua type names,
    // "[no object]" for an argument that is absent or must be absent, or a phrase such as "number
    // of at least 4".
    return std::string("error in function '") + function + "'.\n     argument #" + std::to_string(argument) + " is '"
        + given + "'; '" + expected + "' expected.\n";
}

// The GL numbers the scripts below use, and makeProgram(vs, fs, attributes):
// a program compiled and linked with gl calls, the attributes bound to 0, 1,
// ... in their order; it returns the program and the link status.
const char kGLModuleScriptPrelude[] = R"(
    GL_POINTS, GL_TRIANGLES = 0, 4
    GL_COLOR_BUFFER_BIT = 0x4000
    GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW = 0x8892, 0x8893, 0x88E4
    GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_FLOAT = 0x1401, 0x1403, 0x1406
    GL_RGB, GL_RGBA = 0x1907, 0x1908
    GL_TEXTURE_2D, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 = 0x0DE1, 0x8D40, 0x8CE0
    GL_FRAMEBUFFER_COMPLETE = 0x8CD5
    GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 0x8B31, 0x8B30
    GL_COMPILE_STATUS, GL_LINK_STATUS, GL_ACTIVE_UNIFORMS = 0x8B81, 0x8B82, 0x8B86
    GL_FLOAT_VEC4 = 0x8B52

    function makeShader(kind, source)
        local shader = gl._createShader(kind)
        gl._shaderSource(shader, source)
        gl._compileShader(shader)
        return shader
    end
    function makeProgram(vs, fs, attributes)
        local program = gl._createProgram()
        gl._attachShader(program, makeShader(GL_VERTEX_SHADER, vs))
        gl._attachShader(program, makeShader(GL_FRAGMENT_SHADER, fs))
        for i, name in ipairs(attributes) do gl._bindAttribLocation(program, i - 1, name) end
        gl._linkProgram(program)
        return program, gl._getProgramParameter(program, GL_LINK_STATUS)
    end
    function pixelText(t, from)
        from = from or 1
        return string.format('%d %d %d %d', t[from], t[from + 1], t[from + 2], t[from + 3])
    end
)";

// The scripts work on the real GL context, whose state outlives a single script, so SetUp and
// TearDown frame each test with known bindings and pixel storage. A test that changes other state
// has to put it back itself.
class LuaGLModuleBindingsTest : public LuaViewBindingFixture
{
protected:
    void SetUp() override
    {
        LuaViewBindingFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // GL calls below would still run on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // No vertex array object or buffers of earlier draws, and GL's row
        // alignment of client pixels (texture uploads change it).
        GL::bindVAO(0);
        // The byte counts in the refusal tests rest on this value: with alignment 4 an RGB image
        // of 1 x 2 needs 7 bytes, with 1 it would need 6.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // The element buffer binding belongs to the bound vertex array object, so it is cleared
        // after the switch to object 0. The refusals of drawElements without indices and of
        // vertexAttribPointer with a plain offset depend on both buffer bindings being empty.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The prelude defines globals in the Lua state of this test, so later lua.run, lua.eval
        // and expectValues calls can use its constants and makeProgram.
        ASSERT_EQ("", lua.run(kGLModuleScriptPrelude));
    }

    void TearDown() override
    {
        // What the scripts changed of the context.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisableVertexAttribArray(0);
        // These four calls restore GL's initial values for what FractionsReachGLUnchanged sets
        // through scripts; the line width is restored in that test.
        glBlendColor(0, 0, 0, 0);
        glClearDepthf(1);
        glDepthRangef(0, 1);
        glSampleCoverage(1, GL_FALSE);
        // CountsThatDoNotCoverTheCallAreRefused leaves 8 byte rows behind for reads, which would
        // change the size of later readPixels calls.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // GL may hold more than one error flag and each call returns and clears one, so the loop
        // runs until none is left. Some tests provoke errors on purpose, such as a query of
        // attribute 99, and the next test that expects gl.getError() to be 0 must not find them.
        while (glGetError() != GL_NO_ERROR) {}
        LuaViewBindingFixture::TearDown();
    }

    // Runs code inside a command of the renderer's queue, as a draw handler
    // runs; "" when it ran without error.
    std::string runInRenderCommand(const std::string& code)
    {
        // This text stays if the renderer never calls the callback, so a caller that expects ""
        // fails instead of taking a skipped script for a good one.
        std::string result = "not run";
        // The command lives on the stack and the renderer is given its address, and the callback
        // captures locals by reference. Both hold only because render() is called before this
        // function returns.
        CustomCommand command;
        command.init(0);
        command.callback = [&] { result = lua.run(code); };
        Renderer* renderer = Director::getInstance()->getRenderer();
        renderer->addCommand(&command);
        // The queue is worked off inside this call, so result has the script's outcome on the next
        // line. Globals set by the script stay in the Lua state and can be checked afterwards.
        renderer->render();
        return result;
    }
};

// A full-window triangle in the colour of the uniform u_colour; the buffer
// vb holds its corners, bound to attribute 0.
const char kGLModuleColourProgram[] = R"(
    colourProgram, colourLinked = makeProgram(
        'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }',
        'precision mediump float; uniform vec4 u_colour; void main() { gl_FragColor = u_colour; }',
        {'a_position'})
    gl._useProgram(colourProgram)
    gl.uniform4f(gl._getUniformLocation(colourProgram, 'u_colour'), 1, 0.5, 0, 1)
    vb = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, vb)
    gl.bufferData(GL_ARRAY_BUFFER, 6, {-1, -1, 3, -1, -1, 3}, GL_STATIC_DRAW)
    gl.enableVertexAttribArray(0)
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
    function clearBlack()
        gl.clearColor(0, 0, 0, 1)
        gl.clear(GL_COLOR_BUFFER_BIT)
    end
    function centre() return pixelText(gl.readPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)) end
)";

// The corners (-1,-1), (3,-1) and (-1,3) make a triangle that covers the whole clip square, so the
// pixel read lies inside it. The colour 1, 0.5, 0, 1 reads back as 255 128 0 255, as 0.5 * 255 =
// 127.5 rounds to 128.
TEST_F(LuaGLModuleBindingsTest, AScriptDrawsWithItsOwnProgramAndReadsItsColourBack)
{
    // Each draw follows a clear to black, so a result cannot be left over from the draw before.
    // GL_FLOAT is no index type: that call raises no Lua error, draws nothing, and leaves no GL
    // error for the final getError check.
    const std::string drawn = runInRenderCommand(std::string(kGLModuleColourProgram) + R"(
        clearBlack()
        gl.drawArrays(GL_TRIANGLES, 0, 3)
        drawnArrays = centre()
        clearBlack()
        gl.drawElements(GL_TRIANGLES, 3, GL_FLOAT, 3, {0, 1, 2})
        afterFloatIndices = centre()
        gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)
        gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 3, {0, 1, 2})
        drawnElements = centre()
        gl._deleteBuffer(vb)
        gl._useProgram(0)
        gl._deleteProgram(colourProgram)
    )");
    ASSERT_EQ("", drawn);
    expectValues({
        {"colourLinked", "1"},
        {"drawnArrays", "255 128 0 255"},
        {"afterFloatIndices", "0 0 0 255"},
        {"drawnElements", "255 128 0 255"},
        {"gl.getError()", "0"},
    });
}

// An index count of 0 with no table makes the last argument pair mean "use the bound buffer". The
// buffer is made and bound with plain GL calls, so the module has to honour a binding that no
// script made.
TEST_F(LuaGLModuleBindingsTest, IndicesComeFromTheBoundElementBufferWhenNoneAreGiven)
{
    ASSERT_EQ("", lua.run(kGLModuleColourProgram));
    // The element type must match the GL_UNSIGNED_SHORT passed by the script, or GL would read the
    // three indices with the wrong width.
    const GLushort indices[] = {0, 1, 2};
    GLuint elements = 0;
    glGenBuffers(1, &elements);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    ASSERT_EQ("", lua.run("clearBlack() gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0)"));
    EXPECT_EQ("255 128 0 255", lua.eval("centre()"));
    // Deleting a buffer that is bound also resets its binding to 0, so no separate unbind is
    // needed.
    glDeleteBuffers(1, &elements);
    ASSERT_EQ("", lua.run("gl._deleteBuffer(vb) gl._useProgram(0) gl._deleteProgram(colourProgram)"));
}

// bufferData with more floats than the table holds uploads zeros for the
// rest: a point coloured by the buffer's three floats shows the third as 0.
TEST_F(LuaGLModuleBindingsTest, BufferDataPadsAShortTableWithZeros)
{
    ASSERT_EQ("", lua.run(R"(
        local p = makeProgram(
            'attribute vec3 a_value; varying vec3 v; void main() {'
                .. ' gl_Position = vec4(0.0, 0.0, 0.0, 1.0); gl_PointSize = 8.0; v = a_value; }',
            'precision mediump float; varying vec3 v; void main() { gl_FragColor = vec4(v, 1.0); }',
            {'a_value'})
        gl._useProgram(p)
        buffer = gl._createBuffer()
        gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
        gl.bufferData(GL_ARRAY_BUFFER, 3, {1, 0.5}, GL_STATIC_DRAW)
        gl.enableVertexAttribArray(0)
        gl.vertexAttribPointer(0, 3, GL_FLOAT, false, 0, 0)
        gl.clearColor(0, 0, 0, 1)
        gl.clear(GL_COLOR_BUFFER_BIT)
        gl.drawArrays(GL_POINTS, 0, 1)
        point = pixelText(gl.readPixels(128, 128, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4))
        gl._useProgram(0)
        gl._deleteProgram(p)
    )"));
    // The script leaves its buffer bound so that its size can be asked for here; the buffer is
    // deleted only after this query.
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // The count given to bufferData is in floats, not bytes: 3 floats of 4 bytes are 12, although
    // the table holds only two numbers.
    EXPECT_EQ(12, size);
    EXPECT_EQ("255 128 0 255", lua.eval("point"));
    ASSERT_EQ("", lua.run("gl._deleteBuffer(buffer)"));
}

// The numbers are sums of powers of two, so they are exact both as Lua numbers and as GL floats
// and can be compared without a tolerance. A path through integers would turn 0.25 into 0 and
// fail.
TEST_F(LuaGLModuleBindingsTest, FractionsReachGLUnchanged)
{
    const struct
    {
        const char* statement;
        GLenum name;
        std::vector<GLfloat> values;
    } cases[] = {
        {"gl.blendColor(0.5, 0.25, 0.125, 0.75)", GL_BLEND_COLOR, {0.5f, 0.25f, 0.125f, 0.75f}},
        {"gl.clearDepthf(0.25)", GL_DEPTH_CLEAR_VALUE, {0.25f}},
        {"gl.depthRangef(0.25, 0.75)", GL_DEPTH_RANGE, {0.25f, 0.75f}},
        {"gl.sampleCoverage(0.5, 1)", GL_SAMPLE_COVERAGE_VALUE, {0.5f}},
        {"gl.lineWidth(1.5)", GL_LINE_WIDTH, {1.5f}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ("", lua.run(c.statement));
        // GL writes one, two or four floats depending on the name, so there is room for the
        // largest answer. The -1 filling shows up in the comparison if GL writes fewer values than
        // expected.
        std::vector<GLfloat> values(4, -1.0f);
        glGetFloatv(c.name, values.data());
        // Only as many values as the case expects are compared; the unused -1 entries are cut off.
        values.resize(c.values.size());
        EXPECT_EQ(c.values, values) << c.statement;
    }
    // This checks the second argument of the sampleCoverage case above, where the script passed
    // the number 1 for GL's boolean. Starting from GL_FALSE, an unanswered query fails.
    GLboolean inverted = GL_FALSE;
    glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &inverted);
    EXPECT_EQ(GL_TRUE, inverted);
    // TearDown does not reset the line width, so it goes back to GL's initial 1 here.
    glLineWidth(1);
}

// One object of each kind per call; each kind's functions touch only it.
TEST_F(LuaGLModuleBindingsTest, FramebuffersAndBuffersAreTheirOwnObjects)
{
    // A generated name becomes an object only once it is bound, and the is... queries say false
    // before that, so all four are bound first. The framebuffer is then deleted alone while the
    // buffer still answers true, which would fail if one kind's delete call reached the other.
    ASSERT_EQ("", lua.run(R"(
        fb = gl._createFramebuffer(0)
        rb = gl._createRenderbuffer(7)
        buf = gl._createBuffer()
        tex = gl._createTexture()
        gl._bindFramebuffer(GL_FRAMEBUFFER, fb)
        gl._bindBuffer(GL_ARRAY_BUFFER, buf)
        gl._bindTexture(GL_TEXTURE_2D, tex)
        gl._bindRenderbuffer(0x8D41, rb)
        before = tostring(gl.isFramebuffer(fb)) .. ' ' .. tostring(gl.isBuffer(buf)) .. ' '
            .. tostring(gl.isTexture(tex)) .. ' ' .. tostring(gl.isRenderbuffer(rb))
        gl._bindFramebuffer(GL_FRAMEBUFFER, 0)
        gl._deleteFramebuffer(fb)
        afterFramebuffer = tostring(gl.isFramebuffer(fb)) .. ' ' .. tostring(gl.isBuffer(buf))
        gl._deleteBuffer(buf)
        gl._deleteRenderbuffer(rb)
        gl._deleteTexture(tex)
        after = tostring(gl.isBuffer(buf)) .. ' ' .. tostring(gl.isTexture(tex)) .. ' ' .. tostring(gl.isRenderbuffer(rb))
    )"));
    expectValues({
        {"before", "true true true true"},
        {"afterFramebuffer", "false true"},
        {"after", "false false false"},
    });
}

// Bytes of a texture go up as the low 8 bits of each number and come back
// through a framebuffer that draws into the texture.
TEST_F(LuaGLModuleBindingsTest, TextureBytesComeBackThroughAFramebuffer)
{
    // The upload gives 300 as one byte, which is 300 - 256 = 44. The sub-image replaces the pixel
    // at x 1, y 0, so the green one reads back as 9 8 7 6. The read asks for 20 numbers where 2 x
    // 2 RGBA pixels fill 16, and the table still has 20 entries with zeros at the end.
    ASSERT_EQ("", lua.run(R"(
        tex = gl._createTexture()
        gl._bindTexture(GL_TEXTURE_2D, tex)
        gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 16,
            {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 300, 1, 2, 3})
        gl._texSubImage2D(GL_TEXTURE_2D, 0, 1, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, {9, 8, 7, 6})
        fb = gl._createFramebuffer(0)
        gl._bindFramebuffer(GL_FRAMEBUFFER, fb)
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0)
        complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE
        pixels = gl.readPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 20)
        gl._bindFramebuffer(GL_FRAMEBUFFER, 0)
        gl._deleteFramebuffer(fb)
        gl._deleteTexture(tex)
    )"));
    expectValues({
        {"complete", "true"},
        {"#pixels", "20"},
        {"pixelText(pixels, 1)", "255 0 0 255"},
        {"pixelText(pixels, 5)", "9 8 7 6"},
        {"pixelText(pixels, 9)", "0 0 255 255"},
        {"pixelText(pixels, 13)", "44 1 2 3"},
        {"pixelText(pixels, 17)", "0 0 0 0"},
        {"#gl.readPixels(0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0)", "0"},
    });
}

// A program whose uniforms are read back with _getUniform (whose second
// argument is both the uniform's index and its location: Mesa gives plain
// uniforms their locations in index order) and whose records the queries
// give.
const char kGLModuleUniformProgram[] = R"(
    up, upLinked = makeProgram([[
        attribute vec4 a_position;
        uniform vec2 u_v2;
        uniform vec3 u_v3;
        uniform ivec3 u_i3;
        uniform bool u_flag;
        uniform mat2 u_m2;
        uniform float u_a_name_longer_than_any_attribute_name;
        void main() {
            vec4 sum = a_position + vec4(u_v2, u_v3.x, u_v3.y) + vec4(vec3(u_i3), u_v3.z) + vec4(u_m2[0], u_m2[1]);
            gl_Position = u_flag ? sum : sum * u_a_name_longer_than_any_attribute_name;
        }]],
        'void main() { gl_FragColor = vec4(1.0); }', {'a_position'})
    gl._useProgram(up)
    function at(name) return gl._getUniformLocation(up, name) end
    function listText(t)
        local parts = {}
        for i = 1, #t do parts[i] = string.format('%g', t[i]) end
        return table.concat(parts, ' ')
    end
    function uniformText(name) return listText(gl._getUniform(up, at(name))) end
    function indexOf(name)
        for i = 0, gl._getProgramParameter(up, GL_ACTIVE_UNIFORMS) - 1 do
            local _, _, uniform = gl._getActiveUniform(up, i)
            if uniform == name then return i end
        end
        return -1
    end
)";

TEST_F(LuaGLModuleBindingsTest, UniformsSetByScriptsReadBackWithGetUniform)
{
    ASSERT_EQ("", lua.run(kGLModuleUniformProgram));
    ASSERT_EQ("1", lua.eval("upLinked"));
    // The read-back below depends on index and location being equal, so this is asserted first. A
    // driver that numbers them differently then fails with a clear message and not with odd
    // uniform values.
    for (const char* name : {"u_v2", "u_v3", "u_i3", "u_m2", "u_flag"})
        ASSERT_EQ(lua.eval("indexOf('" + std::string(name) + "')"), lua.eval("at('" + std::string(name) + "')"))
            << name << ": the index and the location differ";
    // The argument after the location is the number of vectors and the next one the number of
    // table entries. The 6.9 becomes 6 as an integer. The 8 entries for u_m2 would be two
    // matrices, which GL rejects for a uniform that is no array; the values 1 2 3 4 and a getError
    // of 0 show that only one goes up.
    ASSERT_EQ("", lua.run(R"(
        gl.uniform2fv(at('u_v2'), 1, 2, {0.25, 0.75})
        gl.uniform3fv(at('u_v3'), 1, 3, {1.5, 2.5, 3.5})
        gl.uniform3iv(at('u_i3'), 1, 3, {4, -5, 6.9})
        gl.uniformMatrix2fv(at('u_m2'), 0, 8, {1, 2, 3, 4, 5, 6, 7, 8})
    )"));
    expectValues({
        {"uniformText('u_v2')", "0.25 0.75"},
        {"uniformText('u_v3')", "1.5 2.5 3.5"},
        {"uniformText('u_i3')", "4 -5 6"},
        {"uniformText('u_m2')", "1 2 3 4"},
        {"gl.getError()", "0"},
    });
    // Setting the same uniform again through the form without a table must replace the 0.25 and
    // 0.75 read back above.
    ASSERT_EQ("", lua.run("gl.uniform2f(at('u_v2'), 0.125, -0.5)"));
    EXPECT_EQ("0.125 -0.5", lua.eval("uniformText('u_v2')"));
    // The boolean uniform exists, yet reading it raises an error, because _getUniform is expected
    // to give back number uniforms only.
    expectErrors({
        {"gl._getUniform(up, at('u_flag'))",
         glModuleRefusal("glGetUniformfv", 2, "number", "location of a number uniform")},
    });
    ASSERT_EQ("", lua.run("gl._useProgram(0) gl._deleteProgram(up)"));
}

TEST_F(LuaGLModuleBindingsTest, QueriesGiveTheRecordsOfGL)
{
    ASSERT_EQ("", lua.run(kGLModuleUniformProgram));
    // Index 99 is beyond the program's attributes, and the query then answers with -1, 4294967295
    // (-1 as an unsigned 32 bit number) and an empty name instead of raising a Lua error. The
    // broken shader and the unlinked program supply the failed and the empty answers.
    ASSERT_EQ("", lua.run(R"(
        local size, kind, name = gl._getActiveAttrib(up, 0)
        attribute = size .. ' ' .. kind .. ' ' .. name
        local size, kind, name = gl._getActiveAttrib(up, 99)
        rejected = size .. ' ' .. kind .. ' [' .. name .. ']'
        shaders = gl._getAttachedShaders(up)
        broken = makeShader(GL_FRAGMENT_SHADER, 'void main() { nonsense }')
        fresh = gl._createProgram()
    )"));
    // The type 35666 is 0x8B52, the prelude's GL_FLOAT_VEC4. The long uniform name is found only
    // if it comes back uncut, since indexOf compares whole names. Two shaders are still attached
    // because makeProgram never detaches them.
    expectValues({
        {"attribute", "1 35666 a_position"},
        {"rejected", "-1 4294967295 []"},
        {"indexOf('u_a_name_longer_than_any_attribute_name') >= 0", "true"},
        {"#shaders", "2"},
        {"gl.isShader(shaders[1]) and gl.isShader(shaders[2])", "true"},
        {"gl._getShaderSource(broken)", "void main() { nonsense }"},
        {"gl._getShaderParameter(broken, GL_COMPILE_STATUS)", "0"},
        {"#gl._getShaderInfoLog(broken) > 0", "true"},
        {"gl._getProgramInfoLog(fresh)", ""},
        {"gl._getShaderSource(gl._createShader(GL_VERTEX_SHADER))", ""},
        {"#gl._getAttachedShaders(fresh)", "0"},
        {"gl._getAttribLocation(up, 'a_position')", "0"},
        {"gl._getUniformLocation(up, 'u_missing')", "-1"},
        {"gl.isProgram(up)", "true"},
    });
    ASSERT_EQ("", lua.run("gl._useProgram(0) gl._deleteProgram(up) gl._deleteProgram(fresh) gl._deleteShader(broken)"));
}

TEST_F(LuaGLModuleBindingsTest, TheModuleListsExtensionsAndSwitchesTheEnginesAttributes)
{
    const std::vector<std::string> names = lua::splitGLExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    // front() and back() below are undefined on an empty list, so the test stops here if the
    // context names no extensions.
    ASSERT_FALSE(names.empty());
    ASSERT_EQ("", lua.run(R"(
        extensions = gl.getSupportedExtensions()
        functions = 0
        for _, f in pairs(gl) do if type(f) == 'function' then functions = functions + 1 end end
    )"));
    // The function count is pinned, so adding a function to the gl table or taking one away means
    // changing 128 here too. The extension list is compared by its length and its two ends.
    expectValues({
        {"functions", "128"},
        {"#extensions", std::to_string(names.size())},
        {"extensions[1]", names.front()},
        {"extensions[#extensions]", names.back()},
    });
    // The switch changes only the attributes its cache holds as different;
    // scripts of earlier tests may have enabled attributes behind it, so all
    // three are switched on through it first.
    ASSERT_EQ("", lua.run("gl.glEnableVertexAttribs(7) gl.glEnableVertexAttribs(3)"));
    // Each starts with the opposite of what is expected, so a query that writes nothing cannot
    // pass.
    GLint first = 0, second = 0, third = 1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &first);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &second);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &third);
    EXPECT_EQ(1, first);
    EXPECT_EQ(1, second);
    EXPECT_EQ(0, third);
    // The attributes are switched off through the same call that switched them on, so its cache
    // and GL agree afterwards.
    ASSERT_EQ("", lua.run("gl.glEnableVertexAttribs(0)"));
}

TEST_F(LuaGLModuleBindingsTest, MisusedArgumentsRaiseTheFunctionsError)
{
    ASSERT_EQ("", lua.run("t = {} for i = 1, 64 do t[i] = i end"));
    // Errors carry the name of the GL function and not the script's name, so gl._createBuffer
    // reports glGenBuffers. Too many arguments are refused like wrong types, with "[no object]" as
    // what was expected. uniformMatrix4fv insists on a boolean as its second argument, while the 2
    // x 2 form takes the number 0.
    expectErrors({
        {"gl.activeTexture('x')", glModuleRefusal("glActiveTexture", 1, "string", "number")},
        {"gl.blendColor(0.5, 0.5, {}, 0.5)",
         glModuleRefusal("glBlendColor", 3, "table", "number")},
        {"gl._createBuffer(1)", glModuleRefusal("glGenBuffers", 1, "number", "[no object]")},
        {"gl._createFramebuffer()",
         glModuleRefusal("glGenFramebuffers", 1, "[no object]", "number")},
        {"gl.getSupportedExtensions(0)",
         glModuleRefusal("glGetSupportedExtensions", 1, "number", "[no object]")},
        {"gl.glEnableVertexAttribs()",
         glModuleRefusal("glEnableVertexAttribs", 1, "[no object]", "number")},
        {"gl._shaderSource(1)", glModuleRefusal("glShaderSource", 2, "[no object]", "string")},
        {"gl.uniformMatrix4fv(0, 0, 16, t)",
         glModuleRefusal("glUniformMatrix4fv", 2, "number", "boolean")},
        {"gl.bufferData(GL_ARRAY_BUFFER, 2, 5, GL_STATIC_DRAW)",
         glModuleRefusal("glBufferData", 3, "number", "table")},
        {"gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 3, 'indices')",
         glModuleRefusal("glDrawElements", 5, "string", "table")},
        {"gl._getProgramInfoLog(1, 2)",
         glModuleRefusal("glGetProgramInfoLog", 2, "number", "[no object]")},
    });
}

// Counts below what GL reads or writes through the block, negative counts,
// and pointers GL would take for client memory are refused before any GL call.
TEST_F(LuaGLModuleBindingsTest, CountsThatDoNotCoverTheCallAreRefused)
{
    // The table has 64 numbers, enough for the requests below, so a refusal comes from the count
    // passed and not from a short table.
    ASSERT_EQ("", lua.run("t = {} for i = 1, 64 do t[i] = i end"));
    // The minimum follows from the other arguments: two vec2 need 2 * 2 = 4 numbers, and 8
    // compressed bytes need 2, as those numbers are 4 bytes wide. For the RGB read of 1 x 2 with
    // rows padded to 8 bytes it is 8 + 3 = 11. The last two rows need both buffer bindings empty,
    // as SetUp leaves them.
    expectErrors({
        {"gl.uniform2fv(0, 2, 3, t)", glModuleRefusal("glUniform2fv", 3, "number", "number of at least 4")},
        {"gl.uniform4iv(0, 1, 3, t)", glModuleRefusal("glUniform4iv", 3, "number", "number of at least 4")},
        {"gl.uniform1iv(0, -1, 0, t)", glModuleRefusal("glUniform1iv", 2, "number", "number of 0 or more")},
        {"gl.uniformMatrix3fv(0, 0, 8, t)", glModuleRefusal("glUniformMatrix3fv", 3, "number", "number of at least 9")},
        {"gl.uniformMatrix4fv(0, false, 15, t)", glModuleRefusal("glUniformMatrix4fv", 3, "number", "number of at least 16")},
        {"gl.vertexAttrib4fv(0, 3, t)", glModuleRefusal("glVertexAttrib4fv", 2, "number", "number of at least 4")},
        {"gl.bufferData(GL_ARRAY_BUFFER, -1, t, GL_STATIC_DRAW)", glModuleRefusal("glBufferData", 2, "number", "number of 0 or more")},
        {"gl.bufferSubData(GL_ARRAY_BUFFER, 0, -4, t)", glModuleRefusal("glBufferSubData", 3, "number", "number of 0 or more")},
        {"gl.compressedTexImage2D(GL_TEXTURE_2D, 0, 0x8D64, 4, 4, 0, 8, 1, t)", glModuleRefusal("glCompressedTexImage2D", 8, "number", "number of at least 2")},
        {"gl.compressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, 0x8D64, -8, 4, t)", glModuleRefusal("glCompressedTexSubImage2D", 8, "number", "number of 0 or more")},
        {"gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 15, t)", glModuleRefusal("glTexImage2D", 9, "number", "number of at least 16")},
        {"gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, 6, t)", glModuleRefusal("glTexImage2D", 9, "number", "number of at least 7")},
        {"gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_TRIANGLES, 64, t)", glModuleRefusal("glTexImage2D", 8, "number", "pixel type of the format")},
        {"gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 63, t)", glModuleRefusal("glTexSubImage2D", 9, "number", "number of at least 64")},
        {"gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 0, t)", glModuleRefusal("glTexSubImage2D", 9, "number", "number of at least 4")},
        {"gl.readPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 15)", glModuleRefusal("glReadPixels", 7, "number", "number of at least 16")},
        {"gl.readPixels(0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, -1)", glModuleRefusal("glReadPixels", 7, "number", "number of 0 or more")},
        {"gl.pixelStorei(0x0D05, 8) gl.readPixels(0, 0, 1, 2, GL_RGB, GL_UNSIGNED_BYTE, 10)", glModuleRefusal("glReadPixels", 7, "number", "number of at least 11")},
        {"gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 3, t)", glModuleRefusal("glDrawElements", 4, "number", "number of at least 6")},
        {"gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, 0)", glModuleRefusal("glDrawElements", 4, "number", "index count (no element array buffer is bound)")},
        {"gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)", glModuleRefusal("glVertexAttribPointer", 6, "number", "offset into a bound array buffer")},
    });
    // A negative size handed on to GL would have left an error flag, so 0 here shows that the
    // checks came first.
    EXPECT_EQ("0", lua.eval("gl.getError()")) << "no refused call reached GL";
}

// Where the context has row lengths and skips (OpenGL ES 3), GL walks client
// pixels with them, and so do the size checks.
TEST_F(LuaGLModuleBindingsTest, RowLengthsAndSkipsCountWhereTheContextHasThem)
{
    // The version may be null when there is no current context, so the assertion below tests the
    // pointer before it builds a string. The rfind from position 0 is a test of the prefix only.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The test contexts (Mesa through EGL) are OpenGL ES 3.
    ASSERT_TRUE(version && std::string(version).rfind("OpenGL ES 3", 0) == 0)
        << "no row lengths in " << (version ? version : "this context");
    const GLenum kUnpackRowLength = 0x0CF2, kPackSkipRows = 0x0D03;
    ASSERT_EQ("", lua.run("t = {} for i = 1, 64 do t[i] = i end"));
    // The values are set with GL directly, so the module must ask the context for them and cannot
    // rely on what scripts passed to gl.pixelStorei.
    glPixelStorei(kUnpackRowLength, 8);
    glPixelStorei(kPackSkipRows, 1);
    // The upload has a stride of 8 pixels * 4 = 32 bytes and a last row of 8, together 40. The
    // read skips one row of 8 bytes and then takes two, together 24; the row length for uploads
    // does not enter into it, just as the skipped row does not enter into the upload.
    expectErrors({
        {"gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 16, t)",
         glModuleRefusal("glTexImage2D", 9, "number", "number of at least 40")},
        {"gl.readPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 16)",
         glModuleRefusal("glReadPixels", 7, "number", "number of at least 24")},
    });
    // TearDown resets only the pack alignment, so these two must go back to 0 here or later
    // uploads and reads would use them.
    glPixelStorei(kUnpackRowLength, 0);
    glPixelStorei(kPackSkipRows, 0);
}

} // namespace
} // namespace test
} // namespace kite
