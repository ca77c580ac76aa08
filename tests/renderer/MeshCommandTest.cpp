// Mesh commands on the headless context: init and the transparency rules,
// the material id, GL render state applied and restored only where it
// differs (alone and across a batch), real indexed draws with and without
// vertex array objects, the skinning palette callback, and the light
// uniforms (per-kind arrays with normals, ambient-tinted colour without).

#include "kite/renderer/MeshCommand.h"

#include "kite/2d/Node.h"
#include "kite/2d/Scene.h"
#include "kite/3d/Light.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/math/Mat4.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "tests/renderer/GLBufferCallLog.h"
#include "kite/renderer/GLCalls.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/GLProgramState.h"
#include "kite/renderer/Renderer.h"
#include "kite/renderer/UniformValue.h"
#include "kite/renderer/ktGLStateCache.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kite;
using kite::test::GLBufferCallLog;
using kite::test::GLBufferCallRecording;

namespace {

using MeshCommandPixel = std::array<uint8_t, 4>;
using Floats = std::vector<GLfloat>;

// Reaches the command's protected parts.
class MeshProbe : public MeshCommand
{
public:
    using MeshCommand::_cullFace;
    using MeshCommand::_cullFaceEnabled;
    using MeshCommand::_depthTestEnabled;
    using MeshCommand::_depthWriteEnabled;
    using MeshCommand::_vao;
    using MeshCommand::applyRenderState;
    using MeshCommand::restoreRenderState;
    using MeshCommand::setLightUniforms;
};

// The configuration has no setters for these; tests switch the fields.
struct MeshCommandConfigurationAccess : Configuration
{
    // The pointer to member is named through the derived struct, which lets the protected field be
    // reached, yet its type belongs to Configuration, so it applies to the plain singleton without
    // a cast. The value stays in that singleton after the test, and so TearDown gathers the GPU
    // info again.
    static void setSupportsShareableVAO(bool supported)
    {
        Configuration::getInstance()->*(&MeshCommandConfigurationAccess::_supportsShareableVAO) = supported;
    }
    // The limits are given in the order directional, point, spot, the same order as _savedLimits,
    // which TearDown passes back here. They say how many entries of each light array a mesh may
    // fill, so they must not exceed the two entries per array that kLitVert declares.
    static void setLightLimits(int dir, int point, int spot)
    {
        Configuration* conf = Configuration::getInstance();
        conf->*(&MeshCommandConfigurationAccess::_maxDirLightInShader) = dir;
        conf->*(&MeshCommandConfigurationAccess::_maxPointLightInShader) = point;
        conf->*(&MeshCommandConfigurationAccess::_maxSpotLightInShader) = spot;
    }
};

// Makes a scene the Director's running one for a scope, without a frame
// (the scene's own onEnter is the test's business).
struct MeshCommandDirectorAccess : Director
{
    // Returns a reference to the Director's own field, so that RunningScene can both read the old
    // pointer and write a new one through it. No scene callback runs and no reference count
    // changes on such a write.
    static Scene*& runningScene() { return Director::getInstance()->*(&MeshCommandDirectorAccess::_runningScene); }
};

// Swaps the Director's running scene for the length of a block and puts the earlier pointer back
// when the block ends, also when a failed assertion leaves it early. It holds plain pointers, so
// the scene has to outlive the block.
struct RunningScene
{
    explicit RunningScene(Scene* scene)
        : _previous(MeshCommandDirectorAccess::runningScene())
    {
        MeshCommandDirectorAccess::runningScene() = scene;
    }
    ~RunningScene() { MeshCommandDirectorAccess::runningScene() = _previous; }
    Scene* _previous;
};

// ---- counted GL entries ----------------------------------------------------------------------------

struct Counts
{
    std::vector<std::string> caps; // "enable 0xB44" / "disable 0xB71"
    int genVAO = 0;
    int deleteVAO = 0;
    std::vector<GLsizei> uniform4fvCounts;
};
// Shared by all the counting hooks below. SetUp replaces it with a fresh value for each test; a
// test that checks several steps clears the part it needs in between, so that each expectation
// covers one step.
Counts g_counts;

// Logs the call and then forwards it, so the state really changes and glIsEnabled can confirm what
// the log claims. The log alone shows redundant calls: enabling something already on leaves no
// trace in GL state but adds an entry here. The text has no leading zeros, so GL_CULL_FACE
// (0x0B44) reads "enable 0xB44".
void GL_APIENTRY meshCommandCountEnable(GLenum cap)
{
    char text[32];
    snprintf(text, sizeof(text), "enable 0x%X", cap);
    g_counts.caps.push_back(text);
    realGLCalls().enable(cap);
}
void GL_APIENTRY meshCommandCountDisable(GLenum cap)
{
    char text[32];
    snprintf(text, sizeof(text), "disable 0x%X", cap);
    g_counts.caps.push_back(text);
    realGLCalls().disable(cap);
}
// Counts calls, not objects, whatever n is. The call is forwarded because the draw tests go on to
// use the array object it returns.
void GL_APIENTRY countGenVAO(GLsizei n, GLuint* arrays)
{
    ++g_counts.genVAO;
    realGLCalls().genVertexArraysOES(n, arrays);
}
void GL_APIENTRY countDeleteVAO(GLsizei n, const GLuint* arrays)
{
    ++g_counts.deleteVAO;
    realGLCalls().deleteVertexArraysOES(n, arrays);
}
// Keeps the count argument, which is a number of vec4 elements and not of floats: a palette of
// three rows is logged as 3, not 12.
void GL_APIENTRY countUniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    g_counts.uniform4fvCounts.push_back(count);
    realGLCalls().uniform4fv(location, count, values);
}

// ---- programs --------------------------------------------------------------------------------------

// A flat colour from "u_color"; the palette rows shift the position so the
// linker keeps them (all zero unless a test sets them).
const char kFlatVert[] = R"(
attribute vec4 a_position;
uniform vec4 u_matrixPalette[3];
void main()
{
    vec3 shift = u_matrixPalette[0].xyz + u_matrixPalette[1].xyz + u_matrixPalette[2].xyz;
    gl_Position = KT_MVPMatrix * a_position + vec4(shift, 0.0);
}
)";

const char kFlatFrag[] = R"(
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
)";

// Every light uniform, two entries per array, all in use.
const char kLitVert[] = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
uniform vec3 u_DirLightSourceColor[2];
uniform vec3 u_DirLightSourceDirection[2];
uniform vec3 u_PointLightSourceColor[2];
uniform vec3 u_PointLightSourcePosition[2];
uniform float u_PointLightSourceRangeInverse[2];
uniform vec3 u_SpotLightSourceColor[2];
uniform vec3 u_SpotLightSourcePosition[2];
uniform vec3 u_SpotLightSourceDirection[2];
uniform float u_SpotLightSourceInnerAngleCos[2];
uniform float u_SpotLightSourceOuterAngleCos[2];
uniform float u_SpotLightSourceRangeInverse[2];
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
varying vec4 v_color;
void main()
{
    vec3 sum = u_AmbientLightSourceColor + a_normal;
    for (int i = 0; i < 2; ++i)
    {
        sum += u_DirLightSourceColor[i] + u_DirLightSourceDirection[i] + u_PointLightSourceColor[i]
            + u_PointLightSourcePosition[i] + u_SpotLightSourceColor[i] + u_SpotLightSourcePosition[i]
            + u_SpotLightSourceDirection[i]
            + vec3(u_PointLightSourceRangeInverse[i] + u_SpotLightSourceInnerAngleCos[i]
                   + u_SpotLightSourceOuterAngleCos[i] + u_SpotLightSourceRangeInverse[i]);
    }
    v_color = u_color * vec4(sum, 1.0);
    gl_Position = KT_MVPMatrix * a_position;
}
)";

const char kLitFrag[] = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// The light arrays with three floats per entry. Names here must match kLitVert, since
// fillWithNines and the checks walk this list and uniform() fails on a name the linked program
// does not have. The ambient colour is left out because it is a single vec3, not an array.
const char* const kVec3Arrays[] = {
    "u_DirLightSourceColor",
    "u_DirLightSourceDirection",
    "u_PointLightSourceColor",
    "u_PointLightSourcePosition",
    "u_SpotLightSourceColor",
    "u_SpotLightSourcePosition",
    "u_SpotLightSourceDirection",
};
// The light arrays with one float per entry, kept apart because they need a different setter and a
// component count of 1 when they are read back.
const char* const kFloatArrays[] = {
    "u_PointLightSourceRangeInverse",
    "u_SpotLightSourceInnerAngleCos",
    "u_SpotLightSourceOuterAngleCos",
    "u_SpotLightSourceRangeInverse",
};

::testing::AssertionResult floatsNear(const Floats& actual, const Floats& expected, float tolerance = 1e-5f)
{
    // Lists of different length fail before any element is read, so the loop can index both. The
    // comparison is written as "<=", so a NaN on either side counts as a mismatch. On failure both
    // lists are printed whole, not just the first value that differs.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i)
        same = std::fabs(actual[i] - expected[i]) <= tolerance;
    if (same)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "got";
    for (GLfloat f : actual)
        failure << ' ' << f;
    failure << ", expected";
    for (GLfloat f : expected)
        failure << ' ' << f;
    return failure;
}

// ---- fixture ------------------------------------------------------------------------------------------

class MeshCommandTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the limits are saved before a test can change them,
        // and the counts are emptied before the hooks go in, so nothing from the setup of an
        // earlier test is counted.
        GLTestFixture::SetUp();
        Configuration* conf = Configuration::getInstance();
        _savedLimits = {conf->getMaxSupportDirLightInShader(), conf->getMaxSupportPointLightInShader(),
                        conf->getMaxSupportSpotLightInShader()};
        g_counts = Counts();
        ktGL.enable = meshCommandCountEnable;
        ktGL.disable = meshCommandCountDisable;
        ktGL.genVertexArraysOES = countGenVAO;
        ktGL.deleteVertexArraysOES = countDeleteVAO;
        ktGL.uniform4fv = countUniform4fv;
        // The draw tests read single pixels at fixed places, so clip space must be mapped onto the
        // whole surface and not onto a viewport left by earlier work.
        glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    }

    void TearDown() override
    {
        // Balances the onEnter made in runningScene(). It happens while _pool still exists,
        // because the members of the fixture are destroyed only after TearDown has returned.
        for (Scene* scene : _scenes)
            scene->onExit();
        MeshCommandConfigurationAccess::setLightLimits(_savedLimits[0], _savedLimits[1], _savedLimits[2]);
        // Reading the GPU again restores the real vertex array support.
        Configuration::getInstance()->gatherGPUInfo();
        // Back to GL's initial values for the state mesh commands touch. Some tests end with it
        // changed on purpose, for instance front-face culling and depth testing left on by a
        // batch's second mesh.
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        // The array object is unbound before the buffers because the element buffer binding
        // belongs to whichever array object is bound; in the other order the zero would be written
        // into that object. The buffers are then deleted with nothing bound to them.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (!_buffers.empty())
            glDeleteBuffers(static_cast<GLsizei>(_buffers.size()), _buffers.data());
        GLTestFixture::TearDown();
        // Placed after the base TearDown, so an error still pending from the test body or from the
        // cleanup fails the test that caused it and does not surface in a later one.
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }

    // The null check here is not fatal, so a program that did not build comes back as null, and
    // callers assert on the result before they use it.
    GLProgram* program(const char* vert, const char* frag)
    {
        GLProgram* p = GLProgram::createWithByteArrays(vert, frag);
        EXPECT_NE(nullptr, p);
        if (p)
            p->updateUniforms();
        return p;
    }

    // A state of its own with the position (and the normal) pointers set.
    static GLProgramState* stateFor(GLProgram* glProgram, bool withNormals)
    {
        GLProgramState* state = GLProgramState::create(glProgram);
        // Positions alone take 3 floats, 12 bytes per vertex. With normals the two are
        // interleaved: 6 floats, 24 bytes, and the normal starts 12 bytes in. The pointers passed
        // below are therefore byte offsets into a bound vertex buffer, not addresses.
        const GLsizei stride = withNormals ? 6 * sizeof(GLfloat) : 3 * sizeof(GLfloat);
        EXPECT_NE(nullptr, state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, stride, nullptr));
        if (withNormals) {
            EXPECT_NE(nullptr, state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<GLvoid*>(3 * sizeof(GLfloat))));
        }
        return state;
    }

    // The left half of the clip square as two triangles, positions only.
    void makeQuadBuffers(GLuint* vertexBuffer, GLuint* indexBuffer)
    {
        // Four corners, x from -1 to 0 and y from -1 to 1. The triangles 0-1-2 and 0-2-3 both run
        // counter-clockwise, which is front-facing by GL's default, so culling back faces keeps
        // them. A shift of 1 in x moves the quad exactly onto the right half.
        const GLfloat positions[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
        const GLushort indices[] = {0, 1, 2, 0, 2, 3};
        GLuint buffers[2] = {0, 0};
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
        // Both targets are left unbound, so that a binding found after a draw must come from the
        // command under test. The names go into _buffers, and TearDown deletes them; tests do not
        // own them.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        _buffers.insert(_buffers.end(), buffers, buffers + 2);
        *vertexBuffer = buffers[0];
        *indexBuffer = buffers[1];
    }

    // Creates and enters a scene and records it for the onExit in TearDown. The Director does not
    // learn of it: a test that wants draws to see its lights also needs a RunningScene.
    Scene* runningScene()
    {
        Scene* scene = Scene::create();
        scene->onEnter();
        _scenes.push_back(scene);
        return scene;
    }

    static Floats uniform(GLProgram* glProgram, const std::string& name, size_t count)
    {
        // Starts at -1, a value the tests do not expect, so a query that writes nothing cannot
        // pass for a real result. count must cover all components of the uniform (3 for a vec3, 4
        // for a vec4), since GL writes that many floats into the buffer.
        Floats values(count, -1.0f);
        const GLint location = glGetUniformLocation(glProgram->getProgram(), name.c_str());
        EXPECT_GE(location, 0) << name;
        glGetUniformfv(glProgram->getProgram(), location, values.data());
        return values;
    }

    // Both entries of a light array, concatenated.
    static Floats array(GLProgram* glProgram, const std::string& name, size_t components)
    {
        // glGetUniformfv returns one array element per call, so each entry is asked for by its own
        // name. A vec3 array gives six floats, entry 0 first; a float array gives two.
        Floats all = uniform(glProgram, name + "[0]", components);
        const Floats second = uniform(glProgram, name + "[1]", components);
        all.insert(all.end(), second.begin(), second.end());
        return all;
    }

    // Every light uniform set to 9 through the program's cache, so that a
    // value the mesh sends (zeros included) shows and one it skips stays 9.
    static void fillWithNines(GLProgram* glProgram)
    {
        // Uniform calls act on the program in use, so it has to be made current first. The same
        // six nines serve both loops: two vec3 entries read all six floats, two float entries read
        // the first two.
        glProgram->use();
        const GLfloat nines[6] = {9, 9, 9, 9, 9, 9};
        for (const char* name : kVec3Arrays)
            glProgram->setUniformLocationWith3fv(glProgram->getUniformLocation(name), nines, 2);
        for (const char* name : kFloatArrays)
            glProgram->setUniformLocationWith1fv(glProgram->getUniformLocation(name), nines, 2);
        glProgram->setUniformLocationWith3f(glProgram->getUniformLocation("u_AmbientLightSourceColor"), 9, 9, 9);
    }

    static bool isOn(GLenum cap) { return glIsEnabled(cap) != GL_FALSE; }
    static GLint integer(GLenum name)
    {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    static bool depthMask()
    {
        GLboolean value = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &value);
        return value != GL_FALSE;
    }

    // Declared first, so it is destroyed last among the fixture's members and after TearDown. The
    // vectors below hold raw pointers and GL names and release nothing by themselves.
    AutoreleasePool _pool {"MeshCommandTest"};
    std::vector<Scene*> _scenes;
    std::vector<GLuint> _buffers;
    std::array<int, 3> _savedLimits {};
};

// ---- init, transparency, material id --------------------------------------------------------------------

TEST_F(MeshCommandTest, InitIsAlways3DAndDefaultsHold)
{
    // A fresh command reports itself transparent but does not skip batching; the next test shows
    // setTransparent bringing the two in line. The defaults are read before any init, so they come
    // from the constructor.
    MeshProbe command;
    EXPECT_EQ(RenderCommand::Type::Mesh, command.getType());
    EXPECT_EQ(0u, command.getMaterialID());
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_FALSE(command._depthWriteEnabled);
    EXPECT_EQ(GLenum(GL_BACK), command._cullFace);

    // Run once with no flags and once with the 3D flag. Both must give a 3D command, so the flag
    // passed in cannot turn a mesh into a 2D one. The command is reused, which also makes the
    // second init run on an already initialised object.
    for (uint32_t flags : {0u, uint32_t(Node::VISIT_RENDER_AS_3D)}) {
        command.init(4.5f, 0, nullptr, BlendFunc::DISABLE, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY,
                     flags);
        EXPECT_TRUE(command.is3D()) << flags;
        EXPECT_FLOAT_EQ(4.5f, command.getGlobalOrder());
        EXPECT_EQ(0.0f, command.getDepth()); // no camera visits
    }
}

TEST_F(MeshCommandTest, TransparencyDecidesBatchingAndDepthWrites)
{
    struct Case
    {
        const char* name;
        int forced; // -1: setDepthWriteEnabled not called
        bool transparent;
        bool depthWrite;
    };
    // A forced depth-write setting counts only for transparent meshes. An opaque one writes depth
    // in all three rows, even when writes were forced off; a transparent one writes only when they
    // were forced on. Batching is skipped exactly when the mesh is transparent.
    const Case cases[] = {
        {"transparent, not forced", -1, true, false},
        {"opaque, not forced", -1, false, true},
        {"transparent, forced on", 1, true, true},
        {"transparent, forced off", 0, true, false},
        {"opaque, forced off", 0, false, true},
        {"opaque, forced on", 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshProbe command;
        // The forced value is set before setTransparent, so the later call has to combine the two.
        // With "opaque, forced off" it must override the earlier false and end with depth writes
        // on.
        if (c.forced >= 0)
            command.setDepthWriteEnabled(c.forced == 1);
        command.setTransparent(c.transparent);
        EXPECT_EQ(c.transparent, command.isTransparent());
        EXPECT_EQ(c.transparent, command.isSkipBatching());
        EXPECT_EQ(c.depthWrite, command._depthWriteEnabled);
    }
}

TEST_F(MeshCommandTest, MaterialIdTakesEveryKeyPart)
{
    // Two distinct addresses to stand for two program states. The key takes a void pointer, so no
    // real state is needed.
    int stateA = 0, stateB = 0;
    struct Key
    {
        GLuint texture;
        void* state;
        GLuint vbo;
        GLuint ibo;
        BlendFunc blend;
    };
    const Key base {3, &stateA, 7, 8, BlendFunc::ALPHA_PREMULTIPLIED};
    // Builds a new command for each key, so equal ids for equal keys show that the id depends on
    // the key alone and not on the object or on earlier calls.
    auto idOf = [](const Key& key) {
        MeshCommand command;
        command.genMaterialID(key.texture, key.state, key.vbo, key.ibo, key.blend);
        return command.getMaterialID();
    };
    const uint32_t baseId = idOf(base);
    EXPECT_NE(0u, baseId);
    EXPECT_EQ(baseId, idOf(base));

    // Each variant changes one part of the base key and is compared with the base, not with the
    // other variants. The buffer cases reuse the base's own numbers: the base has vertex buffer 7
    // and index buffer 8, variant 2 has 8 and 8, variant 3 has 7 and 7.
    std::vector<Key> variants(6, base);
    variants[0].texture = 4;
    variants[1].state = &stateB;
    variants[2].vbo = 8;
    variants[3].ibo = 7;
    variants[4].blend = BlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    variants[5].blend = BlendFunc {GL_ONE, GL_ONE};
    for (size_t i = 0; i < variants.size(); ++i)
        EXPECT_NE(baseId, idOf(variants[i])) << "variant " << i;
}

// ---- render state --------------------------------------------------------------------------------------

TEST_F(MeshCommandTest, RenderStateChangesOnlyWhatDiffersAndPutsItBack)
{
    // The starting state is spelled out because the test depends on the difference to it: culling
    // off, culling mode back, depth test on, depth writes on. The command below differs in all but
    // the depth test.
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    MeshProbe command;
    command.setCullFaceEnabled(true);
    command.setCullFace(GL_FRONT);
    command.setDepthTestEnabled(true); // as GL has it
    command.setDepthWriteEnabled(false);

    command.applyRenderState();
    // The depth test is already on, so an "enable 0xB71" here would be a needless call. The
    // culling mode and the depth mask do not pass through the counted entries, so they are checked
    // by asking GL.
    EXPECT_EQ((std::vector<std::string> {"enable 0xB44"}), g_counts.caps); // GL_CULL_FACE only
    EXPECT_TRUE(isOn(GL_CULL_FACE));
    EXPECT_EQ(GL_FRONT, integer(GL_CULL_FACE_MODE));
    EXPECT_TRUE(isOn(GL_DEPTH_TEST));
    EXPECT_FALSE(depthMask());

    g_counts.caps.clear();
    command.restoreRenderState();
    EXPECT_EQ((std::vector<std::string> {"disable 0xB44"}), g_counts.caps);
    EXPECT_FALSE(isOn(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, integer(GL_CULL_FACE_MODE));
    EXPECT_TRUE(isOn(GL_DEPTH_TEST));
    EXPECT_TRUE(depthMask());

    // Matching GL exactly: nothing to do either way.
    g_counts.caps.clear();
    // This command sets nothing for culling: its defaults, off and back, are what the first
    // command has just put back. Both calls are made before the check, so the empty log covers
    // applying as well as restoring.
    MeshProbe same;
    same.setDepthTestEnabled(true);
    same.setDepthWriteEnabled(true);
    same.applyRenderState();
    same.restoreRenderState();
    EXPECT_TRUE(g_counts.caps.empty());
}

// ---- drawing ---------------------------------------------------------------------------------------------

class MeshCommandDrawTest : public MeshCommandTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        // Asked before the next line overrides the answer with the test parameter. A failure here
        // is fatal, and gtest then skips the test body, so the members below are not used while
        // still null.
        ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO()) << "the test GL has vertex arrays";
        MeshCommandConfigurationAccess::setSupportsShareableVAO(GetParam());
        _program = program(kFlatVert, kFlatFrag);
        ASSERT_NE(nullptr, _program);
        _state = stateFor(_program, false);
        makeQuadBuffers(&_vbo, &_ibo);
        // Opaque black is the background the tests compare against: a half that no mesh covered
        // reads 0, 0, 0, 255.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void initMesh(MeshProbe& command, const Vec4& colour, float shiftX)
    {
        // Element 12 is the x translation of a column-major matrix. The quad spans x from -1 to 0,
        // so a shift of 0 draws it on the left half and a shift of 1 on the right half.
        Mat4 mv;
        mv.m[12] = shiftX;
        command.init(0, 0, _state, BlendFunc::DISABLE, _vbo, _ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, mv,
                     Node::VISIT_RENDER_AS_3D);
        // Built from the same parts as the init above, so two meshes set up here get equal ids,
        // which is what lets them share a batch. Colour and transform are not part of the key and
        // may differ.
        command.genMaterialID(0, _state, _vbo, _ibo, BlendFunc::DISABLE);
        command.setDisplayColor(colour);
    }

    static MeshCommandPixel left() { return GLTestContext::readPixel(64, 128); }
    static MeshCommandPixel right() { return GLTestContext::readPixel(192, 128); }

    GLProgram* _program = nullptr;
    GLProgramState* _state = nullptr;
    GLuint _vbo = 0;
    GLuint _ibo = 0;
};

TEST_P(MeshCommandDrawTest, ABatchDrawsEachMeshWithItsOwnColourAndTransform)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    // The renderer's counters are running totals, so the test keeps the values from before and
    // checks the growth.
    const int64_t batchesBefore = renderer->getDrawCallCount();
    const int64_t verticesBefore = renderer->getDrawnVertexCount();

    MeshProbe red, green;
    initMesh(red, Vec4(1, 0, 0, 1), 0.0f);
    initMesh(green, Vec4(0, 1, 0, 1), 1.0f); // moved onto the right half
    ASSERT_EQ(red.getMaterialID(), green.getMaterialID());
    {
        GLBufferCallRecording recording;
        // The first mesh opens and closes the batch, and the others only draw in between. The
        // expected log entries are mode, index count, index type and offset: GL_TRIANGLES is 0x4,
        // six indices, GL_UNSIGNED_SHORT is 0x1403, offset 0.
        red.preBatchDraw();
        red.batchDraw();
        green.batchDraw();
        red.postBatchDraw();
        EXPECT_EQ((std::vector<std::string> {"drawElements 0x4 6 0x1403 0", "drawElements 0x4 6 0x1403 0"}),
                  GLBufferCallLog::matching("draw"));
    }
    EXPECT_EQ((MeshCommandPixel {255, 0, 0, 255}), left());
    EXPECT_EQ((MeshCommandPixel {0, 255, 0, 255}), right());
    // Batching saves state setup, not draws: two meshes still make two draw calls. The vertex
    // counter grows by the index count, 2 times 6, and not by the four corners of each quad.
    EXPECT_EQ(batchesBefore + 2, renderer->getDrawCallCount());
    EXPECT_EQ(verticesBefore + 12, renderer->getDrawnVertexCount());

    // With vertex arrays the opener built one and keeps it; the batch leaves
    // nothing bound.
    EXPECT_EQ(GetParam(), red._vao != 0);
    // The second mesh never opened a batch, so it has no array object in either variant, even
    // though it was drawn from the first mesh's one.
    EXPECT_EQ(0u, green._vao);
    EXPECT_EQ(GetParam() ? 1 : 0, g_counts.genVAO);
    EXPECT_EQ(0, integer(GL_VERTEX_ARRAY_BINDING_OES));
    EXPECT_EQ(0, integer(GL_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0, integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));

    // The next batch reuses the array object.
    red.setDisplayColor(Vec4(0, 0, 1, 1));
    red.preBatchDraw();
    red.batchDraw();
    red.postBatchDraw();
    EXPECT_EQ((MeshCommandPixel {0, 0, 255, 255}), left());
    EXPECT_EQ(GetParam() ? 1 : 0, g_counts.genVAO);

    // Released twice on purpose: the first call deletes the object and zeroes the name, and the
    // second must find nothing to delete. The total is then one delete with array objects and none
    // without.
    red.releaseVAO();
    EXPECT_EQ(0u, red._vao);
    red.releaseVAO();
    EXPECT_EQ(GetParam() ? 1 : 0, g_counts.deleteVAO);
}

TEST_P(MeshCommandDrawTest, ExecuteDrawsAloneWithoutAnArrayObject)
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    const int64_t batchesBefore = renderer->getDrawCallCount();

    MeshProbe command;
    initMesh(command, Vec4(1, 1, 0, 1), 1.0f);
    command.setTransparent(true);
    // A mesh drawn alone sets up and cleans up its own bindings. Even in the variant where array
    // objects are supported it builds none, so there is nothing to release afterwards.
    command.execute();
    EXPECT_EQ((MeshCommandPixel {0, 0, 0, 255}), left());
    EXPECT_EQ((MeshCommandPixel {255, 255, 0, 255}), right());
    EXPECT_EQ(batchesBefore + 1, renderer->getDrawCallCount());
    EXPECT_EQ(0u, command._vao);
    EXPECT_EQ(0, g_counts.genVAO);
    EXPECT_EQ(0, integer(GL_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0, integer(GL_ELEMENT_ARRAY_BUFFER_BINDING));
}

TEST_P(MeshCommandDrawTest, ArrayObjectGoesWithTheCommand)
{
    {
        MeshProbe command;
        initMesh(command, Vec4(1, 0, 0, 1), 0.0f);
        // Opening a batch is enough to build the array object; no draw is needed. The delete count
        // is read after the block, once the command's destructor has run.
        command.preBatchDraw();
        command.postBatchDraw();
        EXPECT_EQ(GetParam(), command._vao != 0);
    }
    EXPECT_EQ(GetParam() ? 1 : 0, g_counts.deleteVAO);
}

// The attribute arrays enabled when a mesh draws; the draw itself is left
// out, since a stale array may point at anything.
std::vector<GLuint> g_meshCommandArraysAtDraw;
// Looks at the first eight attribute indices, the number every OpenGL ES 2.0 implementation
// supports at least, so each query is valid. The list is rewritten on each draw and holds the last
// one.
void GL_APIENTRY meshCommandRecordArrays(GLenum, GLsizei, GLenum, const void*)
{
    g_meshCommandArraysAtDraw.clear();
    for (GLuint index = 0; index < 8; ++index) {
        GLint enabled = GL_FALSE;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (enabled)
            g_meshCommandArraysAtDraw.push_back(index);
    }
}

TEST_P(MeshCommandDrawTest, AMeshReadsNoArrayItDidNotSet)
{
    // An earlier draw left its position and colour arrays enabled on memory
    // of its own; this mesh's position pointer was refused (a type GL has
    // not), so the mesh sets no array, and none may stay on for its draw.
    static const GLfloat earlier[64] = {};
    // The argument is a bit mask with one bit per attribute index. The two pointers set below
    // refer to client memory, which is static so that its address stays good while the arrays are
    // enabled.
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, earlier);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, earlier);
    GLProgramState* refused = GLProgramState::create(_program);
    EXPECT_EQ(nullptr,
              refused->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, 0, GL_FALSE, 12, nullptr));
    EXPECT_EQ(0u, refused->getVertexAttribsFlags());
    ktGL.drawElements = meshCommandRecordArrays;

    MeshProbe command;
    command.init(0, 0, refused, BlendFunc::DISABLE, _vbo, _ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4(),
                 Node::VISIT_RENDER_AS_3D);
    // 99 is an index the hook cannot record. If the draw never reaches the hook the value stays
    // and the comparison with an empty list fails, so an empty result means that a draw took place
    // with every array off.
    g_meshCommandArraysAtDraw = {99};
    command.preBatchDraw();
    command.batchDraw();
    command.postBatchDraw();
    EXPECT_EQ(std::vector<GLuint>(), g_meshCommandArraysAtDraw) << "batched";

    // The batched draw has switched the arrays off, so they are enabled again to give the path
    // through execute() the same leftovers to deal with.
    GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    g_meshCommandArraysAtDraw = {99};
    command.execute();
    EXPECT_EQ(std::vector<GLuint>(), g_meshCommandArraysAtDraw) << "alone";
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Draws read the running scene's lights; without normals only its ambient
// light counts.
TEST_P(MeshCommandDrawTest, DrawsTakeTheRunningScenesLights)
{
    Scene* scene = runningScene();
    MeshProbe first, second;
    initMesh(first, Vec4(1, 1, 1, 1), 0.0f);
    initMesh(second, Vec4(1, 1, 1, 0.5f), 1.0f);
    // Clears first, so each check sees one pass. The first mesh opens and closes the batch, yet
    // the second must still get its own tint: its alpha of 0.5 reads back as 128.
    auto drawBoth = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        first.preBatchDraw();
        first.batchDraw();
        second.batchDraw();
        first.postBatchDraw();
    };

    {
        RunningScene running(scene); // no lights yet: the display colour as it is
        drawBoth();
        EXPECT_EQ((MeshCommandPixel {255, 255, 255, 255}), left());
        EXPECT_EQ((MeshCommandPixel {255, 255, 255, 128}), right());

        // White times the ambient colour gives 255, 128, 0 on both halves, with each mesh's alpha
        // unchanged. The directional light adds nothing, since these meshes have no normals.
        scene->addChild(AmbientLight::create(Color3B(255, 128, 0)));
        scene->addChild(DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE));
        drawBoth();
        EXPECT_EQ((MeshCommandPixel {255, 128, 0, 255}), left());
        EXPECT_EQ((MeshCommandPixel {255, 128, 0, 128}), right());

        glClear(GL_COLOR_BUFFER_BIT);
        // A scene without lights leaves the colour alone, but a scene whose lights are all masked
        // out does not: the ambient sum is then zero and the mesh turns black, with its alpha
        // kept.
        first.setLightMask(0x2); // the lights have flag 1
        first.execute();
        EXPECT_EQ((MeshCommandPixel {0, 0, 0, 255}), left());
    }

    // No running scene: lights are not looked at.
    drawBoth();
    // The first mesh still carries the mask that made it black inside the block. It is white again
    // because, without a running scene, neither the mask nor the lights are consulted.
    EXPECT_EQ((MeshCommandPixel {255, 255, 255, 255}), left());
}

// Runs each draw test twice, with and without array object support, and gives the two runs
// readable name suffixes.
INSTANTIATE_TEST_SUITE_P(VertexArrays, MeshCommandDrawTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithVAO" : "WithoutVAO"; });

// The first mesh of a batch restores at its end only what it changed itself;
// what a later mesh of the batch changed stays.
TEST_F(MeshCommandTest, BatchEndRestoresOnlyWhatTheOpenerChanged)
{
    GLProgram* flat = program(kFlatVert, kFlatFrag);
    ASSERT_NE(nullptr, flat);
    GLProgramState* state = stateFor(flat, false);
    GLuint vbo = 0, ibo = 0;
    makeQuadBuffers(&vbo, &ibo);

    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);

    MeshProbe first, second;
    // Being opaque, both meshes want depth writes on, which GL already has, so the mask is not
    // changed. Both also want culling on: the first mesh makes that change, and the second finds
    // it done.
    for (MeshProbe* command : {&first, &second}) {
        command->init(0, 0, state, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY,
                      Node::VISIT_RENDER_AS_3D);
        command->setTransparent(false);
        command->setCullFaceEnabled(true);
    }
    second.setCullFace(GL_FRONT);
    second.setDepthTestEnabled(true);

    first.preBatchDraw();
    first.batchDraw();
    EXPECT_TRUE(isOn(GL_CULL_FACE));
    EXPECT_EQ(GL_BACK, integer(GL_CULL_FACE_MODE));
    second.batchDraw();
    EXPECT_EQ(GL_FRONT, integer(GL_CULL_FACE_MODE));
    EXPECT_TRUE(isOn(GL_DEPTH_TEST));

    // Each command remembers what it changed itself. The opener turned culling on and turns it off
    // again; the culling mode and the depth test were changed by the second mesh, whose own
    // restore is not called in a batch.
    first.postBatchDraw();
    EXPECT_FALSE(isOn(GL_CULL_FACE)); // the opener's change, undone
    EXPECT_EQ(GL_FRONT, integer(GL_CULL_FACE_MODE)); // the second mesh's, kept
    EXPECT_TRUE(isOn(GL_DEPTH_TEST));
    EXPECT_TRUE(depthMask());
}

// ---- matrix palette -----------------------------------------------------------------------------------------

TEST_F(MeshCommandTest, PaletteCallbackOnlyWithRowsAndACount)
{
    GLProgram* flat = program(kFlatVert, kFlatFrag);
    ASSERT_NE(nullptr, flat);
    GLuint vbo = 0, ibo = 0;
    makeQuadBuffers(&vbo, &ibo);
    const Vec4 rows[3] = {Vec4(0.5f, 0, 0, 1), Vec4(0, 0.25f, 0, 2), Vec4(0, 0, 0.125f, 3)};

    struct Case
    {
        const char* name;
        const Vec4* palette;
        int size;
        bool callback;
    };
    const Case cases[] = {
        {"rows and size", rows, 3, true},
        {"size 0", rows, 0, false},
        {"no rows", nullptr, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, and the program state is made anew as well, so neither an upload
        // nor a callback from the first case can show up in the ones that expect none.
        g_counts.uniform4fvCounts.clear();
        GLProgramState* state = stateFor(flat, false);
        MeshProbe command;
        command.init(0, 0, state, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY,
                     0);
        command.setMatrixPalette(c.palette);
        command.setMatrixPaletteSize(c.size);
        command.execute();

        UniformValue* value = state->getUniformValue("u_matrixPalette");
        ASSERT_NE(nullptr, value);
        // Both rows and a size above zero are needed. If either is missing, the uniform is left
        // without a callback, so the draw never reads a null pointer or uploads an empty array.
        EXPECT_EQ(c.callback, value->isCallback());
        if (c.callback) {
            // One upload of three vec4 rows, so the size is counted in rows. The last two rows are
            // read back from GL to show that the whole array arrived and not just its first entry.
            EXPECT_EQ((std::vector<GLsizei> {3}), g_counts.uniform4fvCounts);
            EXPECT_TRUE(floatsNear(uniform(flat, "u_matrixPalette[1]", 4), Floats {0, 0.25f, 0, 2}));
            EXPECT_TRUE(floatsNear(uniform(flat, "u_matrixPalette[2]", 4), Floats {0, 0, 0.125f, 3}));
        }
    }
}

// ---- lights ----------------------------------------------------------------------------------------------------

class MeshCommandLightTest : public MeshCommandTest
{
protected:
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        _lit = program(kLitVert, kLitFrag);
        ASSERT_NE(nullptr, _lit);
        _scene = runningScene();
    }

    // Sends the scene's lights for a mesh of the lit program.
    void send(bool withNormals, unsigned int lightMask, const Vec4& displayColour = Vec4(1, 1, 1, 1))
    {
        // The normal attribute in this state is what selects the path: with it the light arrays
        // are sent, without it just the tinted "u_color". No buffers are given because nothing is
        // drawn; the uniforms are read back from the program instead.
        GLProgramState* state = stateFor(_lit, withNormals);
        MeshProbe command;
        command.init(0, 0, state, BlendFunc::DISABLE, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
        command.setDisplayColor(displayColour);
        command.setLightMask(lightMask);
        // Needed before setLightUniforms, since uniform uploads go to the program in use. The
        // lights are passed in the scene's order, which decides which of them get the entries when
        // there are more than the limit.
        _lit->use();
        std::vector<MeshLight> lights;
        for (const BaseLight* light : _scene->getLights())
            lights.push_back(light->getMeshLight());
        command.setLightUniforms(lights);
    }

    // Returns the light so that callers can chain a setter or keep the pointer. Without a parent
    // the light goes directly under the scene; with one it takes on that node's rotation and
    // position.
    template <class L>
    L* add(L* light, Node* parent = nullptr)
    {
        (parent ? parent : _scene)->addChild(light);
        return light;
    }

    GLProgram* _lit = nullptr;
    Scene* _scene = nullptr;
};

TEST_F(MeshCommandLightTest, WithNormalsEachKindFillsItsArrays)
{
    MeshCommandConfigurationAccess::setLightLimits(2, 2, 2);
    Node* turned = Node::create();
    turned->setRotation3D(Vec3(0, 90, 0)); // -Z turns to -X
    _scene->addChild(turned);
    Node* moved = Node::create();
    moved->setPosition3D(Vec3(10, 0, 0));
    _scene->addChild(moved);

    // The direction arrives with unit length and in world space: (0, 0, -3) under the turned node
    // becomes (-1, 0, 0). The colour is scaled by the intensity, so full red at 0.5 is sent as
    // 0.5, 0, 0.
    auto* dir = add(DirectionLight::create(Vec3(0, 0, -3), Color3B(255, 0, 0)), turned);
    dir->setIntensity(0.5f);
    add(DirectionLight::create(Vec3(1, 0, 0), Color3B::WHITE))->setEnabled(false);
    add(DirectionLight::create(Vec3(0, 1, 0), Color3B::WHITE))->setLightFlag(2); // outside the mask
    // The parent's offset is added to the position: x is 1 + 10 = 11. An intensity of 2 takes
    // green to 2.0, with no clamping to 1. The range is sent as its inverse, 1 / 4 = 0.25.
    auto* point = add(PointLight::create(Vec3(1, 2, 3), Color3B(0, 255, 0), 4.0f), moved);
    point->setIntensity(2.0f);
    auto* spot = add(SpotLight::create(Vec3(0, -1, 0), Vec3(0, 5, 0), Color3B(0, 0, 255), 0.2f, 0.4f, 10.0f));
    spot->setLightFlag(4);
    add(AmbientLight::create(Color3B(51, 102, 255)));
    add(AmbientLight::create(Color3B(51, 0, 0)))->setIntensity(0.5f);

    fillWithNines(_lit);
    // Mask 0x5 has bits 1 and 4, so the spot light with flag 4 is taken and the directional light
    // with flag 2 is not. With the disabled one also dropped, a single directional light remains
    // for two entries.
    send(true, 0x5);

    // The second entry reads zero and not nine: entries within the limit that have no light are
    // overwritten, so light data from an earlier mesh does not linger in the program.
    EXPECT_TRUE(floatsNear(array(_lit, "u_DirLightSourceColor", 3), Floats {0.5f, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_DirLightSourceDirection", 3), Floats {-1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_PointLightSourceColor", 3), Floats {0, 2, 0, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_PointLightSourcePosition", 3), Floats {11, 2, 3, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_PointLightSourceRangeInverse", 1), Floats {0.25f, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourceColor", 3), Floats {0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourcePosition", 3), Floats {0, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourceDirection", 3), Floats {0, -1, 0, 0, 0, 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourceInnerAngleCos", 1), Floats {std::cos(0.2f), 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourceOuterAngleCos", 1), Floats {std::cos(0.4f), 0}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_SpotLightSourceRangeInverse", 1), Floats {0.1f, 0}));
    // Ambient lights are summed into one colour, each scaled by its intensity. Red is 51/255 = 0.2
    // plus half of another 0.2, so 0.3; green is 102/255 = 0.4; blue is 1.
    EXPECT_TRUE(floatsNear(uniform(_lit, "u_AmbientLightSourceColor", 3), Floats {0.3f, 0.4f, 1.0f}));
}

TEST_F(MeshCommandLightTest, LightsPastTheLimitAreIgnoredAndKindsWithoutRoomAreNotSent)
{
    // Room for one directional light and for no point or spot lights. The four directional lights
    // have reds of 0.2, 0.4, 0.6 and 0.8, so the value that arrives tells which light was chosen.
    MeshCommandConfigurationAccess::setLightLimits(1, 0, 0);
    const Vec3 directions[] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(-1, 0, 0)};
    for (int i = 0; i < 4; ++i)
        add(DirectionLight::create(directions[i], Color3B(static_cast<uint8_t>(51 * (i + 1)), 0, 0)));
    add(PointLight::create(Vec3(1, 1, 1), Color3B::WHITE, 2.0f));
    add(SpotLight::create(Vec3(0, 0, -1), Vec3(), Color3B::WHITE, 0.1f, 0.2f, 2.0f));

    fillWithNines(_lit);
    send(true, 0xFFFFFFFFu);

    // One entry sent: the first light in scene order; the second entry keeps
    // what it had.
    EXPECT_TRUE(floatsNear(array(_lit, "u_DirLightSourceColor", 3), Floats {0.2f, 0, 0, 9, 9, 9}));
    EXPECT_TRUE(floatsNear(array(_lit, "u_DirLightSourceDirection", 3), Floats {1, 0, 0, 9, 9, 9}));
    // With a limit of 0 nothing is uploaded for the kind, not even zeros, so the nines survive.
    // The ambient colour has no limit and is sent regardless; without an ambient light in the
    // scene it is zero.
    for (const char* name : {"u_PointLightSourceColor", "u_PointLightSourcePosition", "u_SpotLightSourceColor",
                             "u_SpotLightSourcePosition", "u_SpotLightSourceDirection"})
        EXPECT_TRUE(floatsNear(array(_lit, name, 3), Floats(6, 9.0f))) << name;
    for (const char* name : kFloatArrays)
        EXPECT_TRUE(floatsNear(array(_lit, name, 1), Floats(2, 9.0f))) << name;
    EXPECT_TRUE(floatsNear(uniform(_lit, "u_AmbientLightSourceColor", 3), Floats {0, 0, 0}));
}

TEST_F(MeshCommandLightTest, LightMaskZeroIgnoresEveryLight)
{
    MeshCommandConfigurationAccess::setLightLimits(2, 2, 2);
    add(DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE));
    add(PointLight::create(Vec3(1, 1, 1), Color3B::WHITE, 2.0f));
    add(SpotLight::create(Vec3(0, 0, -1), Vec3(), Color3B::WHITE, 0.1f, 0.2f, 2.0f));
    add(AmbientLight::create(Color3B::WHITE));

    fillWithNines(_lit);
    // The limits leave room here, so the arrays are sent, but no light's flag matches an empty
    // mask. All entries therefore become zero, unlike a limit of 0, which would leave the nines in
    // place.
    send(true, 0);
    for (const char* name : kVec3Arrays)
        EXPECT_TRUE(floatsNear(array(_lit, name, 3), Floats(6, 0.0f))) << name;
    for (const char* name : kFloatArrays)
        EXPECT_TRUE(floatsNear(array(_lit, name, 1), Floats(2, 0.0f))) << name;
    EXPECT_TRUE(floatsNear(uniform(_lit, "u_AmbientLightSourceColor", 3), Floats {0, 0, 0}));

    // On the path without normals the same empty mask gives a zero ambient sum, which blackens the
    // colour and leaves the alpha at 0.75.
    send(false, 0, Vec4(0.5f, 0.5f, 0.5f, 0.75f));
    EXPECT_TRUE(floatsNear(uniform(_lit, "u_color", 4), Floats {0, 0, 0, 0.75f}));
}

// Without normals only ambient light in use tints "u_color"; the alpha is the
// display colour's.
TEST_F(MeshCommandLightTest, WithoutNormalsAmbientLightTintsTheColour)
{
    add(AmbientLight::create(Color3B(255, 128, 0))); // flag 1
    auto* half = add(AmbientLight::create(Color3B(0, 0, 255)));
    half->setIntensity(0.5f);
    half->setLightFlag(2);
    add(AmbientLight::create(Color3B(255, 255, 255)))->setEnabled(false);
    add(DirectionLight::create(Vec3(0, 0, -1), Color3B::WHITE))->setLightFlag(8);
    add(PointLight::create(Vec3(), Color3B::WHITE, 1.0f))->setLightFlag(1);

    const Vec4 display(0.5f, 1.0f, 1.0f, 0.8f);
    struct Case
    {
        unsigned int mask;
        Floats colour;
    };
    // The tint is the sum of matching ambient lights times the display colour. For all bits the
    // sum is (1, 128/255, 0.5), and times (0.5, 1, 1) it gives (0.5, 128/255, 0.5). Mask 1 loses
    // the half-strength blue and mask 2 keeps nothing else. The disabled white light adds nothing
    // even when every bit is set.
    const Case cases[] = {
        {0xFFFFFFFFu, {0.5f, 128 / 255.0f, 0.5f, 0.8f}},
        {1, {0.5f, 128 / 255.0f, 0, 0.8f}},
        {2, {0, 0, 0.5f, 0.8f}},
        {8, {0, 0, 0, 0.8f}}, // lights in use, none ambient
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        send(false, c.mask, display);
        EXPECT_TRUE(floatsNear(uniform(_lit, "u_color", 4), c.colour));
    }
}

} // namespace
