// The shared string array: 0-based reads and removals that ignore bad
// indices, with their diagnostic lines, and the table that empties it.

#include <gtest/gtest.h>

#include <string>

#include "app/dare/LuaStringArray.h"
#include "app/dare/SharedRef.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

SharedRef<LuaStringArray> arrayOf(std::initializer_list<std::string> texts)
{
    // A new container starts with one share, which adopt takes over without adding another.
    auto array = SharedRef<LuaStringArray>::adopt(new LuaStringArray());
    for (const std::string& text : texts)
        array->push(text);
    return array;
}

} // namespace

TEST(LuaStringArray, ReadsAndRemovalsIgnoreIndicesOutOfRange)
{
    auto array = arrayOf({"a", "b", "a"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(array->getValue(0), "a");
    // Reading removes nothing, so both lines give length 3. The first ends with a byte 0x10 before
    // its newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getValue0.length:3\x10\ngetValue1.length:3\n");
    testing::internal::CaptureStdout();
    // With three elements, 3 is the first index past the end. Bad indices give an empty string and
    // print no line at all.
    EXPECT_EQ(array->getValue(3), "");
    EXPECT_EQ(array->getValue(-1), "");
    array->remove(3);
    array->remove(-1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    array->remove(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "remove0.length:3\nremove1.length:2\n");
    array->removeByValue("zz");
    EXPECT_EQ(array->length(), 2);
    // A duplicate is kept, and removeByValue drops just one match: two "b" entries become one, so
    // "ab" is left.
    array->insert("b");
    array->removeByValue("b");
    // Captured only to keep the diagnostic lines of getValue out of the test output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(array->getValue(0) + array->getValue(1), "ab");
    testing::internal::GetCapturedStdout();
    array->pop();
    array->pop();
    // One pop more than there are elements: popping an empty array does nothing.
    array->pop();
    EXPECT_EQ(array->length(), 0);
    array->push("x");
    array->removeAll();
    EXPECT_EQ(array->length(), 0);
}

TEST(LuaStringArray, GetAllAndClearGivesFullLengthStringsOrNil)
{
    lua_State* L = luaL_newstate();
    auto array = arrayOf({});
    array->getAllAndClear(L);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // The explicit length keeps the zero bytes; without it the string would end after "a".
    const std::string zeroes("a\0b\0", 4);
    array->push(zeroes);
    array->push("b");
    array->getAllAndClear(L);
    ASSERT_TRUE(lua_istable(L, -1));
    EXPECT_EQ(lua_objlen(L, -1), 2u);
    lua_rawgeti(L, -1, 1);
    size_t length = 0;
    const char* first = lua_tolstring(L, -1, &length);
    EXPECT_EQ(std::string(first, length), zeroes);
    // The first string now lies above the table, which has moved to -2.
    lua_rawgeti(L, -2, 2);
    EXPECT_STREQ(lua_tostring(L, -1), "b");
    EXPECT_EQ(array->length(), 0);
    // The table and the two strings read from it: the call itself left a single value.
    EXPECT_EQ(lua_gettop(L), 3);
    lua_close(L);
}
