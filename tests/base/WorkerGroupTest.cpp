// The WorkerGroup's ranges: every item done once whatever the count and the
// piece size, a range asked for inside a range or beside another caller's
// run on the caller alone, and many small ranges in a row (workers waking
// late claim nothing of the next). How many workers a game gets on the cores
// it may run on, through kite-app.

#include "kite/base/WorkerGroup.h"

#include "tests/app/AppProcess.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

void expectEachItemOnce(size_t count, size_t minPiece)
{
    std::unique_ptr<std::atomic<int>[]> hits(new std::atomic<int>[count]);
    for (size_t i = 0; i < count; ++i)
        hits[i] = 0;
    WorkerGroup::shared().forRange(count, minPiece, [&](size_t begin, size_t end) {
        ASSERT_LT(begin, end);
        ASSERT_LE(end, count);
        for (size_t i = begin; i < end; ++i)
            hits[i].fetch_add(1);
    });
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ(1, hits[i].load()) << "item " << i << " of " << count << ", pieces of " << minPiece;
}

TEST(WorkerGroupTest, EveryItemIsDoneOnce)
{
    const struct
    {
        size_t count, minPiece;
    } cases[] = {{0, 1}, {1, 1}, {7, 1}, {1000, 1}, {1000, 0}, {5, 100}, {100000, 256}, {65537, 512}};
    for (const auto& c : cases)
        expectEachItemOnce(c.count, c.minPiece);
}

TEST(WorkerGroupTest, ARangeInsideARangeRunsOnItsCaller)
{
    std::atomic<size_t> inner {0};
    WorkerGroup::shared().forRange(64, 1, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            WorkerGroup::shared().forRange(10, 1, [&](size_t b, size_t e) { inner.fetch_add(e - b); });
    });
    EXPECT_EQ(640u, inner.load());
}

TEST(WorkerGroupTest, TwoCallersAtOnceBothFinish)
{
    std::atomic<size_t> a {0}, b {0};
    std::thread other([&] {
        for (int round = 0; round < 200; ++round)
            WorkerGroup::shared().forRange(1000, 10, [&](size_t begin, size_t end) { a.fetch_add(end - begin); });
    });
    for (int round = 0; round < 200; ++round)
        WorkerGroup::shared().forRange(1000, 10, [&](size_t begin, size_t end) { b.fetch_add(end - begin); });
    other.join();
    EXPECT_EQ(200000u, a.load());
    EXPECT_EQ(200000u, b.load());
}

TEST(WorkerGroupTest, ManySmallRangesInARow)
{
    WorkerGroup& group = WorkerGroup::shared();
    const size_t count = group.threadCount() * 2;
    std::vector<int> items(count);
    for (int round = 0; round < 5000; ++round) {
        group.forRange(count, 1, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                items[i] = round;
        });
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(round, items[i]) << "round " << round;
    }
}

} // namespace

namespace {

// A game of 3,000 sprites (visited side by side where there are workers)
// that prints how many of its threads are named "kite-worker" once they are
// as many as KITE_TEST_WORKERS says (a worker names itself when it first
// runs, which a busy machine may put off) and 30 frames have been drawn, or
// after 10 s.
const char* const kWorkerCountGame = R"(
local socket = require("socket")
local director = kt.Director:getInstance()
local scene = kt.Scene:create()
for i = 1, 3000 do
    scene:addChild(kt.Sprite:create())
end
director:runWithScene(scene)
local expected = tonumber(os.getenv("KITE_TEST_WORKERS"))
local started, frames = socket.gettime(), 0
director:getScheduler():scheduleScriptFunc(function()
    frames = frames + 1
    local count = threadsNamed("kite-worker")
    if (frames >= 30 and count == expected) or socket.gettime() - started > 10 then
        release_print("visiting workers: " .. count)
        io.stdout:flush()
        os.exit(0)
    end
end, 0, false)
)";

} // namespace

TEST(WorkerGroupTest, AGameGetsWorkersOnlyWhereTheyHelp)
{
    TempFolder bundle, documents;
    bundle.write("src/NO_UPDATE/NO_UPDATE", "");
    bundle.write("src/start/main.lua", std::string(kLuaThreadsNamed) + kWorkerCountGame);
    // Cores the game may run on, and its workers: on two cores a worker
    // would share them with the GL thread and the rasteriser's threads.
    const struct
    {
        size_t cores;
        int workers;
    } cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 3}, {6, 3}};
    for (const auto& c : cases) {
        if (c.cores > usableCpus().size())
            continue;
        AppRun run = runAppOnCores(c.cores, {"--bundle", bundle.path(), "--documents", documents.path(), "--frames", "1000000", "--fixed-dt"},
                                   {"KITE_TEST_WORKERS=" + std::to_string(c.workers)});
        ASSERT_EQ(0, run.status) << run.out << run.err;
        EXPECT_NE(std::string::npos,
                  run.out.find("[LUA-print] visiting workers: " + std::to_string(c.workers) + "\n"))
            << c.cores << " cores\n"
            << run.out;
    }
}
