// The name lookups of the owning records and their release: a whole tree
// disposed twice, then used again.

#include <gtest/gtest.h>

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/AreaData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TextData.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

#include <functional>
#include <string>

namespace bones {

namespace {

// Builds a full tree of bone records, then checks name lookups on it and what dispose leaves
// behind. One helper appends a named record to a list and returns it, and the tree helper uses it
// to fill each level from the armature down to frames and colours. The lookup test adds duplicates
// to show that the first entry wins. The dispose test works from the inner records outwards,
// because its references point into records held by the outer lists, and finishes by rebuilding
// the tree.
template <typename T>
T* bonesDataTestNamed(std::vector<T*>& list, const std::string& name)
{
    list.push_back(new T);
    list.back()->name = name;
    return list.back();
}

// One of every record, owned from the top.
void bonesDataTestTree(BonesData& data)
{
    ArmatureData* armature = bonesDataTestNamed(data.armatureDataList, "pilot");
    armature->areaDataList.push_back(new RectangleData);
    BoneData* bone = bonesDataTestNamed(armature->boneDataList, "body");
    bone->areaDataList.push_back(new EllipseData);
    SkinData* skin = bonesDataTestNamed(armature->skinDataList, "");
    SlotData* slot = bonesDataTestNamed(skin->slotDataList, "body");
    DisplayData* display = bonesDataTestNamed(slot->displayDataList, "body.png");
    // Text data hangs off the display by pointer rather than in a list, so dispose has to deal
    // with it separately and set it back to null.
    display->textData = new TextData;
    AnimationData* animation = bonesDataTestNamed(armature->animationDataList, "wave");
    animation->frameList.push_back(new Frame);
    animation->hideTimelineNameList.push_back("tail");
    TransformTimeline* timeline = bonesDataTestNamed(animation->timelineList, "body");
    auto* frame = new TransformFrame;
    frame->color = new ColorTransform;
    timeline->frameList.push_back(frame);
}

} // namespace

TEST(BonesDataTest, LookupsFindTheFirstOfANameAndNullOnAMiss)
{
    BonesData data;
    bonesDataTestTree(data);
    ArmatureData* first = data.armatureDataList[0];
    // The list holds pointers, so growing it does not move the record that first points to.
    bonesDataTestNamed(data.armatureDataList, "pilot");
    EXPECT_EQ(first, data.getArmatureData("pilot"));
    // Names must match exactly: neither a capital letter nor a trailing space is forgiven.
    EXPECT_EQ(nullptr, data.getArmatureData("Pilot"));
    EXPECT_EQ(nullptr, data.getArmatureData("pilot "));

    AnimationData* animation = first->animationDataList[0];
    EXPECT_EQ(animation, first->getAnimationData("wave"));
    EXPECT_EQ(nullptr, first->getAnimationData(""));
    EXPECT_EQ(animation->timelineList[0], animation->getTimeline("body"));
    // "tail" is present only in the list of hidden timeline names, which this lookup must not
    // consult.
    EXPECT_EQ(nullptr, animation->getTimeline("tail"));
    SkinData* skin = first->skinDataList[0];
    EXPECT_EQ(skin->slotDataList[0], skin->getSlotData("body"));
    EXPECT_EQ(nullptr, skin->getSlotData("arm"));

    TextureAtlasData atlas;
    TextureData* texture = bonesDataTestNamed(atlas.textureDataList, "body.png");
    texture->frame = new Rectangle;
    bonesDataTestNamed(atlas.textureDataList, "body.png");
    EXPECT_EQ(texture, atlas.getTextureData("body.png"));
    EXPECT_EQ(nullptr, atlas.getTextureData("arm.png"));
}

TEST(BonesDataTest, DisposeEmptiesEveryRecordAndMayRunAgain)
{
    BonesData data;
    bonesDataTestTree(data);
    ArmatureData& armature = *data.armatureDataList[0];
    SlotData& slot = *armature.skinDataList[0]->slotDataList[0];
    // Fields are first set to something other than their reset values, otherwise the checks after
    // dispose would prove nothing: zOrder goes from 3 back to 0, and blendMode from BLEND_ADD back
    // to BLEND_NORMAL.
    slot.zOrder = 3.f;
    slot.parent = "body";
    slot.blendMode = BLEND_ADD;
    DisplayData& display = *slot.displayDataList[0];
    display.scalingGrid = true;
    display.scalingGridTop = 2;
    display.type = DISPLAY_TEXT;
    display.textData->text = "hi";
    display.textData->size = 12;
    // The display is still in the slot's list at this point, so slot.dispose() below meets a
    // record that has already been emptied.
    display.dispose();
    EXPECT_FALSE(display.scalingGrid);
    EXPECT_EQ(0, display.scalingGridTop);
    EXPECT_EQ("", display.name);
    EXPECT_EQ(DISPLAY_IMAGE, display.type);
    EXPECT_EQ(nullptr, display.textData);
    slot.dispose();
    EXPECT_EQ(0.f, slot.zOrder);
    // The joined text is empty only if both name and parent are.
    EXPECT_EQ("", slot.name + slot.parent);
    EXPECT_EQ(BLEND_NORMAL, slot.blendMode);
    EXPECT_TRUE(slot.displayDataList.empty());

    AnimationData& animation = *armature.animationDataList[0];
    animation.dispose();
    // The second call in a row runs on lists that the first one emptied.
    animation.dispose();
    EXPECT_TRUE(animation.frameList.empty());
    EXPECT_TRUE(animation.timelineList.empty());
    EXPECT_TRUE(animation.hideTimelineNameList.empty());

    // The whole tree, twice; the emptied records take new entries after.
    data.dispose();
    // From here on the references taken above must not be used, as the list that led to them has
    // been emptied.
    data.dispose();
    EXPECT_TRUE(data.armatureDataList.empty());
    bonesDataTestTree(data);
    EXPECT_NE(nullptr, data.getArmatureData("pilot"));

    // This TextData belongs to no display, so its own reset can be checked directly; in the tree,
    // the display only shows that its pointer became null.
    TextData text;
    text.bold = true;
    text.width = 9;
    text.face = "Sans";
    text.alignV = ALIGN_V_CENTER;
    text.dispose();
    EXPECT_FALSE(text.bold);
    EXPECT_EQ(0, text.width);
    EXPECT_EQ("", text.face);
    EXPECT_EQ(ALIGN_V_TOP, text.alignV);
}

} // namespace bones
