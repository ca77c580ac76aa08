// The WorkerGroup's ranges: every item done once whatever the count and the
// piece size, a range asked for inside a range or beside another caller's
// run on the caller alone, and many small ranges in a row (workers waking
// late claim nothing of the next).

#include "kite/base/WorkerGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace kite;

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
