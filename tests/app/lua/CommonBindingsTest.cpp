// "SwitchBackground", "CachedTexture" and "Common" of module "kt" from Lua:
// the life-cycle handlers, the texture-memory reports over the Director's
// texture cache, and their wrong calls.

#include "app/platform/CachedTexture.h"
#include "app/platform/SwitchBackground.h"
#include "kite/director/Director.h"
#include "app/lua/GameModuleRegistrations.h"
#include "kite/platform/Image.h"
#include "app/startup/LifecycleHooks.h"
#include "kite/renderer/TextureCache.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/convert/tolua_fix.h"
#include "tests/support/GLTestFixture.h"

#include <vector>

namespace kite {
namespace test {

namespace {

// Drives three script bindings from both sides: handlers registered in Lua are fired through
// LifecycleHooks, and texture reports are read for textures that addTexture puts into the
// Director's cache. The handlers live in process-wide singletons and the cache outlasts a test, so
// SetUp starts from an empty cache, and TearDown empties it again and removes the handlers.
// Without that, the first test could not expect the messages for unset handlers.
class CommonBindingsTest : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        lua_State* L = lua.state();
        // The registration finds the globals table on top of the stack and adds its module there;
        // lua_settop then empties the stack again.
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        register_all_kite_common(L);
        lua_settop(L, 0);
        defineLuaProbe(lua);
        cache()->removeAllTextures();
    }

    void TearDown() override
    {
        cache()->removeAllTextures();
        // The process-wide handlers belong to this test's Lua state.
        SwitchBackground::getInstance()->addHandle(0, 0);
        // As above, 0 stands for no handler. The lua member is destroyed after TearDown, so the
        // handlers are taken off while their state still exists.
        CachedTexture::getInstance()->addMemoryWarningHandle(0);
        GLTestFixture::TearDown();
    }

    static TextureCache* cache() { return Director::getInstance()->getTextureCache(); }

    // Uses four bytes a pixel, so the reported sizes can be worked out from width and height. The
    // image's own reference is dropped at the end, as the cache keeps the texture made from it. A
    // failed assertion leaves this helper, not the calling test.
    static void addTexture(const std::string& key, int width, int height)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x80);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8));
        ASSERT_NE(nullptr, cache()->addImage(image, key));
        image->release();
    }

    LuaTestHarness lua;
};

} // namespace

TEST_F(CommonBindingsTest, LifeCycleHandlersAreCalledFromTheApplicationHooks)
{
    testing::internal::CaptureStdout();
    LifecycleHooks::callBackground();
    LifecycleHooks::callForeground();
    LifecycleHooks::callMemoryWarning();
    // With no handler set, background and foreground each print a line, while the memory warning
    // stays silent.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Err：backgroundFun == 0\nErr：foregroundFun == 0\n");
    expectLuaCases(lua, {
                            {"heard = {} local s = kt.SwitchBackground:getInstance() "
                             "return s:addHandle(function() heard[#heard + 1] = 'bg' end, nil) == s",
                             "true"},
                            {"kt.CachedTexture:getInstance():addMemoryWarningHandle(function() heard[#heard + 1] = 'mem' end)", "nil"},
                            {"return kt.SwitchBackground:getInstance() == kt.SwitchBackground:getInstance()", "true"},
                            // An object of its own is never called by the application.
                            {"kt.SwitchBackground:new():addHandle(function() heard[#heard + 1] = 'other' end, nil)", "nil"},
                        });
    testing::internal::CaptureStdout();
    LifecycleHooks::callBackground();
    LifecycleHooks::callForeground();
    LifecycleHooks::callMemoryWarning();
    // The script passed nil as the second handler, which counts as none, so the foreground line is
    // still printed and the background one is gone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Err：foregroundFun == 0\n");
    EXPECT_EQ(lua.eval("table.concat(heard, ' ')"), "bg mem");
}

TEST_F(CommonBindingsTest, TheTextureReportsCountTheCachedTextures)
{
    // The chunk reads r right after the call, so the handler has to run before
    // getCachTextureMemory returns.
    const char* memory = "local r kt.CachedTexture:getInstance():getCachTextureMemory(function(t) r = t end) "
                         "return r and {r.counts, r['totalBytes(KB)'], r['size(MB)']}";
    expectLuaCases(lua, {{memory, "{0,0,0}"}});
    addTexture("/big", 1024, 1024);
    // 1024 x 1024 x 4 bytes are 4096 KB, or 4 MB. The second and third fields of an entry are
    // tested against a bound, not an exact value.
    expectLuaCases(lua, {
                            {memory, "{1,4096,4}"},
                            {"local r kt.CachedTexture:getInstance():getCachTextureTable(function(t) r = t end) "
                             "local e = r[1] return {#r, e[1], e[2] >= 1, e[3] > 0, e[4], e[5], e[6], e[7]}",
                             "{1,/big,true,true,1024,1024,32,4096}"},
                        });
    addTexture("/small", 64, 32);
    // 64 x 32 x 4 bytes add 8 KB, giving 4104; the size in MB still reads 4.
    expectLuaCases(lua, {{memory, "{2,4104,4}"}});
    // A report handler is let go once it has been called.
    const int before = lua.handlerCount();
    ASSERT_EQ(lua.run("kt.CachedTexture:getInstance():getCachTextureMemory(function() end)"), "");
    EXPECT_EQ(before, lua.handlerCount());
}

TEST_F(CommonBindingsTest, TimeAndWrongCalls)
{
    // The counts leave out the receiver, so print and 1 make 2. A table report given 42 instead of
    // a function raises no error and returns nil.
    expectLuaCases(lua, {
                            {"return math.abs(kt.Common:getInstance():getTime() - os.time()) < 5", "true"},
                            {"return kt.Common:new():getTime() > 1e9", "true"},
                            {"kt.CachedTexture:getInstance():getCachTextureMemory(print, 1)", "error: CachedTexture:getCachTextureMemory has wrong number of arguments: 2, was expecting 1 \n"},
                            {"kt.SwitchBackground:getInstance():addHandle(print)", "error: SwitchBackground:addHandle has wrong number of arguments: 1, was expecting 2 \n"},
                            {"kt.Common:getInstance(1)", "error: Common:getInstance has wrong number of arguments: 1, was expecting 0\n "},
                            {"kt.CachedTexture:new(1)", "error: CachedTexture:CachedTexture has wrong number of arguments: 1, was expecting 0 \n"},
                            {"kt.SwitchBackground.callBackground({})", "error: invalid arguments in function 'lua_kite_common_SwitchBackground_callBackground'"},
                            {"kt.CachedTexture:getInstance():getCachTextureTable(42)", "nil"},
                        });
}

} // namespace test
} // namespace kite
