// The table of the references scripts hold themselves: an entry belongs to
// one object, never to a later one made at its address, and states on
// several threads keep their counts apart.

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

#include "kite/scripting/lua/frame/LuaScriptHolds.h"
#include "tests/base/RefProbe.h"

namespace kite {
namespace test {
namespace {

using lua::LuaScriptHolds;

TEST(LuaScriptHolds, AnObjectThatDiedUntoldLeavesNothingToTheNextAtItsAddress)
{
    // Nothing tells the table of this death: the object was never handed to
    // a script engine.
    alignas(RefProbe) unsigned char storage[sizeof(RefProbe)];
    auto* first = new (storage) RefProbe(1);
    LuaScriptHolds::add(first);
    LuaScriptHolds::add(first);
    EXPECT_EQ(2u, LuaScriptHolds::count(first));
    first->~RefProbe();

    auto* second = new (storage) RefProbe(2);
    ASSERT_EQ(static_cast<const void*>(first), static_cast<const void*>(second));
    EXPECT_EQ(0u, LuaScriptHolds::count(second));
    EXPECT_FALSE(LuaScriptHolds::take(second));
    LuaScriptHolds::add(second);
    EXPECT_TRUE(LuaScriptHolds::take(second));
    EXPECT_FALSE(LuaScriptHolds::take(second));
    second->~RefProbe();
}

TEST(LuaScriptHolds, AForgottenObjectHoldsNothing)
{
    RefProbe object;
    LuaScriptHolds::add(&object);
    LuaScriptHolds::forget(&object);
    EXPECT_EQ(0u, LuaScriptHolds::count(&object));
    EXPECT_FALSE(LuaScriptHolds::take(&object));
}

TEST(LuaScriptHolds, StatesOnSeveralThreadsKeepTheirCounts)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    RefProbe shared;
    std::vector<RefProbe> own(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                LuaScriptHolds::add(&shared);
                LuaScriptHolds::add(&own[t]);
                LuaScriptHolds::add(&own[t]);
                LuaScriptHolds::take(&own[t]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(static_cast<uint32_t>(kThreads * kRounds), LuaScriptHolds::count(&shared));
    for (const RefProbe& object : own) {
        EXPECT_EQ(static_cast<uint32_t>(kRounds), LuaScriptHolds::count(&object));
        LuaScriptHolds::forget(&object);
    }
    LuaScriptHolds::forget(&shared);
}

} // namespace
} // namespace test
} // namespace kite
