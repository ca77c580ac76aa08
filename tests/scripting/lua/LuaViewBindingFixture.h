#pragma once
// The Lua binding fixture on the headless GL context with a Director that has
// a view: window-sized nodes (layers, menus) get the view's size, and touches
// reach the running scene's listeners.

#include "tests/scripting/lua/LuaBindingTestSupport.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

namespace kite {
namespace test {

class LuaViewBindingFixture : public LuaBindingFixtureOn<GLTestFixture>
{
protected:
    void SetUp() override
    {
        LuaBindingFixtureOn<GLTestFixture>::SetUp();
        if (HasFatalFailure())
            return;
        ensureDirectorHasTestView();
    }
};

} // namespace test
} // namespace kite
