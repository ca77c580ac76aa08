// GLProgram on the headless context: compiling behind the engine header,
// fixed attribute locations, the uniform tables, the per-location value
// cache and the built-in uniforms. The glUniform* calls that reach the GL
// are counted through the call table.

#include "kite/renderer/GLProgram.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
// GCC 12 warns falsely (-Wmaybe-uninitialized) inside libstdc++'s regex compiler under -fsanitize.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <unistd.h>
#include <vector>

using namespace kite;

namespace {

// Calls per uniform entry, keyed by the tail of its name ("4f", "3iv", "m4"). The counting
// functions raise it, SetUp clears it and the tests read it. Reading with operator[] inserts a
// zero for an entry that was not called, so an expected count of 0 needs no lookup first. make()
// can already have sent uniforms, so tests that count a later step clear the map again after it.
std::map<std::string, int> g_uniformCalls;

// Sums over every key, so it also catches a call that went out through another counted entry than
// the expected one. Zero entries inserted by earlier reads do not change the sum.
int totalUniformCalls()
{
    int total = 0;
    for (const auto& entry : g_uniformCalls)
        total += entry.second;
    return total;
}

// Counting versions of the uniform entries; each forwards to the GL.
void GL_APIENTRY gLProgramCount1i(GLint l, GLint v)
{
    ++g_uniformCalls["1i"];
    // Goes to the real table, not to ktGL: SetUp has put this very function into ktGL, and calling
    // through that would recurse without end.
    realGLCalls().uniform1i(l, v);
}
// The array versions count calls, not elements: a call with n = 2 raises the counter by one.
void GL_APIENTRY count2iv(GLint l, GLsizei n, const GLint* v)
{
    ++g_uniformCalls["2iv"];
    realGLCalls().uniform2iv(l, n, v);
}
void GL_APIENTRY count3iv(GLint l, GLsizei n, const GLint* v)
{
    ++g_uniformCalls["3iv"];
    realGLCalls().uniform3iv(l, n, v);
}
void GL_APIENTRY count4iv(GLint l, GLsizei n, const GLint* v)
{
    ++g_uniformCalls["4iv"];
    realGLCalls().uniform4iv(l, n, v);
}
void GL_APIENTRY gLProgramCount1f(GLint l, GLfloat a)
{
    ++g_uniformCalls["1f"];
    realGLCalls().uniform1f(l, a);
}
void GL_APIENTRY gLProgramCount2f(GLint l, GLfloat a, GLfloat b)
{
    ++g_uniformCalls["2f"];
    realGLCalls().uniform2f(l, a, b);
}
void GL_APIENTRY gLProgramCount3f(GLint l, GLfloat a, GLfloat b, GLfloat c)
{
    ++g_uniformCalls["3f"];
    realGLCalls().uniform3f(l, a, b, c);
}
void GL_APIENTRY gLProgramCount4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
{
    ++g_uniformCalls["4f"];
    realGLCalls().uniform4f(l, a, b, c, d);
}
void GL_APIENTRY count1fv(GLint l, GLsizei n, const GLfloat* v)
{
    ++g_uniformCalls["1fv"];
    realGLCalls().uniform1fv(l, n, v);
}
void GL_APIENTRY count3fv(GLint l, GLsizei n, const GLfloat* v)
{
    ++g_uniformCalls["3fv"];
    realGLCalls().uniform3fv(l, n, v);
}
void GL_APIENTRY count4fv(GLint l, GLsizei n, const GLfloat* v)
{
    ++g_uniformCalls["4fv"];
    realGLCalls().uniform4fv(l, n, v);
}
void GL_APIENTRY countM2(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    ++g_uniformCalls["m2"];
    realGLCalls().uniformMatrix2fv(l, n, t, v);
}
void GL_APIENTRY gLProgramCountM3(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    ++g_uniformCalls["m3"];
    realGLCalls().uniformMatrix3fv(l, n, t, v);
}
void GL_APIENTRY gLProgramCountM4(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    ++g_uniformCalls["m4"];
    realGLCalls().uniformMatrix4fv(l, n, t, v);
}

// Declares no uniforms, so in a program built with it the user uniforms come from the fragment
// shader alone.
const char kPlainVert[] = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

// Offers a single vec4 and an array of three. Each element goes into the colour, because a linker
// may drop unused uniforms or shorten arrays, and their locations would then be -1.
const char kPlainFrag[] = R"(
uniform vec4 u_tint;
uniform vec4 u_colors[3];
void main() { gl_FragColor = u_tint + u_colors[0] + u_colors[1] + u_colors[2]; }
)";

// Uses every built-in uniform but the samplers.
const char kBuiltinsVert[] = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
varying vec4 v_color;
void main()
{
    v_color = vec4(KT_NormalMatrix * a_normal, 1.0) + KT_Time + KT_SinTime + KT_CosTime + KT_Random01;
    gl_Position = KT_PMatrix * KT_MVMatrix * a_position + KT_MVPMatrix * a_position;
}
)";

// Reads the varying that kBuiltinsVert writes. Without a reader the linker may drop the time,
// random and normal matrix uniforms that only feed v_color.
const char kVaryingColorFrag[] = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// Takes the texture coordinates from a uniform, so it links with kPlainVert, which passes on no
// varying. The two samplers are not declared here; they come with the engine header.
const char kSamplersFrag[] = R"(
uniform vec2 u_uv;
void main() { gl_FragColor = texture2D(KT_Texture0, u_uv) + texture2D(KT_Texture1, u_uv); }
)";

// Every attribute name of the engine, all in use.
const char kAttributesVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
attribute vec2 a_texCoord1;
attribute vec2 a_texCoord2;
attribute vec2 a_texCoord3;
attribute vec3 a_normal;
attribute vec4 a_blendWeight;
void main()
{
    gl_Position = a_position + a_color + a_blendWeight + vec4(a_normal, 0.0)
        + vec4(a_texCoord + a_texCoord1, a_texCoord2 + a_texCoord3);
}
)";

// Fails in either stage because undeclared_value is declared nowhere, so the same text serves as a
// broken vertex shader and as a broken fragment shader.
const char kBrokenSource[] = R"(
void main() { gl_Position = undeclared_value; gl_FragColor = vec4(1.0); }
)";

// Gives each test the counting call table and owns the programs it makes. Googletest runs SetUp,
// the test body, TearDown and then the destructor, so the programs are released after the real
// table is back. _pool is declared before _programs and so is destroyed after it, once the
// destructor body has dropped the fixture's own references.
class GLProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and googletest then skips the test body, so
        // no test runs its GL calls without a context.
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        GL::invalidateStateCache();
        // Only the entries replaced here are counted. A setter that uses a further glUniform*
        // entry needs a counting function and a line here before totalUniformCalls() can see it.
        ktGL.uniform1i = gLProgramCount1i;
        ktGL.uniform2iv = count2iv;
        ktGL.uniform3iv = count3iv;
        ktGL.uniform4iv = count4iv;
        ktGL.uniform1f = gLProgramCount1f;
        ktGL.uniform2f = gLProgramCount2f;
        ktGL.uniform3f = gLProgramCount3f;
        ktGL.uniform4f = gLProgramCount4f;
        ktGL.uniform1fv = count1fv;
        ktGL.uniform3fv = count3fv;
        ktGL.uniform4fv = count4fv;
        ktGL.uniformMatrix2fv = countM2;
        ktGL.uniformMatrix3fv = gLProgramCountM3;
        ktGL.uniformMatrix4fv = gLProgramCountM4;
        g_uniformCalls.clear();
    }

    void TearDown() override
    {
        // Copies the whole table back, which also undoes replacements made inside a test, such as
        // the useProgram one in DestroyingAProgramForgetsItAsCurrent.
        ktGL = realGLCalls();
        // The Director is a singleton, so matrices loaded by one test would otherwise still be on
        // the stacks in the next.
        Director::getInstance()->resetMatrixStack();
        GL::invalidateStateCache();
    }

    // A linked, set-up program kept alive for the test.
    GLProgram* make(const char* vert, const char* frag)
    {
        // The program comes back autoreleased. The retain below adds a reference of the fixture's
        // own, which the destructor gives up. On failure the error is recorded but null is still
        // returned, so callers assert on the result before using it.
        GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
        EXPECT_NE(nullptr, program);
        if (program) {
            program->retain();
            _programs.push_back(program);
        }
        return program;
    }

    // Reads the value back from the GL rather than from the program's cache, so it shows what
    // really arrived. The GL writes as many floats as the uniform's type has, at most 16 for a
    // mat4, hence the fixed buffer before the cut to count. An unknown name gives location -1, the
    // GL writes nothing, and the -1 filling makes the comparison fail. For arrays the name picks
    // one element, as in "u_colors[2]".
    std::vector<float> uniformFloats(GLProgram* program, const char* name, int count)
    {
        std::vector<float> values(16, -1.0f);
        glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values.data());
        values.resize(count);
        return values;
    }

    // Balances the retain in make().
    ~GLProgramTest() override
    {
        for (GLProgram* program : _programs)
            program->release();
    }

    // Takes the autoreleased references of the test's programs.
    AutoreleasePool _pool {"GLProgramTest"};
    // Holds only programs from make(). Tests that create one with new release it themselves.
    std::vector<GLProgram*> _programs;
};

// Checks each fixed name twice: in the program's own attribute table and through
// getAttribLocation. Both must agree, since vertex data is set up by these numbers without asking
// the program.
TEST_F(GLProgramTest, FixedAttributeLocationsAreBoundBeforeLinking)
{
    GLProgram* program = make(kAttributesVert, kPlainFrag);
    ASSERT_NE(nullptr, program);

    const struct
    {
        const char* name;
        GLuint location;
    } fixed[] = {
        {GLProgram::ATTRIBUTE_NAME_POSITION, 0},
        {GLProgram::ATTRIBUTE_NAME_COLOR, 1},
        {GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2},
        {GLProgram::ATTRIBUTE_NAME_TEX_COORD1, 3},
        {GLProgram::ATTRIBUTE_NAME_TEX_COORD2, 4},
        {GLProgram::ATTRIBUTE_NAME_TEX_COORD3, 5},
        {GLProgram::ATTRIBUTE_NAME_NORMAL, 6},
    };
    for (const auto& attribute : fixed) {
        // The record exists only for attributes that are active after linking, which is why
        // kAttributesVert adds all of them into gl_Position.
        VertexAttrib* record = program->getVertexAttrib(attribute.name);
        ASSERT_NE(nullptr, record) << attribute.name;
        EXPECT_EQ(attribute.location, record->index) << attribute.name;
        EXPECT_EQ(attribute.name, record->name);
        EXPECT_EQ(GLint(attribute.location), program->getAttribLocation(attribute.name));
    }
    EXPECT_EQ(GLenum(GL_FLOAT_VEC3), program->getVertexAttrib("a_normal")->type);

    // The blend weight is found by name wherever the linker put it.
    VertexAttrib* weight = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT);
    ASSERT_NE(nullptr, weight);
    EXPECT_EQ(GLint(weight->index), program->getAttribLocation("a_blendWeight"));
    // The seven fixed names hold locations 0 to 6, so the linker can only place this one at 7 or
    // above.
    EXPECT_GT(weight->index, 6u);
    EXPECT_EQ(nullptr, program->getVertexAttrib("a_missing"));
}

TEST_F(GLProgramTest, UserUniformTableSkipsBuiltinsAndTrimsArrayNames)
{
    // Mixes both kinds of uniform: the vertex shader brings the built-ins, the fragment shader
    // u_tint and u_colors.
    GLProgram* program = make(kBuiltinsVert, kPlainFrag);
    ASSERT_NE(nullptr, program);

    Uniform* tint = program->getUniform("u_tint");
    ASSERT_NE(nullptr, tint);
    EXPECT_EQ(GLenum(GL_FLOAT_VEC4), tint->type);
    EXPECT_EQ(1, tint->size);
    EXPECT_EQ(program->getUniformLocation("u_tint"), tint->location);

    Uniform* colors = program->getUniform("u_colors");
    ASSERT_NE(nullptr, colors);
    // The GL reports an active array as "u_colors[0]". The table stores it without the suffix,
    // with size 3 and the location of element 0.
    EXPECT_EQ("u_colors", colors->name);
    EXPECT_EQ(3, colors->size);
    EXPECT_EQ(program->getUniformLocationForName("u_colors[0]"), colors->location);

    EXPECT_EQ(nullptr, program->getUniform("KT_MVPMatrix"));
    // The trimmed name is the only key, so the suffixed form finds nothing in the table, although
    // the location lookup above accepts it.
    EXPECT_EQ(nullptr, program->getUniform("u_colors[0]"));
    // The built-in is missing only from the user table; it is active in the program and has a
    // location. A null name gives -1, the GL's own answer for an absent uniform.
    EXPECT_NE(-1, program->getUniformLocation("KT_MVPMatrix"));
    EXPECT_EQ(-1, program->getUniformLocationForName(nullptr));
}

TEST_F(GLProgramTest, FailedCompileReportsFailureWithTheShaderLog)
{
    {
        // Built with new and init rather than a create function, because those return null on
        // failure and leave no object whose logs could be read.
        GLProgram* program = new GLProgram();
        EXPECT_FALSE(program->initWithByteArrays(kPlainVert, kBrokenSource));
        EXPECT_FALSE(program->getFragmentShaderLog().empty());
        // The vertex shader compiled, so only the fragment stage has something to report.
        EXPECT_TRUE(program->getVertexShaderLog().empty());
        // Linking deletes the shaders: their logs are gone.
        EXPECT_FALSE(program->link());
        EXPECT_TRUE(program->getFragmentShaderLog().empty());
        program->release();
    }
    {
        // The vertex shader is compiled first and stops the initialisation.
        GLProgram* program = new GLProgram();
        EXPECT_FALSE(program->initWithByteArrays(kBrokenSource, kPlainFrag));
        EXPECT_FALSE(program->getVertexShaderLog().empty());
        // The fragment shader was never compiled, so it has no log, although its source is fine.
        EXPECT_TRUE(program->getFragmentShaderLog().empty());
        program->release();
    }
    EXPECT_EQ(nullptr, GLProgram::createWithByteArrays(kPlainVert, kBrokenSource));
    EXPECT_EQ(nullptr, GLProgram::createWithByteArrays(kBrokenSource, kPlainFrag));
    // Each glGetError call clears one recorded error. The failed steps may leave several, and
    // later tests on the same context expect GL_NO_ERROR.
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(GLProgramTest, FailedLinkReportsFailure)
{
    // Both shaders compile, but the vertex stage has no main.
    const char noMain[] = "attribute vec4 a_position;\nvec4 f() { return a_position; }\n";
    GLProgram* program = new GLProgram();
    // Initialisation only compiles, and a shader without main is valid on its own. The missing
    // entry point shows up when the stages are joined in link().
    ASSERT_TRUE(program->initWithByteArrays(noMain, kPlainFrag));
    EXPECT_FALSE(program->link());
    // The tables are filled from a linked program, so after a failed link lookups find nothing,
    // even for names that the sources declare.
    EXPECT_EQ(nullptr, program->getUniform("u_tint"));
    EXPECT_EQ(nullptr, program->getVertexAttrib("a_position"));
    program->release();

    // Without a fragment shader there is nothing to link either.
    program = new GLProgram();
    // A null source skips that stage without failing the initialisation; the gap is noticed in
    // link(). The create functions do both steps, so below they return null for the same inputs.
    ASSERT_TRUE(program->initWithByteArrays(kPlainVert, nullptr));
    EXPECT_FALSE(program->link());
    program->release();

    EXPECT_EQ(nullptr, GLProgram::createWithByteArrays(noMain, kPlainFrag));
    EXPECT_EQ(nullptr, GLProgram::createWithByteArrays(nullptr, kPlainFrag));
    while (glGetError() != GL_NO_ERROR) {}
}

TEST_F(GLProgramTest, ProgramsLoadFromFiles)
{
    std::string folder = testing::TempDir() + "kite-glprogram-XXXXXX";
    // mkdtemp writes the unique letters over the XXXXXX in place, which is why folder is not const
    // and is passed by data().
    ASSERT_NE(nullptr, mkdtemp(folder.data()));
    const std::string vertPath = folder + "/plain.vsh";
    const std::string fragPath = folder + "/plain.fsh";
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the program reads the file.
    std::ofstream(vertPath) << kPlainVert;
    std::ofstream(fragPath) << kPlainFrag;

    // Not retained: the reference held by the fixture's pool keeps the program alive until the
    // test ends.
    GLProgram* program = GLProgram::createWithFilenames(vertPath, fragPath);
    ASSERT_NE(nullptr, program);
    EXPECT_NE(nullptr, program->getUniform("u_tint"));
    EXPECT_EQ(0, program->getAttribLocation("a_position"));

    // An unreadable file fails the initialisation.
    EXPECT_EQ(nullptr, GLProgram::createWithFilenames(folder + "/missing.vsh", fragPath));
    GLProgram* failed = new GLProgram();
    EXPECT_FALSE(failed->initWithFilenames(vertPath, folder + "/missing.fsh"));
    failed->release();

    // rmdir removes only an empty folder, so both files have to go first.
    unlink(vertPath.c_str());
    unlink(fragPath.c_str());
    rmdir(folder.c_str());
}

TEST_F(GLProgramTest, SettingTheSameValueTwiceReachesTheGLOnce)
{
    GLProgram* program = make(kPlainVert, kPlainFrag);
    ASSERT_NE(nullptr, program);
    // glUniform* writes to the current program, so use() has to come before any setter.
    program->use();
    const GLint tint = program->getUniformLocation("u_tint");

    // The first call stores and sends 1, 2, 3, 4; the repeat matches the stored bytes and is
    // dropped; the third differs in w (5 instead of 4) and is sent. That makes two calls out of
    // three.
    program->setUniformLocationWith4f(tint, 1.0f, 2.0f, 3.0f, 4.0f);
    program->setUniformLocationWith4f(tint, 1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(1, g_uniformCalls["4f"]);
    program->setUniformLocationWith4f(tint, 1.0f, 2.0f, 3.0f, 5.0f);
    EXPECT_EQ(2, g_uniformCalls["4f"]);
    EXPECT_EQ((std::vector<float> {1, 2, 3, 5}), uniformFloats(program, "u_tint", 4));

    // The cache is per location and byte-wise: a 4fv of the same bytes is
    // the same value.
    const float same[4] = {1.0f, 2.0f, 3.0f, 5.0f};
    program->setUniformLocationWith4fv(tint, same, 1);
    EXPECT_EQ(0, g_uniformCalls["4fv"]);

    // A negative location (the uniform is absent) never reaches the GL,
    // nor does an empty or missing array.
    program->setUniformLocationWith4f(-1, 9.0f, 9.0f, 9.0f, 9.0f);
    program->setUniformLocationWith1i(-1, 3);
    program->setUniformLocationWithMatrix4fv(-1, Mat4::IDENTITY.m, 1);
    program->setUniformLocationWith4fv(tint, same, 0);
    program->setUniformLocationWith4fv(tint, nullptr, 1);
    // Still the two 4f calls from above: the total also shows that none of the five calls before
    // it slipped out through another entry.
    EXPECT_EQ(2, totalUniformCalls());
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLProgramTest, LongerArrayOnALocationIsSentAndGrowsTheStoredValue)
{
    GLProgram* program = make(kPlainVert, kPlainFrag);
    ASSERT_NE(nullptr, program);
    program->use();
    const GLint colors = program->getUniformLocation("u_colors");

    const float three[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // Stores four floats for this location. The next call brings twelve, so the stored value
    // cannot vouch for elements 1 and 2 and everything is sent.
    program->setUniformLocationWith4fv(colors, three, 1);
    // Same first element, but longer than anything stored: sent.
    program->setUniformLocationWith4fv(colors, three, 3);
    EXPECT_EQ(2, g_uniformCalls["4fv"]);
    EXPECT_EQ((std::vector<float> {3, 3, 3, 3}), uniformFloats(program, "u_colors[2]", 4));

    // The stored three elements now cover both a repeat of the array and
    // of its first element.
    program->setUniformLocationWith4fv(colors, three, 3);
    program->setUniformLocationWith4fv(colors, three, 1);
    EXPECT_EQ(2, g_uniformCalls["4fv"]);

    // A change in the last element only is still a change.
    float changed[12];
    std::copy(three, three + 12, changed);
    // Index 11 is the w of u_colors[2], the very last float. A comparison that stopped one
    // component or one element short would miss it.
    changed[11] = 7.0f;
    program->setUniformLocationWith4fv(colors, changed, 3);
    EXPECT_EQ(3, g_uniformCalls["4fv"]);
    EXPECT_EQ((std::vector<float> {3, 3, 3, 7}), uniformFloats(program, "u_colors[2]", 4));
}

// Every cached setter compares the whole of its value: two values that
// differ only in their last component are both sent.
TEST_F(GLProgramTest, EverySetterCoversItsWholeValue)
{
    // Every uniform and both elements of each array go into the sum. An unused second element
    // could be cut off by the linker, and reading it back by its own name would then fail.
    const char frag[] = R"(
uniform int u_i1;
uniform ivec2 u_i2[2];
uniform ivec3 u_i3[2];
uniform ivec4 u_i4[2];
uniform float u_f1;
uniform vec2 u_f2;
uniform vec3 u_f3;
uniform vec4 u_f4;
uniform float u_f1v[2];
uniform vec3 u_f3v[2];
uniform vec4 u_f4v[2];
uniform mat2 u_m2[2];
uniform mat3 u_m3[2];
uniform mat4 u_m4[2];
void main()
{
    float s = float(u_i1)
        + dot(vec2(u_i2[0] + u_i2[1]), vec2(1.0))
        + dot(vec3(u_i3[0] + u_i3[1]), vec3(1.0))
        + dot(vec4(u_i4[0] + u_i4[1]), vec4(1.0))
        + u_f1 + dot(u_f2, vec2(1.0)) + dot(u_f3, vec3(1.0)) + dot(u_f4, vec4(1.0))
        + u_f1v[0] + u_f1v[1]
        + dot(u_f3v[0] + u_f3v[1], vec3(1.0))
        + dot(u_f4v[0] + u_f4v[1], vec4(1.0))
        + dot((u_m2[0] + u_m2[1]) * vec2(1.0), vec2(1.0))
        + dot((u_m3[0] + u_m3[1]) * vec3(1.0), vec3(1.0))
        + dot((u_m4[0] + u_m4[1]) * vec4(1.0), vec4(1.0));
    gl_FragColor = vec4(s);
}
)";
    GLProgram* program = make(kPlainVert, frag);
    ASSERT_NE(nullptr, program);
    program->use();

    using Setter = std::function<void(GLProgram*, GLint, const float*, const int*)>;
    struct Case
    {
        const char* uniform; // base name
        const char* lastName; // the element read back
        int components; // of the element read back
        int total; // values in the whole setter call
        bool isInt;
        const char* glCall;
        Setter set;
    };
    // total is components times the number of elements passed: u_m3 sends two matrices of 9, so 18
    // values, while a single vec3 has 3. Each row names a different glCall, so the counters need
    // no clearing between rows and the counts of 1 and 2 below are exact. A new row that reuses an
    // entry would break that.
    const Case cases[] = {
        {"u_i1", "u_i1", 1, 1, true, "1i", [](GLProgram* p, GLint l, const float*, const int* i) { p->setUniformLocationWith1i(l, i[0]); }},
        {"u_i2", "u_i2[1]", 2, 4, true, "2iv", [](GLProgram* p, GLint l, const float*, const int* i) { p->setUniformLocationWith2iv(l, i, 2); }},
        {"u_i3", "u_i3[1]", 3, 6, true, "3iv", [](GLProgram* p, GLint l, const float*, const int* i) { p->setUniformLocationWith3iv(l, i, 2); }},
        {"u_i4", "u_i4[1]", 4, 8, true, "4iv", [](GLProgram* p, GLint l, const float*, const int* i) { p->setUniformLocationWith4iv(l, i, 2); }},
        {"u_f1", "u_f1", 1, 1, false, "1f", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith1f(l, f[0]); }},
        {"u_f2", "u_f2", 2, 2, false, "2f", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith2f(l, f[0], f[1]); }},
        {"u_f3", "u_f3", 3, 3, false, "3f", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith3f(l, f[0], f[1], f[2]); }},
        {"u_f4", "u_f4", 4, 4, false, "4f", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith4f(l, f[0], f[1], f[2], f[3]); }},
        {"u_f1v", "u_f1v[1]", 1, 2, false, "1fv", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith1fv(l, f, 2); }},
        {"u_f3v", "u_f3v[1]", 3, 6, false, "3fv", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith3fv(l, f, 2); }},
        {"u_f4v", "u_f4v[1]", 4, 8, false, "4fv", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWith4fv(l, f, 2); }},
        {"u_m2", "u_m2[1]", 4, 8, false, "m2", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWithMatrix2fv(l, f, 2); }},
        {"u_m3", "u_m3[1]", 9, 18, false, "m3", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWithMatrix3fv(l, f, 2); }},
        {"u_m4", "u_m4[1]", 16, 32, false, "m4", [](GLProgram* p, GLint l, const float* f, const int*) { p->setUniformLocationWithMatrix4fv(l, f, 2); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniform);
        const GLint location = program->getUniformLocation(c.uniform);
        ASSERT_NE(-1, location);
        std::vector<float> floats(c.total);
        std::vector<int> ints(c.total);
        // Fills in 1, 2, 3 and so on, so no component is the zero that a fresh uniform starts
        // with.
        for (int i = 0; i < c.total; ++i) {
            floats[i] = float(i + 1);
            ints[i] = i + 1;
        }
        c.set(program, location, floats.data(), ints.data());
        c.set(program, location, floats.data(), ints.data());
        EXPECT_EQ(1, g_uniformCalls[c.glCall]);

        // Changes only the final value. For u_f3v the floats become 1, 2, 3, 4, 5, 100: element 1
        // is then 4, 5, 100, and the check below finds the 100 at index components - 1 = 2.
        floats[c.total - 1] = 100.0f;
        ints[c.total - 1] = 100;
        c.set(program, location, floats.data(), ints.data());
        EXPECT_EQ(2, g_uniformCalls[c.glCall]);

        const GLint last = program->getUniformLocation(c.lastName);
        if (c.isInt) {
            GLint values[4] = {};
            glGetUniformiv(program->getProgram(), last, values);
            EXPECT_EQ(100, values[c.components - 1]);
        } else {
            // Sixteen floats hold the largest element, a mat4; four ints above are enough for an
            // ivec4.
            GLfloat values[16] = {};
            glGetUniformfv(program->getProgram(), last, values);
            EXPECT_EQ(100.0f, values[c.components - 1]);
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLProgramTest, SamplersPointAtTheirTextureUnits)
{
    GLProgram* program = make(kPlainVert, kSamplersFrag);
    ASSERT_NE(nullptr, program);
    // Starts at -1 so that a query that writes nothing is not mistaken for texture unit 0. The
    // test sets no uniform itself: the units are assigned while the program is created.
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("KT_Texture0"), &unit);
    EXPECT_EQ(0, unit);
    glGetUniformiv(program->getProgram(), program->getUniformLocation("KT_Texture1"), &unit);
    EXPECT_EQ(1, unit);
    // One call per sampler: the value cache starts empty.
    EXPECT_EQ(2, g_uniformCalls["1i"]);

    // updateUniforms made the program current.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLint(program->getProgram()), current);
}

TEST_F(GLProgramTest, ProgramWithoutBuiltinsSendsNothingPerDraw)
{
    GLProgram* program = make(kPlainVert, kPlainFrag);
    ASSERT_NE(nullptr, program);
    program->use();
    // Drops whatever creating the program sent, so only the two per-draw calls below are counted.
    g_uniformCalls.clear();
    program->setUniformsForBuiltins();
    Mat4 scaled;
    // A matrix other than the identity, so the silence cannot come from the values being
    // unchanged; it comes from the program using no built-ins.
    Mat4::createScale(2.0f, 2.0f, 2.0f, &scaled);
    program->setUniformsForBuiltins(scaled);
    EXPECT_EQ(0, totalUniformCalls());
}

TEST_F(GLProgramTest, BuiltinUniformsFollowTheMatrixStacksAndSkipUnchangedValues)
{
    GLProgram* program = make(kBuiltinsVert, kVaryingColorFrag);
    ASSERT_NE(nullptr, program);
    program->use();
    g_uniformCalls.clear();

    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0.0f, 256.0f, 0.0f, 256.0f, -1.0f, 1.0f, &projection);
    // setUniformsForBuiltins() without an argument takes both matrices from the Director's stacks,
    // so they must be loaded before it is called.
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(10.0f, 20.0f, 0.0f, &modelView);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, modelView);

    // First draw: everything is new.
    program->setUniformsForBuiltins();
    EXPECT_EQ(3, g_uniformCalls["m4"]); // P, MV, MVP
    EXPECT_EQ(1, g_uniformCalls["m3"]); // normal matrix
    EXPECT_EQ(4, g_uniformCalls["4f"]); // time, sin, cos, random

    // The projection stands on the left: a vertex is moved by the model-view matrix first and
    // projected second.
    const Mat4 mvp = projection * modelView;
    EXPECT_EQ(std::vector<float>(projection.m, projection.m + 16), uniformFloats(program, "KT_PMatrix", 16));
    EXPECT_EQ(std::vector<float>(modelView.m, modelView.m + 16), uniformFloats(program, "KT_MVMatrix", 16));
    EXPECT_EQ(std::vector<float>(mvp.m, mvp.m + 16), uniformFloats(program, "KT_MVPMatrix", 16));
    // Nine floats, taken from the 3x3 part of the model-view matrix. A translation leaves that
    // part the identity, and so is its inverse transpose.
    EXPECT_EQ((std::vector<float> {1, 0, 0, 0, 1, 0, 0, 0, 1}), uniformFloats(program, "KT_NormalMatrix", 9));

    // Time comes from the frames drawn: (t/10, t, 2t, 4t), sin and cos in w.
    const std::vector<float> time = uniformFloats(program, "KT_Time", 4);
    // The time itself is not known here, so t is read from the second component and the others are
    // checked against it: t = 2 would give 0.2, 2, 4, 8. The tenth is compared with a tolerance,
    // as it is not exact in binary; halves, quarters and eighths are, so those below are compared
    // exactly.
    const float t = time[1];
    EXPECT_FLOAT_EQ(t / 10.0f, time[0]);
    EXPECT_FLOAT_EQ(2.0f * t, time[2]);
    EXPECT_FLOAT_EQ(4.0f * t, time[3]);
    const std::vector<float> sinTime = uniformFloats(program, "KT_SinTime", 4);
    const std::vector<float> cosTime = uniformFloats(program, "KT_CosTime", 4);
    EXPECT_EQ((std::vector<float> {t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t)}), sinTime);
    EXPECT_EQ((std::vector<float> {t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t)}), cosTime);
    for (float r : uniformFloats(program, "KT_Random01", 4)) {
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }

    // Second draw with the same stacks: only the random values are new.
    g_uniformCalls.clear();
    program->setUniformsForBuiltins();
    // No frame was drawn in between, so the time, sine and cosine vectors are unchanged and the
    // cache drops them. The total of 1 shows that no matrix was sent either.
    EXPECT_EQ(1, totalUniformCalls());
    EXPECT_EQ(1, g_uniformCalls["4f"]);

    // Another translation: MV and MVP change, the normal matrix does not.
    g_uniformCalls.clear();
    Mat4 moved;
    Mat4::createTranslation(-5.0f, 3.0f, 1.0f, &moved);
    // The argument takes the place of the model-view stack; the projection still comes from its
    // stack, is unchanged and is not sent again.
    program->setUniformsForBuiltins(moved);
    EXPECT_EQ(2, g_uniformCalls["m4"]);
    EXPECT_EQ(0, g_uniformCalls["m3"]);

    // A scale changes the normal matrix: the inverse transpose.
    g_uniformCalls.clear();
    Mat4 scaled;
    Mat4::createScale(2.0f, 4.0f, 8.0f, &scaled);
    program->setUniformsForBuiltins(scaled);
    EXPECT_EQ(1, g_uniformCalls["m3"]);
    // The inverse of scaling by 2, 4, 8 is 0.5, 0.25, 0.125. Transposing a diagonal matrix changes
    // nothing, and powers of two keep the comparison exact.
    EXPECT_EQ((std::vector<float> {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f}),
              uniformFloats(program, "KT_NormalMatrix", 9));

    // A new projection: P and MVP only.
    g_uniformCalls.clear();
    // With the identity as projection the MVP equals the model-view matrix, as checked below. MV
    // was already sent for the scale, so the two calls are P and MVP.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION);
    program->setUniformsForBuiltins(scaled);
    EXPECT_EQ(2, g_uniformCalls["m4"]);
    EXPECT_EQ(std::vector<float>(scaled.m, scaled.m + 16), uniformFloats(program, "KT_MVPMatrix", 16));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLProgramTest, ResetForgetsGLObjectsAndCachedValues)
{
    GLProgram* program = make(kPlainVert, kPlainFrag);
    ASSERT_NE(nullptr, program);
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_tint"), 1, 2, 3, 4);
    // Kept because reset() sets the program's own name to 0. From then on this copy is the only
    // way to reach the GL object, and the test has to delete it.
    const GLuint oldName = program->getProgram();
    const uint32_t links = program->getLinkCount();

    program->reset();
    EXPECT_EQ(0u, program->getProgram());
    EXPECT_TRUE(glIsProgram(oldName)) << "reset deletes nothing";
    GL::deleteProgram(oldName);

    // Loaded again, the program sends the same value again.
    ASSERT_TRUE(program->initWithByteArrays(kPlainVert, kPlainFrag));
    // Loading again takes the full sequence of compile, link and updateUniforms. The link count
    // goes on from its old value across reset(), so a change in it reveals a relink.
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_EQ(links + 1, program->getLinkCount());
    g_uniformCalls.clear();
    program->setUniformLocationWith4f(program->getUniformLocation("u_tint"), 1, 2, 3, 4);
    // The new GL program starts with zeros. Had the old cached value survived, this call would be
    // dropped as a repeat and the tint would stay zero.
    EXPECT_EQ(1, g_uniformCalls["4f"]);
}

TEST_F(GLProgramTest, DescriptionNamesTheGLObjects)
{
    GLProgram* program = make(kPlainVert, kPlainFrag);
    ASSERT_NE(nullptr, program);
    const std::string description = program->getDescription();
    // The object's address varies, so it is matched as at least eight upper-case hex digits, while
    // the GL name is put in literally. Both shader names are 0 because linking has deleted the
    // shaders.
    const std::regex pattern("<GLProgram = [0-9A-F]{8,} \\| Program = " + std::to_string(program->getProgram())
                             + ", VertexShader = 0, FragmentShader = 0>");
    EXPECT_TRUE(std::regex_match(description, pattern)) << description;

    // Never initialised, so it has no GL objects and all three names print as 0.
    GLProgram empty;
    EXPECT_NE(std::string::npos, empty.getDescription().find("| Program = 0, VertexShader = 0, FragmentShader = 0>"));
}

TEST_F(GLProgramTest, DestroyingAProgramForgetsItAsCurrent)
{
    // Not made with make(), whose extra reference would keep the program alive past the release()
    // below.
    GLProgram* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kPlainVert, kPlainFrag));
    ASSERT_TRUE(program->link());
    program->updateUniforms(); // makes it current
    const GLuint name = program->getProgram();

    // A lambda can become a plain function pointer only if it captures nothing, so the counter has
    // to be static. It is set to 0 separately because a static keeps its value if the test is run
    // again in the same process.
    static int s_useCalls;
    s_useCalls = 0;
    ktGL.useProgram = [](GLuint p) { ++s_useCalls; realGLCalls().useProgram(p); };
    GL::useProgram(name);
    // updateUniforms() left this name in the state cache as the current program, so the request is
    // dropped before it reaches the GL.
    EXPECT_EQ(0, s_useCalls);

    program->release();
    // The cache no longer takes the name for the current program.
    GL::useProgram(name);
    EXPECT_EQ(1, s_useCalls);
    // The GL keeps a deleted program for as long as it is current. Switching to 0 lets it go, so
    // glIsProgram can answer false below.
    GL::useProgram(0);
    EXPECT_FALSE(glIsProgram(name));
}

} // namespace
