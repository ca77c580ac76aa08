/*
 * Describes Value, a variant that holds nothing, a scalar, a string or one of three containers, by
 * checking its conversions, copies, moves, comparison and text form. Conversions answer for each
 * kind with a fixed fallback instead of failing, and leave the value alone. Containers are owned,
 * so copies are deep, and assignment has to cope with a source that lives inside its target. Large
 * tables carry most of the rules, and a few of these are easy to break by accident: map equality
 * depends on the order of the operands, and only certain strings are false.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "kite/base/Value.h"

using kite::Value;
using kite::ValueMap;
using kite::ValueMapIntKey;
using kite::ValueVector;

namespace {

// Wraps the items in a ValueVector first, so that vectorOf({Value(1)}) is a VECTOR with one
// INTEGER inside.
Value vectorOf(std::initializer_list<Value> items)
{
    return Value(ValueVector(items));
}

// One NaN for each floating kind: the float makes a FLOAT value, the double a DOUBLE one.
const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const double kValueNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Literal numbers catch a reordered or inserted kind, which comparisons by name would not notice.
TEST(ValueTest, KindNumbersAreFixed)
{
    EXPECT_EQ(0, static_cast<int>(Value::Type::NONE));
    EXPECT_EQ(1, static_cast<int>(Value::Type::BYTE));
    EXPECT_EQ(2, static_cast<int>(Value::Type::INTEGER));
    EXPECT_EQ(3, static_cast<int>(Value::Type::FLOAT));
    EXPECT_EQ(4, static_cast<int>(Value::Type::DOUBLE));
    EXPECT_EQ(5, static_cast<int>(Value::Type::BOOLEAN));
    EXPECT_EQ(6, static_cast<int>(Value::Type::STRING));
    EXPECT_EQ(7, static_cast<int>(Value::Type::VECTOR));
    EXPECT_EQ(8, static_cast<int>(Value::Type::MAP));
    EXPECT_EQ(9, static_cast<int>(Value::Type::INT_KEY_MAP));
}

// The kind follows the C++ type of the argument: 7, 7.0f and 7.0 give three different kinds. The
// literal "x" matters because a pointer converts to bool by itself, so without a constructor for
// const char* it would become a BOOLEAN.
TEST(ValueTest, ConstructionSetsKind)
{
    EXPECT_TRUE(Value().isNull());
    EXPECT_EQ(Value::Type::BYTE, Value(static_cast<unsigned char>(7)).getType());
    EXPECT_EQ(Value::Type::INTEGER, Value(7).getType());
    EXPECT_EQ(Value::Type::FLOAT, Value(7.0f).getType());
    EXPECT_EQ(Value::Type::DOUBLE, Value(7.0).getType());
    EXPECT_EQ(Value::Type::BOOLEAN, Value(true).getType());
    EXPECT_EQ(Value::Type::STRING, Value("x").getType());
    EXPECT_EQ(Value::Type::STRING, Value(std::string("x")).getType());
    EXPECT_EQ(Value::Type::VECTOR, Value(ValueVector()).getType());
    EXPECT_EQ(Value::Type::MAP, Value(ValueMap()).getType());
    EXPECT_EQ(Value::Type::INT_KEY_MAP, Value(ValueMapIntKey()).getType());

    // A null text is an empty string, not an empty value.
    Value fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(Value::Type::STRING, fromNull.getType());
    EXPECT_EQ("", fromNull.asString());
}

TEST(ValueTest, SharedNullInstancesAreEmpty)
{
    EXPECT_TRUE(Value::Null.isNull());
    EXPECT_TRUE(kite::ValueVectorNull.empty());
    EXPECT_TRUE(kite::ValueMapNull.empty());
    EXPECT_TRUE(kite::ValueMapIntKeyNull.empty());
}

// One value and its expected result from each of the five conversions.
struct ValueConversionCase
{
    const char* name;
    Value value;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

TEST(ValueTest, ConversionTable)
{
    ValueMap map;
    map["a"] = Value(1);
    // A byte becomes the character with that code, so 65 gives "A". Floats print seven digits
    // after the point and doubles sixteen, which exposes the stored value: -9.99 reads
    // -9.9900000000000002. Strings convert by their leading number, so "12abc" gives 12, and
    // integers out of range clamp. As a boolean, only the exact texts "0" and "false" are false;
    // "", "00", "no" and "False" are true. Containers give 0, false and an empty string.
    const ValueConversionCase cases[] = {
        {"none", Value(), 0, 0.0f, 0.0, false, ""},
        {"byte 65", Value(static_cast<unsigned char>(65)), 65, 65.0f, 65.0, true, "A"},
        {"byte 255", Value(static_cast<unsigned char>(255)), 255, 255.0f, 255.0, true, "\xFF"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"int -42", Value(-42), -42, -42.0f, -42.0, true, "-42"},
        {"int 0", Value(0), 0, 0.0f, 0.0, false, "0"},
        {"int max", Value(INT_MAX), INT_MAX, 2147483648.0f, 2147483647.0, true, "2147483647"},
        {"float -2.7", Value(-2.7f), -2, -2.7f, static_cast<double>(-2.7f), true, "-2.7000000"},
        {"float 1", Value(1.0f), 1, 1.0f, 1.0, true, "1.0000000"},
        {"float 0.5", Value(0.5f), 0, 0.5f, 0.5, true, "0.5000000"},
        {"float 0", Value(0.0f), 0, 0.0f, 0.0, false, "0.0000000"},
        {"double 1", Value(1.0), 1, 1.0f, 1.0, true, "1.0000000000000000"},
        {"double 0.5", Value(0.5), 0, 0.5f, 0.5, true, "0.5000000000000000"},
        {"double -9.99", Value(-9.99), -9, -9.99f, -9.99, true, "-9.9900000000000002"},
        {"bool true", Value(true), 1, 1.0f, 1.0, true, "true"},
        {"bool false", Value(false), 0, 0.0f, 0.0, false, "false"},
        {"string 12abc", Value("12abc"), 12, 12.0f, 12.0, true, "12abc"},
        {"string abc", Value("abc"), 0, 0.0f, 0.0, true, "abc"},
        {"string spaces -7", Value("  -7x"), -7, -7.0f, -7.0, true, "  -7x"},
        {"string 0", Value("0"), 0, 0.0f, 0.0, false, "0"},
        {"string false", Value("false"), 0, 0.0f, 0.0, false, "false"},
        {"string False", Value("False"), 0, 0.0f, 0.0, true, "False"},
        {"string no", Value("no"), 0, 0.0f, 0.0, true, "no"},
        {"string empty", Value(""), 0, 0.0f, 0.0, true, ""},
        {"string 00", Value("00"), 0, 0.0f, 0.0, true, "00"},
        {"string decimals", Value("1.123456789"), 1, 1.1234567f, 1.1234567, true, "1.123456789"},
        {"string int overflow", Value("99999999999"), INT_MAX, 99999999999.0f, 99999999999.0, true, "99999999999"},
        {"string int underflow", Value("-99999999999"), INT_MIN, -99999999999.0f, -99999999999.0, true, "-99999999999"},
        {"vector", vectorOf({Value(1)}), 0, 0.0f, 0.0, false, ""},
        {"map", Value(map), 0, 0.0f, 0.0, false, ""},
        {"int key map", Value(ValueMapIntKey {{1, Value(2)}}), 0, 0.0f, 0.0, false, ""},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.asInt, c.value.asInt());
        // INT_MAX has no exact float, so that row expects the nearest one, 2147483648.
        EXPECT_FLOAT_EQ(c.asFloat, c.value.asFloat());
        // The text "1.123456789" is expected as 1.1234567 even as a double: digits after the
        // seventh decimal place are cut off. The -2.7f row expects the widened float, which is not
        // the same number as the double -2.7.
        EXPECT_DOUBLE_EQ(c.asDouble, c.value.asDouble());
        EXPECT_EQ(c.asBool, c.value.asBool());
        // Compares lengths as well, so byte 0 has to give a string of one zero character, not an
        // empty one.
        EXPECT_EQ(c.asString, c.value.asString());
    }
}

// Casting a float or double that does not fit into int is undefined in C++, so asInt() has to
// check the range and NaN first. 2147483647.9 is not clamped in effect: cutting its fraction
// already gives INT_MAX.
TEST(ValueTest, TruncationClampsToIntRangeAndNaNGivesZero)
{
    EXPECT_EQ(INT_MAX, Value(1e20f).asInt());
    EXPECT_EQ(INT_MIN, Value(-1e20f).asInt());
    EXPECT_EQ(INT_MAX, Value(1e300).asInt());
    EXPECT_EQ(INT_MIN, Value(-1e300).asInt());
    EXPECT_EQ(INT_MAX, Value(std::numeric_limits<double>::infinity()).asInt());
    EXPECT_EQ(2147483647, Value(2147483647.9).asInt());
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would have a wider type.
    EXPECT_EQ(-2147483647 - 1, Value(-2147483648.9).asInt());
    EXPECT_EQ(0, Value(kNaNf).asInt());
    EXPECT_EQ(0, Value(kValueNaN).asInt());

    // NaN is not equal to 0, so it is true.
    EXPECT_TRUE(Value(kNaNf).asBool());
    EXPECT_TRUE(Value(kValueNaN).asBool());
}

// Reading a string as a number must not turn it into a number: the kind and the original text both
// remain.
TEST(ValueTest, ConversionsDoNotChangeTheValue)
{
    Value v("3.5");
    v.asInt();
    v.asFloat();
    v.asBool();
    EXPECT_EQ(Value::Type::STRING, v.getType());
    EXPECT_EQ("3.5", v.asString());
}

TEST(ValueTest, CopyIsDeep)
{
    ValueMap inner;
    inner["k"] = Value("v");
    Value original(ValueVector {Value(1), Value(inner)});

    Value copy(original);
    EXPECT_TRUE(copy == original);
    // Changes a map two levels down. A copy that shared the inner map would pass the size check
    // below but fail the one on "k".
    copy.asValueVector()[1].asValueMap()["k"] = Value("changed");
    copy.asValueVector().push_back(Value(2));

    EXPECT_EQ(2u, original.asValueVector().size());
    EXPECT_EQ("v", original.asValueVector()[1].asValueMap().at("k").asString());
}

// Ten kinds assigned to ten kinds gives 100 pairs, including a kind onto itself, where the old
// payload is replaced without a change of type.
TEST(ValueTest, CopyAssignmentAcrossKinds)
{
    const Value sources[] = {
        Value(),
        Value(static_cast<unsigned char>(9)),
        Value(3),
        Value(1.5f),
        Value(2.5),
        Value(true),
        Value("text"),
        vectorOf({Value("a"), Value(2)}),
        Value(ValueMap {{"x", Value(1)}}),
        Value(ValueMapIntKey {{4, Value("four")}}),
    };
    // Every target kind is assigned every source kind.
    for (const auto& target : sources) {
        for (const auto& source : sources) {
            // A fresh copy of the target for each source, so each assignment starts from the kind
            // under test and not from the previous result.
            Value v(target);
            v = source;
            EXPECT_EQ(source.getType(), v.getType());
            EXPECT_TRUE(v == source) << source.getDescription();
        }
    }
}

// The load factor is a setting of the hash table and not part of its contents, so copying the
// entries one by one would lose it. The default is 1.0, which makes 0.25 recognisable.
TEST(ValueTest, MapCopyTakesOverMaxLoadFactor)
{
    ValueMap map;
    map.max_load_factor(0.25f);
    map["a"] = Value(1);
    Value source(map);
    Value target(ValueMap {{"b", Value(2)}});
    target = source;
    EXPECT_FLOAT_EQ(0.25f, target.asValueMap().max_load_factor());
    // The old entry "b" is gone: assignment replaces the map and does not merge into it.
    EXPECT_EQ(1u, target.asValueMap().size());
}

TEST(ValueTest, SelfAssignmentChangesNothing)
{
    Value v(ValueVector {Value("a"), Value(1)});
    // A deep copy, so it still holds the original contents if the assignments below damage v.
    const Value expected(v);

    Value& alias = v;
    // Makes source and target the same object. An assignment that released the old payload before
    // reading the source would lose the contents.
    v = alias;
    EXPECT_TRUE(v == expected);

    // A move normally leaves its source empty, so moving onto itself needs an exception or the
    // value would end up as NONE.
    v = std::move(alias);
    EXPECT_EQ(Value::Type::VECTOR, v.getType());
    EXPECT_TRUE(v == expected);
}

TEST(ValueTest, AssignmentFromANestedValueIsSafe)
{
    // The source lives inside the target's own container; under ASan a
    // use-after-free here would abort the test.
    Value v(ValueVector {Value("inner"), Value(2)});
    // The source is an element of the vector that this assignment destroys, so its contents must
    // be taken out before the old payload is released.
    v = v.asValueVector()[0];
    EXPECT_EQ(Value::Type::STRING, v.getType());
    EXPECT_EQ("inner", v.asString());

    Value w(ValueVector {vectorOf({Value(7)}), Value(1)});
    // Here source and target are both vectors. With no change of kind, the vector could be
    // overwritten in place, which would destroy the element while it is still being read.
    w = w.asValueVector()[0];
    ASSERT_EQ(Value::Type::VECTOR, w.getType());
    EXPECT_EQ(7, w.asValueVector()[0].asInt());

    Value m(ValueMap {{"child", Value(ValueMap {{"n", Value(5)}})}});
    // The same hazard for a move out of a map: the child is owned by the map it replaces.
    m = std::move(m.asValueMap()["child"]);
    ASSERT_EQ(Value::Type::MAP, m.getType());
    EXPECT_EQ(5, m.asValueMap().at("n").asInt());
}

// After a move the source is NONE, not just an empty container of its old kind. This holds for
// construction and for assignment over an existing value of another kind.
TEST(ValueTest, MoveLeavesSourceEmpty)
{
    Value source(ValueVector {Value("a")});
    Value moved(std::move(source));
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(1u, moved.asValueVector().size());

    Value target("old");
    target = std::move(moved);
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ("a", target.asValueVector()[0].asString());
}

// Moving a map in takes its entries instead of copying them, so the caller's map is left empty.
TEST(ValueTest, MoveConstructionFromMapEmptiesTheSource)
{
    ValueMap map {{"a", Value(1)}, {"b", Value(2)}};
    Value v(std::move(map));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(2u, v.asValueMap().size());
}

TEST(ValueTest, IntAssignmentResetAndClear)
{
    Value v("text");
    // Assigning a plain int changes the kind as well as the payload.
    v = 5;
    EXPECT_EQ(Value::Type::INTEGER, v.getType());
    EXPECT_EQ(5, v.asInt());

    // reset to the same kind leaves the payload alone.
    v.reset(Value::Type::INTEGER);
    EXPECT_EQ(5, v.asInt());

    // A reset to a different kind drops the old payload and starts with the empty or zero form of
    // the new one. The 5 stored before does not come back in any form.
    v.reset(Value::Type::MAP);
    EXPECT_EQ(Value::Type::MAP, v.getType());
    EXPECT_TRUE(v.asValueMap().empty());

    v.reset(Value::Type::STRING);
    EXPECT_EQ("", v.asString());

    v.reset(Value::Type::DOUBLE);
    EXPECT_EQ(0.0, v.asDouble());

    v.clear();
    EXPECT_TRUE(v.isNull());
}

TEST(ValueTest, WrongKindContainerAccessGivesEmptyContainers)
{
    Value i(3);
    // The const reference selects the read-only accessors; the calls on i further down use the
    // modifiable ones.
    const Value& ci = i;
    EXPECT_TRUE(ci.asValueVector().empty());
    EXPECT_TRUE(ci.asValueMap().empty());
    EXPECT_TRUE(ci.asIntKeyMap().empty());

    // Writes through the modifiable forms never reach the shared instances.
    i.asValueVector().push_back(Value(1));
    i.asValueMap()["x"] = Value(1);
    EXPECT_TRUE(kite::ValueVectorNull.empty());
    EXPECT_TRUE(kite::ValueMapNull.empty());
    // What was pushed above is not kept either: the value stays an INTEGER, and the next call
    // gives an empty vector again.
    EXPECT_TRUE(i.asValueVector().empty());
    EXPECT_EQ(Value::Type::INTEGER, i.getType());
}

// a is the left operand and b the right one. The order matters for the map rows.
struct EqualityCase
{
    const char* name;
    Value a;
    Value b;
    bool equal;
};

TEST(ValueTest, EqualityTable)
{
    // Different kinds are never equal, so Value(1) differs from Value(1.0). Floats and doubles
    // both compare within the float epsilon, about 1.19e-7: 1.0000001 matches 1.0 and 1.000001
    // does not. For maps, each entry on the left must exist with an equal value on the right, and
    // extra entries on the right are ignored. So {a} == {a, b} holds while {a, b} == {a} does not.
    // Strings compare by full length, past a zero character.
    const EqualityCase cases[] = {
        {"none", Value(), Value(), true},
        {"int vs double", Value(1), Value(1.0), false},
        {"int equal", Value(4), Value(4), true},
        {"int differ", Value(4), Value(5), false},
        {"byte", Value(static_cast<unsigned char>(1)), Value(static_cast<unsigned char>(1)), true},
        {"byte vs int", Value(static_cast<unsigned char>(1)), Value(1), false},
        {"bool", Value(true), Value(false), false},
        {"float within epsilon", Value(0.1f), Value(0.1000001f), true},
        {"float beyond epsilon", Value(0.1f), Value(0.1001f), false},
        {"double within float epsilon", Value(1.0), Value(1.0000001), true},
        {"double beyond float epsilon", Value(1.0), Value(1.000001), false},
        {"float NaN", Value(kNaNf), Value(kNaNf), false},
        {"double NaN", Value(kValueNaN), Value(kValueNaN), false},
        {"string equal", Value("ab"), Value(std::string("ab")), true},
        {"string prefix", Value("ab"), Value("abc"), false},
        {"string embedded zero", Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
        {"empty vectors", Value(ValueVector()), Value(ValueVector()), true},
        {"vector length", vectorOf({Value(1)}), vectorOf({Value(1), Value(2)}), false},
        {"vector order", vectorOf({Value(1), Value(2)}), vectorOf({Value(2), Value(1)}), false},
        {"nested vector", vectorOf({vectorOf({Value("x")})}), vectorOf({vectorOf({Value("x")})}), true},
        {"map subset", Value(ValueMap {{"a", Value(1)}}), Value(ValueMap {{"a", Value(1)}, {"b", Value(2)}}), true},
        {"map superset", Value(ValueMap {{"a", Value(1)}, {"b", Value(2)}}), Value(ValueMap {{"a", Value(1)}}), false},
        {"map value differs", Value(ValueMap {{"a", Value(1)}}), Value(ValueMap {{"a", Value(2)}}), false},
        {"int key map subset", Value(ValueMapIntKey {{1, Value("x")}}),
         Value(ValueMapIntKey {{1, Value("x")}, {2, Value("y")}}), true},
        {"int key map missing", Value(ValueMapIntKey {{3, Value("x")}}), Value(ValueMapIntKey {{1, Value("x")}}), false},
        {"map vs int key map", Value(ValueMap()), Value(ValueMapIntKey()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.equal, c.a == c.b);
        // c.a is const in this loop. The copy repeats the comparison with a left operand that can
        // be modified, and both must agree.
        Value modifiable(c.a);
        EXPECT_EQ(c.equal, modifiable == c.b);
    }

    // The same object is equal to itself, even a NaN.
    Value nan(kValueNaN);
    // Identity is decided before the payload is compared. Two separate NaN values are unequal, as
    // the table shows.
    EXPECT_TRUE(nan == nan);
}

// The text starts and ends with a newline, so an empty value is just two of them. Empty containers
// still print both brackets, each on its own line.
TEST(ValueTest, DescriptionOfScalarsAndEmptyContainers)
{
    EXPECT_EQ("\n\n", Value().getDescription());
    EXPECT_EQ("\n3\n", Value(3).getDescription());
    EXPECT_EQ("\nhi\n", Value("hi").getDescription());
    EXPECT_EQ("\n[\n]\n", Value(ValueVector()).getDescription());
    EXPECT_EQ("\n{\n}\n", Value(ValueMap()).getDescription());
    EXPECT_EQ("\n{\n}\n", Value(ValueMapIntKey()).getDescription());
}

TEST(ValueTest, DescriptionOfNestedContainers)
{
    ValueMap map;
    map["list"] = vectorOf({Value("x")});
    // Each level adds one tab. A scalar follows its key on the same line, while a container puts
    // its bracket on the next line, which leaves a space after "list:".
    EXPECT_EQ("\n{\n\tlist: \n\t[\n\t\t0: x\n\t]\n}\n", Value(map).getDescription());

    // Vector items are labelled with their index and integer maps with their key, so 0 and 1 are
    // positions here and 7 is a key.
    Value vec = vectorOf({Value(1), Value(ValueMapIntKey {{7, Value(true)}})});
    EXPECT_EQ("\n[\n\t0: 1\n\t1: \n\t{\n\t\t7: true\n\t}\n]\n", vec.getDescription());

    // Two keys: the order is the hash table's, so accept either.
    ValueMap two;
    two["n"] = Value(3);
    two["list"] = vectorOf({Value("x")});
    const std::string nFirst = "\n{\n\tn: 3\n\tlist: \n\t[\n\t\t0: x\n\t]\n}\n";
    const std::string listFirst = "\n{\n\tlist: \n\t[\n\t\t0: x\n\t]\n\tn: 3\n}\n";
    std::string d = Value(two).getDescription();
    EXPECT_TRUE(d == nFirst || d == listFirst) << d;
}
