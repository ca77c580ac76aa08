// The particle pool: activation order, recycling while iterating (first,
// middle and last element) without passing over a live one, and the
// destruction of live and free elements.

#include "kite/particle3d/core/DataPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reports its own destruction through a counter that belongs to the fixture, so the counter has to
// outlive the items.
struct DataPoolTestItem
{
    explicit DataPoolTestItem(int v, int* deaths)
        : value(v)
        , destroyed(deaths)
    {}
    virtual ~DataPoolTestItem() { ++*destroyed; }
    int value;
    int* destroyed;
};

class DataPoolTest : public ::testing::Test
{
protected:
    // Items are numbered in the order they enter the free list, and the pool takes over deleting
    // them.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i)
            pool.addFreeData(new DataPoolTestItem(i, &destroyed));
    }

    // Empties the pool while the counter still exists. Members are destroyed in reverse order, so
    // destroyed goes before pool, and an item deleted later would write to a dead counter.
    void TearDown() override { pool.removeAllDatas(); }

    // Walks the list itself, not firstActiveData and nextActiveData, so the pool's own place in an
    // iteration is not disturbed.
    std::vector<int> activeValues() const
    {
        std::vector<int> values;
        for (DataPoolTestItem* item : pool.getActiveDataList())
            values.push_back(item->value);
        return values;
    }

    kite::DataPool<DataPoolTestItem> pool;
    int destroyed = 0;
};

TEST_F(DataPoolTest, ActivatesInFreeOrderUntilEmpty)
{
    fill(3);
    EXPECT_EQ(0, pool.activateData()->value);
    EXPECT_EQ(1, pool.activateData()->value);
    EXPECT_EQ(2, pool.activateData()->value);
    // An exhausted pool answers null and does not create an element.
    EXPECT_EQ(nullptr, pool.activateData());
    EXPECT_EQ((std::vector<int> {0, 1, 2}), activeValues());
    EXPECT_TRUE(pool.getFreeDataList().empty());
}

TEST_F(DataPoolTest, RecyclingWhileIteratingVisitsEveryLiveElementOnce)
{
    const struct
    {
        const char* what;
        int recycled;
        std::vector<int> kept;
    } cases[] = {
        {"first", 0, {1, 2, 3}},
        {"middle", 2, {0, 1, 3}},
        {"last", 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one pool, so each has to start by clearing what the one before left.
        pool.removeAllDatas();
        fill(4);
        for (int i = 0; i < 4; ++i)
            pool.activateData();
        std::vector<int> visited;
        // lockLatestData recycles the element handed out last. The following nextActiveData must
        // then give the one after it: with 2 recycled, 3 still has to be visited.
        for (DataPoolTestItem* item = pool.firstActiveData(); item; item = pool.nextActiveData()) {
            visited.push_back(item->value);
            if (item->value == c.recycled)
                pool.lockLatestData();
        }
        EXPECT_EQ((std::vector<int> {0, 1, 2, 3}), visited);
        EXPECT_EQ(c.kept, activeValues());
        ASSERT_EQ(1u, pool.getFreeDataList().size());
        EXPECT_EQ(c.recycled, pool.getFreeDataList().back()->value);
    }
}

TEST_F(DataPoolTest, RecyclingEveryElementEmptiesTheActiveList)
{
    fill(3);
    for (int i = 0; i < 3; ++i)
        pool.activateData();
    int visits = 0;
    for (DataPoolTestItem* item = pool.firstActiveData(); item; item = pool.nextActiveData()) {
        ++visits;
        pool.lockLatestData();
        pool.lockLatestData(); // a second lock of the same step changes nothing
    }
    EXPECT_EQ(3, visits);
    EXPECT_TRUE(pool.getActiveDataList().empty());
    // A double lock that counted would list an element twice, giving 6 here and a second deletion
    // later.
    EXPECT_EQ(3u, pool.getFreeDataList().size());
    EXPECT_EQ(nullptr, pool.firstActiveData());
    EXPECT_EQ(nullptr, pool.nextActiveData());
}

TEST_F(DataPoolTest, RemoveAllDatasDestroysLiveAndFreeElements)
{
    fill(5);
    pool.activateData();
    pool.activateData();
    // Two elements are live and three are free; the null must neither be dereferenced nor add to
    // the count of 5.
    pool.addFreeData(nullptr);
    pool.removeAllDatas();
    EXPECT_EQ(5, destroyed);
    EXPECT_TRUE(pool.getActiveDataList().empty());
    EXPECT_TRUE(pool.getFreeDataList().empty());
}

TEST_F(DataPoolTest, LockAllActiveDatasKeepsActivationOrderInTheFreeList)
{
    fill(3);
    for (int i = 0; i < 3; ++i)
        pool.activateData();
    pool.lockAllActiveDatas();
    std::vector<int> freeOrder;
    for (DataPoolTestItem* item : pool.getFreeDataList())
        freeOrder.push_back(item->value);
    EXPECT_EQ((std::vector<int> {0, 1, 2}), freeOrder);
    // Because the order is kept, the element activated first is also the first to be used again.
    EXPECT_EQ(0, pool.activateData()->value);
}

} // namespace
