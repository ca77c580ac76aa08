/*
 * Exercises Vector as a container that holds a counted reference to its elements. The tests push
 * probes from the fixture, change the vector, then compare three things: the stored tags in order,
 * the reference counts, and the log of destroyed tags. A probe starts with one reference owned by
 * the test, so an expected count is one plus the number of slots holding it. Where a test needs
 * the vector to be the last owner, it gives up its own reference after the push, and the next
 * release then destroys the object.
 */
#include "kite/base/Vector.h"
#include "tests/base/RefProbe.h"

#include <gtest/gtest.h>

#include <vector>

using kite::Vector;
using kite::test::RefProbe;
using kite::test::RefProbeSet;

namespace {

// Objects owned by the test; each starts with the test's own reference.
class VectorTest : public ::testing::Test, protected RefProbeSet
{
protected:
    // Hands the test's own reference over to the container under test.
    void disown(int tag)
    {
        // The container must already hold its reference here, otherwise this release is the last
        // one and destroys the probe. Clearing the slot afterwards keeps the given-up pointer from
        // being used through probes.
        probes[tag]->release();
        probes[tag] = nullptr;
    }

    // Turns the contents into plain numbers in storage order, so one comparison checks size, order
    // and identity. In the expectations a is 0, b is 1 and c is 2.
    std::vector<int> tags(const Vector<RefProbe*>& v)
    {
        std::vector<int> result;
        for (RefProbe* probe : v)
            result.push_back(probe->tag());
        return result;
    }
};

} // namespace

TEST_F(VectorTest, PushBackRetainsEachOccurrence)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    v.pushBack(b);
    v.pushBack(a);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(v.front(), a);
    EXPECT_EQ(v.back(), a);
    EXPECT_EQ(v.at(1), b);
}

TEST_F(VectorTest, EraseObjectRemovesTheFirstOrEveryOccurrence)
{
    Vector<RefProbe*> v;
    for (RefProbe* p : {a, b, a, a, c})
        v.pushBack(p);

    // Only the occurrence at index 0 goes: 0, 1, 0, 0, 2 becomes 1, 0, 0, 2, and the count of a
    // drops from 4 to 3.
    v.eraseObject(a, false);
    EXPECT_EQ(tags(v), (std::vector<int> {1, 0, 0, 2}));
    EXPECT_EQ(a->getReferenceCount(), 3u);

    // Adjacent duplicates are all found.
    v.eraseObject(a, true);
    EXPECT_EQ(tags(v), (std::vector<int> {1, 2}));
    EXPECT_EQ(a->getReferenceCount(), 1u);

    // Neither form touches an object that is not stored.
    v.eraseObject(a, false);
    v.eraseObject(a, true);
    EXPECT_EQ(tags(v), (std::vector<int> {1, 2}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(VectorTest, EraseObjectWithTheOnlyReferenceDestroysOncePerOccurrence)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    v.pushBack(b);
    v.pushBack(a);
    // The pointer is saved first because disown clears the fixture's slot. Afterwards the two
    // stored occurrences are the only references, so the second release destroys the probe and tag
    // 0 is logged once.
    RefProbe* stored = a;
    disown(0);
    v.eraseObject(stored, true);
    EXPECT_EQ(destroyed, std::vector<int> {0});
    EXPECT_EQ(tags(v), std::vector<int> {1});
}

TEST_F(VectorTest, GetIndexAndContainsFindTheFirstOccurrence)
{
    Vector<RefProbe*> v;
    EXPECT_EQ(v.getIndex(a), -1);
    v.pushBack(b);
    v.pushBack(a);
    v.pushBack(a);
    EXPECT_EQ(v.getIndex(a), 1);
    EXPECT_EQ(v.getIndex(c), -1);
    EXPECT_TRUE(v.contains(a));
    EXPECT_FALSE(v.contains(c));
}

TEST_F(VectorTest, EraseReturnsThePositionOfTheFollowingElement)
{
    Vector<RefProbe*> v;
    for (RefProbe* p : {a, b, c})
        v.pushBack(p);

    // The long argument selects the index form; the iterator form is used below.
    auto next = v.erase(0L);
    EXPECT_EQ(*next, b);
    EXPECT_EQ(a->getReferenceCount(), 1u);

    // The vector is now b, c, so this removes the last element and the returned position is the
    // end.
    next = v.erase(v.begin() + 1);
    EXPECT_EQ(next, v.end());
    EXPECT_EQ(tags(v), std::vector<int> {1});
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(VectorTest, InsertPutsTheObjectBeforeTheIndex)
{
    Vector<RefProbe*> v;
    v.insert(0, b);
    v.insert(0, a);
    v.insert(2, c); // index == size appends
    // Shifts b and the first c one place right: 0, 1, 2 becomes 0, 2, 1, 2.
    v.insert(1, c);
    EXPECT_EQ(tags(v), (std::vector<int> {0, 2, 1, 2}));
    EXPECT_EQ(c->getReferenceCount(), 3u);
}

TEST_F(VectorTest, ReplaceReleasesTheOldAndRetainsTheNew)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    v.pushBack(b);
    v.replace(0, c);
    EXPECT_EQ(tags(v), (std::vector<int> {2, 1}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 2u);
}

TEST_F(VectorTest, ReplacingAnObjectByItselfKeepsItAlive)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    RefProbe* stored = a;
    disown(0);
    // The vector holds the last reference, so releasing the old element before retaining the new
    // one would destroy the very object being stored.
    v.replace(0, stored);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(stored->getReferenceCount(), 1u);
    EXPECT_EQ(v.at(0), stored);
}

// Whether the element is still stored while the release that destroys it runs.
TEST_F(VectorTest, ReleaseOrderAgainstRemoval)
{
    struct Case
    {
        const char* name;
        void (*remove)(Vector<RefProbe*>&, RefProbe*);
        bool storedDuringRelease;
    };
    const Case cases[] = {
        {"erase(index)", [](Vector<RefProbe*>& v, RefProbe*) { v.erase(1L); }, true},
        {"erase(iterator)", [](Vector<RefProbe*>& v, RefProbe*) { v.erase(v.begin() + 1); }, true},
        {"clear", [](Vector<RefProbe*>& v, RefProbe*) { v.clear(); }, true},
        {"eraseObject", [](Vector<RefProbe*>& v, RefProbe* p) { v.eraseObject(p); }, false},
        {"eraseObject all", [](Vector<RefProbe*>& v, RefProbe* p) { v.eraseObject(p, true); }, false},
        {"popBack", [](Vector<RefProbe*>& v, RefProbe*) { v.popBack(); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Vector<RefProbe*> v;
        // The keeper fills index 0, so index 1, begin() + 1 and the back all mean the dying probe.
        RefProbe* keeper = new RefProbe(10);
        RefProbe* dying = new RefProbe(11);
        v.pushBack(keeper);
        v.pushBack(dying);
        // From here the vector owns the only references, so removal itself triggers the
        // destruction.
        keeper->release();
        dying->release();

        // Stays -1 if the callback never runs, which matches neither expected value.
        int sawItself = -1;
        // Runs inside the final release and asks the vector, captured by reference, whether it
        // still finds the object.
        dying->onDestroy([&v, &sawItself](RefProbe* self) { sawItself = v.contains(self) ? 1 : 0; });
        test.remove(v, dying);
        EXPECT_EQ(sawItself, test.storedDuringRelease ? 1 : 0);
    }
}

TEST_F(VectorTest, ClearKeepsTheCapacity)
{
    Vector<RefProbe*> v(16);
    EXPECT_GE(v.capacity(), 16);
    v.clear();
    EXPECT_TRUE(v.empty());
    v.pushBack(a);
    v.pushBack(b);
    // Read after the pushes, so the comparison covers whatever capacity the vector had by then.
    const long capacity = v.capacity();
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), capacity);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(VectorTest, CopyHoldsItsOwnReferences)
{
    Vector<RefProbe*> source;
    source.pushBack(a);
    source.pushBack(b);

    Vector<RefProbe*> copy(source);
    EXPECT_EQ(tags(copy), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 3u);

    Vector<RefProbe*> target;
    target.pushBack(a);
    target.pushBack(c);
    // The count of a stays at 4 (test, source, copy, target): the target drops its old reference
    // and takes a new one. c loses its only slot and returns to 1.
    target = source;
    EXPECT_EQ(tags(target), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 4u);
    EXPECT_EQ(b->getReferenceCount(), 4u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(VectorTest, AssigningAVectorToItselfChangesNothing)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    v.pushBack(b);
    Vector<RefProbe*>& alias = v;
    // Both sides are the same object, so emptying the target before reading the source would lose
    // the elements.
    v = alias;
    v = std::move(alias);
    EXPECT_EQ(tags(v), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
}

TEST_F(VectorTest, MoveLeavesTheSourceEmptyAndTheCountsUnchanged)
{
    Vector<RefProbe*> source;
    source.pushBack(a);
    source.pushBack(b);
    Vector<RefProbe*> target;
    target.pushBack(c);

    // The stored references change hands without a retain or release, so a stays at 2, while the
    // target's old element c is released.
    target = std::move(source);
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.capacity(), 0);
    EXPECT_EQ(tags(target), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(c->getReferenceCount(), 1u);

    Vector<RefProbe*> constructed(std::move(target));
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(tags(constructed), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

namespace {

// An object that owns a vector, like a node owns its children.
class Owner : public RefProbe
{
public:
    using RefProbe::RefProbe;
    // Destroyed together with its owner, which releases the elements still stored in it.
    Vector<RefProbe*> items;
};

} // namespace

// The assigned vector belongs to an object that only the target keeps alive.
TEST_F(VectorTest, AssignmentFromAVectorOwnedByAnOldElement)
{
    Owner* owner = new Owner(20, &destroyed);
    owner->items.pushBack(a);
    owner->items.pushBack(b);

    Vector<RefProbe*> copied;
    copied.pushBack(owner);
    owner->release();
    // Releasing the old element destroys the owner and the source vector with it, so the new
    // elements must be secured first. a ends at 2: the test's reference and the copy's.
    copied = owner->items;
    EXPECT_EQ(destroyed, std::vector<int> {20});
    EXPECT_EQ(tags(copied), (std::vector<int> {0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 2u);

    Owner* second = new Owner(21, &destroyed);
    second->items.pushBack(c);
    Vector<RefProbe*> moved;
    moved.pushBack(second);
    second->release();
    // The same hazard for a move: the contents must be taken out of the source before the old
    // element is released.
    moved = std::move(second->items);
    EXPECT_EQ(destroyed, (std::vector<int> {20, 21}));
    EXPECT_EQ(tags(moved), std::vector<int> {2});
    EXPECT_EQ(c->getReferenceCount(), 2u);
}

TEST_F(VectorTest, PushBackOfItselfDoubles)
{
    Vector<RefProbe*> v;
    v.pushBack(a);
    v.pushBack(b);
    // The source grows while it is being appended, so only its original two elements may be
    // copied, and growth must not leave the reads pointing at old storage.
    v.pushBack(v);
    EXPECT_EQ(tags(v), (std::vector<int> {0, 1, 0, 1}));
    EXPECT_EQ(a->getReferenceCount(), 3u);

    Vector<RefProbe*> other;
    other.pushBack(c);
    v.pushBack(other);
    EXPECT_EQ(tags(v), (std::vector<int> {0, 1, 0, 1, 2}));
    EXPECT_EQ(c->getReferenceCount(), 3u);
}

TEST_F(VectorTest, DestructionReleasesFromFirstToLast)
{
    {
        Vector<RefProbe*> v;
        // The push order differs from the tag order, so the log can only match if release follows
        // position. Each probe is disowned after its push, leaving the vector as sole owner when
        // the block ends.
        for (int tag : {2, 0, 1}) {
            v.pushBack(probes[tag]);
            disown(tag);
        }
    }
    EXPECT_EQ(destroyed, (std::vector<int> {2, 0, 1}));
}
