#pragma once
// What the script tests of events and listeners share: a fresh Director with
// a 256 x 256 test view running a scene made by the script (global "scene"),
// the Lua runtime with probe() and show(), and globals d (the Director) and
// disp (its event dispatcher). frame() runs one main-loop pass, which ends
// with the autorelease pool being emptied.

#include "kite/2d/Scene.h"
#include "kite/base/AutoreleasePool.h"
#include "kite/director/Director.h"
#include "tests/scripting/lua/LuaBindingCases.h"
#include "kite/scripting/lua/convert/LuaObjectConversions.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kite {
namespace test {

class LuaEventFixture : public GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        purgeDirector();
        view = TestGLView::create(GLTestContext::kWidth, GLTestContext::kHeight, GLTestContext::kWidth,
                                  GLTestContext::kHeight);
        Director::getInstance()->setOpenGLView(view);
        lua = std::make_unique<LuaTestHarness>();
        defineLuaProbe(*lua);
        ASSERT_EQ("", lua->run(R"lua(
            d = kt.Director:getInstance()
            disp = d:getEventDispatcher()
            scene = kt.Scene:create():retain()
            d:runWithScene(scene)
        )lua"));
        frame();
    }

    void TearDown() override
    {
        if (lua) {
            EXPECT_EQ("", lua->run("scene:release()"));
        }
        lua.reset();
        purgeDirector();
        GLTestFixture::TearDown();
    }

    static void frame() { static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop(); }

    static void purgeDirector()
    {
        Director* director = Director::getInstance();
        director->end();
        frame();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The native object a global holds, null when none.
    template <class T>
    T* global(const char* name, const char* luaType)
    {
        lua_State* L = lua->state();
        lua_getglobal(L, name);
        T* object = nullptr;
        if (!luaval_to_object<T>(L, -1, luaType, &object))
            object = nullptr;
        lua_pop(L, 1);
        return object;
    }

    TestGLView* view = nullptr;
    std::unique_ptr<LuaTestHarness> lua;
};

} // namespace test
} // namespace kite
