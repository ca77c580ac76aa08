/*
 * Pins down the growth, ordering and reference counting of two C-style arrays: ktArray, which
 * retains the objects it stores, and ktCArray, which holds bare pointer values. The fixture
 * creates eight probes that note their tag in a shared list when destroyed, so a test can read
 * both who still holds a reference and in what order objects died. Where destruction itself is
 * under test, disown() first leaves the array as sole owner.
 */
#include "kite/base/ktCArray.h"
#include "tests/base/RefProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kite;
using kite::test::RefProbe;

namespace {

class CArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A probe's tag equals its index, so tag lists in the tests double as indexes into probes.
        for (int tag = 0; tag < 8; ++tag)
            probes.push_back(new RefProbe(tag, &destroyed));
    }

    void TearDown() override
    {
        // Works after a test that has already freed the array, because freeing nulls the pointer
        // and a null array is ignored.
        ktArrayFree(arr);
        for (RefProbe* probe : probes) {
            if (probe)
                probe->release();
        }
    }

    // Hands the test's own reference over to the array.
    RefProbe* disown(int tag)
    {
        // The array must already hold the probe, or this release would destroy it. The returned
        // pointer is then kept alive by the array alone.
        RefProbe* probe = probes[tag];
        probe->release();
        // Marks the slot so that TearDown does not release it a second time.
        probes[tag] = nullptr;
        return probe;
    }

    std::vector<int> tags() const
    {
        std::vector<int> result;
        for (long i = 0; i < arr->count; ++i)
            result.push_back(static_cast<RefProbe*>(arr->items[i])->tag());
        return result;
    }

    void append(std::initializer_list<int> tagList)
    {
        for (int tag : tagList)
            ktArrayAppendObjectWithResize(arr, probes[tag]);
    }

    std::vector<int> destroyed;
    std::vector<RefProbe*> probes;
    _ktArray* arr = ktArrayNew(0);
};

} // namespace

TEST_F(CArrayTest, NewArrayHasTheDefaultCapacity)
{
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->count, 0);
    EXPECT_EQ(arr->capacity, 7);
    EXPECT_EQ(ktArrayGetIndexOfObject(arr, probes[0]), -1);
    EXPECT_FALSE(ktArrayContainsObject(arr, probes[0]));

    _ktArray* sized = ktArrayNew(3);
    EXPECT_EQ(sized->capacity, 3);
    ktArrayFree(sized);
    EXPECT_EQ(sized, nullptr);
    ktArrayFree(sized); // a null array is left alone
}

TEST_F(CArrayTest, AppendRetainsAndGrowsByDoubling)
{
    append({0, 1, 2, 3, 4, 5, 6});
    EXPECT_EQ(arr->capacity, 7);
    append({7});
    EXPECT_EQ(arr->capacity, 14);
    EXPECT_EQ(tags(), (std::vector<int> {0, 1, 2, 3, 4, 5, 6, 7}));
    // One reference is the test's own, the other the array's.
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);
    EXPECT_EQ(ktArrayGetIndexOfObject(arr, probes[5]), 5);
    EXPECT_TRUE(ktArrayContainsObject(arr, probes[7]));
}

TEST_F(CArrayTest, EnsureExtraCapacityDoublesUntilThereIsRoom)
{
    // Capacity goes from 7 to 14, still too small for 20, and then to 28.
    ktArrayEnsureExtraCapacity(arr, 20);
    EXPECT_EQ(arr->capacity, 28);
    ktArrayEnsureExtraCapacity(arr, 28);
    EXPECT_EQ(arr->capacity, 28);
}

TEST_F(CArrayTest, ShrinkFitsTheCountButKeepsOneSlot)
{
    ktArrayShrink(arr);
    EXPECT_EQ(arr->capacity, 1);
    ktArrayShrink(arr);
    EXPECT_EQ(arr->capacity, 1);

    append({0, 1, 2});
    // Growing restarts from the shrunken single slot: 1, 2, then 4 for the third object.
    EXPECT_EQ(arr->capacity, 4);
    ktArrayShrink(arr);
    EXPECT_EQ(arr->capacity, 3);
    EXPECT_EQ(tags(), (std::vector<int> {0, 1, 2}));
    ktArrayShrink(arr); // full: nothing to do
    EXPECT_EQ(arr->capacity, 3);
}

TEST_F(CArrayTest, InsertMovesTheFollowingObjectsUp)
{
    // The order develops as 0 1, then 0 2 1, then 0 2 1 3 (index 3 equals the count, so this
    // insert appends), then 4 0 2 1 3.
    append({0, 1});
    ktArrayInsertObjectAtIndex(arr, probes[2], 1);
    ktArrayInsertObjectAtIndex(arr, probes[3], 3);
    ktArrayInsertObjectAtIndex(arr, probes[4], 0);
    EXPECT_EQ(tags(), (std::vector<int> {4, 0, 2, 1, 3}));
    EXPECT_EQ(probes[2]->getReferenceCount(), 2u);

    ktArraySwapObjectsAtIndexes(arr, 0, 4);
    EXPECT_EQ(tags(), (std::vector<int> {3, 0, 2, 1, 4}));
    // A swap only exchanges slots and leaves the counts alone.
    EXPECT_EQ(probes[3]->getReferenceCount(), 2u);
}

TEST_F(CArrayTest, InsertIntoAFullArrayGrowsIt)
{
    append({0, 1, 2, 3, 4, 5, 6});
    ktArrayInsertObjectAtIndex(arr, probes[7], 0);
    EXPECT_EQ(arr->capacity, 14);
    EXPECT_EQ(tags(), (std::vector<int> {7, 0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(CArrayTest, RemoveAtIndexReleasesOnlyWhenAsked)
{
    append({0, 1, 2});
    ktArrayRemoveObjectAtIndex(arr, 0, false);
    EXPECT_EQ(tags(), (std::vector<int> {1, 2}));
    // Passing false drops the slot but not its reference, which the caller now has to release.
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);
    probes[0]->release(); // the reference the array gave up

    // Probe 2 has moved down to index 1 after the first removal.
    ktArrayRemoveObjectAtIndex(arr, 1, true);
    EXPECT_EQ(tags(), std::vector<int> {1});
    EXPECT_EQ(probes[2]->getReferenceCount(), 1u);
}

TEST_F(CArrayTest, RemoveObjectTakesTheFirstOccurrence)
{
    append({0, 1, 0});
    ktArrayRemoveObject(arr, probes[0], true);
    EXPECT_EQ(tags(), (std::vector<int> {1, 0}));
    // It had three references, the test's and one per slot, and one slot is gone.
    EXPECT_EQ(probes[0]->getReferenceCount(), 2u);

    ktArrayRemoveObject(arr, probes[5], true); // not stored
    EXPECT_EQ(tags(), (std::vector<int> {1, 0}));
}

TEST_F(CArrayTest, FastRemoveMovesTheLastObjectIntoTheGap)
{
    append({0, 1, 2, 3});
    ktArrayFastRemoveObjectAtIndex(arr, 1);
    // Fast removal gives up the order: 3 jumps ahead of 2, where a plain removal would have kept 0
    // 2 3.
    EXPECT_EQ(tags(), (std::vector<int> {0, 3, 2}));
    EXPECT_EQ(probes[1]->getReferenceCount(), 1u);

    ktArrayFastRemoveObjectAtIndex(arr, 2); // the last one
    EXPECT_EQ(tags(), (std::vector<int> {0, 3}));
    EXPECT_EQ(probes[2]->getReferenceCount(), 1u);

    ktArrayFastRemoveObject(arr, probes[0]);
    EXPECT_EQ(tags(), std::vector<int> {3});
    // Probe 0 is no longer stored, so this changes nothing.
    ktArrayFastRemoveObject(arr, probes[0]);
    EXPECT_EQ(tags(), std::vector<int> {3});
}

TEST_F(CArrayTest, AppendAndRemoveWholeArrays)
{
    append({0, 1});
    _ktArray* other = ktArrayNew(0);
    // This variant is used without asking for growth; the default seven slots leave ample room for
    // two objects.
    ktArrayAppendObject(other, probes[2]);
    ktArrayAppendObject(other, probes[0]);

    ktArrayAppendArrayWithResize(arr, other);
    EXPECT_EQ(tags(), (std::vector<int> {0, 1, 2, 0}));
    // One reference from the test, two from the slots in arr and one from other.
    EXPECT_EQ(probes[0]->getReferenceCount(), 4u);

    // One removal per object of the other array, each of the first occurrence.
    ktArrayRemoveArray(arr, other);
    EXPECT_EQ(tags(), (std::vector<int> {1, 0}));
    EXPECT_EQ(probes[0]->getReferenceCount(), 3u);
    ktArrayFree(other);
}

TEST_F(CArrayTest, AppendingAnArrayToItselfDoubles)
{
    append({0, 1, 2, 3, 4});
    // Source and destination are the same array, so growing must not lose the source, and the copy
    // must stop at the original five objects. Ten objects need 14 slots.
    ktArrayAppendArrayWithResize(arr, arr);
    EXPECT_EQ(arr->capacity, 14);
    EXPECT_EQ(tags(), (std::vector<int> {0, 1, 2, 3, 4, 0, 1, 2, 3, 4}));
    EXPECT_EQ(probes[4]->getReferenceCount(), 3u);
}

TEST_F(CArrayTest, RemovingAnArrayFromItselfEmptiesIt)
{
    append({0, 1, 2});
    // With the array as sole owner, each removal below destroys its object and leaves its tag in
    // the list.
    for (int tag : {0, 1, 2})
        disown(tag);
    // The list being walked shrinks with each removal, yet every object must be removed once, from
    // the first to the last.
    ktArrayRemoveArray(arr, arr);
    EXPECT_EQ(arr->count, 0);
    EXPECT_EQ(destroyed, (std::vector<int> {0, 1, 2}));
}

TEST_F(CArrayTest, RemoveAllReleasesFromTheLastAndSeesTheCountDropFirst)
{
    append({0, 1, 2});
    std::vector<long> countSeen;
    for (int tag : {0, 1, 2}) {
        RefProbe* probe = disown(tag);
        // Reads the count from inside the destruction. The first object to die sees 2 of 3, so the
        // array has already forgotten an object when it releases it.
        probe->onDestroy([this, &countSeen](RefProbe*) { countSeen.push_back(arr->count); });
    }
    ktArrayRemoveAllObjects(arr);
    EXPECT_EQ(destroyed, (std::vector<int> {2, 1, 0}));
    EXPECT_EQ(countSeen, (std::vector<long> {2, 1, 0}));
    // Emptying the array keeps its storage for reuse.
    EXPECT_EQ(arr->capacity, 7);
}

TEST_F(CArrayTest, FreeReleasesEveryObject)
{
    append({0, 1});
    disown(0);
    disown(1);
    ktArrayFree(arr);
    EXPECT_EQ(arr, nullptr);
    // Freeing releases from the last object to the first, like removing all.
    EXPECT_EQ(destroyed, (std::vector<int> {1, 0}));
}

namespace {

// Packs a small integer into a pointer; ktCArray stores it without ever following it.
void* valueOf(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

std::vector<intptr_t> values(const _ktCArray* arr)
{
    std::vector<intptr_t> result;
    for (long i = 0; i < arr->count; ++i)
        result.push_back(reinterpret_cast<intptr_t>(arr->items[i]));
    return result;
}

} // namespace

TEST(CArrayValueTest, InsertKeepsOneSlotFree)
{
    _ktCArray* arr = ktCArrayNew(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->capacity, 7);
    // Six values leave the seventh slot free, so nothing grows yet. A ktArray, by contrast, fills
    // all seven before it doubles.
    for (intptr_t n = 1; n <= 6; ++n)
        ktCArrayInsertValueAtIndex(arr, valueOf(n), arr->count);
    EXPECT_EQ(arr->capacity, 7);

    // The insert that would fill the block doubles it first.
    ktCArrayInsertValueAtIndex(arr, valueOf(0), 0);
    EXPECT_EQ(arr->capacity, 14);
    ktCArrayInsertValueAtIndex(arr, valueOf(9), 3);
    EXPECT_EQ(values(arr), (std::vector<intptr_t> {0, 1, 2, 9, 3, 4, 5, 6}));
    ktCArrayFree(arr);

    _ktCArray* tiny = ktCArrayNew(1);
    ktCArrayInsertValueAtIndex(tiny, valueOf(5), 0);
    // One value would fill the single slot, so the block doubles even for the first insert.
    EXPECT_EQ(tiny->capacity, 2);
    EXPECT_EQ(values(tiny), std::vector<intptr_t> {5});
    ktCArrayFree(tiny);
    ktCArrayFree(nullptr);
}

TEST(CArrayValueTest, RemoveMovesTheFollowingValuesDown)
{
    _ktCArray* arr = ktCArrayNew(0);
    for (intptr_t n = 0; n < 4; ++n)
        ktCArrayInsertValueAtIndex(arr, valueOf(n), n);
    ktCArrayRemoveValueAtIndex(arr, 1);
    EXPECT_EQ(values(arr), (std::vector<intptr_t> {0, 2, 3}));
    ktCArrayRemoveValueAtIndex(arr, 2); // the last one
    EXPECT_EQ(values(arr), (std::vector<intptr_t> {0, 2}));
    // Removing values does not give capacity back.
    EXPECT_EQ(arr->capacity, 7);
    ktCArrayFree(arr);
}
