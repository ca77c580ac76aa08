// An armature's lookups, its default skin and the bone sort.

#include <gtest/gtest.h>

#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/SkinData.h"

#include <string>
#include <vector>

namespace bones {

namespace {

// An armature of bones given as "name<parent" texts, in that order.
void armatureTestBones(ArmatureData& armature, const std::vector<std::string>& bones)
{
    for (const std::string& entry : bones) {
        auto* bone = new BoneData;
        // Without a '<', split is npos: substr then takes the whole text as the name and the
        // parent stays empty, which makes a root. "c<b" gives name c and parent b.
        const size_t split = entry.find('<');
        bone->name = entry.substr(0, split);
        if (split != std::string::npos)
            bone->parent = entry.substr(split + 1);
        armature.boneDataList.push_back(bone);
    }
}

// Each name is followed by a space, the last one too, so expected texts end in a space and an
// empty armature gives an empty text.
std::string armatureTestOrder(const ArmatureData& armature)
{
    std::string order;
    for (const BoneData* bone : armature.boneDataList)
        order += bone->name + " ";
    return order;
}

} // namespace

TEST(ArmatureDataTest, FindsSkinsByNameAndTheDefaultSkin)
{
    struct Case
    {
        std::vector<std::string> skins;
        const char* asked;
        int expected; // index in the list, -1 for null
    };
    // When no name is asked for, a skin called "default" or one without a name wins over the first
    // in the list; failing both, the first is taken. The match is exact, so "Default" does not
    // count and index 0 is expected.
    const Case cases[] = {
        {{"a", "b"}, "", 0},
        {{"a", "default"}, "", 1},
        {{"a", ""}, "", 1},
        {{}, "", -1},
        {{}, "a", -1},
        {{"a", "b"}, "b", 1},
        {{"a", "b"}, "c", -1}, // a miss is not the default skin
        {{"a", "a"}, "a", 0},
        {{"a", "Default"}, "", 0},
    };
    for (const Case& c : cases) {
        ArmatureData armature;
        for (const std::string& name : c.skins) {
            armature.skinDataList.push_back(new SkinData);
            armature.skinDataList.back()->name = name;
        }
        // Skins are compared by address, since two skins named "a" could not be told apart by
        // name.
        SkinData* expected = c.expected < 0 ? nullptr : armature.skinDataList[size_t(c.expected)];
        EXPECT_EQ(expected, armature.getSkinData(c.asked)) << c.asked << " among " << c.skins.size();
        if (*c.asked == '\0') {
            EXPECT_EQ(expected, armature.getDefaultSkinData());
        }
    }
}

TEST(ArmatureDataTest, SortsParentsBeforeChildren)
{
    struct Case
    {
        std::vector<std::string> bones;
        const char* sorted; // null where bones of one depth may come in any order
    };
    const Case cases[] = {
        {{"c<b", "b<a", "a"}, "a b c "},
        {{"c<b", "b<nobody", "nobody2"}, nullptr}, // an unknown parent counts as none
        {{"leg<hip", "hip", "arm<chest", "chest<hip", "hand<arm"}, nullptr},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ArmatureData armature;
        armatureTestBones(armature, c.bones);
        EXPECT_EQ(nullptr, armature.findParentCycle());
        ASSERT_TRUE(armature.sortBoneDataList());
        // No later bone may be the parent of an earlier one. The order "b a" with "b<a" would fail
        // at i = 0, j = 1. A parent that names no bone matches nothing here.
        for (size_t i = 0; i < armature.boneDataList.size(); ++i)
            for (size_t j = i + 1; j < armature.boneDataList.size(); ++j)
                EXPECT_NE(armature.boneDataList[j]->name, armature.boneDataList[i]->parent) << armatureTestOrder(armature);
        // A sort that lost bones could still pass the pair check, so the count is compared as
        // well.
        EXPECT_EQ(c.bones.size(), armature.boneDataList.size());
        if (c.sorted) {
            EXPECT_EQ(c.sorted, armatureTestOrder(armature));
        }
    }
}

TEST(ArmatureDataTest, RefusesToSortBonesWhoseParentsFormACycle)
{
    struct Case
    {
        std::vector<std::string> bones;
        const char* cycleAt;
    };
    // The bone reported is the first in list order whose parent chain never reaches a root. In the
    // second row, root ends at once, while a leads to b and back to a.
    const Case cases[] = {
        {{"a<a"}, "a"},
        {{"root", "a<b", "b<a"}, "a"},
        {{"x<root", "root", "a<b", "b<c", "c<a"}, "a"},
        {{"leaf<a", "a<b", "b<a"}, "leaf"}, // its chain ends in the cycle
    };
    for (const Case& c : cases) {
        ArmatureData armature;
        armatureTestBones(armature, c.bones);
        const std::string before = armatureTestOrder(armature);
        ASSERT_NE(nullptr, armature.findParentCycle()) << before;
        EXPECT_EQ(c.cycleAt, armature.findParentCycle()->name) << before;
        EXPECT_FALSE(armature.sortBoneDataList()) << before;
        // A refused sort must leave the list in the order it had.
        EXPECT_EQ(before, armatureTestOrder(armature));
    }
}

TEST(ArmatureDataTest, BoneLookupFindsTheFirstOfANameInTheCurrentOrder)
{
    ArmatureData armature;
    // Two bones share the name b: a child of a at index 0 and a root at index 2.
    armatureTestBones(armature, {"b<a", "a", "b"});
    EXPECT_EQ(armature.boneDataList[0], armature.getBoneData("b"));
    EXPECT_EQ(nullptr, armature.getBoneData("B"));
    // The pointer is taken before sorting, because the index stops identifying this bone once the
    // list is reordered.
    BoneData* child = armature.boneDataList[0];
    ASSERT_TRUE(armature.sortBoneDataList());
    EXPECT_EQ(child, armature.boneDataList[2]);
    EXPECT_NE(child, armature.getBoneData("b")) << "the root b comes before the child b now";
    EXPECT_TRUE(armature.getBoneData("b")->parent.empty());
}

} // namespace bones
