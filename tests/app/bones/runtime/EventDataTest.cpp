// Animation events: their names and the pool they are borrowed from.
#include "app/bones/runtime/EventData.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using bones::EventData;
using EventType = EventData::EventType;

TEST(EventDataTest, EveryTypeHasItsName)
{
    const struct
    {
        // A plain int, so that the table can also hold -1 and 1000, which match no named type and
        // must read as "error".
        int type;
        const char* name;
    } cases[] = {{0, "zorderUpdate"}, {1, "animationFrameEvent"}, {2, "boneFrameEvent"}, {3, "sound"}, {4, "fadeIn"}, {5, "fadeOut"}, {6, "start"}, {7, "complete"}, {8, "loopComplete"}, {9, "fadeInComplete"}, {10, "fadeOutComplete"}, {11, "error"}, {-1, "error"}, {1000, "error"}};
    for (const auto& c : cases)
        EXPECT_EQ(EventData::typeToString(static_cast<EventType>(c.type)), c.name) << c.type;
    EXPECT_EQ(EventData().getType(), EventType::_ERROR);
    EXPECT_EQ(EventData(EventType::START, nullptr).getStringType(), "start");
}

TEST(EventDataTest, ReturnedEventsComeBackResetWithTheNewType)
{
    // The pool is shared by the whole process, so it is emptied first to make the counts below
    // exact.
    EventData::clearObjects();
    EventData* event = EventData::borrowObject(EventType::BONE_FRAME_EVENT);
    event->frameLabel = "hit";
    event->sound = "boom";
    // These pointers are mere non-null marks that are never followed; they show that the reset
    // clears both fields.
    event->armature = reinterpret_cast<bones::Armature*>(event);
    event->frame = reinterpret_cast<bones::Frame*>(event);
    EventData::returnObject(event);
    // Returning the same event twice must pool it once, or two later borrowers would share one
    // object.
    EventData::returnObject(event);
    EXPECT_EQ(EventData::pooledCount(), 1u);

    EventData* again = EventData::borrowObject(EventType::COMPLETE);
    // The same address shows that the object was reused, not allocated anew.
    EXPECT_EQ(again, event);
    EXPECT_EQ(again->getType(), EventType::COMPLETE);
    EXPECT_TRUE(again->frameLabel.empty());
    EXPECT_TRUE(again->sound.empty());
    EXPECT_EQ(again->armature, nullptr);
    EXPECT_EQ(again->frame, nullptr);
    EXPECT_EQ(EventData::pooledCount(), 0u);
    EventData::returnObject(again);
    EventData::clearObjects();
    EXPECT_EQ(EventData::pooledCount(), 0u);
}

TEST(EventDataTest, APoolAtItsHighWaterMarkAllocatesNothing)
{
    EventData::clearObjects();
    EventData* events[8];
    // Borrowing eight at once before any is returned forces eight separate objects, the most the
    // loop below ever needs.
    for (auto& event : events)
        event = EventData::borrowObject(EventType::START);
    for (auto* event : events)
        EventData::returnObject(event);

    // Created after the warm-up, so it sees just the 800 borrows and returns of the loop.
    kite::test::AllocationCounter counter;
    for (int frame = 0; frame < 100; ++frame) {
        for (auto& event : events)
            event = EventData::borrowObject(EventType::FADE_IN);
        for (auto* event : events)
            EventData::returnObject(event);
    }
    EXPECT_EQ(counter.count(), 0u);
    EventData::clearObjects();
}

} // namespace
