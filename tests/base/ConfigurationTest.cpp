/*
 * Checks the Configuration singleton when newly created, after gatherGPUInfo has run with a GL
 * context current, and after it has run with none. The fixture destroys the singleton around each
 * test, so values gathered by one test cannot reach the next. Many facts are read by two routes, a
 * typed accessor and a string key passed to getValue, and the two must agree. Tests that gather
 * call GLTestContext::get() first because it makes the context current, and the test that unbinds
 * the context has to call it again before it ends.
 */
#include "kite/base/Configuration.h"
#include "kite/base/ktUtils.h"
#include "tests/support/GLTestContext.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <string>

using kite::Configuration;
using kite::GLTestContext;
using kite::Value;

namespace {

// Each test starts from a fresh singleton and leaves none behind.
class ConfigurationTest : public ::testing::Test
{
protected:
    // Destroying with no singleton present does nothing, so this also works for the first test of
    // a run.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

// Keys are grouped by the Value type they must hold once gathered. The string group is also used
// to show that a fresh instance has no such entries.
const char* const kGPUStringKeys[] = {"gl.vendor", "gl.renderer", "gl.version"};
const char* const kGPUIntKeys[] = {"gl.max_texture_size", "gl.max_texture_units", "gl.max_samples_allowed"};
const char* const kGPUBoolKeys[] = {
    "gl.supports_ETC1",
    "gl.supports_S3TC",
    "gl.supports_ATITC",
    "gl.supports_PVRTC",
    "gl.supports_NPOT",
    "gl.supports_BGRA8888",
    "gl.supports_discard_framebuffer",
    "gl.supports_vertex_array_object",
};

} // namespace

TEST_F(ConfigurationTest, FreshInstanceHasBuildKeysAndNoCapabilities)
{
    Configuration* conf = Configuration::getInstance();
    ASSERT_NE(nullptr, conf);
    EXPECT_EQ(conf, Configuration::getInstance());

    EXPECT_EQ(0, conf->getMaxTextureSize());
    EXPECT_FALSE(conf->supportsShareableVAO());
    EXPECT_FALSE(conf->supportsNPOT());
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsS3TC());
    EXPECT_FALSE(conf->supportsATITC());
    EXPECT_FALSE(conf->supportsBGRA8888());
    EXPECT_FALSE(conf->supportsETC());
    // The light limits start at 1, unlike the GPU limits and flags, which start at 0 or false.
    EXPECT_EQ(1, conf->getMaxSupportDirLightInShader());
    EXPECT_EQ(1, conf->getMaxSupportPointLightInShader());
    EXPECT_EQ(1, conf->getMaxSupportSpotLightInShader());
    // No extension string yet: every probe answers false, even the empty name.
    EXPECT_FALSE(conf->checkForGLExtension("GL_"));
    EXPECT_FALSE(conf->checkForGLExtension(""));

    // A null Value as the default makes a missing key visible: its type is not STRING or BOOLEAN,
    // so the ASSERT on the type stops the test before a typed read.
    const Value none;
    const Value& version = conf->getValue("kite.version", none);
    ASSERT_EQ(Value::Type::STRING, version.getType());
    EXPECT_EQ("kite 3.6", version.asString());
    EXPECT_EQ(std::string(kite::kiteVersion()), version.asString());

    const Value& profiler = conf->getValue("kite.compiled_with_profiler", none);
    ASSERT_EQ(Value::Type::BOOLEAN, profiler.getType());
    EXPECT_FALSE(profiler.asBool());
    const Value& stateCache = conf->getValue("kite.compiled_with_gl_state_cache", none);
    ASSERT_EQ(Value::Type::BOOLEAN, stateCache.getType());
    EXPECT_TRUE(stateCache.asBool());
    const Value& buildType = conf->getValue("kite.build_type", none);
    ASSERT_EQ(Value::Type::STRING, buildType.getType());
    EXPECT_EQ("RELEASE", buildType.asString());

    for (const char* key : kGPUStringKeys)
        EXPECT_TRUE(conf->getValue(key, none).isNull()) << key;

    const std::string info = conf->getInfo();
    for (const char* key : {"kite.version", "kite.compiled_with_profiler", "kite.compiled_with_gl_state_cache",
                            "kite.build_type", "kite 3.6", "RELEASE"})
        EXPECT_NE(std::string::npos, info.find(key)) << key << " missing from\n"
                                                     << info;
    // The dump contains the keys, so a stored GPU key would show up here. The dot matters:
    // "kite.compiled_with_gl_state_cache" contains "gl_" and would match a search for "gl" alone.
    EXPECT_EQ(std::string::npos, info.find("gl."));
}

TEST_F(ConfigurationTest, GetValueGivesStoredValueOrTheCallersDefault)
{
    Configuration* conf = Configuration::getInstance();

    const Value fps(60);
    const Value& read = conf->getValue("kite.fps", fps);
    // Comparing addresses shows that a missing key returns the caller's own object, not a copy.
    // The default must therefore outlive the returned reference; a temporary would leave it
    // dangling.
    EXPECT_EQ(&fps, &read);
    EXPECT_EQ(60, read.asInt());

    // Keys the program reads but never writes: the default always applies.
    for (const char* key : {"kite.display_fps", "kite.gl.projection", "kite.texture.pixel_format_for_png",
                            "kite.texture.pvrv2_has_alpha_premultiplied"}) {
        const Value fallback("default");
        EXPECT_EQ(&fallback, &conf->getValue(key, fallback)) << key;
    }

    // A stored key ignores the default.
    const Value other(true);
    // The default is a boolean while the stored value is a string, so a mix-up would show in the
    // type as well as in the address.
    const Value& stored = conf->getValue("kite.build_type", other);
    EXPECT_NE(&other, &stored);
    EXPECT_EQ("RELEASE", stored.asString());
}

TEST_F(ConfigurationTest, GatherGPUInfoReadsTheHeadlessContext)
{
    // The context has to be current before gathering, because GL queries answer for the current
    // context only.
    ASSERT_NE(nullptr, GLTestContext::get()) << "no headless GL context";
    Configuration* conf = Configuration::getInstance();
    conf->gatherGPUInfo();

    const Value none;
    for (const char* key : kGPUStringKeys) {
        const Value& v = conf->getValue(key, none);
        ASSERT_EQ(Value::Type::STRING, v.getType()) << key;
        EXPECT_FALSE(v.asString().empty()) << key;
    }
    for (const char* key : kGPUIntKeys)
        EXPECT_EQ(Value::Type::INTEGER, conf->getValue(key, none).getType()) << key;
    for (const char* key : kGPUBoolKeys)
        EXPECT_EQ(Value::Type::BOOLEAN, conf->getValue(key, none).getType()) << key;

    EXPECT_GT(conf->getMaxTextureSize(), 0);
    EXPECT_EQ(conf->getMaxTextureSize(), conf->getValue("gl.max_texture_size", none).asInt());
    EXPECT_GT(conf->getValue("gl.max_texture_units", none).asInt(), 0);
    // Zero samples is accepted, while the texture size and unit count above must be positive.
    EXPECT_GE(conf->getValue("gl.max_samples_allowed", none).asInt(), 0);

    // Substring search over the real extension string.
    EXPECT_TRUE(conf->checkForGLExtension("GL_OES"));
    // A name no driver offers shows that the search does not simply answer true once an extension
    // string is present.
    EXPECT_FALSE(conf->checkForGLExtension("GL_KITE_no_such_extension"));

    // The driver offers S3TC, the target phone does not: reported off.
    EXPECT_TRUE(conf->checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    EXPECT_FALSE(conf->supportsS3TC());
    EXPECT_FALSE(conf->getValue("gl.supports_S3TC", none).asBool());
    EXPECT_FALSE(conf->supportsPVRTC());
    EXPECT_FALSE(conf->supportsATITC());

    // NPOT support does not depend on the extension string: it is also expected to be true after
    // gathering without a context.
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_TRUE(conf->getValue("gl.supports_NPOT", none).asBool());

    // Flags follow the extension string, fields and keys alike.
    const bool etc1 = conf->checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    EXPECT_EQ(etc1, conf->getValue("gl.supports_ETC1", none).asBool());
    EXPECT_FALSE(conf->supportsETC()); // whatever the GPU says
    const bool vao = conf->checkForGLExtension("GL_OES_vertex_array_object");
    EXPECT_TRUE(vao); // Mesa has it
    EXPECT_EQ(vao, conf->supportsShareableVAO());
    EXPECT_EQ(vao, conf->getValue("gl.supports_vertex_array_object", none).asBool());
    EXPECT_EQ(conf->checkForGLExtension("GL_IMG_texture_format_BGRA888"), conf->supportsBGRA8888());
    EXPECT_EQ(conf->checkForGLExtension("GL_EXT_discard_framebuffer"),
              conf->getValue("gl.supports_discard_framebuffer", none).asBool());

    // A second run overwrites the same keys.
    const std::string info = conf->getInfo();
    // If the second run added entries instead of replacing them, the dump would grow, so equal
    // lengths are expected.
    conf->gatherGPUInfo();
    EXPECT_EQ(info.size(), conf->getInfo().size());
    EXPECT_EQ(conf->getMaxTextureSize(), conf->getValue("gl.max_texture_size", none).asInt());
}

TEST_F(ConfigurationTest, GatherGPUInfoWithoutContextReadsNothing)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    Configuration* conf = Configuration::getInstance();
    conf->gatherGPUInfo();
    // The flag must be true first. Otherwise the false expected after the second gathering could
    // just mean that it was never set.
    ASSERT_TRUE(conf->supportsShareableVAO());

    // No current context: the GL answers null strings and no integers.
    EGLDisplay display = eglGetCurrentDisplay();
    // eglMakeCurrent needs the display even to unbind, and eglGetCurrentDisplay gives it only
    // while a context is current, so the display is fetched beforehand.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    conf->gatherGPUInfo();
    ASSERT_NE(nullptr, GLTestContext::get()); // current again for later tests

    const Value none;
    // The vendor read in the first run must be overwritten with an empty string, not kept. The key
    // still exists, so its type stays STRING.
    EXPECT_EQ("", conf->getValue("gl.vendor", none).asString());
    EXPECT_EQ(0, conf->getMaxTextureSize());
    EXPECT_FALSE(conf->supportsShareableVAO());
    EXPECT_FALSE(conf->checkForGLExtension("GL_"));
    EXPECT_TRUE(conf->supportsNPOT());
}

TEST_F(ConfigurationTest, DestroyInstanceStartsAfresh)
{
    ASSERT_NE(nullptr, GLTestContext::get());
    Configuration::getInstance()->gatherGPUInfo();
    // A positive size here gives the later check for 0 its meaning: the value was set and then
    // went away with the old instance.
    ASSERT_GT(Configuration::getInstance()->getMaxTextureSize(), 0);

    Configuration::destroyInstance();
    Configuration::destroyInstance(); // no singleton: nothing to do

    // The new instance is judged by its contents, not its address, since an allocator may hand out
    // the same address again. GPU values are gone, while the build keys are back without any
    // gathering.
    Configuration* fresh = Configuration::getInstance();
    EXPECT_EQ(0, fresh->getMaxTextureSize());
    EXPECT_FALSE(fresh->supportsShareableVAO());
    const Value none;
    EXPECT_TRUE(fresh->getValue("gl.max_texture_size", none).isNull());
    EXPECT_EQ("RELEASE", fresh->getValue("kite.build_type", none).asString());
}
