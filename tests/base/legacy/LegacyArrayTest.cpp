/*
 * Checks the legacy array through the order of its elements and the reference counts of the
 * objects it holds. The probes a, b, c and d carry the tags 0 to 3, which are also their indexes
 * in probes, so tags() turns an array into a list of ints to compare. A probe's count is the
 * test's own reference plus one for each array slot holding it. Clearing the pool destroys the
 * autoreleased arrays, which is why the tests that look for leftover references clear it first.
 */
#include "kite/base/AutoreleasePool.h"
#include "tests/base/RefProbe.h"
#include "kite/base/legacy/ktArray.h"
#include "kite/base/legacy/ktString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using kite::__Array;
using kite::__String;
using kite::PoolManager;
using kite::Ref;
using kite::test::RefProbe;
using kite::test::RefProbeSet;

namespace {

// Probes owned by the test (one reference each); every array under test is
// autoreleased and goes with the pool at the end.
class LegacyArrayTest : public ::testing::Test, protected RefProbeSet
{
protected:
    // The pool goes first, before the probes' own references.
    void TearDown() override { clearPool(); }

    // May also be called in the middle of a test. Afterwards the autoreleased arrays are gone
    // unless something else retains them, so pointers to them must not be used.
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The result belongs to the pool, and each listed object gains one reference per mention,
    // duplicates included.
    static __Array* arrayOf(std::initializer_list<Ref*> objects)
    {
        __Array* array = __Array::create();
        for (Ref* object : objects)
            array->addObject(object);
        return array;
    }

    static std::vector<int> tags(const __Array* array)
    {
        std::vector<int> result;
        // The static_cast does no check, so this is only for arrays that hold nothing but probes,
        // not for those with strings.
        for (long i = 0; i < array->count(); ++i)
            result.push_back(static_cast<RefProbe*>(array->getObjectAtIndex(i))->tag());
        return result;
    }
};

std::string dataPath(const char* name)
{
    // KITE_TEST_DATA_DIR has to be defined by the build as a string.
    return std::string(KITE_TEST_DATA_DIR) + "/base/" + name;
}

} // namespace

TEST_F(LegacyArrayTest, CapacityStartsAtSevenAndDoubles)
{
    __Array* array = __Array::create();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->capacity(), 7);
    // The eighth object no longer fits into seven slots, so the capacity doubles to 14. The same
    // probe is added each time, giving 8 references from the array and 1 from the test.
    for (int i = 0; i < 8; ++i)
        array->addObject(a);
    EXPECT_EQ(array->count(), 8);
    EXPECT_EQ(array->capacity(), 14);
    EXPECT_EQ(a->getReferenceCount(), 9u);

    // A requested capacity of 0 falls back to the default of 7, while 3 is taken as given.
    EXPECT_EQ(__Array::createWithCapacity(0)->capacity(), 7);
    EXPECT_EQ(__Array::createWithCapacity(3)->capacity(), 3);

    __Array* single = __Array::createWithObject(b);
    EXPECT_EQ(single->capacity(), 7);
    EXPECT_EQ(tags(single), (std::vector<int> {1}));
    EXPECT_EQ(b->getReferenceCount(), 2u);

    array->reduceMemoryFootprint();
    // Shrunk from 14 to the 8 slots in use.
    EXPECT_EQ(array->capacity(), 8);
}

TEST_F(LegacyArrayTest, CreateWithArrayClonesOnlyClonableObjects)
{
    __String* text = __String::create("hello");
    __Array* source = arrayOf({text, a});

    __Array* copy = __Array::createWithArray(source);
    ASSERT_NE(copy, nullptr);
    // The source has two elements, but the probe cannot be cloned and is left out, so one remains.
    ASSERT_EQ(copy->count(), 1);
    auto* cloned = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, text);
    EXPECT_STREQ(cloned->getCString(), "hello");
    EXPECT_EQ(a->getReferenceCount(), 2u); // only the source holds the probe

    __Array* emptyCopy = __Array::create()->clone();
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(emptyCopy->count(), 0);
    // A clone of an empty array gets capacity 1, not the default 7.
    EXPECT_EQ(emptyCopy->capacity(), 1);

    EXPECT_EQ(__Array::createWithArray(nullptr), nullptr);
}

TEST_F(LegacyArrayTest, IsEqualToArrayChecksThisArrayAsAPrefix)
{
    // The comparison covers this array's elements only, so it is not symmetric: {0} equals {0, 1},
    // but {0, 1} does not equal {0}. An empty array equals any other array in the table.
    const struct
    {
        std::vector<int> self;
        std::vector<int> other;
        bool expected;
    } cases[] = {
        {{0}, {0, 1}, true},
        {{0, 1}, {0}, false},
        {{}, {2, 3}, true},
        {{}, {}, true},
        {{0, 1}, {1, 0}, false},
        {{0, 1}, {0, 1}, true},
        {{0, 0}, {0, 1}, false},
    };
    for (const auto& cs : cases) {
        __Array* self = __Array::create();
        __Array* other = __Array::create();
        for (int tag : cs.self)
            self->addObject(probes[tag]);
        for (int tag : cs.other)
            other->addObject(probes[tag]);
        EXPECT_EQ(self->isEqualToArray(other), cs.expected) << ::testing::PrintToString(cs.self) << " vs "
                                                            << ::testing::PrintToString(cs.other);
    }
    EXPECT_FALSE(__Array::create()->isEqualToArray(nullptr));
}

TEST_F(LegacyArrayTest, ReplaceObjectAtIndex)
{
    __Array* array = arrayOf({a, b, c});

    // Without releaseObject the old occupant keeps the array's reference.
    array->replaceObjectAtIndex(1, d, false);
    EXPECT_EQ(tags(array), (std::vector<int> {0, 3, 2}));
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(d->getReferenceCount(), 2u);
    b->release(); // the reference the array gave up

    array->replaceObjectAtIndex(0, b, true);
    EXPECT_EQ(tags(array), (std::vector<int> {1, 3, 2}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // One reference from the test and one from slot 0. It would be 3 if the reference left over
    // from the first replacement had not been released above.
    EXPECT_EQ(b->getReferenceCount(), 2u);

    // By itself, with release: the array's one reference survives.
    array->replaceObjectAtIndex(2, c, true);
    EXPECT_EQ(tags(array), (std::vector<int> {1, 3, 2}));
    EXPECT_EQ(c->getReferenceCount(), 2u);
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(LegacyArrayTest, ExchangeObject)
{
    __Array* array = arrayOf({a, b, a, c});
    // d is not in the array, so neither this call nor the next, where the missing object comes
    // first, may change anything.
    array->exchangeObject(a, d);
    array->exchangeObject(d, c);
    EXPECT_EQ(tags(array), (std::vector<int> {0, 1, 0, 2}));

    // The first occurrences swap.
    array->exchangeObject(c, a);
    // The first c, at index 3, and the first a, at index 0, changed places; the second a at index
    // 2 stayed.
    EXPECT_EQ(tags(array), (std::vector<int> {2, 1, 0, 0}));

    array->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ(tags(array), (std::vector<int> {1, 2, 0, 0}));
    // Two slots plus the test's own reference: swapping leaves the counts alone.
    EXPECT_EQ(a->getReferenceCount(), 3u);
}

TEST_F(LegacyArrayTest, ReverseObjects)
{
    // Covers empty, single, odd and even lengths; with an odd length the middle element stays
    // where it is.
    const std::vector<std::vector<int>> cases = {{}, {0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}};
    for (const auto& input : cases) {
        __Array* array = __Array::create();
        for (int tag : input)
            array->addObject(probes[tag]);
        array->reverseObjects();
        EXPECT_EQ(tags(array), std::vector<int>(input.rbegin(), input.rend()));
    }
    // With the arrays gone, a count of 1 shows that reversing neither lost nor added a reference.
    clearPool();
    for (RefProbe* probe : probes)
        EXPECT_EQ(probe->getReferenceCount(), 1u);
}

TEST_F(LegacyArrayTest, GetRandomObject)
{
    EXPECT_EQ(__Array::create()->getRandomObject(), nullptr);

    __Array* one = arrayOf({b});
    // With one element the only valid index is 0, so repeated draws would expose an index that
    // runs past the end.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(one->getRandomObject(), b);

    // A fixed seed makes rand() repeat the same sequence on each run.
    srand(7);
    __Array* three = arrayOf({a, b, c});
    std::set<Ref*> seen;
    for (int i = 0; i < 300; ++i) {
        Ref* picked = three->getRandomObject();
        ASSERT_TRUE(three->containsObject(picked));
        seen.insert(picked);
    }
    // With even odds, 300 draws miss one of three objects with a vanishingly small chance.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LegacyArrayTest, Lookups)
{
    __Array* array = arrayOf({a, b, a});
    // a sits at 0 and 2, and the first index is returned; an absent object gives -1.
    EXPECT_EQ(array->getIndexOfObject(a), 0);
    EXPECT_EQ(array->getIndexOfObject(b), 1);
    EXPECT_EQ(array->getIndexOfObject(c), -1);
    EXPECT_TRUE(array->containsObject(b));
    EXPECT_FALSE(array->containsObject(c));
    EXPECT_EQ(array->getLastObject(), a);
    EXPECT_EQ(__Array::create()->getLastObject(), nullptr);
}

TEST_F(LegacyArrayTest, Removals)
{
    __Array* array = arrayOf({a, b, c, d});
    array->removeLastObject();
    EXPECT_EQ(d->getReferenceCount(), 1u);
    // With false the slot goes but its reference stays, so c still counts 2 and the test has to
    // release it.
    array->removeLastObject(false);
    EXPECT_EQ(c->getReferenceCount(), 2u);
    c->release();
    EXPECT_EQ(tags(array), (std::vector<int> {0, 1}));

    array->insertObject(c, 0);
    // Index 3 equals the count at this point, so inserting there appends.
    array->insertObject(d, 3);
    EXPECT_EQ(tags(array), (std::vector<int> {2, 0, 1, 3}));
    // The fast removal fills the gap with the last element instead of shifting the rest: {2, 0, 1,
    // 3} becomes {3, 0, 1}. Use it only where order does not matter.
    array->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(tags(array), (std::vector<int> {3, 0, 1}));
    array->fastRemoveObject(a);
    EXPECT_EQ(tags(array), (std::vector<int> {3, 1}));
    array->removeObject(d);
    array->removeObjectAtIndex(0);
    EXPECT_EQ(array->count(), 0);

    // Removing from an empty array does nothing.
    array->removeLastObject();
    EXPECT_EQ(array->count(), 0);

    array->addObjectsFromArray(arrayOf({a, b, c}));
    // The order of the list does not matter: c and a go, b stays.
    array->removeObjectsInArray(arrayOf({c, a}));
    EXPECT_EQ(tags(array), (std::vector<int> {1}));
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 7);

    // The temporary arrays passed as arguments hold references too, so the pool must be cleared
    // before the counts can be back at 1.
    clearPool();
    for (RefProbe* probe : probes)
        EXPECT_EQ(probe->getReferenceCount(), 1u);
}

TEST_F(LegacyArrayTest, DestructionReleasesFromTheLastToTheFirst)
{
    // The pointer is not needed, since the pool keeps the array alive until clearPool().
    arrayOf({a, b, c});
    // Leave the array as the only holder of the three probes.
    a->release();
    b->release();
    c->release();
    // The probes die with the array on the next line, so these pointers would dangle.
    a = b = c = nullptr;
    clearPool();
    EXPECT_EQ(destroyed, (std::vector<int> {2, 1, 0}));
}

TEST_F(LegacyArrayTest, CreateWithContentsOfFileMakesStringsOfTheValues)
{
    __Array* array = __Array::createWithContentsOfFile(dataPath("legacy_values.plist"));
    ASSERT_NE(array, nullptr);
    // The capacity matches the five values in the file, not the default of 7.
    EXPECT_EQ(array->capacity(), 5);
    std::vector<std::string> texts;
    for (long i = 0; i < array->count(); ++i) {
        auto* text = dynamic_cast<__String*>(array->getObjectAtIndex(i));
        ASSERT_NE(text, nullptr);
        texts.push_back(text->getCString());
    }
    // Values that are not text become strings as well: the number 1.5 is written with 16 decimals
    // and the boolean as "true".
    EXPECT_EQ(texts, (std::vector<std::string> {"alpha", "42", "1.5000000000000000", "true", ""}));

    // A file that cannot be found gives an empty array with the default capacity, not null.
    __Array* missing = __Array::createWithContentsOfFile(dataPath("no_such_file.plist"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->count(), 0);
    EXPECT_EQ(missing->capacity(), 7);
}

TEST_F(LegacyArrayTest, ThreadSafeLoadingLeavesThePoolAlone)
{
    __Array* array = __Array::createWithContentsOfFileThreadSafe(dataPath("legacy_values.plist"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 5);
    Ref* first = array->getObjectAtIndex(0);
    // Keeps the string alive past the array's release below, so that its count can still be read.
    first->retain();

    // Neither the array nor its strings were handed to the pool.
    clearPool();
    // The one reference belongs to the caller, who has to release the array; the pool will not do
    // it.
    EXPECT_EQ(array->getReferenceCount(), 1u);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    array->release();
    // Down from 2: destroying the array gave up its reference and left only the one taken above.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
}
