// The script-thread registries: the first value under a key stays, absent
// keys print their line and answer null, start-up registers the main state as
// thread 1, and many threads may insert, look up and remove at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dare/LuaStackArray.h"
#include "app/dare/MapStateStack.h"
#include "app/dare/TaskQueueArray.h"
#include "app/lua/lua_module_register.h"
#include "tests/support/LuaTestHarness.h"

namespace {

// Stand-ins for stacks, states and queues: the registries never look behind
// their pointers, so distinct addresses are all a test needs.
template <typename T>
T* fake(uintptr_t n)
{
    return reinterpret_cast<T*>((n + 1) << 4);
}

// The three registries through the same operations, keyed by a number (a
// thread id, or the address it stands for).
struct Registry
{
    const char* name;
    const char* absentLine;
    std::function<void(uintptr_t key, uintptr_t value)> insert;
    std::function<uintptr_t(uintptr_t key)> get;
    std::function<bool(uintptr_t key)> remove;
};

std::vector<Registry> registries()
{
    return {
        {"LuaStackArray", "err: LuaStackArray::get() 没有此键值\n",
         [](uintptr_t key, uintptr_t value) {
             LuaStackArray::getInstance()->insert(static_cast<int32_t>(key), fake<kite::LuaStack>(value));
         },
         [](uintptr_t key) {
             return reinterpret_cast<uintptr_t>(LuaStackArray::getInstance()->get(static_cast<int32_t>(key)));
         },
         [](uintptr_t key) { return LuaStackArray::getInstance()->remove(static_cast<int32_t>(key)); }},
        {"TaskQueueArray", "err: TaskQueueArray::get() 没有此键值\n",
         [](uintptr_t key, uintptr_t value) {
             TaskQueueArray::getInstance()->insert(static_cast<int32_t>(key), fake<SubThreadTask>(value));
         },
         [](uintptr_t key) {
             return reinterpret_cast<uintptr_t>(TaskQueueArray::getInstance()->get(static_cast<int32_t>(key)));
         },
         [](uintptr_t key) { return TaskQueueArray::getInstance()->remove(static_cast<int32_t>(key)); }},
        {"MapStateStack", "err: MapStateStack::getStackByState() 没有此键值\n",
         [](uintptr_t key, uintptr_t value) {
             MapStateStack::getInstance()->insert(fake<lua_State>(key), fake<kite::LuaStack>(value));
         },
         [](uintptr_t key) {
             return reinterpret_cast<uintptr_t>(MapStateStack::getInstance()->getStackByState(fake<lua_State>(key)));
         },
         [](uintptr_t key) { return MapStateStack::getInstance()->remove(fake<lua_State>(key)); }},
    };
}

// Keys of this file, far from the ids real threads get.
const uintptr_t kKeys = 7000000;

} // namespace

TEST(StackRegistries, TheFirstValueUnderAKeyStaysAndAbsentKeysPrintTheirLine)
{
    for (const Registry& r : registries()) {
        SCOPED_TRACE(r.name);
        const uintptr_t key = kKeys + 5;
        r.insert(key, 1);
        r.insert(key, 2);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fake<void>(1)), r.get(key));

        testing::internal::CaptureStdout();
        EXPECT_EQ(0u, r.get(kKeys + 6));
        EXPECT_EQ(r.absentLine, testing::internal::GetCapturedStdout());

        // A removed key is absent, and free for a new value.
        EXPECT_TRUE(r.remove(key));
        EXPECT_FALSE(r.remove(key));
        testing::internal::CaptureStdout();
        EXPECT_EQ(0u, r.get(key));
        EXPECT_EQ(r.absentLine, testing::internal::GetCapturedStdout());
        r.insert(key, 3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(fake<void>(3)), r.get(key));
        r.remove(key);
    }
}

TEST(StackRegistries, AnOwnerForgetsOnlyItsOwnEntry)
{
    // A worker whose id another registered first must not remove that one's entries.
    const int32_t id = static_cast<int32_t>(kKeys + 7);
    LuaStackArray::getInstance()->insert(id, fake<kite::LuaStack>(1));
    TaskQueueArray::getInstance()->insert(id, fake<SubThreadTask>(1));
    EXPECT_FALSE(LuaStackArray::getInstance()->remove(id, fake<kite::LuaStack>(2)));
    EXPECT_FALSE(TaskQueueArray::getInstance()->remove(id, fake<SubThreadTask>(2)));
    EXPECT_EQ(fake<kite::LuaStack>(1), LuaStackArray::getInstance()->get(id));
    EXPECT_EQ(fake<SubThreadTask>(1), TaskQueueArray::getInstance()->get(id));
    EXPECT_TRUE(LuaStackArray::getInstance()->remove(id, fake<kite::LuaStack>(1)));
    EXPECT_TRUE(TaskQueueArray::getInstance()->remove(id, fake<SubThreadTask>(1)));

    // A reply to an id without a queue is dropped with the absent line.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(TaskQueueArray::getInstance()->addHandle(id, 5, "x", 1));
    EXPECT_EQ("err: TaskQueueArray::get() 没有此键值\n", testing::internal::GetCapturedStdout());
}

TEST(StackRegistries, StartUpRegistersTheMainStateAsThreadOne)
{
    kite::test::LuaTestHarness lua;
    // The harness's stack lives only as long as the test: its entries go
    // with it, before and after.
    LuaStackArray::getInstance()->remove(1);
    MapStateStack::getInstance()->remove(lua.state());

    lua_module_register_kiv(lua.state(), lua.engine());
    EXPECT_EQ(lua.stack(), LuaStackArray::getInstance()->get(1));
    EXPECT_EQ(lua.stack(), MapStateStack::getInstance()->getStackByState(lua.state()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, TaskQueueArray::getInstance()->get(1));
    EXPECT_EQ("err: TaskQueueArray::get() 没有此键值\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("1", lua.eval("__DARE_THREAD_ID__"));
    EXPECT_EQ(0, lua_gettop(lua.state()));

    LuaStackArray::getInstance()->remove(1);
    MapStateStack::getInstance()->remove(lua.state());
}

// Every thread registers, reads back and removes keys of its own while all
// of them race for one shared key: each sees its own values, and all agree on
// the one value the shared key kept.
TEST(StackRegistriesThreads, ManyThreadsInsertLookUpAndRemoveAtOnce)
{
    const int threadCount = 8;
    const int rounds = 2000;
    const uintptr_t shared = kKeys + 100;
    const std::vector<Registry> all = registries();

    std::vector<std::vector<uintptr_t>> seenShared(threadCount);
    std::vector<int> mismatches(threadCount, 0);
    std::vector<const void*> instances(threadCount * 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            instances[t * 3] = LuaStackArray::getInstance();
            instances[t * 3 + 1] = MapStateStack::getInstance();
            instances[t * 3 + 2] = TaskQueueArray::getInstance();
            for (const Registry& r : all)
                r.insert(shared, 100 + t);
            for (int round = 0; round < rounds; ++round) {
                const uintptr_t key = kKeys + 1000 + t * 100 + round % 50;
                const uintptr_t value = t * rounds + round;
                for (const Registry& r : all) {
                    r.insert(key, value);
                    if (r.get(key) != reinterpret_cast<uintptr_t>(fake<void>(value)))
                        ++mismatches[t];
                    if (!r.remove(key))
                        ++mismatches[t];
                }
            }
            for (const Registry& r : all)
                seenShared[t].push_back(r.get(shared));
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(0, mismatches[t]) << "thread " << t;
        EXPECT_EQ(seenShared[0], seenShared[t]) << "thread " << t;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(instances[i], instances[t * 3 + i]);
    }
    for (size_t i = 0; i < all.size(); ++i) {
        const uintptr_t winner = seenShared[0][i];
        bool fromAThread = false;
        for (int t = 0; t < threadCount; ++t)
            fromAThread = fromAThread || winner == reinterpret_cast<uintptr_t>(fake<void>(100 + t));
        EXPECT_TRUE(fromAThread) << all[i].name;
        EXPECT_TRUE(all[i].remove(shared));
    }
}
