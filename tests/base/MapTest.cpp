/*
 * Pins down how Map counts references: each entry holds one reference to its value, while lookups
 * and keys hold none. The fixture makes two probes and owns one reference to each, so a probe's
 * expected count is one plus the number of entries storing it. Tests that need the map to be the
 * last owner release the fixture's reference and null the pointer, because TearDown releases
 * whatever is still set.
 */
#include "kite/base/Map.h"
#include "tests/base/RefProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kite::Map;
using kite::test::RefProbe;

namespace {

class MapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = new RefProbe(0, &destroyed);
        b = new RefProbe(1, &destroyed);
    }

    void TearDown() override
    {
        KT_SAFE_RELEASE(a);
        KT_SAFE_RELEASE(b);
    }

    std::vector<int> destroyed;
    RefProbe* a = nullptr;
    RefProbe* b = nullptr;
};

} // namespace

TEST_F(MapTest, InsertRetainsAndAtBorrows)
{
    Map<std::string, RefProbe*> m;
    m.insert("a", a);
    m.insert("b", b);
    m.insert("again", a);
    EXPECT_EQ(m.size(), 3);
    EXPECT_EQ(m.at("a"), a);
    EXPECT_EQ(m.at("missing"), nullptr);
    // One reference for the fixture and one for each of the two entries; the at calls added none.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_NE(m.find("b"), m.end());
    EXPECT_EQ(m.find("missing"), m.end());
}

TEST_F(MapTest, InsertUnderAPresentKeyReleasesTheOldValue)
{
    Map<int, RefProbe*> m;
    m.insert(7, a);
    m.insert(7, b);
    EXPECT_EQ(m.size(), 1);
    EXPECT_EQ(m.at(7), b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
}

TEST_F(MapTest, InsertingTheStoredObjectAgainKeepsItAlive)
{
    Map<std::string, RefProbe*> m;
    m.insert("a", a);
    RefProbe* stored = a;
    // From here the map's entry holds the only reference. An insert that released the old value
    // before retaining the new one would destroy the very object it is about to store.
    a->release();
    a = nullptr;

    m.insert("a", stored);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(stored->getReferenceCount(), 1u);
    EXPECT_EQ(m.size(), 1);

    // The key may be the entry's own key, which the insert replaces.
    auto entry = m.find("a");
    m.insert(entry->first, stored);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(m.at("a"), stored);
}

TEST_F(MapTest, EraseReleasesOnlyWhatIsPresent)
{
    Map<std::string, RefProbe*> m;
    m.insert("a", a);
    m.insert("b", b);
    EXPECT_EQ(m.erase("missing"), 0u);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(m.size(), 2);

    EXPECT_EQ(m.erase("a"), 1u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(m.at("a"), nullptr);

    m.erase(m.find("b"));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(MapTest, EraseReleasesWhileTheEntryIsStillStored)
{
    Map<int, RefProbe*> m;
    m.insert(1, a);
    RefProbe* stored = a;
    a->release();
    a = nullptr;

    bool storedDuringRelease = false;
    // The probe runs this from its destructor, so the lookup sees the map in the middle of the
    // erase.
    stored->onDestroy([&](RefProbe* self) { storedDuringRelease = m.at(1) == self; });
    m.erase(1);
    EXPECT_TRUE(storedDuringRelease);
    EXPECT_EQ(destroyed, std::vector<int> {0});
}

TEST_F(MapTest, PointerKeysCompareByAddress)
{
    Map<RefProbe*, RefProbe*> m;
    m.insert(a, b);
    m.insert(b, a);
    EXPECT_EQ(m.at(a), b);
    EXPECT_EQ(m.at(b), a);
    EXPECT_EQ(m.at(nullptr), nullptr);
    // Keys are not retained; only values are.
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(MapTest, ClearAndDestructionReleaseEveryValue)
{
    {
        Map<int, RefProbe*> m;
        m.insert(1, a);
        m.insert(2, b);
        m.clear();
        EXPECT_TRUE(m.empty());
        EXPECT_EQ(a->getReferenceCount(), 1u);

        m.insert(3, a);
        m.insert(4, b);
        a->release();
        b->release();
        a = b = nullptr;
        EXPECT_TRUE(destroyed.empty());
    }
    // Sorted because the order in which the entries are released is not part of the check.
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<int> {0, 1}));
}

TEST_F(MapTest, CopyAndMoveKeepOneReferencePerStoredValue)
{
    Map<int, RefProbe*> source;
    source.insert(1, a);

    Map<int, RefProbe*> copy(source);
    EXPECT_EQ(copy.at(1), a);
    EXPECT_EQ(a->getReferenceCount(), 3u);

    Map<int, RefProbe*> assigned;
    assigned.insert(2, b);
    assigned = source;
    EXPECT_EQ(assigned.at(2), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // Fixture, source, copy and assigned. The assignment also dropped b, the old content of
    // assigned.
    EXPECT_EQ(a->getReferenceCount(), 4u);

    Map<int, RefProbe*> moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    // Still 4: the move hands over the reference of copy instead of taking another.
    EXPECT_EQ(a->getReferenceCount(), 4u);
    assigned = std::move(moved);
    EXPECT_TRUE(moved.empty());
    // The entry assigned held before is released and the one from moved takes its place, so 4
    // becomes 3.
    EXPECT_EQ(a->getReferenceCount(), 3u);

    // The alias makes the next line a self-assignment; clearing the target first would empty the
    // source as well.
    Map<int, RefProbe*>& alias = assigned;
    assigned = alias;
    EXPECT_EQ(a->getReferenceCount(), 3u);
}
