// The three name directories of shared containers (MapArray, MapDict,
// MapStringBuffer): the first container under a name stays, absent names
// print their lines, the directories hold what they register, and destroy
// forgets the process-wide directory without freeing it under its holders.

#include <gtest/gtest.h>

#include <string>

#include "app/dare/MapArray.h"
#include "app/dare/MapDict.h"
#include "app/dare/MapStringBuffer.h"

namespace {

template <typename Directory, typename Container>
struct DirectoryCase
{
    using DirectoryType = Directory;
    using ContainerType = Container;
    static Container* make();
};

template <>
LuaStringArray* DirectoryCase<MapArray, LuaStringArray>::make()
{
    return new LuaStringArray();
}

template <>
LuaStringDict* DirectoryCase<MapDict, LuaStringDict>::make()
{
    return new LuaStringDict();
}

template <>
StringBuffer* DirectoryCase<MapStringBuffer, StringBuffer>::make()
{
    return new StringBuffer(1);
}

const char* directoryName(MapArray*)
{
    return "MapArray";
}

const char* directoryName(MapDict*)
{
    return "MapDict";
}

const char* directoryName(MapStringBuffer*)
{
    return "MapStringBuffer";
}

template <typename T>
class NameDirectories : public testing::Test
{
};

using DirectoryCases = testing::Types<DirectoryCase<MapArray, LuaStringArray>, DirectoryCase<MapDict, LuaStringDict>,
                                      DirectoryCase<MapStringBuffer, StringBuffer>>;
TYPED_TEST_SUITE(NameDirectories, DirectoryCases);

} // namespace

TYPED_TEST(NameDirectories, TheFirstContainerUnderANameStaysAndAbsentNamesPrintTheirLines)
{
    using Directory = typename TypeParam::DirectoryType;
    using Container = typename TypeParam::ContainerType;
    auto directory = SharedRef<Directory>::adopt(new Directory());
    const std::string name = directoryName(directory.get());
    auto first = SharedRef<Container>::adopt(TypeParam::make());
    auto second = SharedRef<Container>::adopt(TypeParam::make());
    directory->insert("a", first.get());
    directory->insert("a", second.get());
    directory->insert("null", nullptr);
    // length takes the lock and gives it back: the next call does not block.
    EXPECT_EQ(directory->length(), 1);
    EXPECT_EQ(directory->getValue("a").get(), first.get());
    EXPECT_EQ(first->sharedCount(), 2);
    EXPECT_EQ(second->sharedCount(), 1);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(directory->getValue("b"));
    directory->remove("b");
    const std::string removeLine = name == "MapStringBuffer" ? "" : "err: " + name + "::remove() 没有此键值\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "err: " + name + "::getValue() 没有此键值\n" + removeLine);

    directory->remove("a");
    EXPECT_EQ(directory->length(), 0);
    EXPECT_EQ(first->sharedCount(), 1);
    directory->insert("x", first.get());
    directory->insert("y", second.get());
    directory->removeAll();
    EXPECT_EQ(directory->length(), 0);
    EXPECT_EQ(first->sharedCount() + second->sharedCount(), 2);
}

TYPED_TEST(NameDirectories, DestroyForgetsTheInstanceButNotWhatOthersHold)
{
    using Directory = typename TypeParam::DirectoryType;
    using Container = typename TypeParam::ContainerType;
    SharedRef<Directory> held = Directory::getInstance();
    EXPECT_EQ(Directory::getInstance().get(), held.get());
    // Only the directory holds this one: its directory keeps it alive.
    Container* registered = TypeParam::make();
    held->insert("only-here", registered);
    registered->releaseShared();
    SharedRef<Container> found = held->getValue("only-here");
    ASSERT_EQ(found.get(), registered);

    Directory::destroy();
    EXPECT_EQ(held->length(), 1);
    SharedRef<Directory> fresh = Directory::getInstance();
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(fresh->length(), 0);
    // The held directory goes when its last holder does; the container it
    // held stays with the caller that still has it.
    held = SharedRef<Directory>();
    EXPECT_EQ(found->sharedCount(), 1);
    Directory::destroy();
}

TEST(MapStringBuffer, AddKeepsTheFirstBufferUnderAName)
{
    auto directory = SharedRef<MapStringBuffer>::adopt(new MapStringBuffer());
    directory->add("q", 4);
    SharedRef<StringBuffer> first = directory->getValue("q");
    directory->add("q", 8);
    EXPECT_EQ(directory->getValue("q").get(), first.get());
    EXPECT_EQ(first->size(), 4);
    EXPECT_EQ(directory->length(), 1);
}
