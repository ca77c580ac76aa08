/*
 * Checks that RandomHelper::getEngine gives four threads and the caller the same std::mt19937, and
 * that its output varies.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "kite/base/RandomHelper.h"

TEST(RandomHelperTest, OneEngineForTheProcess)
{
    // Each thread writes its own slot and is joined before the reads, so no lock is needed.
    std::mt19937* fromThreads[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&fromThreads, i] { fromThreads[i] = &kite::RandomHelper::getEngine(); });
    for (auto& t : threads)
        t.join();

    std::mt19937& engine = kite::RandomHelper::getEngine();
    for (auto* p : fromThreads)
        EXPECT_EQ(&engine, p);

    std::set<std::mt19937::result_type> draws;
    for (int i = 0; i < 16; ++i)
        draws.insert(engine());
    EXPECT_GT(draws.size(), 8u);
}
