/*
 * Checks the legacy dictionary's rules for keys, order, reference counts and failed allocations.
 * Reference-counted probes go in under string or integer keys, and the tests read back their
 * counts, the order in which they are destroyed and the chain of entries from getFirstElement()
 * through getNext(). A count of 1 means that only the test holds a probe, and each dictionary
 * entry adds one more. ScarceMemory swaps the dictionary's allocator for the length of a scope, so
 * a chosen allocation fails and the state left behind can be compared with the state before.
 * Dictionaries are autoreleased, so clearing the pool also gives back the references that their
 * entries hold.
 */
#include "kite/base/AutoreleasePool.h"
#include "tests/base/RefProbe.h"
#include "kite/base/legacy/ktDictionary.h"
#include "kite/base/legacy/ktString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using kite::__Dictionary;
using kite::__String;
using kite::DictElement;
using kite::PoolManager;
using kite::Ref;
using kite::test::RefProbe;
using kite::test::RefProbeSet;

using KeyKind = __Dictionary::KeyKind;

namespace {

// An allocator that runs dry on request: after `grants` more allocations,
// or for any request of at least `sizeLimit` bytes.
struct ScarceMemory
{
    // The size limit is tested first, so an oversized request fails without using up a grant. With
    // grants at -1 neither grant test applies and the size alone decides.
    static void* allocate(size_t size)
    {
        if (size >= sizeLimit || grants == 0)
            return nullptr;
        if (grants > 0)
            --grants;
        return malloc(size);
    }

    // The budget is static because the hook is a plain function pointer and carries no object. It
    // is set before the hook goes in, so the first allocation already sees it. A second instance
    // alive at the same time would overwrite the first one's budget.
    explicit ScarceMemory(long grantsLeft, size_t limit = SIZE_MAX)
    {
        grants = grantsLeft;
        sizeLimit = limit;
        previous = kite::detail::setDictionaryAllocator(&ScarceMemory::allocate);
    }
    // Puts back the allocator found at construction, so a scope ends its shortage even when an
    // assertion leaves the test early. The budget itself keeps its last values, which matter only
    // while the hook is installed.
    ~ScarceMemory() { kite::detail::setDictionaryAllocator(previous); }

    static long grants; // -1: unlimited
    static size_t sizeLimit;
    kite::detail::DictionaryAllocator previous;
};
long ScarceMemory::grants = -1;
size_t ScarceMemory::sizeLimit = SIZE_MAX;

class LegacyDictionaryTest : public ::testing::Test, protected RefProbeSet
{
protected:
    // The pool goes first, before the probes' own references.
    void TearDown() override { clearPool(); }

    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Follows the entry chain instead of looking keys up, so the result shows the order and also
    // shows a key that is stored twice.
    static std::vector<std::string> stringKeys(const __Dictionary* dict)
    {
        std::vector<std::string> keys;
        for (DictElement* e = dict->getFirstElement(); e; e = e->getNext())
            keys.push_back(e->getStrKey());
        return keys;
    }

    static std::vector<long> intKeys(const __Dictionary* dict)
    {
        std::vector<long> keys;
        for (DictElement* e = dict->getFirstElement(); e; e = e->getNext())
            keys.push_back(e->getIntKey());
        return keys;
    }

    // The cast is unchecked, so call this only on a dictionary whose values are all __String
    // objects.
    static std::vector<std::string> texts(const __Dictionary* dict)
    {
        std::vector<std::string> result;
        for (DictElement* e = dict->getFirstElement(); e; e = e->getNext())
            result.push_back(static_cast<__String*>(e->getObject())->getCString());
        return result;
    }
};

} // namespace

TEST_F(LegacyDictionaryTest, FreshDictionaryHasNoKeyKindAndFindsNothing)
{
    __Dictionary* dict = __Dictionary::create();
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->getKeyKind(), KeyKind::NONE);
    EXPECT_EQ(dict->objectForKey("k"), nullptr);
    // Removing from a dictionary without entries, by key or by a null element, must do nothing and
    // must not settle the key kind.
    dict->removeObjectForKey("k");
    dict->removeObjectForElememt(nullptr);
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(dict->getKeyKind(), KeyKind::NONE);

    // A null object is refused with false and leaves no entry behind.
    EXPECT_FALSE(dict->setObject(nullptr, "k"));
    EXPECT_EQ(dict->count(), 0);
}

TEST_F(LegacyDictionaryTest, SettingAndReplacingCountsReferences)
{
    __Dictionary* dict = __Dictionary::create();
    EXPECT_TRUE(dict->setObject(a, "k"));
    EXPECT_EQ(dict->getKeyKind(), KeyKind::STRING);
    // One reference belongs to the test and one to the entry. The lookup below hands out the
    // pointer without adding a third.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(dict->objectForKey("k"), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // The same object again under the same key changes nothing.
    EXPECT_TRUE(dict->setObject(a, "k"));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(dict->count(), 1);

    EXPECT_TRUE(dict->setObject(b, "other"));
    // Replacing gives back the entry's reference to the old object, whose count goes from 2 to 1,
    // and takes one on the new object.
    EXPECT_TRUE(dict->setObject(c, "k"));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 2u);
    EXPECT_EQ(dict->objectForKey("k"), c);
    // The replaced key moved to the end.
    EXPECT_EQ(stringKeys(dict), (std::vector<std::string> {"other", "k"}));

    dict->removeObjectForKey("k");
    EXPECT_EQ(c->getReferenceCount(), 1u);
    EXPECT_EQ(dict->objectForKey("k"), nullptr);
    // Removing an unknown key leaves the remaining entry, "other", alone.
    dict->removeObjectForKey("absent");
    EXPECT_EQ(dict->count(), 1);
}

TEST_F(LegacyDictionaryTest, OldObjectDiesOnlyAfterTheNewOneIsStored)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(a, "k");
    // The dictionary becomes the only holder of the old object.
    RefProbe* dying = a;
    // The count falls from 2 to 1, and that last reference is the entry's. The pointer is then
    // nulled because the test no longer owns the object.
    a->release();
    a = nullptr;
    Ref* seenByDyingObject = nullptr;
    // Runs from inside setObject, while the old object is being destroyed. A dictionary that
    // released the old object before storing the new one would give this lookup null or the dying
    // object.
    dying->onDestroy([&](RefProbe*) { seenByDyingObject = dict->objectForKey("k"); });

    EXPECT_TRUE(dict->setObject(b, "k"));
    EXPECT_EQ(destroyed, (std::vector<int> {0}));
    EXPECT_EQ(seenByDyingObject, b);
}

TEST_F(LegacyDictionaryTest, LongKeysAreKeptWhole)
{
    // The keys share long runs at their front or their back, and the last one is the whole start
    // of two others. Cutting keys at a fixed length, or comparing only one end, would make some of
    // them equal.
    const std::string run(256, 't');
    const std::vector<std::string> keys = {"one" + run, "two" + run, run + "one", run + "two", run};

    __Dictionary* dict = __Dictionary::create();
    // Five keys share four probes, so i % 4 gives the fifth key the same object as the first.
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(dict->setObject(probes[i % 4], keys[i]));
    EXPECT_EQ(dict->count(), 5);
    EXPECT_EQ(stringKeys(dict), keys);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(dict->objectForKey(keys[i]), probes[i % 4]) << i;

    // The first and the last key hold the same object, yet only the entry under the given key may
    // go, which leaves four.
    dict->removeObjectForKey(keys[0]);
    EXPECT_EQ(dict->objectForKey(keys[0]), nullptr);
    EXPECT_EQ(dict->objectForKey(keys[1]), b);
    EXPECT_EQ(dict->count(), 4);
}

TEST_F(LegacyDictionaryTest, StringKeysEndAtTheirFirstNul)
{
    __Dictionary* dict = __Dictionary::create();
    // The explicit length 3 gets the NUL into the std::string. The dictionary keeps only "a", so
    // the key "a\0c" below names the same entry and replaces its object.
    dict->setObject(a, std::string("a\0b", 3));
    EXPECT_EQ(dict->objectForKey("a"), a);
    dict->setObject(b, std::string("a\0c", 3));
    EXPECT_EQ(dict->count(), 1);
    EXPECT_EQ(dict->objectForKey("a"), b);

    // The empty key is a key like any other.
    dict->setObject(c, "");
    EXPECT_EQ(dict->objectForKey(""), c);
}

TEST_F(LegacyDictionaryTest, IntegerKeys)
{
    __Dictionary* dict = __Dictionary::create();
    // The fortieth bit lies beyond 32 bits. Cut to 32 bits, big and big + 1 would become 0 and 1,
    // which the key list below would show.
    const long big = static_cast<long>(INT64_C(1) << 40);
    EXPECT_TRUE(dict->setObject(a, 5L));
    EXPECT_EQ(dict->getKeyKind(), KeyKind::INTEGER);
    EXPECT_TRUE(dict->setObject(b, -5L));
    EXPECT_TRUE(dict->setObject(c, big));
    EXPECT_TRUE(dict->setObject(d, big + 1));
    EXPECT_EQ(dict->count(), 4);

    // Key 5 changes its object and moves to the end. The new object is then held by the test, by
    // key big + 1 and by key 5, hence a count of 3.
    EXPECT_TRUE(dict->setObject(d, 5L));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(d->getReferenceCount(), 3u);
    EXPECT_EQ(intKeys(dict), (std::vector<long> {-5, big, big + 1, 5}));
    // An entry with an integer key still answers getStrKey() with an empty string, not with null.
    for (DictElement* e = dict->getFirstElement(); e; e = e->getNext())
        EXPECT_STREQ(e->getStrKey(), "");
}

TEST_F(LegacyDictionaryTest, SetObjectUnSafeDoesNotLookForTheKey)
{
    __Dictionary* dict = __Dictionary::create();
    // The unchecked insert leaves uniqueness to the caller. Two calls with one key give two
    // entries, each with its own reference.
    EXPECT_TRUE(dict->setObjectUnSafe(a, "k"));
    EXPECT_TRUE(dict->setObjectUnSafe(b, "k"));
    EXPECT_EQ(dict->getKeyKind(), KeyKind::STRING);
    EXPECT_EQ(dict->count(), 2);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    // Each removal takes out one entry, so a key that was stored twice has to be removed twice.
    dict->removeObjectForKey("k");
    dict->removeObjectForKey("k");
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);

    __Dictionary* ints = __Dictionary::create();
    EXPECT_TRUE(ints->setObjectUnSafe(c, 1L));
    EXPECT_TRUE(ints->setObjectUnSafe(c, 1L));
    EXPECT_EQ(ints->getKeyKind(), KeyKind::INTEGER);
    // The test's reference plus one for each of the two entries under the same key.
    EXPECT_EQ(c->getReferenceCount(), 3u);
}

TEST_F(LegacyDictionaryTest, RemoveAllObjectsGoesInInsertionOrderAndKeepsTheKeyKind)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(c, "c");
    dict->setObject(a, "a");
    dict->setObject(b, "b");
    dict->setObject(d, "d");
    // A dying object that takes the following entry out with it.
    c->onDestroy([&](RefProbe*) { dict->removeObjectForKey("a"); });
    // Leaves the dictionary as the only holder, so each removal destroys its object at once.
    // Iterating by reference lets the loop null the real slots, so that nothing releases these
    // probes again.
    for (RefProbe*& probe : probes) {
        probe->release();
        probe = nullptr;
    }

    dict->removeAllObjects();
    // Object 2 was inserted first and dies first. Its callback removes "a", which destroys object
    // 0, and then 1 and 3 follow in insertion order. A loop that had saved a pointer to the next
    // entry before releasing would be left with a freed one here.
    EXPECT_EQ(destroyed, (std::vector<int> {2, 0, 1, 3}));
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(dict->getKeyKind(), KeyKind::STRING);
}

TEST_F(LegacyDictionaryTest, CloneCopiesClonableObjectsInInsertionOrder)
{
    __Dictionary* dict = __Dictionary::create();
    __String* one = __String::create("1");
    dict->setObject(one, "z");
    dict->setObject(a, "a");
    dict->setObject(__String::create("2"), "m");
    // Setting "z" again moves it behind "a" and "m". The probe under "a" cannot be cloned and is
    // skipped, so the copy lists "m" and then "z".
    dict->setObject(__String::create("3"), "z");

    __Dictionary* copy = dict->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getKeyKind(), KeyKind::STRING);
    EXPECT_EQ(stringKeys(copy), (std::vector<std::string> {"m", "z"}));
    EXPECT_EQ(texts(copy), (std::vector<std::string> {"2", "3"}));
    // The copy holds clones, not shared pointers. The skipped probe keeps a count of 2, the test's
    // reference and the source entry's, so the copy took none.
    EXPECT_NE(copy->objectForKey("m"), dict->objectForKey("m"));
    EXPECT_EQ(a->getReferenceCount(), 2u);

    __Dictionary* ints = __Dictionary::create();
    ints->setObject(__String::create("x"), 9L);
    ints->setObject(b, 3L);
    ints->setObject(__String::create("y"), -1L);
    __Dictionary* intCopy = ints->clone();
    ASSERT_NE(intCopy, nullptr);
    EXPECT_EQ(intCopy->getKeyKind(), KeyKind::INTEGER);
    EXPECT_EQ(intKeys(intCopy), (std::vector<long> {9, -1}));
    EXPECT_EQ(texts(intCopy), (std::vector<std::string> {"x", "y"}));

    __Dictionary* emptyCopy = __Dictionary::create()->clone();
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_EQ(emptyCopy->getKeyKind(), KeyKind::NONE);
    EXPECT_EQ(emptyCopy->count(), 0);
}

TEST_F(LegacyDictionaryTest, RunningOutOfMemoryOnTheFirstEntryLeavesTheDictionaryEmpty)
{
    // Each failing allocation of the first entry (element, key, table,
    // buckets) in turn; then enough grants for it to succeed.
    for (const bool stringKey : {true, false}) {
        // Each round allows one allocation more than the last, so the failure moves on by one step
        // until the store succeeds. The bound of 10 keeps a store that never succeeds from looping
        // forever.
        long grants = 0;
        for (;; ++grants) {
            ASSERT_LT(grants, 10);
            __Dictionary* dict = __Dictionary::create();
            bool stored;
            {
                // Only the store runs short of memory. The dictionary was created before this
                // scope, and the checks after it run with the usual allocator back.
                ScarceMemory scarce(grants);
                stored = stringKey ? dict->setObject(a, "key") : dict->setObject(a, 7L);
            }
            if (stored) {
                EXPECT_EQ(a->getReferenceCount(), 2u);
                break;
            }
            // A failed store must undo the steps that had already succeeded. An entry or a
            // reference left over would show in the count, the chain or the object's reference
            // count.
            EXPECT_EQ(dict->count(), 0) << grants;
            EXPECT_EQ(dict->getFirstElement(), nullptr);
            EXPECT_EQ(a->getReferenceCount(), 1u) << grants;
            // Once memory is back, the same dictionary works.
            EXPECT_TRUE(stringKey ? dict->setObject(b, "key") : dict->setObject(b, 7L));
            EXPECT_EQ(stringKey ? dict->objectForKey("key") : dict->getFirstElement()->getObject(), b);
        }
        // A string key needs an allocation of its own while an integer key does not, hence at
        // least four grants against three.
        EXPECT_GE(grants, stringKey ? 4 : 3);
        // The dictionary that succeeded still holds its object. Without this clear the integer
        // round would start from a count of 2 and its checks for 1 would fail.
        clearPool();
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(LegacyDictionaryTest, RunningOutOfMemoryWhenReplacingKeepsTheOldEntry)
{
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(a, "k");
    dict->setObject(b, "other");
    {
        // With no grants at all the new entry cannot be built. The old one must still be in place
        // at that point, so it may be removed only after the new one is ready.
        ScarceMemory scarce(0);
        EXPECT_FALSE(dict->setObject(c, "k"));
    }
    EXPECT_EQ(dict->objectForKey("k"), a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(LegacyDictionaryTest, BucketsThatCannotGrowRefuseEntriesOneByOne)
{
    __Dictionary* dict = __Dictionary::create();
    std::vector<bool> stored;
    {
        // Every block of the first table fits; the first doubling of the
        // bucket array does not.
        ScarceMemory scarce(-1, 1024);
        // All entries share one object, so its reference count also tells how many were accepted.
        // Each result is noted for the lookup pass below.
        for (int i = 0; i < 2000; ++i)
            stored.push_back(dict->setObject(a, "key" + std::to_string(i)));
    }

    long storedCount = 0;
    for (int i = 0; i < 2000; ++i) {
        Ref* found = dict->objectForKey("key" + std::to_string(i));
        // A refused key must not be found, and an accepted one must stay reachable after the
        // refusals that follow it.
        EXPECT_EQ(found, stored[i] ? a : nullptr) << i;
        storedCount += stored[i] ? 1 : 0;
    }
    // These two bounds make sure that the limit was really met, with some entries stored and some
    // refused.
    EXPECT_GT(storedCount, 0);
    EXPECT_LT(storedCount, 2000);
    EXPECT_EQ(dict->count(), storedCount);
    EXPECT_EQ(a->getReferenceCount(), 1u + static_cast<uint32_t>(storedCount));

    // With memory back the table grows again.
    EXPECT_TRUE(dict->setObject(b, "late"));
    EXPECT_EQ(dict->objectForKey("late"), b);
    dict->removeAllObjects();
    EXPECT_EQ(a->getReferenceCount(), 1u);
}
