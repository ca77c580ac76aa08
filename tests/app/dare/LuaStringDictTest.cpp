// The shared string dictionary: the first value of a key stays, a missing
// key has no value, texts end at their first zero byte, and the process-wide
// instance survives destroy for whoever still holds it.

#include <gtest/gtest.h>

#include <string>

#include "app/dare/LuaStringDict.h"

TEST(LuaStringDict, TheFirstValueOfAKeyStaysAndMissingKeysHaveNone)
{
    auto dict = SharedRef<LuaStringDict>::adopt(new LuaStringDict());
    dict->insert("k", "one");
    dict->insert("k", "two");
    EXPECT_EQ(dict->length(), 1);
    EXPECT_EQ(dict->getValue("k").value_or("none"), "one");
    EXPECT_FALSE(dict->getValue("absent").has_value());
    dict->remove("absent");
    dict->insert("j", "x");
    testing::internal::CaptureStdout();
    dict->remove("k");
    dict->foreach ();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "key = j\tvalue =x\n");
    dict->removeAll();
    EXPECT_EQ(dict->length(), 0);
    // Nulls from a caller change nothing.
    dict->insert(nullptr, "v");
    EXPECT_FALSE(dict->getValue(nullptr).has_value());
    EXPECT_EQ(dict->length(), 0);
}

TEST(LuaStringDict, TheInstanceIsSharedAndSurvivesDestroyForItsHolders)
{
    SharedRef<LuaStringDict> held = LuaStringDict::getInstance();
    EXPECT_EQ(LuaStringDict::getInstance().get(), held.get());
    held->insert("kept", "yes");
    const int32_t holds = held->sharedCount();
    LuaStringDict::destroy();
    EXPECT_EQ(held->sharedCount(), holds - 1);
    EXPECT_EQ(held->getValue("kept").value_or(""), "yes");
    SharedRef<LuaStringDict> fresh = LuaStringDict::getInstance();
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(fresh->length(), 0);
    LuaStringDict::destroy();
}
