/*
 * Starts the Lua engine through the test harness, runs one chunk and checks its integer result and
 * the global it sets.
 */
#include "support/LuaTestHarness.h"

#include "scripting/lua/LuaEngine.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

TEST(LuaEngineStart, RunsAChunkAndAnswersItsResult)
{
    test::LuaTestHarness lua;
    EXPECT_EQ(lua.engine()->executeString("x = 20 return x + 22"), 42);
    EXPECT_EQ(lua.eval("x"), "20");
}

} // namespace
} // namespace kite
