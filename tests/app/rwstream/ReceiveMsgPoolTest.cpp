// The received-message pool: records come out oldest first as socket calls,
// by their kind; a drain started inside a handler returns at once and records
// added meanwhile, from any thread, are drained in the same call. A drain
// stops at its time budget and received data stops at the pool's bound.

#include "tests/app/rwstream/SocketTestSupport.h"

#include <vector>

namespace kite {
namespace test {

namespace {

// A handler's way back into the pool: adds a record from another thread,
// then drains again from inside the drain.
int addAndDrainAgain(lua_State* L)
{
    std::thread([]() { ReceiveMsgPool::getInstance()->addMsg("connectStatus", 7); }).join();
    ReceiveMsgPool::getInstance()->pushBack();
    lua_getglobal(L, "events");
    lua_pushstring(L, "inner drain returned");
    lua_rawseti(L, -2, int(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    return 0;
}

} // namespace

using ReceiveMsgPoolTest = SocketTest;

TEST_F(ReceiveMsgPoolTest, RecordsAreDispatchedOldestFirstByTheirKind)
{
    ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
    const std::string frame = chatFrame("a");
    pool->addMsg("connectStatus", 0);
    pool->addMsg(frame, 100000); // the length is cut to the text
    pool->addMsg(chatFrame("b").substr(0, 5), 5);
    pool->addMsg(chatFrame("b").substr(5), 1000);
    pool->addMsg("connectStatus", 1);
    pool->addMsg("connectStatus", ReceiveMsgPool::kClosed);
    pool->addConnectFailed(0);
    // Received bytes that spell the status text are data.
    pool->addData(0, "connectStatus", 13);
    EXPECT_EQ(pool->size(), 8u);
    pool->pushBack();
    EXPECT_EQ(pool->size(), 0u);
    EXPECT_EQ(events(), "connect 0;recv 1002:a;recv 1002:b;disconnect0;disconnect0;connect -1");
}

TEST_F(ReceiveMsgPoolTest, ADrainInsideAHandlerReturnsAndTheOuterDrainTakesWhatArrived)
{
    lua_register(lua.state(), "addAndDrainAgain", addAndDrainAgain);
    ASSERT_EQ(lua.run("function onConnect(status) events[#events + 1] = 'connect ' .. status; addAndDrainAgain() end"), "");
    start(65536, false);
    ASSERT_EQ(lua.run("function onConnect(status) events[#events + 1] = 'connect ' .. status; addAndDrainAgain() end"), "");
    SocketAsio::getInstance()->addHandle(ref("onConnect"), ref("onDisconnect"), ref("onReceive"));
    ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
    pool->addMsg("connectStatus", 0);
    pool->addMsg(chatFrame("a"), 1000);
    pool->pushBack();
    EXPECT_EQ(events(), "connect 0;inner drain returned;recv 1002:a;disconnect0");
}

TEST_F(ReceiveMsgPoolTest, ClearAndDistroyEmptyThePoolAndRecordsOfADroppedConnectionArePassedBy)
{
    ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
    pool->addMsg("connectStatus", 0);
    pool->clear();
    EXPECT_EQ(pool->size(), 0u);
    pool->addMsg("connectStatus", 0);
    pool->distroy();
    pool->addMsg("connectStatus", 0);
    // No connection was ever made with this id: its records never reach the scripts.
    pool->addStatus(987654, 0);
    pool->addData(987654, "x", 1);
    pool->pushBack();
    EXPECT_EQ(events(), "connect 0");
}

TEST_F(ReceiveMsgPoolTest, RecordsFromManyThreadsAllArriveInTheOrderEachThreadAddedThem)
{
    const int kThreads = 4;
    const int kFrames = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t]() {
            for (int i = 0; i < kFrames; ++i) {
                const std::string frame = chatFrame(std::to_string(t) + "." + std::to_string(i));
                ReceiveMsgPool::getInstance()->addMsg(frame, uint32_t(frame.size()));
            }
        });
    }
    // The frame timer drains while the threads add.
    for (int i = 0; i < 20; ++i) {
        ReceiveMsgPool::getInstance()->pushBack();
        ScriptedServer::pause(1);
    }
    for (std::thread& thread : threads)
        thread.join();
    drainAll();

    ASSERT_EQ(lua.run(R"(
        seen, next = 0, {}
        for _, e in ipairs(events) do
            for t, i in e:gmatch('1002:(%d+)%.(%d+)') do
                t, i = tonumber(t), tonumber(i)
                assert((next[t] or 0) == i, 'thread ' .. t .. ' out of order at ' .. i)
                next[t] = i + 1
                seen = seen + 1
            end
        end)"),
              "");
    EXPECT_EQ(lua.eval("seen"), std::to_string(kThreads * kFrames));
}

TEST_F(ReceiveMsgPoolTest, ADrainStopsAtItsBudgetAndTheNextDrainsTakeTheRestInOrder)
{
    // Every packet holds its handler 2 ms: a drain of all of them would hold the frame 80 ms.
    ASSERT_EQ(lua.run("local noted = onReceive\n"
                      "function onReceive(...) local t = os.clock() + 0.002 while os.clock() < t do end noted(...) end"),
              "");
    SocketAsio::getInstance()->addHandle(ref("onConnect"), ref("onDisconnect"), ref("onReceive"));
    const struct
    {
        double budget;
        int most; // records one drain may deliver
    } cases[] = {
        {0.0, 1}, // at least one a drain, however small the budget
        {ReceiveMsgPool::kDefaultDrainSeconds, 5},
    };
    const int kRecords = 40;
    ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        ASSERT_EQ(lua.run("events = {}"), "");
        pool->setDrainBudget(c.budget);
        std::string expected;
        for (int i = 0; i < kRecords; ++i) {
            const std::string frame = chatFrame(std::to_string(i));
            pool->addMsg(frame, uint32_t(frame.size()));
            expected += (i ? " 1002:" : "1002:") + std::to_string(i);
        }
        pool->pushBack();
        const int delivered = kRecords - int(pool->size());
        EXPECT_GE(delivered, 1);
        EXPECT_LE(delivered, c.most);
        drainAll();
        EXPECT_EQ(packetsSeen(), expected);
    }
}

TEST_F(ReceiveMsgPoolTest, ReceivedDataPastThePoolsBoundIsRefusedAndTheReasonReachesTheScripts)
{
    ReceiveMsgPool* pool = ReceiveMsgPool::getInstance();
    const std::string frame = chatFrame("f" + std::string(900, '.'));
    ASSERT_TRUE(pool->addData(0, frame.data(), uint32_t(frame.size())));
    const size_t record = pool->heldBytes();
    EXPECT_GT(record, frame.size());
    pool->setMaxBytes(3 * record);
    EXPECT_TRUE(pool->addData(0, frame.data(), uint32_t(frame.size())));
    EXPECT_TRUE(pool->addData(0, frame.data(), uint32_t(frame.size())));
    EXPECT_FALSE(pool->addData(0, frame.data(), uint32_t(frame.size())));
    EXPECT_FALSE(pool->addData(0, "x", 1));
    EXPECT_EQ(pool->heldBytes(), 3 * record);
    // The close that follows is always taken.
    pool->addStatus(0, ReceiveMsgPool::kClosed, ReceiveMsgPool::kFullReason);
    EXPECT_EQ(pool->size(), 4u);
    drainAll();
    EXPECT_EQ(pool->heldBytes(), 0u);
    const std::string f = "1002:f" + std::string(900, '.');
    EXPECT_EQ(events(), "recv " + f + ";recv " + f + ";recv " + f + ";disconnect1 receive pool full");
    EXPECT_TRUE(pool->addData(0, frame.data(), uint32_t(frame.size()))) << "room again once drained";
}

} // namespace test
} // namespace kite
