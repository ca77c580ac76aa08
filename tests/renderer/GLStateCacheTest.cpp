// The GL state cache: what reaches the GL is observed through the call
// table, whose state entries are swapped for recorders here.

#include "kite/renderer/ktGLStateCache.h"

#include "kite/base/Configuration.h"
#include "kite/director/Director.h"
#include "kite/renderer/GLCalls.h"
#include "tests/support/GLTestContext.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kite;

namespace {

using GLStateCacheCallLog = std::vector<std::string>;

GLStateCacheCallLog gLStateCacheG_calls;

void record(const char* format, unsigned a, unsigned b = 0)
{
    char text[64];
    snprintf(text, sizeof(text), format, a, b);
    gLStateCacheG_calls.push_back(text);
}

void GL_APIENTRY recUseProgram(GLuint p) { record("useProgram %u", p); }
void GL_APIENTRY recDeleteProgram(GLuint p) { record("deleteProgram %u", p); }
void GL_APIENTRY recEnable(GLenum cap) { record("enable 0x%X", cap); }
void GL_APIENTRY recDisable(GLenum cap) { record("disable 0x%X", cap); }
void GL_APIENTRY recBlendFunc(GLenum s, GLenum d) { record("blendFunc 0x%X 0x%X", s, d); }
void GL_APIENTRY recActiveTexture(GLenum unit) { record("activeTexture %u", unit - GL_TEXTURE0); }
void GL_APIENTRY recBindTexture(GLenum target, GLuint t) { record("bindTexture 0x%X %u", target, t); }
void GL_APIENTRY recDeleteTextures(GLsizei n, const GLuint* t) { record("deleteTextures %u %u", unsigned(n), t[0]); }
void GL_APIENTRY recEnableAttrib(GLuint i) { record("enableAttrib %u", i); }
void GL_APIENTRY recDisableAttrib(GLuint i) { record("disableAttrib %u", i); }
void GL_APIENTRY recBindVAO(GLuint vao) { record("bindVAO %u", vao); }

const unsigned kBlend = GL_BLEND;

std::string hex(const char* prefix, unsigned a)
{
    char text[64];
    snprintf(text, sizeof(text), "%s 0x%X", prefix, a);
    return text;
}

std::string bind2D(unsigned texture)
{
    char text[64];
    snprintf(text, sizeof(text), "bindTexture 0x%X %u", unsigned(GL_TEXTURE_2D), texture);
    return text;
}

class GLStateCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        ktGL.useProgram = recUseProgram;
        ktGL.deleteProgram = recDeleteProgram;
        ktGL.enable = recEnable;
        ktGL.disable = recDisable;
        ktGL.blendFunc = recBlendFunc;
        ktGL.activeTexture = recActiveTexture;
        ktGL.bindTexture = recBindTexture;
        ktGL.deleteTextures = recDeleteTextures;
        ktGL.enableVertexAttribArray = recEnableAttrib;
        ktGL.disableVertexAttribArray = recDisableAttrib;
        ktGL.bindVertexArrayOES = recBindVAO;
        // Start from known attribute and unit state: the arrays all off
        // (as the cache believes after invalidation) and unit 0 active.
        GL::enableVertexAttribs(0);
        GL::bindTexture2DN(0, 0);
        gLStateCacheG_calls.clear();
    }

    void TearDown() override
    {
        ktGL = realGLCalls();
        // The GL never saw the recorded calls: make the cache forget them.
        GL::invalidateStateCache();
    }

    GLStateCacheCallLog take()
    {
        GLStateCacheCallLog calls;
        calls.swap(gLStateCacheG_calls);
        return calls;
    }
};

TEST_F(GLStateCacheTest, UseProgramSkipsTheCurrentOneAndForgetsItWhenDeleted)
{
    GL::useProgram(3);
    GL::useProgram(3);
    GL::useProgram(4);
    EXPECT_EQ((GLStateCacheCallLog {"useProgram 3", "useProgram 4"}), take());

    // Deleting another program keeps 4 current; deleting 4 forgets it.
    GL::deleteProgram(3);
    GL::useProgram(4);
    GL::deleteProgram(4);
    GL::useProgram(4);
    EXPECT_EQ((GLStateCacheCallLog {"deleteProgram 3", "deleteProgram 4", "useProgram 4"}), take());
}

TEST_F(GLStateCacheTest, BlendFuncSwitchesBlendingByPair)
{
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_EQ((GLStateCacheCallLog {hex("disable", kBlend)}), take());

    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    char pair[64];
    snprintf(pair, sizeof(pair), "blendFunc 0x%X 0x%X", unsigned(GL_SRC_ALPHA), unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ((GLStateCacheCallLog {hex("enable", kBlend), pair}), take());

    // Only one half of the pair changes: still a change.
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    snprintf(pair, sizeof(pair), "blendFunc 0x%X 0x%X", unsigned(GL_ONE), unsigned(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ((GLStateCacheCallLog {hex("enable", kBlend), pair}), take());
}

TEST_F(GLStateCacheTest, TextureBindingsAreCachedPerUnit)
{
    GL::bindTexture2DN(1, 7);
    GL::bindTexture2DN(1, 7);
    EXPECT_EQ((GLStateCacheCallLog {"activeTexture 1", bind2D(7)}), take());

    // Unit 0 does not hold 7 yet: switch back and bind.
    GL::bindTexture2DN(0, 7);
    GL::bindTexture2D(7);
    EXPECT_EQ((GLStateCacheCallLog {"activeTexture 0", bind2D(7)}), take());

    // A cube map shares the unit's slot with 2D textures.
    GL::bindTextureN(0, 9, GL_TEXTURE_CUBE_MAP);
    GL::bindTextureN(0, 9, GL_TEXTURE_CUBE_MAP);
    GL::bindTexture2D(9);
    char cube[64];
    snprintf(cube, sizeof(cube), "bindTexture 0x%X 9", unsigned(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ((GLStateCacheCallLog {cube}), take());
}

TEST_F(GLStateCacheTest, DeletedTextureIsBoundAgain)
{
    GL::bindTexture2DN(2, 5);
    GL::bindTexture2DN(3, 5);
    GL::bindTexture2DN(4, 6);
    take();

    GL::deleteTexture(5);
    EXPECT_EQ((GLStateCacheCallLog {"deleteTextures 1 5"}), take());

    // A new texture that the GL gives the same name: bound again on every
    // unit that held the old one; the unit holding another texture keeps it.
    GL::bindTexture2DN(3, 5);
    GL::bindTexture2DN(2, 5);
    GL::bindTexture2DN(4, 6);
    EXPECT_EQ((GLStateCacheCallLog {"activeTexture 3", bind2D(5), "activeTexture 2", bind2D(5)}), take());
}

TEST_F(GLStateCacheTest, UnitsPastTheCacheAreAlwaysBound)
{
    GL::bindTexture2DN(GL::MAX_TEXTURE_UNITS + 4, 8);
    GL::bindTexture2DN(GL::MAX_TEXTURE_UNITS + 4, 8);
    EXPECT_EQ((GLStateCacheCallLog {"activeTexture 20", bind2D(8), bind2D(8)}), take());
}

TEST_F(GLStateCacheTest, VertexAttribsSwitchOnlyTheBitsThatDiffer)
{
    GL::enableVertexAttribs(0b110);
    EXPECT_EQ((GLStateCacheCallLog {"enableAttrib 1", "enableAttrib 2"}), take());

    GL::enableVertexAttribs(0b011);
    EXPECT_EQ((GLStateCacheCallLog {"enableAttrib 0", "disableAttrib 2"}), take());

    GL::enableVertexAttribs(0b011);
    EXPECT_TRUE(take().empty());

    // The highest cached array.
    GL::enableVertexAttribs(0b011 | (1u << 15));
    GL::enableVertexAttribs(0);
    EXPECT_EQ((GLStateCacheCallLog {"enableAttrib 15", "disableAttrib 0", "disableAttrib 1", "disableAttrib 15"}), take());
}

TEST_F(GLStateCacheTest, VertexArrayObjectsAreCachedAndUnboundBeforeAttribs)
{
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());

    GL::bindVAO(5);
    GL::bindVAO(5);
    EXPECT_EQ((GLStateCacheCallLog {"bindVAO 5"}), take());

    // Attribute arrays belong to the default vertex array.
    GL::enableVertexAttribs(0b1);
    GL::enableVertexAttribs(0b1);
    EXPECT_EQ((GLStateCacheCallLog {"bindVAO 0", "enableAttrib 0"}), take());
}

TEST_F(GLStateCacheTest, BindVAODoesNothingWithoutVertexArraySupport)
{
    // Gathered without a current context, the configuration reports no
    // vertex array objects.
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_NE(nullptr, GLTestContext::get());
    ASSERT_FALSE(Configuration::getInstance()->supportsShareableVAO());

    GL::bindVAO(5);
    GL::enableVertexAttribs(0b1);
    EXPECT_EQ((GLStateCacheCallLog {"enableAttrib 0"}), take());

    Configuration::getInstance()->gatherGPUInfo();
    EXPECT_TRUE(Configuration::getInstance()->supportsShareableVAO());
}

TEST_F(GLStateCacheTest, InvalidateForgetsEverythingButTheActiveUnit)
{
    GL::useProgram(3);
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::bindTexture2DN(2, 7);
    GL::bindVAO(4);
    GL::enableVertexAttribs(0b101);
    take();

    Director* director = Director::getInstance();
    Mat4 translation;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &translation);
    director->pushMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW, translation);
    director->loadMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION, translation);

    GL::invalidateStateCache();
    EXPECT_TRUE(take().empty()) << "invalidation makes no GL call";
    EXPECT_EQ(0, memcmp(Mat4::IDENTITY.m, director->getMatrix(MATRIX_STACK_TYPE::STACK_MODELVIEW).m, sizeof(Mat4::m)));
    EXPECT_EQ(0, memcmp(Mat4::IDENTITY.m, director->getMatrix(MATRIX_STACK_TYPE::STACK_PROJECTION).m, sizeof(Mat4::m)));

    GL::useProgram(3);
    GL::blendFunc(GL_ONE, GL_ZERO);
    // Unit 2 is still the active one: no unit switch.
    GL::bindTexture2DN(2, 7);
    GL::bindVAO(4);
    // The mask is taken as all off, so the arrays are enabled again.
    GL::enableVertexAttribs(0b101);
    EXPECT_EQ((GLStateCacheCallLog {"useProgram 3", hex("disable", kBlend), bind2D(7), "bindVAO 4", "bindVAO 0",
                                    "enableAttrib 0", "enableAttrib 2"}),
              take());
}

// What a call past the cache changed is forgotten part by part: the next
// request of that part reaches the GL, the others stay cached.
TEST_F(GLStateCacheTest, ForgottenPartsReachTheGLAgain)
{
    GL::useProgram(3);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::bindTexture2DN(0, 5);
    GL::bindTexture2DN(1, 6);
    take();

    GL::forgetProgram();
    GL::useProgram(3);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ((GLStateCacheCallLog {"useProgram 3"}), take());

    GL::forgetBlending();
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::useProgram(3);
    EXPECT_EQ((GLStateCacheCallLog {hex("enable", kBlend), "blendFunc 0x302 0x303"}), take());

    // Unit 1 is the active one: only its texture is forgotten.
    GL::forgetTextureBinding();
    GL::bindTexture2DN(0, 5);
    GL::bindTexture2DN(1, 6);
    EXPECT_EQ((GLStateCacheCallLog {bind2D(6)}), take());

    // With the active unit unknown, every unit's texture is forgotten, and
    // each bind switches the unit first.
    GL::forgetActiveTextureUnit();
    GL::forgetTextureBinding();
    GL::bindTexture2DN(1, 6);
    GL::bindTexture2DN(0, 5);
    EXPECT_EQ((GLStateCacheCallLog {"activeTexture 1", bind2D(6), "activeTexture 0", bind2D(5)}), take());

    // A unit past the cache keeps no texture: nothing cached is forgotten.
    GL::bindTexture2DN(GL::MAX_TEXTURE_UNITS + 4, 8);
    take();
    GL::forgetTextureBinding();
    GL::bindTexture2DN(0, 5);
    EXPECT_TRUE(take().empty());
}

TEST_F(GLStateCacheTest, RealCallsLeaveTheGLInTheCachedState)
{
    ktGL = realGLCalls();
    GL::invalidateStateCache();

    GLuint textures[2];
    glGenTextures(2, textures);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GL::bindTexture2DN(1, textures[0]);
    GL::bindTexture2DN(0, textures[1]);
    GL::enableVertexAttribs(0b11);

    GLint value = 0;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(GL_SRC_ALPHA, value);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(GL_TEXTURE0, value);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLint(textures[1]), value);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(GL_TRUE, value);

    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GL::enableVertexAttribs(0);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &value);
    EXPECT_EQ(GL_FALSE, value);

    GL::deleteTexture(textures[0]);
    GL::deleteTexture(textures[1]);
    EXPECT_FALSE(glIsTexture(textures[0]));
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace
