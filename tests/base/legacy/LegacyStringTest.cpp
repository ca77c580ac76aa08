/*
 * Checks how the legacy string class reads its text as a boolean or a number, and how it is built,
 * compared and cloned. The readings go through tables of inputs with their expected results,
 * including empty, signed, partly numeric and oversized text. The rest covers construction from
 * bytes and from files, equality against strings and other objects, and the ownership of a clone.
 * The strings are autoreleased, so the fixture clears the pool after each test.
 */
#include "kite/base/AutoreleasePool.h"
#include "kite/base/legacy/ktInteger.h"
#include "kite/base/legacy/ktString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using kite::__Integer;
using kite::__String;
using kite::PoolManager;

namespace {

class LegacyStringTest : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// KITE_TEST_DATA_DIR is a macro that the build must define as a string literal.
std::string legacyStringDataPath(const char* name)
{
    return std::string(KITE_TEST_DATA_DIR) + "/base/" + name;
}

} // namespace

TEST_F(LegacyStringTest, BoolValueIsFalseOnlyForEmptyZeroAndFalse)
{
    // The text is compared as a whole and with case, not read as a number. So "00", "0.0" and " 0"
    // are true although their numeric value is zero.
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"", false},
        {"0", false},
        {"false", false},
        {"False", true},
        {"no", true},
        {" 0", true},
        {"00", true},
        {"0.0", true},
        {"1", true},
        {"falsehood", true},
    };
    for (const auto& c : cases) {
        __String* s = __String::create(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->boolValue(), c.expected) << '"' << c.text << '"';
    }
}

TEST_F(LegacyStringTest, NumberReadings)
{
    // The unsigned reading is the signed one converted, so -7 becomes 4294967296 - 7 = 4294967289.
    // The same conversion applies to the saturated values in the last int rows.
    const struct
    {
        const char* text;
        int intValue;
        unsigned uintValue;
        double doubleValue;
    } cases[] = {
        {"", 0, 0u, 0.0},
        {"42abc", 42, 42u, 42.0},
        {"  -7", -7, 4294967289u, -7.0},
        {"3.75", 3, 3u, 3.75},
        {"abc", 0, 0u, 0.0},
        // Beyond the int range the integer readings saturate.
        {"99999999999", INT_MAX, static_cast<unsigned>(INT_MAX), 99999999999.0},
        {"-99999999999", INT_MIN, static_cast<unsigned>(INT_MIN), -99999999999.0},
        // The engine's decimal reader keeps seven decimals.
        {"1.123456789", 1, 1u, 1.1234567},
    };
    for (const auto& c : cases) {
        __String* s = __String::create(c.text);
        EXPECT_EQ(s->intValue(), c.intValue) << c.text;
        EXPECT_EQ(s->uintValue(), c.uintValue) << c.text;
        EXPECT_DOUBLE_EQ(s->doubleValue(), c.doubleValue) << c.text;
        // The float reading is held to the expected double narrowed to float, within the few units
        // of rounding that EXPECT_FLOAT_EQ allows.
        EXPECT_FLOAT_EQ(s->floatValue(), static_cast<float>(c.doubleValue)) << c.text;
    }
}

TEST_F(LegacyStringTest, CreateWithDataStopsAtTheFirstNul)
{
    const unsigned char withNul[] = {'a', 0, 'b'};
    // Three bytes are offered, but the text ends at the zero in the second, so 'b' is lost and the
    // length is 1.
    __String* s = __String::createWithData(withNul, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "a");
    EXPECT_EQ(s->length(), 1u);

    // Without a NUL, exactly the given bytes are taken.
    const unsigned char plain[] = {'x', 'y', 'z'};
    EXPECT_STREQ(__String::createWithData(plain, 2)->getCString(), "xy");
    EXPECT_STREQ(__String::createWithData(plain, 0)->getCString(), "");

    // Null data gives a null result even with a length above zero. The largest unsigned long is
    // refused as well, since one more byte for the terminator would wrap the size to 0.
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    // A length whose terminated copy cannot even be sized.
    EXPECT_EQ(__String::createWithData(plain, static_cast<unsigned long>(-1)), nullptr);
}

TEST_F(LegacyStringTest, CreateWithContentsOfFile)
{
    __String* s = __String::createWithContentsOfFile(legacyStringDataPath("legacy_text.txt"));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "first line\nsecond line\n");

    // A file that cannot be read yields an empty string object, not null, so callers cannot tell
    // it from an empty file by the pointer.
    __String* missing = __String::createWithContentsOfFile(legacyStringDataPath("no_such_file.txt"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->length(), 0u);
}

TEST_F(LegacyStringTest, IsEqualComparesWholeTextsOfStringsOnly)
{
    __String* abc = __String::create("abc");
    EXPECT_TRUE(abc->isEqual(__String::create("abc")));
    EXPECT_TRUE(abc->isEqual(abc));
    EXPECT_FALSE(abc->isEqual(__String::create("ab")));
    EXPECT_FALSE(abc->isEqual(__String::create("abd")));
    // An object of another class is unequal whatever its value, and so is null.
    EXPECT_FALSE(abc->isEqual(__Integer::create(0)));
    EXPECT_FALSE(abc->isEqual(nullptr));
    // Texts with a NUL inside compare by all their bytes.
    EXPECT_FALSE(__String::create(std::string("a\0b", 3))->isEqual(__String::create(std::string("a\0c", 3))));
}

TEST_F(LegacyStringTest, CompareIsStrcmp)
{
    __String* b = __String::create("b");
    // Only the sign of the result is checked, because strcmp promises no particular numbers.
    EXPECT_EQ(b->compare("b"), 0);
    EXPECT_LT(b->compare("c"), 0);
    EXPECT_GT(b->compare("a"), 0);
    EXPECT_GT(b->compare(""), 0);
}

TEST_F(LegacyStringTest, CloneIsANewAutoreleasedStringWithTheSameText)
{
    __String* original = __String::create("text");
    __String* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->getCString(), "text");

    // Only the pool holds it: one retain survives the pool's clear.
    copy->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    copy->release();
}
