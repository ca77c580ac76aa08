/*
 * Follows LuaValue's ownership rules through copies, assignments and destruction. The first test
 * reads an object's reference count while values holding it come and go. The second shows that
 * arrays and dictionaries are copied whole, so a later change to the source does not reach earlier
 * copies, and ends with default and null construction.
 */
#include "kite/scripting/lua/host/LuaValue.h"

#include "kite/base/Ref.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

class ValueProbe : public Ref
{
};

TEST(LuaValue, ObjectValuesRetainOncePerCopyAndReleaseWhenReplaced)
{
    // The test keeps the reference from new, count 1, so the object outlives the values and its
    // count can still be read before the final release().
    auto* object = new ValueProbe();
    {
        LuaValue value = LuaValue::ktobjectValue(object, "kt.Node");
        EXPECT_EQ(object->getReferenceCount(), 2u);
        {
            LuaValue copy(value);
            LuaValue assigned;
            assigned = value;
            EXPECT_EQ(object->getReferenceCount(), 4u);
            EXPECT_EQ(copy.getObjectTypename(), "kt.Node");
            assigned = assigned; // self-assignment keeps the reference
            EXPECT_EQ(object->getReferenceCount(), 4u);
            assigned = LuaValue::stringValue("text");
            EXPECT_EQ(object->getReferenceCount(), 3u);
            EXPECT_EQ(assigned.getType(), LuaValueTypeString);
            EXPECT_EQ(assigned.getObjectTypename(), "");
        }
        EXPECT_EQ(object->getReferenceCount(), 2u);
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST(LuaValue, ContainersAreDeepCopies)
{
    LuaValueDict dict;
    dict["list"] = LuaValue::arrayValue({LuaValue::stringValue("a"), LuaValue::intValue(2)});
    LuaValue original = LuaValue::dictValue(dict);
    LuaValue copy = original;
    dict["list"] = LuaValue::intValue(0);
    ASSERT_EQ(copy.dictValue().at("list").arrayValue().size(), 2u);
    EXPECT_EQ(copy.dictValue().at("list").arrayValue()[0].stringValue(), "a");
    EXPECT_EQ(original.dictValue().at("list").getType(), LuaValueTypeArray);

    // Assigning a value from inside the container that owns it.
    LuaValue nested = LuaValue::arrayValue({LuaValue::stringValue("inner")});
    // The right side lives inside the array that this assignment replaces, so it must be copied
    // before the old contents go.
    nested = nested.arrayValue()[0];
    EXPECT_EQ(nested.stringValue(), "inner");

    EXPECT_EQ(LuaValue().getType(), LuaValueTypeInt);
    EXPECT_EQ(LuaValue().intValue(), 0);
    EXPECT_EQ(LuaValue::stringValue(nullptr).stringValue(), "");
}

} // namespace
} // namespace kite
