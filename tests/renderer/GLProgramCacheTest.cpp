// The program cache and the built-in programs: every key compiles and links
// on the headless context, the programs expose what drawing code relies on,
// and two of them draw.

#include "kite/renderer/GLProgramCache.h"

#include "kite/base/AutoreleasePool.h"
#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/platform/GLCallStream.h"
#include "kite/platform/linux/EGLSurfaceContext.h"
#include "tests/renderer/BuiltinProgramKeys.h"
#include "kite/renderer/GLProgram.h"
#include "kite/renderer/ktGLStateCache.h"
#include "kite/renderer/ktShaders.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace kite;

namespace {

using GLProgramCachePixel = std::array<uint8_t, 4>;

// Every built-in key with its type number.
const char* const kBuiltinKeys[27] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DParticleTexture",
    "Shader3DParticleColor",
    "Shader3DSkybox",
    "Shader3DTerrain",
};

// Fixture of the cache tests. Tests that only look things up use the shared cache from
// getInstance(); those that add, replace or reload programs make a cache of their own with new, so
// the shared programs are not disturbed.
class GLProgramCacheTest : public GLTestFixture
{
protected:
    // Asks the GL itself for the link status instead of relying on what the program object
    // remembers.
    static bool linked(GLProgram* program)
    {
        GLint status = GL_FALSE;
        // Name 0 means nothing was built. Querying it would raise a GL error and upset the
        // glGetError checks at the end of the tests, so status simply stays GL_FALSE.
        if (program->getProgram())
            glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &status);
        return status == GL_TRUE;
    }

    // Holds objects autoreleased during a test body. As a member of the derived class it is
    // destroyed before the GLTestFixture base is.
    AutoreleasePool _pool {"GLProgramCacheTest"};
};

// Walks the key table through the shared cache and collects the GL names on the way, to prove
// afterwards that no two keys ended up with the same GL program.
TEST_F(GLProgramCacheTest, EveryBuiltinProgramCompilesAndLinks)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_EQ(cache, GLProgramCache::getInstance());

    std::vector<GLuint> names;
    for (const char* key : kBuiltinKeys) {
        // Adds the key to the message of any failure inside the loop body, which would otherwise
        // not tell which of the 27 programs broke.
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        // ASSERT leaves the test here, since the lines below dereference the program.
        ASSERT_NE(nullptr, program);
        EXPECT_TRUE(linked(program));
        // Every built-in draws with the position attribute at location 0.
        VertexAttrib* position = program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_POSITION);
        ASSERT_NE(nullptr, position);
        EXPECT_EQ(0u, position->index);
        names.push_back(program->getProgram());
    }
    // std::unique drops only neighbouring duplicates, so the names have to be sorted first. With
    // 27 different names it removes nothing and returns end(); one shared name would make it
    // return an earlier position.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.end(), std::unique(names.begin(), names.end())) << "one GL program per key";
    // An unknown key gives null instead of some default program, so callers have to check the
    // result.
    EXPECT_EQ(nullptr, cache->getGLProgram("ShaderNoSuchThing"));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Compares the literal key table above with the table of constants in programtest, row by row. The
// order matters as much as the spelling, because a row's index is also its type number, 0 to 26.
TEST_F(GLProgramCacheTest, KeysAreTheNamedConstants)
{
    for (int i = 0; i < 27; ++i)
        EXPECT_STREQ(kBuiltinKeys[i], programtest::kBuiltinProgramKeys[i]);
}

// Looks up the names that drawing code depends on. GLSL linkers may drop a uniform or attribute
// that the shader does not use, so a hit also shows that the name is still in use after linking.
TEST_F(GLProgramCacheTest, BuiltinsExposeTheUniformsAndAttributesDrawingCodeUses)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    // A row lists what must be present, not everything the program has; an empty list means that
    // kind is not checked for that key.
    struct Expect
    {
        const char* key;
        std::vector<const char*> uniforms; // user uniforms, by bare name
        std::vector<const char*> builtins; // KT_ uniforms in use
        std::vector<const char*> attributes;
    };
    // Names are case sensitive: ShaderPositionLengthTextureColor has a_texcoord with a small c,
    // while the sprite programs have a_texCoord. Changing one to match the other breaks the
    // lookup.
    const Expect expects[] = {
        {"ShaderPositionTextureColor", {}, {"KT_MVPMatrix", "KT_Texture0"}, {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionTextureColor_noMVP", {}, {"KT_PMatrix", "KT_Texture0"}, {"a_position", "a_texCoord", "a_color"}},
        {"ShaderPositionTextureColorAlphaTest", {}, {"KT_MVPMatrix", "KT_alpha_value"}, {"a_position"}},
        {"ShaderPositionTextureColorAlphaTest_NoMV", {}, {"KT_PMatrix", "KT_alpha_value"}, {"a_position"}},
        {"ShaderPositionColorTexAsPointsize", {}, {"KT_MVPMatrix"}, {"a_position", "a_color", "a_texCoord"}},
        {"ShaderPosition_uColor", {"u_color", "u_pointSize"}, {"KT_MVPMatrix"}, {"a_position"}},
        {"ShaderPositionTexture_uColor", {"u_color"}, {"KT_Texture0"}, {"a_position", "a_texCoord"}},
        {"ShaderPositionLengthTextureColor", {}, {}, {"a_position", "a_texcoord", "a_color"}},
        {"ShaderLabelNormal", {"u_textColor"}, {}, {}},
        {"ShaderLabelOutline", {"u_textColor", "u_effectColor"}, {}, {}},
        {"ShaderLabelDFNormal", {"u_textColor"}, {}, {}},
        {"ShaderLabelDFGlow", {"u_textColor", "u_effectColor"}, {}, {}},
        {"Shader3DPosition", {"u_color"}, {"KT_MVPMatrix"}, {}},
        {"Shader3DSkinPositionTexture", {"u_color", "u_matrixPalette"}, {}, {"a_blendWeight", "a_blendIndex", "a_texCoord"}},
        {"Shader3DPositionNormal",
         {"u_color", "u_DirLightSourceColor", "u_DirLightSourceDirection", "u_PointLightSourceColor",
          "u_PointLightSourcePosition", "u_PointLightSourceRangeInverse", "u_SpotLightSourceColor",
          "u_SpotLightSourcePosition", "u_SpotLightSourceDirection", "u_SpotLightSourceInnerAngleCos",
          "u_SpotLightSourceOuterAngleCos", "u_SpotLightSourceRangeInverse", "u_AmbientLightSourceColor"},
         {"KT_MVMatrix", "KT_PMatrix", "KT_NormalMatrix"},
         {"a_normal"}},
        {"Shader3DSkinPositionNormalTexture", {"u_matrixPalette", "u_AmbientLightSourceColor"}, {"KT_Texture0"}, {"a_normal", "a_blendWeight"}},
        {"Shader3DParticleColor", {"u_color"}, {"KT_PMatrix"}, {"a_color"}},
        {"Shader3DSkybox", {"u_Env", "u_color"}, {"KT_MVPMatrix", "KT_NormalMatrix"}, {}},
        {"Shader3DTerrain",
         {"u_has_alpha", "u_alphaMap", "u_texture0", "u_texture1", "u_texture2", "u_texture3", "u_detailSize"},
         {},
         {"a_normal", "a_texCoord"}},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.key);
        GLProgram* program = cache->getGLProgram(e.key);
        ASSERT_NE(nullptr, program);
        for (const char* name : e.uniforms)
            EXPECT_NE(nullptr, program->getUniform(name)) << name;
        // KT_ names are looked up by location, not through getUniform as the user uniforms are.
        // The GL reports -1 for a uniform that is not active, hence the comparison with -1.
        for (const char* name : e.builtins)
            EXPECT_NE(-1, program->getUniformLocation(name)) << name;
        for (const char* name : e.attributes)
            EXPECT_NE(nullptr, program->getVertexAttrib(name)) << name;
    }

    // 60 joints of three rows each.
    Uniform* palette = cache->getGLProgram("Shader3DSkinPositionTexture")->getUniform("u_matrixPalette");
    // The size of an array uniform is its number of elements: 60 joints times 3 vec4 rows gives
    // 180. Code that uploads a palette has to stay within that.
    EXPECT_EQ(180, palette->size);
    EXPECT_EQ(GLenum(GL_FLOAT_VEC4), palette->type);
    // A cube sampler needs a cube map texture on its unit, so the type is checked as well as the
    // name.
    EXPECT_EQ(GLenum(GL_SAMPLER_CUBE), cache->getGLProgram("Shader3DSkybox")->getUniform("u_Env")->type);
    // Size 4 means an array of four elements, found under its bare name without an index.
    EXPECT_EQ(4, cache->getGLProgram("Shader3DTerrain")->getUniform("u_detailSize")->size);
}

// Uses EXPECT_EQ, not EXPECT_STREQ: for C strings the address is what counts, so two separate
// copies of the same shader text would fail. An edit to one of these sources changes the shader of
// the other name too.
TEST_F(GLProgramCacheTest, SharedSourcesAreOneText)
{
    EXPECT_EQ(ktPositionColor_frag, ktPosition_uColor_frag);
    EXPECT_EQ(ktPositionTextureColor_vert, ktPositionTextureA8Color_vert);
    EXPECT_EQ(ktPositionTextureColor_vert, ktLabel_vert);
    EXPECT_EQ(ktPositionTextureColor_frag, ktPositionTextureColor_noMVP_frag);
    EXPECT_EQ(ktPositionTexture_vert, ktPositionTexture_uColor_vert);
}

TEST_F(GLProgramCacheTest, LightMacrosFollowTheConfiguration)
{
    // A local cache is enough here, as the macro text depends on the configuration and not on
    // stored programs.
    GLProgramCache cache;
    Configuration* configuration = Configuration::getInstance();
    // The comparison is exact, blanks included: a space stands before each newline and an empty
    // line separates the defines. With a directional limit of 1 the text starts with a newline,
    // then "#define MAX_DIRECTIONAL_LIGHT_NUM 1 ", then two newlines.
    const std::string expected = "\n#define MAX_DIRECTIONAL_LIGHT_NUM " + std::to_string(configuration->getMaxSupportDirLightInShader())
        + " \n\n#define MAX_POINT_LIGHT_NUM " + std::to_string(configuration->getMaxSupportPointLightInShader())
        + " \n\n#define MAX_SPOT_LIGHT_NUM " + std::to_string(configuration->getMaxSupportSpotLightInShader()) + " \n";
    EXPECT_EQ(expected, cache.getShaderMacrosForLight());
}

// Follows the reference counts through add, repeated add, replace, clear and destruction. An
// object made with new starts at 1, held by the test, so a count of 2 means that the cache holds
// one reference as well.
TEST_F(GLProgramCacheTest, AddGLProgramRetainsOnceAndReplaces)
{
    GLProgramCache* cache = new GLProgramCache(); // a cache of its own, empty
    GLProgram* first = new GLProgram();
    GLProgram* second = new GLProgram();

    cache->addGLProgram(first, "custom");
    EXPECT_EQ(2u, first->getReferenceCount());
    // Adding the program that is already stored under the key must leave the count at 2. A second
    // retain would leak, since the cache gives back one reference when the key is emptied.
    cache->addGLProgram(first, "custom");
    EXPECT_EQ(2u, first->getReferenceCount());
    EXPECT_EQ(first, cache->getGLProgram("custom"));

    // Replacing moves the cache's reference: first goes from 2 to 1 and second from 1 to 2.
    cache->addGLProgram(second, "custom");
    EXPECT_EQ(1u, first->getReferenceCount());
    EXPECT_EQ(2u, second->getReferenceCount());
    EXPECT_EQ(second, cache->getGLProgram("custom"));

    // A null program empties the key.
    cache->addGLProgram(nullptr, "custom");
    EXPECT_EQ(1u, second->getReferenceCount());
    EXPECT_EQ(nullptr, cache->getGLProgram("custom"));

    // Stored once more so that the cache still holds a program when it is destroyed: second goes
    // to 2 here and back to 1 after the release below.
    cache->addGLProgram(second, "kept");
    // The test owns the sole reference to this cache, so the release destroys it, and the cache
    // lets go of its programs in turn.
    cache->release();
    EXPECT_EQ(1u, second->getReferenceCount());
    // The cache's references are gone by now; these two releases end the objects.
    first->release();
    second->release();
}

// Stores an empty program under a built-in key before loading the defaults. The load must fill in
// the missing keys and leave that one alone, so a game can supply its own version of a built-in.
TEST_F(GLProgramCacheTest, LoadingDefaultsKeepsProgramsAlreadyStored)
{
    GLProgramCache* cache = new GLProgramCache();
    GLProgram* mine = new GLProgram();
    cache->addGLProgram(mine, "ShaderPositionColor");
    cache->loadDefaultGLPrograms();

    EXPECT_EQ(mine, cache->getGLProgram("ShaderPositionColor"));
    // Still name 0: the load neither swapped the object nor built a program into it.
    EXPECT_EQ(0u, mine->getProgram());
    for (const char* key : kBuiltinKeys)
        EXPECT_NE(nullptr, cache->getGLProgram(key)) << key;

    // An unknown type leaves a program untouched.
    GLProgram* untouched = new GLProgram();
    // Types run from 0 to 26, so 27 is one past the end and -1 one before the start.
    cache->loadDefaultGLProgram(untouched, 27);
    cache->loadDefaultGLProgram(untouched, -1);
    EXPECT_EQ(0u, untouched->getProgram());
    untouched->release();

    // Drops the cache's reference to mine; the next line drops the test's own.
    cache->release();
    mine->release();
}

// Callback for the GL call stream, which passes back the context given to start() as a plain
// pointer. The cast is right only if start() was given an EGLSurfaceContext.
bool takeProgramCacheContext(void* context)
{
    return static_cast<EGLSurfaceContext*>(context)->makeCurrent();
}

// Unbinds whatever context is current on the calling thread. The display is taken from that
// context, so the call has to be made on the thread that holds it.
bool releaseProgramCacheContext(void*)
{
    return eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

// With frames drawn on a GL thread, a game's first sprite builds the whole
// set: its names, statuses and locations cost one wait for the GL thread,
// not one a query, and a reload after a lost context the same.
TEST_F(GLProgramCacheTest, BuildingTheBuiltinsOnAGLThreadWaitsOnce)
{
    EGLSurfaceContext* context = GLTestContext::get();
    ASSERT_NE(nullptr, context);
    // An EGL context can be current on one thread at a time. This thread has to let go first, or
    // the GL thread could not make the context current.
    releaseProgramCacheContext(nullptr);
    ASSERT_TRUE(GLCallStream::start(takeProgramCacheContext, releaseProgramCacheContext, context));

    GLProgramCache* cache = new GLProgramCache();
    // The counter keeps running over the life of the stream, so the test compares differences and
    // not totals.
    uint64_t before = GLCallStream::waitedCalls();
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(1u, GLCallStream::waitedCalls() - before);

    // The old names are fetched before the second reading of the counter, so a wait caused by
    // fetching them is not charged to the reload.
    std::vector<GLuint> oldNames;
    for (const char* key : kBuiltinKeys)
        oldNames.push_back(cache->getGLProgram(key)->getProgram());
    before = GLCallStream::waitedCalls();
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(1u, GLCallStream::waitedCalls() - before);
    // The reload forgets the old GL programs without deleting them, which suits a lost context.
    // This context is alive, so the test deletes them itself.
    for (GLuint name : oldNames)
        GL::deleteProgram(name);

    for (const char* key : kBuiltinKeys) {
        SCOPED_TRACE(key);
        GLProgram* program = cache->getGLProgram(key);
        EXPECT_TRUE(linked(program));
        EXPECT_NE(nullptr, program->getVertexAttrib(GLProgram::ATTRIBUTE_NAME_POSITION));
    }
    // The cache goes, and the error state is read, while the stream is still running; the stream
    // is stopped after that.
    cache->release();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    GLCallStream::stop();
    // The shared test context has to be available again on this thread, because the other GL tests
    // call get() too.
    ASSERT_NE(nullptr, GLTestContext::get());
}

// Callers keep GLProgram pointers across a reload, so the objects must stay the same while the GL
// programs inside them are replaced. The vectors below are indexed like kBuiltinKeys and hold the
// state before the reload.
TEST_F(GLProgramCacheTest, ReloadRebuildsInsideTheSameObjects)
{
    GLProgramCache* cache = new GLProgramCache();
    cache->loadDefaultGLPrograms();

    std::vector<GLProgram*> before;
    std::vector<GLuint> oldNames;
    std::vector<uint32_t> oldLinks;
    for (const char* key : kBuiltinKeys) {
        GLProgram* program = cache->getGLProgram(key);
        before.push_back(program);
        oldNames.push_back(program->getProgram());
        oldLinks.push_back(program->getLinkCount());
    }
    GLProgram* colour = cache->getGLProgram("ShaderPosition_uColor");
    colour->use();
    const GLint colourLocation = colour->getUniformLocation("u_color");
    // Puts red into the program's value cache, so the check after the reload can tell whether that
    // cache was emptied.
    colour->setUniformLocationWith4f(colourLocation, 1, 0, 0, 1);

    // The old GL programs still exist while the new ones are made, so the GL cannot hand out an
    // old name again. Deleting them before this call could break the check that the names differ.
    cache->reloadDefaultGLPrograms();
    // This context was not lost: delete what the reload forgot.
    for (GLuint name : oldNames)
        GL::deleteProgram(name);

    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(kBuiltinKeys[i]);
        GLProgram* program = cache->getGLProgram(kBuiltinKeys[i]);
        EXPECT_EQ(before[i], program);
        EXPECT_NE(oldNames[i], program->getProgram());
        EXPECT_TRUE(linked(program));
        // The link count rises by exactly one per rebuild, which lets holders of a program notice
        // that it was linked again.
        EXPECT_EQ(oldLinks[i] + 1, program->getLinkCount());
    }

    // The value cache went with the old objects: the same colour is sent
    // to the new program.
    colour->use();
    // The location is asked for again, as locations may move when a program is linked.
    colour->setUniformLocationWith4f(colour->getUniformLocation("u_color"), 1, 0, 0, 1);
    // Starts at zero, so a read that wrote nothing would fail the comparisons with 1.
    GLfloat sent[4] = {};
    glGetUniformfv(colour->getProgram(), colour->getUniformLocation("u_color"), sent);
    EXPECT_EQ(1.0f, sent[0]);
    EXPECT_EQ(1.0f, sent[3]);

    cache->release();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Draws with one built-in program and reads the pixels back.
TEST_F(GLProgramCacheTest, PositionColorProgramDraws)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(nullptr, program);

    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Pixel coordinates through the projection; the left half moved right
    // by the model-view to check both reach the shader.
    Director* director = Director::getInstance();
    Mat4 projection;
    // Maps one unit to one pixel with the origin at the bottom left, so the positions below can be
    // written as pixel coordinates.
    Mat4::createOrthographicOffCenter(0, GLTestContext::kWidth, 0, GLTestContext::kHeight, -1, 1, &projection);
    // setUniformsForBuiltins is given only a model-view, so the projection has to be on the
    // director's stack before that call.
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(128, 0, 0, &modelView);

    // Triangle strip order: bottom left, bottom right, top left, top right. Both halves use these
    // corners; the second is shifted by the matrix alone.
    const GLfloat positions[] = {0, 0, 128, 0, 0, 256, 128, 256};
    // Bytes are passed as normalized, so 255 reaches the shader as 1.0.
    const GLubyte red[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // The first two corners are the bottom edge and the last two the top edge, giving a vertical
    // blend from green to blue.
    const GLubyte greenToBlue[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};

    program->use();
    // Source times one plus destination times zero: the pixels read back are the shader's output,
    // with nothing mixed in.
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::enableVertexAttribs((1 << GLProgram::VERTEX_ATTRIB_POSITION) | (1 << GLProgram::VERTEX_ATTRIB_COLOR));
    // With no buffer bound, the pointer arguments are addresses in client memory. With one bound
    // they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);

    // Left half: red, at the identity model-view.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, red);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Right half: green at the bottom, blue at the top.
    program->setUniformsForBuiltins(modelView);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, greenToBlue);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    EXPECT_EQ((GLProgramCachePixel {255, 0, 0, 255}), GLTestContext::readPixel(64, 128));
    EXPECT_EQ((GLProgramCachePixel {255, 0, 0, 255}), GLTestContext::readPixel(1, 254));
    // Row 1 has its centre 1.5 pixels up a blend 256 high: blue is about 1.5 / 256 * 255 = 1.5 and
    // green about 253.5, hence the limits of 5 and 250.
    const GLProgramCachePixel bottomRight = GLTestContext::readPixel(200, 1);
    EXPECT_EQ(0, bottomRight[0]);
    EXPECT_GT(bottomRight[1], 250);
    EXPECT_LT(bottomRight[2], 5);
    const GLProgramCachePixel topRight = GLTestContext::readPixel(200, 254);
    EXPECT_LT(topRight[1], 5);
    EXPECT_GT(topRight[2], 250);
    // At the centre of row 128 the blend is 128.5 / 256, so both colours come out near 128; the
    // tolerance of 3 leaves room for rounding.
    const GLProgramCachePixel middleRight = GLTestContext::readPixel(200, 128);
    EXPECT_NEAR(128, middleRight[1], 3);
    EXPECT_NEAR(128, middleRight[2], 3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// The sprite program: texel of unit 0 times the vertex colour.
TEST_F(GLProgramCacheTest, PositionTextureColorProgramModulatesTheTexture)
{
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(nullptr, program);

    // 2 x 1 texture: white on the left, yellow on the right.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    const GLubyte texels[] = {255, 255, 255, 255, 255, 255, 0, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter wants mipmaps, which this texture lacks, and it would sample as
    // black. GL_NEAREST also keeps the two texels from mixing.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Full screen in clip space, colour half-grey-blue.
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat uvs[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLubyte colour[] = {128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255, 255};

    program->use();
    // Identity model-view: the quad fills the screen as long as the projection on the director's
    // stack is identity as well.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    GL::blendFunc(GL_ONE, GL_ZERO);
    // The mask has one bit per attribute location; 0b111 turns on locations 0, 1 and 2 for the
    // three pointers below.
    GL::enableVertexAttribs(0b111);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // White times (128, 128, 255) leaves the vertex colour unchanged.
    const GLProgramCachePixel left = GLTestContext::readPixel(60, 128);
    EXPECT_NEAR(128, left[0], 2);
    EXPECT_NEAR(128, left[1], 2);
    EXPECT_EQ(255, left[2]);
    const GLProgramCachePixel right = GLTestContext::readPixel(200, 128);
    EXPECT_NEAR(128, right[0], 2);
    EXPECT_NEAR(128, right[1], 2);
    // Yellow has no blue, so 255 * 0 gives 0, while red and green stay at 128. A program that
    // ignored the texture would give 255 here.
    EXPECT_EQ(0, right[2]);

    GL::deleteTexture(texture);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace
