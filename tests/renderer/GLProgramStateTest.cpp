// Program states on the headless context: stored uniform values of every
// kind reach the GL on apply (glUniform* calls counted through the call
// table, values read back with glGetUniform*), unchanged values are skipped,
// attribute pointers are enabled and set, texture units are handed out per
// state, shared states are one per program, and states keep working when
// their program is linked again in place.

#include "kite/renderer/GLProgramState.h"

#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec2.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "tests/renderer/BuiltinProgramKeys.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramCache.h"
#include "kite/renderer/GLProgramStateCache.h"
#include "kite/renderer/Texture2D.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace kite;

namespace {

using GLProgramStatePixel = std::array<uint8_t, 4>;

// ---- counting GL entries --------------------------------------------------------------------------

std::map<std::string, int> g_calls;
// Texture unit last selected through ktGL, counted from 0. countBind needs it because
// glBindTexture does not say which unit it acts on.
GLuint g_activeUnit = 0;
// Texture bound per unit, with its target, as the state cache sent them.
std::map<GLuint, std::pair<GLenum, GLuint>> g_bound;

// Sums the counters whose key starts with "u.", so calls that switch attribute arrays are left
// out.
int uniformCalls()
{
    int total = 0;
    for (const auto& entry : g_calls)
        if (entry.first.compare(0, 2, "u.") == 0)
            total += entry.second;
    return total;
}

// Stands in for a ktGL entry: it counts the call under a key of its own and passes it on, so the
// GL state stays real and can be read back. The functions below follow the same pattern. They must
// forward through realGLCalls(), since going through ktGL would call the counter again without
// end.
void GL_APIENTRY count1i(GLint l, GLint v)
{
    ++g_calls["u.1i"];
    realGLCalls().uniform1i(l, v);
}
void GL_APIENTRY count1f(GLint l, GLfloat a)
{
    ++g_calls["u.1f"];
    realGLCalls().uniform1f(l, a);
}
void GL_APIENTRY count2f(GLint l, GLfloat a, GLfloat b)
{
    ++g_calls["u.2f"];
    realGLCalls().uniform2f(l, a, b);
}
void GL_APIENTRY count3f(GLint l, GLfloat a, GLfloat b, GLfloat c)
{
    ++g_calls["u.3f"];
    realGLCalls().uniform3f(l, a, b, c);
}
void GL_APIENTRY count4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
{
    ++g_calls["u.4f"];
    realGLCalls().uniform4f(l, a, b, c, d);
}
// Counts calls, not matrices: an upload of n matrices adds one.
void GL_APIENTRY countM3(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    ++g_calls["u.m3"];
    realGLCalls().uniformMatrix3fv(l, n, t, v);
}
void GL_APIENTRY countM4(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    ++g_calls["u.m4"];
    realGLCalls().uniformMatrix4fv(l, n, t, v);
}
// The attribute keys have no "u." prefix, which keeps them out of uniformCalls().
void GL_APIENTRY countEnable(GLuint index)
{
    ++g_calls["enableAttrib"];
    realGLCalls().enableVertexAttribArray(index);
}
void GL_APIENTRY countDisable(GLuint index)
{
    ++g_calls["disableAttrib"];
    realGLCalls().disableVertexAttribArray(index);
}
// Turns the GL enum into a plain index, so GL_TEXTURE0 + 2 is stored as 2.
void GL_APIENTRY countActive(GLenum unit)
{
    g_activeUnit = unit - GL_TEXTURE0;
    realGLCalls().activeTexture(unit);
}
// Keeps the last binding per unit. A 2D and a cube texture bound on the same unit overwrite each
// other's entry here, although the GL tracks the two targets separately.
void GL_APIENTRY countBind(GLenum target, GLuint texture)
{
    g_bound[g_activeUnit] = {target, texture};
    realGLCalls().bindTexture(target, texture);
}

// ---- test programs ----------------------------------------------------------------------------------

// Every uniform kind a stored value can feed, plus a 3x3 matrix that only a
// callback can. Everything is used so the linker keeps it.
const char kKindsVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_matrix;
uniform vec2 u_v2;
uniform vec3 u_v3;
uniform float u_float;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    v_texCoord = a_texCoord + u_v2;
    v_color = a_color + vec4(u_v3, u_float);
    gl_Position = u_matrix * a_position;
}
)";

// With the vertex shader this makes ten uniforms: four there (u_matrix, u_v2, u_v3, u_float) and
// six here. The tests rely on that count, so a uniform added to either source changes it.
const char kKindsFrag[] = R"(
uniform int u_int;
uniform vec4 u_v4;
uniform mat3 u_mat3;
uniform sampler2D u_texA;
uniform sampler2D u_texB;
uniform samplerCube u_cube;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color * u_v4 * float(u_int) + vec4(u_mat3[0], 0.0)
        + texture2D(u_texA, v_texCoord) + texture2D(u_texB, v_texCoord)
        + textureCube(u_cube, vec3(v_texCoord, 1.0));
}
)";

// A second program: u_texB again, u_texC new, and no other uniform.
const char kOtherVert[] = R"(
attribute vec4 a_position;
varying vec2 v_texCoord;
void main() { v_texCoord = a_position.xy; gl_Position = a_position; }
)";

// Shares the name u_texB with the program above, which lets a test see what a state remembers
// about a sampler name when it changes programs.
const char kOtherFrag[] = R"(
uniform sampler2D u_texB;
uniform sampler2D u_texC;
varying vec2 v_texCoord;
void main() { gl_FragColor = texture2D(u_texB, v_texCoord) + texture2D(u_texC, v_texCoord); }
)";

// Sources for relinking one program object with other uniforms.
const char kRelinkVert[] = R"(
attribute vec4 a_position;
void main() { gl_Position = a_position; }
)";

// Two uniforms before relinking and four after. u_gone disappears, u_kept stays, and the new ones
// have no stored value.
const char kRelinkFragBefore[] = R"(
uniform vec4 u_gone;
uniform vec4 u_kept;
void main() { gl_FragColor = u_gone + u_kept; }
)";

// More uniforms in front of u_kept, so its location is likely to move.
const char kRelinkFragAfter[] = R"(
uniform vec4 u_new1;
uniform vec4 u_new2;
uniform vec4 u_new3;
uniform vec4 u_kept;
void main() { gl_FragColor = u_new1 + u_new2 + u_new3 + u_kept; }
)";

using programtest::kBuiltinProgramKeys;

// Fixture that replaces part of the ktGL table with the counting functions for the length of a
// test, and owns the programs and textures a test makes. SetUp starts from a known GL state and
// zeroed counters; TearDown puts the table back and undoes bindings that would affect later tests.
class GLProgramStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        Configuration::getInstance()->gatherGPUInfo();
        Director::getInstance()->resetMatrixStack();
        // Other tests may have called the GL directly, so what the state cache remembers need not
        // match the GL. Forgetting it makes the next calls go through instead of being skipped.
        GL::invalidateStateCache();
        // Empties the queue of old errors, so the glGetError checks report this test's own errors.
        while (glGetError() != GL_NO_ERROR) {}

        // From here on, calls made through ktGL are counted. Direct gl calls and calls through
        // realGLCalls() do not pass these functions.
        ktGL.uniform1i = count1i;
        ktGL.uniform1f = count1f;
        ktGL.uniform2f = count2f;
        ktGL.uniform3f = count3f;
        ktGL.uniform4f = count4f;
        ktGL.uniformMatrix3fv = countM3;
        ktGL.uniformMatrix4fv = countM4;
        ktGL.enableVertexAttribArray = countEnable;
        ktGL.disableVertexAttribArray = countDisable;
        ktGL.activeTexture = countActive;
        ktGL.bindTexture = countBind;
        // Cleared after the setup steps, so calls made by the setup are not counted.
        g_calls.clear();
        g_bound.clear();
        // The mirror has to start from the GL's real unit: the state cache may skip activeTexture
        // when the unit does not change, and countActive would then not be called before the first
        // bind.
        GLint unit = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
        g_activeUnit = static_cast<GLuint>(unit - GL_TEXTURE0);
    }

    void TearDown() override
    {
        // Assigning the whole table restores the replaced entries at once, and the cleanup below
        // runs uncounted.
        ktGL = realGLCalls();
        Director::getInstance()->resetMatrixStack();
        GL::enableVertexAttribs(0);
        GL::blendFunc(GL_ONE, GL_ZERO);
        // Units 0 to 3 cover unit 0 and the units 1 to 3 that the samplers in these tests are
        // given.
        for (GLuint unit = 0; unit < 4; ++unit)
            GL::bindTexture2DN(unit, 0);
        // Textures go after they are unbound, through the GL wrapper, so the state cache hears of
        // the deletion too.
        for (GLuint texture : _textures)
            GL::deleteTexture(texture);
        // A test program left current would be drawn with by the next test
        // that sets none (and its mixed samplers on one unit fail the draw).
        GL::useProgram(0);
        // Done last among the GL steps, so the next test does not inherit remembered values.
        GL::invalidateStateCache();
        for (GLProgram* program : _programs)
            program->release();
    }

    // A program of this test, kept until TearDown.
    GLProgram* makeProgram(const char* vert, const char* frag)
    {
        // On failure the result is null and nothing is kept; the tests check for that with
        // ASSERT_NE.
        GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
        if (program) {
            // This extra reference belongs to _programs and is given back in TearDown, so the
            // program does not depend on the autorelease pool.
            program->retain();
            _programs.push_back(program);
        }
        return program;
    }

    // Makes a texture without any image. That is enough for tests that look at names, targets and
    // units and do not draw with it.
    GLuint makeTexture(GLenum target)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        _textures.push_back(texture);
        // The first binding fixes the texture's kind.
        realGLCalls().bindTexture(target, texture);
        // Goes to the real table so that neither bind shows up in g_bound, where a test would take
        // it for the work of apply.
        realGLCalls().bindTexture(target, 0);
        return texture;
    }

    // Reads from the GL and not from the state, so it shows what was really uploaded. For an
    // unknown name the result is 0 and the GL records an error.
    static GLint uniformInt(GLProgram* program, const char* name)
    {
        GLint value = 0;
        glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    }

    // count must be the number of floats in the uniform, 16 for a mat4 for example. glGetUniformfv
    // writes the whole uniform whatever the size of the vector, so a smaller count would overrun
    // it.
    static std::vector<GLfloat> uniformFloats(GLProgram* program, const char* name, size_t count)
    {
        std::vector<GLfloat> values(count);
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    }

    // Black with full alpha, so a draw that failed to reach the screen is not mistaken for one of
    // the expected colours.
    static void clearScreen()
    {
        glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Programs retained by makeProgram, with one reference per entry.
    std::vector<GLProgram*> _programs;
    // Names from makeTexture, deleted in TearDown.
    std::vector<GLuint> _textures;
    // Holds the states made by create() and other autoreleased objects; it is destroyed with the
    // fixture, after TearDown has run.
    AutoreleasePool _pool {"GLProgramStateTest"};
};

// ---- uniform values ---------------------------------------------------------------------------------

TEST_F(GLProgramStateTest, EveryKindOfValueReachesTheGLOnApply)
{
    // The main path of a state: values are stored by name or by location, nothing is expected at
    // the GL before apply, and apply uploads them. The steps after that check that equal values
    // are not sent again.
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(program, state->getGLProgram());
    // Ten uniforms from both shaders together, and three attributes.
    EXPECT_EQ(10, state->getUniformCount());
    EXPECT_EQ(3, state->getVertexAttribCount());

    const GLuint textureA = makeTexture(GL_TEXTURE_2D);
    const GLuint textureB = makeTexture(GL_TEXTURE_2D);
    const GLuint cube = makeTexture(GL_TEXTURE_CUBE_MAP);

    Mat4 matrix;
    // A translation by (1, 2, 3) is not symmetric, so a transposed upload would show in the
    // read-back.
    Mat4::createTranslation(1, 2, 3, &matrix);
    state->setUniformMat4("u_matrix", matrix);
    state->setUniformVec2("u_v2", Vec2(0.5f, -0.5f));
    // Some values are set by location and others by name; both ways must reach the same storage.
    state->setUniformVec3(program->getUniformLocation("u_v3"), Vec3(1, 2, 3));
    state->setUniformFloat("u_float", 0.25f);
    state->setUniformInt("u_int", 7);
    state->setUniformVec4("u_v4", Vec4(4, 3, 2, 1));
    state->setUniformTexture("u_texA", textureA);
    state->setUniformTexture(program->getUniformLocation("u_texB"), textureB);
    state->setUniformTexture("u_cube", cube);

    // Drops calls made while the program was built or the values were stored, leaving those of
    // apply.
    g_calls.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    EXPECT_EQ(1, g_calls["u.m4"]);
    EXPECT_EQ(1, g_calls["u.2f"]);
    EXPECT_EQ(1, g_calls["u.3f"]);
    EXPECT_EQ(1, g_calls["u.1f"]);
    EXPECT_EQ(1, g_calls["u.4f"]);
    // u_int and the three samplers; a plain value cannot feed the 3x3 matrix.
    EXPECT_EQ(4, g_calls["u.1i"]);
    // u_mat3 has no plain setter in use here and no callback yet, so apply leaves it alone.
    EXPECT_EQ(0, g_calls["u.m3"]);

    // Compares the 16 floats in memory order, so the layout of Mat4 has to be the one the GL
    // expects.
    EXPECT_EQ(std::vector<GLfloat>(matrix.m, matrix.m + 16), uniformFloats(program, "u_matrix", 16));
    EXPECT_EQ((std::vector<GLfloat> {0.5f, -0.5f}), uniformFloats(program, "u_v2", 2));
    EXPECT_EQ((std::vector<GLfloat> {1, 2, 3}), uniformFloats(program, "u_v3", 3));
    EXPECT_EQ((std::vector<GLfloat> {0.25f}), uniformFloats(program, "u_float", 1));
    EXPECT_EQ(7, uniformInt(program, "u_int"));
    EXPECT_EQ((std::vector<GLfloat> {4, 3, 2, 1}), uniformFloats(program, "u_v4", 4));

    // Samplers: units 1, 2, 3 in the order they were set, each texture bound
    // on its unit with its own target.
    EXPECT_EQ(1, uniformInt(program, "u_texA"));
    // A sampler uniform holds a unit number, not a texture name, which is why integers are read
    // here and the textures are looked up in g_bound.
    EXPECT_EQ(2, uniformInt(program, "u_texB"));
    EXPECT_EQ(3, uniformInt(program, "u_cube"));
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), textureA), g_bound[1]);
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), textureB), g_bound[2]);
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_CUBE_MAP), cube), g_bound[3]);

    // Applying again changes nothing, so nothing reaches the GL.
    g_calls.clear();
    // Reading g_bound[1] above would itself create a missing entry; clearing the map makes the
    // empty check below meaningful.
    g_bound.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(0, uniformCalls());
    EXPECT_TRUE(g_bound.empty());

    // One changed value: one call, sent by the uniform step only.
    state->setUniformVec4("u_v4", Vec4(4, 3, 2, 0));
    // applyGLProgram makes the program current and deals with the built-in uniforms. The changed
    // u_v4 stays pending until applyUniforms.
    state->applyGLProgram(Mat4::IDENTITY);
    EXPECT_EQ(0, uniformCalls());
    state->applyUniforms();
    EXPECT_EQ(1, uniformCalls());
    EXPECT_EQ(1, g_calls["u.4f"]);
    EXPECT_EQ((std::vector<GLfloat> {4, 3, 2, 0}), uniformFloats(program, "u_v4", 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The memory of what was last sent lies with the program, not with the state. Two states that hold
// equal values can therefore take turns without any upload.
TEST_F(GLProgramStateTest, StatesSharingOneProgramDoNotResendEqualValues)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    GLProgramState* first = GLProgramState::create(program);
    GLProgramState* second = GLProgramState::create(program);
    ASSERT_NE(first, second);
    for (GLProgramState* state : {first, second}) {
        state->setUniformVec4("u_v4", Vec4(1, 1, 1, 1));
        state->setUniformInt("u_int", 2);
    }
    first->apply(Mat4::IDENTITY);
    g_calls.clear();
    second->apply(Mat4::IDENTITY);
    EXPECT_EQ(0, uniformCalls());

    // Now the states differ: second sends 3, then first has to send its 2 again. That makes two
    // calls, and the GL ends up with 2.
    second->setUniformInt("u_int", 3);
    second->apply(Mat4::IDENTITY);
    first->apply(Mat4::IDENTITY);
    EXPECT_EQ(2, g_calls["u.1i"]);
    EXPECT_EQ(2, uniformInt(program, "u_int"));
}

TEST_F(GLProgramStateTest, StoredBytesAreSentAsTheUniformTypeReadsThem)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    GLProgramState* state = GLProgramState::create(program);

    // A float stored in an int uniform goes out as its bit pattern.
    state->setUniformFloat("u_int", 1.5f);
    state->apply(Mat4::IDENTITY);
    // 1.5f is 0x3FC00000 in memory, which read as an integer is 1069547520. The state stores bytes
    // and does not convert, so a float written to an int uniform does not arrive as 1 or 2. memcpy
    // gets the expected bits without breaking aliasing rules.
    GLint bits = 0;
    const float value = 1.5f;
    memcpy(&bits, &value, sizeof(bits));
    EXPECT_EQ(bits, uniformInt(program, "u_int"));

    // A shorter value overwrites only the start of the storage.
    state->setUniformVec4("u_v4", Vec4(1, 2, 3, 4));
    // Eight bytes go over the first half of a sixteen-byte value: x and y become 9 and 8, while 3
    // and 4 stay from before.
    state->setUniformVec2("u_v4", Vec2(9, 8));
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ((std::vector<GLfloat> {9, 8, 3, 4}), uniformFloats(program, "u_v4", 4));

    // Names and locations the program lacks are ignored.
    const auto before = state->getUniformCount();
    // A run of calls with a wrong name, a wrong location, -1 or a null texture. They must leave
    // the state unchanged, so the counts, lookups and uploads are compared afterwards.
    state->setUniformFloat("u_nothing", 1);
    state->setUniformFloat(12345, 1);
    state->setUniformMat4(-1, Mat4::IDENTITY);
    state->setUniformTexture("u_nothing", GLuint(3));
    state->setUniformTexture(12345, GLuint(3));
    state->setUniformTexture("u_texA", static_cast<Texture2D*>(nullptr));
    // ADD_FAILURE makes the test fail if this callback is ever run.
    state->setUniformCallback("u_nothing", [](GLProgram*, Uniform*) { ADD_FAILURE(); });
    EXPECT_EQ(before, state->getUniformCount());
    // Null is the answer for an unknown name or location, so callers have to test it before use.
    EXPECT_EQ(nullptr, state->getUniformValue("u_nothing"));
    EXPECT_EQ(nullptr, state->getUniformValue(12345));
    // KT_ uniforms belong to the program, not to the state.
    EXPECT_EQ(nullptr, state->getUniformValue("KT_Texture0"));
    g_calls.clear();
    state->apply(Mat4::IDENTITY);
    // Had one of the ignored calls changed a stored value, this apply would have sent it.
    EXPECT_EQ(0, uniformCalls());
    // The null texture left u_texA without a unit: a later sampler gets 1.
    state->setUniformTexture("u_texB", GLuint(0));
    state->apply(Mat4::IDENTITY);
    // Unit 1 is the first one handed out, so the failed call on u_texA did not use up a number.
    EXPECT_EQ(1, uniformInt(program, "u_texB"));
}

// A callback takes the place of a stored value and does its own upload when the state is applied.
// The run counters tell which callback ran and how often.
TEST_F(GLProgramStateTest, CallbacksRunOnApplyAndGiveWayToPlainValues)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    GLProgramState* state = GLProgramState::create(program);

    int runs = 0;
    GLProgram* seenProgram = nullptr;
    Uniform* seenUniform = nullptr;
    const GLfloat rows[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The lambda captures local variables by reference, so the state must not be applied once this
    // test body has ended.
    state->setUniformCallback("u_mat3", [&](GLProgram* p, Uniform* u) {
        ++runs;
        seenProgram = p;
        seenUniform = u;
        // Uploads through the program's setter and not through glUniform directly, so the
        // program's value cache sees the rows and can skip them next time.
        p->setUniformLocationWithMatrix3fv(u->location, rows, 1);
    });
    EXPECT_TRUE(state->getUniformValue("u_mat3")->isCallback());

    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(program, seenProgram);
    // The callback is given the program's own Uniform record, not a copy, so its location is the
    // current one.
    EXPECT_EQ(program->getUniform("u_mat3"), seenUniform);
    EXPECT_EQ(std::vector<GLfloat>(rows, rows + 9), uniformFloats(program, "u_mat3", 9));

    // It runs on every apply; the program's cache skips the unchanged rows.
    g_calls.clear();
    // The state cannot know what a callback will send, so it has to run it again. runs goes to 2
    // while the GL sees no matrix call.
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(2, runs);
    EXPECT_EQ(0, g_calls["u.m3"]);

    // A new callback replaces the old one.
    int otherRuns = 0;
    state->setUniformCallback("u_mat3", [&](GLProgram*, Uniform*) { ++otherRuns; });
    state->apply(Mat4::IDENTITY);
    // Still 2: the replaced callback is no longer run.
    EXPECT_EQ(2, runs);
    EXPECT_EQ(1, otherRuns);

    // A callback on a vec4 gives way to a plain value.
    state->setUniformCallback("u_v4", [&](GLProgram*, Uniform*) { ++otherRuns; });
    state->setUniformVec4("u_v4", Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FALSE(state->getUniformValue("u_v4")->isCallback());
    state->apply(Mat4::IDENTITY);
    // otherRuns was 1, and the u_mat3 callback adds one more in this apply. A 3 would mean that
    // the callback on u_v4 had survived the plain value.
    EXPECT_EQ(2, otherRuns);
    EXPECT_EQ((std::vector<GLfloat> {0.5f, 0.5f, 0.5f, 0.5f}), uniformFloats(program, "u_v4", 4));
}

// ---- texture units ----------------------------------------------------------------------------------

TEST_F(GLProgramStateTest, SamplersGetUnitsInOrderPerState)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    const GLuint textureA = makeTexture(GL_TEXTURE_2D);
    const GLuint textureB = makeTexture(GL_TEXTURE_2D);

    GLProgramState* first = GLProgramState::create(program);
    // The first sampler set takes unit 1 and the second unit 2.
    first->setUniformTexture("u_texA", textureA);
    first->setUniformTexture("u_texB", textureB);
    // The sampler keeps its unit and only the texture changes, so unit 1 ends with textureB, the
    // same texture as unit 2.
    first->setUniformTexture("u_texA", textureB); // same sampler: same unit
    first->apply(Mat4::IDENTITY);
    EXPECT_EQ(1, uniformInt(program, "u_texA"));
    EXPECT_EQ(2, uniformInt(program, "u_texB"));
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), textureB), g_bound[1]);
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), textureB), g_bound[2]);

    // Another state hands out its own units.
    GLProgramState* second = GLProgramState::create(program);
    // The unit belongs to the state: u_texB was on 2 for the first state and is on 1 here. The
    // sampler uniform has to be sent again when states of one program alternate.
    second->setUniformTexture("u_texB", textureA);
    second->apply(Mat4::IDENTITY);
    EXPECT_EQ(1, uniformInt(program, "u_texB"));
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), textureA), g_bound[1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLProgramStateTest, TextureObjectsAreBoundByTheirGLName)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    Texture2D* texture = new Texture2D();
    // Two by two RGBA texels of four bytes each, 16 bytes in all.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(texture->initWithData(texels, sizeof(texels), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2)));
    ASSERT_NE(0u, texture->getName());

    GLProgramState* state = GLProgramState::create(program);
    // u_texB is set first and so gets unit 1, although the shader declares u_texA before it. The
    // order of the calls decides, not the order in the source.
    state->setUniformTexture("u_texB", texture);
    state->setUniformTexture(program->getUniformLocation("u_texA"), texture);
    g_bound.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(1, uniformInt(program, "u_texB"));
    EXPECT_EQ(2, uniformInt(program, "u_texA"));
    // One texture may sit on two units at once; the binding uses the GL name held by the object.
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), texture->getName()), g_bound[1]);
    EXPECT_EQ(std::make_pair(GLenum(GL_TEXTURE_2D), texture->getName()), g_bound[2]);
    // Gives back the test's own reference from new, after the last look at the texture.
    texture->release();
}

// Changing the program of a state replaces its values, but the units already given to sampler
// names are remembered. The test goes from one program to another and back, reading the units from
// the GL at each stop.
TEST_F(GLProgramStateTest, SetGLProgramStartsValuesOverButKeepsSamplerUnits)
{
    GLProgram* kinds = makeProgram(kKindsVert, kKindsFrag);
    GLProgram* other = makeProgram(kOtherVert, kOtherFrag);
    ASSERT_NE(nullptr, kinds);
    ASSERT_NE(nullptr, other);
    const GLuint texture = makeTexture(GL_TEXTURE_2D);

    GLProgramState* state = GLProgramState::create(kinds);
    state->setUniformTexture("u_texB", texture);
    state->setUniformInt("u_int", 5);
    // Includes the reference held by the state, which is the one expected to go when the program
    // changes.
    const uint32_t programRefs = kinds->getReferenceCount();

    // The same program: nothing changes.
    state->setGLProgram(kinds);
    // An unchanged count shows that setting the same program neither retains nor releases it. The
    // values survive too, as the 5 below shows.
    EXPECT_EQ(programRefs, kinds->getReferenceCount());
    state->setUniformTexture("u_texA", texture);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(5, uniformInt(kinds, "u_int"));
    EXPECT_EQ(1, uniformInt(kinds, "u_texB"));
    // u_texB had unit 1 already, so u_texA, set later, gets 2.
    EXPECT_EQ(2, uniformInt(kinds, "u_texA"));

    // Another program: its own values, the old one released.
    state->setGLProgram(other);
    // The state gave up its reference to the first program. The one held by the fixture keeps that
    // program alive for the way back.
    EXPECT_EQ(programRefs - 1, kinds->getReferenceCount());
    EXPECT_EQ(other, state->getGLProgram());
    // Just u_texB and u_texC, with a_position as the single attribute.
    EXPECT_EQ(2, state->getUniformCount());
    EXPECT_EQ(1, state->getVertexAttribCount());
    // Storage from the first program is gone, so names that the new program lacks are unknown.
    EXPECT_EQ(nullptr, state->getUniformValue("u_int"));

    // The count of units starts at 1 again; u_texB keeps the unit it had.
    state->setUniformTexture("u_texC", texture);
    state->apply(Mat4::IDENTITY);
    // The counter restarted with the program change, so the new name u_texC gets 1.
    EXPECT_EQ(1, uniformInt(other, "u_texC"));
    state->setUniformTexture("u_texB", texture);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(1, uniformInt(other, "u_texB"));

    // Back on the first program: u_texA keeps unit 2, a new name counts
    // from 1 again, and the values start over.
    state->setGLProgram(kinds);
    state->setUniformTexture("u_texA", texture);
    state->setUniformTexture("u_cube", makeTexture(GL_TEXTURE_CUBE_MAP));
    state->apply(Mat4::IDENTITY);
    // Remembered from the first stay on this program, not counted anew.
    EXPECT_EQ(2, uniformInt(kinds, "u_texA"));
    EXPECT_EQ(1, uniformInt(kinds, "u_cube"));
    // The GL program still held the 5 sent earlier. The state's fresh storage is zero, and apply
    // sent that zero over it.
    EXPECT_EQ(0, uniformInt(kinds, "u_int"));
}

// ---- attributes -------------------------------------------------------------------------------------

TEST_F(GLProgramStateTest, AttributePointersAreEnabledAndSetOnApply)
{
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    GLProgramState* state = GLProgramState::create(program);
    // Client memory is used here: with a buffer bound, the addresses below would be read as
    // offsets, and the pointers read back would mean something else.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // Unknown attribute: null, no bit.
    static const GLfloat positions[8] = {};
    // The arrays are static because the GL keeps a client pointer after the call; a local array
    // would leave it pointing to dead stack memory.
    static const GLubyte colours[16] = {};
    EXPECT_EQ(nullptr, state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, (GLvoid*)positions));
    // The flags are a bit mask by attribute location, and the failed call must not set a bit.
    EXPECT_EQ(0u, state->getVertexAttribsFlags());

    // Without pointers apply leaves the attribute arrays as they were: no
    // enabling, no pointer call.
    GL::enableVertexAttribs(1 << GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // A known address stored in the GL beforehand. If apply made a pointer call for position, the
    // value read back would be a different one.
    static const GLfloat sentinel[2] = {};
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, sentinel);
    g_calls.clear();
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(0, g_calls["enableAttrib"]);
    EXPECT_EQ(0, g_calls["disableAttrib"]);
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // The pointer in the GL is the one set directly above, so a state without attributes does not
    // interfere with a caller who sets up its own arrays.
    EXPECT_EQ(sentinel, pointer);

    // Two floats make a stride of 8 bytes; the colour below has four bytes and a stride of 4.
    VertexAttribValue* position = state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 8, (GLvoid*)positions);
    ASSERT_NE(nullptr, position);
    EXPECT_TRUE(position->isEnabled());
    EXPECT_EQ(position, state->getVertexAttribValue(GLProgram::ATTRIBUTE_NAME_POSITION));
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, (GLvoid*)colours);
    // This is the value the state hands on to switch arrays: one bit for position and one for
    // colour, with none for the texture coordinate.
    const uint32_t mask = (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR);
    EXPECT_EQ(mask, state->getVertexAttribsFlags());
    // The value object exists for each attribute of the program, set or not; isEnabled() tells the
    // two cases apart.
    EXPECT_FALSE(state->getVertexAttribValue(GLProgram::ATTRIBUTE_NAME_TEX_COORD)->isEnabled());

    // Pointers only: the enabled arrays stay.
    state->applyAttributes(false);
    // Still counted from the clear before the first apply, so no array was switched on in between.
    EXPECT_EQ(0, g_calls["enableAttrib"]);
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(positions, pointer);

    // With the flags: position and colour on, texture coordinate off.
    state->apply(Mat4::IDENTITY);
    // Position and colour are the two arrays turned on. The one turned off is the texture
    // coordinate, enabled earlier in this test.
    EXPECT_EQ(2, g_calls["enableAttrib"]);
    EXPECT_EQ(1, g_calls["disableAttrib"]);
    // What the GL itself should report per attribute, read back one parameter at a time.
    const struct
    {
        GLuint index;
        GLint enabled, size, type, normalized, stride;
        const GLvoid* pointer;
    } expects[] = {
        {GLProgram::VERTEX_ATTRIB_POSITION, GL_TRUE, 2, GL_FLOAT, GL_FALSE, 8, positions},
        {GLProgram::VERTEX_ATTRIB_COLOR, GL_TRUE, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, colours},
    };
    for (const auto& e : expects) {
        SCOPED_TRACE(e.index);
        // Starts at -1, which matches none of the expected values, so a first query that wrote
        // nothing would be noticed.
        GLint value = -1;
        glGetVertexAttribiv(e.index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
        EXPECT_EQ(e.enabled, value);
        glGetVertexAttribiv(e.index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &value);
        EXPECT_EQ(e.size, value);
        glGetVertexAttribiv(e.index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &value);
        EXPECT_EQ(e.type, value);
        glGetVertexAttribiv(e.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &value);
        EXPECT_EQ(e.normalized, value);
        glGetVertexAttribiv(e.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &value);
        EXPECT_EQ(e.stride, value);
        glGetVertexAttribPointerv(e.index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        EXPECT_EQ(e.pointer, pointer);
    }
    // The array that was on before the state was applied is off now, so drawing does not read
    // texture coordinates the state knows nothing of.
    GLint texCoordEnabled = -1;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &texCoordEnabled);
    EXPECT_EQ(GL_FALSE, texCoordEnabled);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(GLProgramStateTest, APointerGLWouldRefuseDisablesTheAttribute)
{
    // glVertexAttribPointer refuses these descriptions and the attribute
    // would keep the pointer it had: the state disables it instead, in each
    // form of pointer, and the next apply turns its array off.
    GLProgram* program = makeProgram(kKindsVert, kKindsFrag);
    ASSERT_NE(nullptr, program);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Sixteen floats are plenty for the sound description: two floats per vertex with a stride of
    // 8 bytes.
    static const GLfloat positions[16] = {};
    static const GLubyte colours[16] = {};
    // Each row has one thing wrong and the rest in order. Sizes must be 1 to 4 and strides not
    // negative. GL_REPEAT is a valid enum but not a data type, and GL_INT is not among the vertex
    // types of OpenGL ES 2.0.
    const struct
    {
        const char* name;
        GLint size;
        GLenum type;
        GLsizei stride;
    } cases[] = {
        {"type of no name", 3, 0, 12},
        {"wrap mode", 3, GL_REPEAT, 12},
        {"32-bit integers", 3, GL_INT, 12},
        {"no component", 0, GL_FLOAT, 12},
        {"five components", 5, GL_FLOAT, 20},
        {"negative stride", 3, GL_FLOAT, -4},
    };
    // The colour attribute is the control: it stays enabled throughout, so a change in the flags
    // can be put down to position alone.
    const uint32_t colourBit = 1u << GLProgram::VERTEX_ATTRIB_COLOR;
    const uint32_t positionBit = 1u << GLProgram::VERTEX_ATTRIB_POSITION;
    // The three ways to describe an attribute: an address, a place in a buffer, or data handed
    // over in a vector. The trace below prints them as 0, 1 and 2.
    enum Form
    {
        Pointer,
        Buffer,
        Data
    };
    for (const auto& c : cases) {
        for (Form form : {Pointer, Buffer, Data}) {
            SCOPED_TRACE(std::string(c.name) + ", form " + std::to_string(form));
            // A fresh state per case and form, so no earlier refusal carries over.
            GLProgramState* state = GLProgramState::create(program);
            ASSERT_NE(nullptr, state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, (GLvoid*)colours));
            ASSERT_NE(nullptr, state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 8, (GLvoid*)positions));
            // Puts both arrays on in the GL first; without this there would be nothing for the
            // later apply to turn off.
            state->apply(Mat4::IDENTITY);
            ASSERT_EQ(colourBit | positionBit, state->getVertexAttribsFlags());

            // Stays null if no branch assigns it, but the three forms cover the enum.
            VertexAttribValue* refused = nullptr;
            if (form == Pointer)
                refused = state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, c.size, c.type, GL_FALSE,
                                                        c.stride, (GLvoid*)positions);
            else if (form == Buffer)
                refused = state->setVertexAttribPointerInBuffer(GLProgram::ATTRIBUTE_NAME_POSITION, c.size, c.type,
                                                                GL_FALSE, c.stride, 1, 0);
            else
                refused = state->setVertexAttribData(GLProgram::ATTRIBUTE_NAME_POSITION, c.size, c.type, GL_FALSE,
                                                     c.stride, std::vector<GLfloat>(16, 0.0f));
            // Null is also the result for an unknown attribute name. Here the attribute exists,
            // and it is the description that was turned down.
            EXPECT_EQ(nullptr, refused);
            EXPECT_FALSE(state->getVertexAttribValue(GLProgram::ATTRIBUTE_NAME_POSITION)->isEnabled());
            // The position bit is gone although a good pointer had been set before: a refused call
            // does not fall back to the earlier description.
            EXPECT_EQ(colourBit, state->getVertexAttribsFlags());

            g_calls.clear();
            state->apply(Mat4::IDENTITY);
            // Exactly one array is turned off, position; colour needs no call because it stays on.
            EXPECT_EQ(1, g_calls["disableAttrib"]);
            GLint enabled = -1;
            glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
            EXPECT_EQ(GL_FALSE, enabled);
            // No error was raised, so the refused description did not get as far as the GL.
            EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

            // A sound pointer enables it again.
            EXPECT_NE(nullptr, state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 8, (GLvoid*)positions));
            // The refusal is not permanent: the next acceptable pointer sets the bit again.
            EXPECT_EQ(colourBit | positionBit, state->getVertexAttribsFlags());
        }
    }
}

// ---- shared states ----------------------------------------------------------------------------------

TEST_F(GLProgramStateTest, SharedStatesAreOnePerProgram)
{
    // Asking by name goes through the program cache, asking by program directly. Both must end at
    // the same state for the same program, which is why the pointers are compared.
    GLProgramState* byName = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(nullptr, byName);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(program, byName->getGLProgram());
    EXPECT_EQ(byName, GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    EXPECT_EQ(byName, GLProgramState::getOrCreateWithGLProgram(program));
    EXPECT_NE(byName, GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR));

    // An unknown name or a null program gives null and does not create a state.
    EXPECT_EQ(nullptr, GLProgramState::getOrCreateWithGLProgramName("ShaderNoSuchThing"));
    EXPECT_EQ(nullptr, GLProgramState::getOrCreateWithGLProgram(nullptr));
    EXPECT_EQ(nullptr, GLProgramState::create(nullptr));

    // A program of this test: the cache holds the state's only reference,
    // and a state made with create is a different one.
    GLProgram* mine = makeProgram(kOtherVert, kOtherFrag);
    ASSERT_NE(nullptr, mine);
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(mine);
    ASSERT_NE(nullptr, shared);
    // The count of 1 is the cache's reference, so a caller who wants to keep the state beyond the
    // life of the cache has to retain it.
    EXPECT_EQ(1u, shared->getReferenceCount());
    EXPECT_EQ(shared, GLProgramState::getOrCreateWithGLProgram(mine));
    // create() gives a private state with values of its own; setting a uniform on it does not
    // touch the shared one.
    GLProgramState* own = GLProgramState::create(mine);
    EXPECT_NE(shared, own);

    // Destroying the cache releases its states; holders keep theirs.
    shared->retain();
    // The count goes from 2 to 1: the cache's reference ends and the test's remains.
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(1u, shared->getReferenceCount());
    GLProgramState* again = GLProgramState::getOrCreateWithGLProgram(mine);
    // shared is still alive thanks to the retain, so its address cannot be reused and the
    // comparison is a true test for a new object.
    EXPECT_NE(shared, again);
    EXPECT_EQ(mine, shared->getGLProgram());
    shared->release();
}

// A node given a program takes the shared state for it, whereas a node given a state keeps that
// one. The reference counts show when the shared state is let go.
TEST_F(GLProgramStateTest, NodesTakeTheSharedStateOfTheirProgram)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(nullptr, program);
    Node* node = Node::create();
    ASSERT_NE(nullptr, node);
    // A new node has no program until one is set.
    EXPECT_EQ(nullptr, node->getGLProgram());

    node->setGLProgram(program);
    EXPECT_EQ(program, node->getGLProgram());
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    EXPECT_EQ(shared, node->getGLProgramState());
    // Includes the node's reference, so it should fall by one when the node takes another state.
    const uint32_t held = shared->getReferenceCount();

    GLProgramState* own = GLProgramState::create(program);
    node->setGLProgramState(own);
    EXPECT_EQ(own, node->getGLProgramState());
    EXPECT_EQ(held - 1, shared->getReferenceCount());
    // The same program keeps the node's own state.
    node->setGLProgram(program);
    // The program is the one the node's state already has, so the call must not swap the private
    // state for the shared one; that would lose the values stored in it.
    EXPECT_EQ(own, node->getGLProgramState());
    // Setting null takes the program away as well, since the node reaches its program through the
    // state.
    node->setGLProgramState(nullptr);
    EXPECT_EQ(nullptr, node->getGLProgram());
}

// ---- relinking --------------------------------------------------------------------------------------

TEST_F(GLProgramStateTest, ValuesFollowTheirNamesWhenTheProgramIsLinkedAgain)
{
    GLProgram* program = makeProgram(kRelinkVert, kRelinkFragBefore);
    ASSERT_NE(nullptr, program);
    GLProgramState* state = GLProgramState::create(program);
    // Both values are stored before the relink; the test then looks for one that must vanish and
    // one that must survive.
    state->setUniformVec4("u_gone", Vec4(1, 1, 1, 1));
    state->setUniformVec4("u_kept", Vec4(0.25f, 0.5f, 0.75f, 1));
    static const GLfloat positions[8] = {};
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, (GLvoid*)positions);
    state->apply(Mat4::IDENTITY);

    // Rebuild the same object with other uniforms (the old tables go).
    const GLuint oldName = program->getProgram();
    program->reset();
    GL::deleteProgram(oldName);
    // The order is fixed: compile and attach the sources, link, then read the new uniforms. The
    // state is not told about any of it.
    ASSERT_TRUE(program->initWithByteArrays(kRelinkVert, kRelinkFragAfter));
    ASSERT_TRUE(program->link());
    program->updateUniforms();

    // The lookups come before the next apply, so the state has to notice the relink when it is
    // asked and not just when it draws.
    EXPECT_EQ(nullptr, state->getUniformValue("u_gone"));
    UniformValue* kept = state->getUniformValue("u_kept");
    ASSERT_NE(nullptr, kept);
    // The value must point to the new Uniform record; the one from before the relink went with the
    // old tables.
    EXPECT_EQ(program->getUniform("u_kept"), kept->getUniform());
    // Lookup by location works with the new number, even if u_kept has moved.
    EXPECT_EQ(kept, state->getUniformValue(program->getUniformLocation("u_kept")));
    ASSERT_NE(nullptr, state->getUniformValue("u_new2"));
    // Three new uniforms and u_kept; u_gone no longer counts.
    EXPECT_EQ(4, state->getUniformCount());
    // Attribute settings survive the relink in the same way, matched by name.
    EXPECT_EQ(1u << GLProgram::VERTEX_ATTRIB_POSITION, state->getVertexAttribsFlags());

    g_calls.clear();
    state->apply(Mat4::IDENTITY);
    // A new GL program starts with zeroes, so these numbers can only come from the value the state
    // carried over and sent again.
    EXPECT_EQ((std::vector<GLfloat> {0.25f, 0.5f, 0.75f, 1}), uniformFloats(program, "u_kept", 4));
    // A uniform that nobody has set is zero in the state too, not a leftover from u_gone.
    EXPECT_EQ((std::vector<GLfloat> {0, 0, 0, 0}), uniformFloats(program, "u_new1", 4));
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // The vertex pointer set before the relink is still the one in use, without a second call to
    // set it.
    EXPECT_EQ(positions, pointer);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The uniform-colour program draws the state's colour before and after the
// built-in programs are rebuilt in place.
TEST_F(GLProgramStateTest, SharedStateDrawsBeforeAndAfterReloadingTheBuiltins)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(nullptr, state);
    GLProgram* program = state->getGLProgram();

    // Static for a stronger reason than before: this state is shared and can outlive the test in
    // the state cache, and it keeps the address.
    static const GLfloat quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::blendFunc(GL_ONE, GL_ZERO);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, GL_FLOAT, GL_FALSE, 0, (GLvoid*)quad);
    state->setUniformFloat("u_pointSize", 1);

    // Clears, stores the colour, applies and draws, then returns the pixel in the middle. The
    // clear keeps the result of an earlier draw from passing for a new one.
    auto drawWith = [&](const Vec4& colour) {
        clearScreen();
        state->setUniformVec4("u_color", colour);
        state->apply(Mat4::IDENTITY); // clip space: identity projection
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        return GLTestContext::readPixel(GLTestContext::kWidth / 2, GLTestContext::kHeight / 2);
    };

    EXPECT_EQ((GLProgramStatePixel {255, 0, 0, 255}), drawWith(Vec4(1, 0, 0, 1)));

    // Collected before the reload, because the program objects carry new names afterwards.
    std::vector<GLuint> oldNames;
    for (const char* key : kBuiltinProgramKeys)
        if (GLProgram* builtin = cache->getGLProgram(key))
            oldNames.push_back(builtin->getProgram());
    const uint32_t links = program->getLinkCount();
    cache->reloadDefaultGLPrograms();
    // One more link shows that this program was rebuilt inside the same object, so the state can
    // go on using it.
    EXPECT_EQ(links + 1, program->getLinkCount());
    // This context was not lost: delete what the reload forgot.
    for (GLuint name : oldNames)
        GL::deleteProgram(name);

    // The state cache still finds the same state, since the program object it belongs to did not
    // change.
    EXPECT_EQ(state, GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR));
    EXPECT_EQ(program, state->getGLProgram());
    // The state's value refers to the record of the rebuilt program, so the next colour goes to
    // the right location.
    EXPECT_EQ(program->getUniform("u_color"), state->getUniformValue("u_color")->getUniform());

    // The same colour again reaches the new program (its cache was emptied),
    // then a new one.
    EXPECT_EQ((GLProgramStatePixel {255, 0, 0, 255}), drawWith(Vec4(1, 0, 0, 1)));
    // A second colour shows that the state still accepts and uploads changes after the reload, not
    // just the value it had stored.
    EXPECT_EQ((GLProgramStatePixel {0, 255, 0, 255}), drawWith(Vec4(0, 1, 0, 1)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace
