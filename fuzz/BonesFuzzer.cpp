// The Bones skeleton and texture-atlas reader over any document, read both
// ways: a refusal must say why, and what it accepts must hold the records'
// order (parents before children, durations never negative, frames end to
// end over each timeline, hidden names once each and never of an animated
// bone, trimmed frames of some size). What it accepts is then played: its
// armatures are built (one also with another armature's clips), each clip
// is started and advanced for frames, and the document is unloaded while
// the armatures still play. Of a document of moderate numbers, every bone
// and slot pose stays finite.

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/AnimationData.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/BaseFactory.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/BonesData.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/data/Frame.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/runtime/Slot.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TextureAtlasData.h"
#include "app/bones/data/TextureData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"
#include "app/bones/parse/XMLDataParser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

void checkBonesFuzzTimeline(const bones::Timeline& timeline)
{
    long long position = 0;
    for (const bones::Frame* frame : timeline.frameList) {
        if (frame->position != position)
            abort();
        position += frame->duration;
    }
    if (!timeline.frameList.empty() && position != timeline.duration)
        abort();
}

void checkBonesFuzzArmature(const bones::ArmatureData& armature)
{
    for (size_t i = 0; i < armature.boneDataList.size(); ++i)
        for (size_t j = i + 1; j < armature.boneDataList.size(); ++j)
            if (armature.boneDataList[i]->parent == armature.boneDataList[j]->name && armature.getBoneData(armature.boneDataList[j]->name) == armature.boneDataList[j])
                abort();
    for (const bones::AnimationData* animation : armature.animationDataList) {
        if (animation->duration < 0)
            abort(); // odd durations read as 0, never below
        checkBonesFuzzTimeline(*animation);
        for (const bones::TransformTimeline* timeline : animation->timelineList)
            checkBonesFuzzTimeline(*timeline);
        const std::vector<std::string>& hidden = animation->hideTimelineNameList;
        for (size_t i = 0; i < hidden.size(); ++i)
            if (animation->getTimeline(hidden[i]) || std::count(hidden.begin(), hidden.end(), hidden[i]) != 1)
                abort();
    }
}

// A slot without an engine: no displays to show; child armatures, which
// the display list owns, go with it.
class BonesFuzzSlot : public bones::Slot
{
public:
    using Slot::Slot;
    ~BonesFuzzSlot() override { BonesFuzzSlot::dispose(); }
    void dispose() override
    {
        disposeDisplayList();
        Slot::dispose();
    }
    bones::Rectangle getBoundingBox() override { return bones::Rectangle(); }
    int getDisplayZIndex() const override { return -1; }
    void addDisplayToContainer(void*, int) override {}
    void removeDisplayFromContainer() override {}
    void disposeDisplay() override {}
    void disposeDisplayList() override
    {
        for (auto& entry : displayList) {
            if (entry.second == bones::DISPLAY_ARMATURE && entry.first) {
                delete static_cast<bones::Armature*>(entry.first);
                entry.first = nullptr;
            }
        }
        childArmature = nullptr;
    }
    void updateDisplay(void*) override {}
    void updateDisplayBlendMode(bones::BlendMode) override {}
    void updateDisplayVisible(bool) override {}
    void updateDisplayTransform() override {}
};

class BonesFuzzArmature : public bones::Armature
{
public:
    explicit BonesFuzzArmature(bones::ArmatureData* data)
        : Armature(data, new bones::Animation(), nullptr, nullptr)
    {
    }
    ~BonesFuzzArmature() override { Armature::dispose(); }
    bones::Rectangle getBoundingBox() override { return bones::Rectangle(); }
};

class BonesFuzzFactory : public bones::BaseFactory
{
protected:
    bones::Armature* generateArmature(bones::ArmatureData* data) override { return new BonesFuzzArmature(data); }
    bones::Slot* generateSlot(bones::SlotData* data) override { return new BonesFuzzSlot(data); }
    void* generateDisplay(bones::ITextureAtlas*, bones::TextureData*, bones::DisplayData*) override { return nullptr; }
};

bool isBonesFuzzModerate(const bones::Transform& t)
{
    auto scale = [](float s) { return s == 0.f || (std::fabs(s) >= 0.01f && std::fabs(s) <= 16.f); };
    return std::fabs(t.x) <= 1e4f && std::fabs(t.y) <= 1e4f && scale(t.scaleX) && scale(t.scaleY);
}

// Positions within 10^4, scales 0 or from 1/100 to 16, tween easings within
// 4 (or one of the named ones) and at most 16 bones an armature: sums and products of such numbers
// stay far from the float range, so whatever is not finite is a fault.
bool isBonesFuzzModerate(const bones::BonesData& skeleton)
{
    for (const bones::ArmatureData* armature : skeleton.armatureDataList) {
        if (armature->boneDataList.size() > 16)
            return false;
        for (const bones::BoneData* bone : armature->boneDataList)
            if (!isBonesFuzzModerate(bone->global))
                return false;
        for (const bones::SkinData* skin : armature->skinDataList)
            for (const bones::SlotData* slot : skin->slotDataList)
                for (const bones::DisplayData* display : slot->displayDataList)
                    if (!isBonesFuzzModerate(display->transform))
                        return false;
        for (const bones::AnimationData* animation : armature->animationDataList)
            for (const bones::TransformTimeline* timeline : animation->timelineList)
                for (const bones::Frame* frame : timeline->frameList) {
                    const auto* transformFrame = static_cast<const bones::TransformFrame*>(frame);
                    const float easing = transformFrame->tweenEasing;
                    const bool namedEasing = easing == bones::TWEEN_EASING_AUTO || easing == bones::TWEEN_EASING_NONE || easing == bones::TWEEN_EASING_FROM_FRAMES;
                    if (!isBonesFuzzModerate(transformFrame->global) || !(namedEasing || std::fabs(easing) <= 4.f) || std::fabs(transformFrame->scaleOffset.x) > 4.f || std::fabs(transformFrame->scaleOffset.y) > 4.f)
                        return false;
                }
    }
    return true;
}

bool isBonesFuzzFinite(const bones::Transform& t)
{
    return std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.skewX) && std::isfinite(t.skewY) && std::isfinite(t.scaleX) && std::isfinite(t.scaleY);
}

void checkBonesFuzzRead(const bones::BonesData& skeleton)
{
    for (const bones::ArmatureData* armature : skeleton.armatureDataList) {
        for (const bones::BoneData* bone : armature->boneDataList)
            if (!isBonesFuzzFinite(bone->transform))
                abort();
        for (const bones::AnimationData* animation : armature->animationDataList)
            for (const bones::TransformTimeline* timeline : animation->timelineList)
                for (const bones::Frame* frame : timeline->frameList)
                    if (!isBonesFuzzFinite(static_cast<const bones::TransformFrame*>(frame)->transform))
                        abort();
    }
}

void checkBonesFuzzPose(const bones::Armature& armature)
{
    for (const bones::Bone* bone : armature.getBones())
        if (!isBonesFuzzFinite(bone->global))
            abort();
    for (const bones::Slot* slot : armature.getSlots()) {
        const bones::Matrix& m = slot->globalMatrix;
        if (!std::isfinite(m.a) || !std::isfinite(m.b) || !std::isfinite(m.c) || !std::isfinite(m.d) || !std::isfinite(m.tx) || !std::isfinite(m.ty))
            abort();
    }
}

// Builds the document's first armatures (the first also with the second's
// clips), plays each clip of each for a few frames, then drops all but the
// first and the borrower, unloads the document and plays on.
void playBonesFuzzSkeleton(bones::BonesData* skeleton)
{
    const bool moderate = isBonesFuzzModerate(*skeleton);
    if (moderate)
        checkBonesFuzzRead(*skeleton);
    std::vector<std::string> names;
    for (size_t i = 0; i < skeleton->armatureDataList.size() && names.size() < 3; ++i)
        names.push_back(skeleton->armatureDataList[i]->name);
    BonesFuzzFactory factory;
    factory.addBonesData(skeleton, "fuzz");
    std::vector<std::unique_ptr<bones::Armature>> armatures;
    for (const std::string& name : names)
        armatures.emplace_back(factory.buildArmature(name, "fuzz"));
    if (names.size() > 1)
        armatures.emplace_back(factory.buildArmature(names[0], std::string(), names[1], "fuzz", "fuzz"));
    for (size_t round = 0; round < 2; ++round) {
        if (round == 1) {
            // The armature playing another's clips is then the only holder
            // of those clips; every armature keeps what it plays.
            for (size_t i = 1; i < names.size(); ++i)
                armatures[i].reset();
            factory.removeBonesData("fuzz");
        }
        for (const auto& armature : armatures) {
            if (!armature)
                continue;
            bones::Animation* animation = armature->getAnimation();
            const std::vector<std::string> clips = animation->getAnimationList();
            for (size_t c = 0; c < clips.size() && c < 4; ++c) {
                animation->gotoAndPlay(clips[c], c % 2 ? 0.f : -1.f);
                for (int frame = 0; frame < 6; ++frame) {
                    armature->advanceTime(frame == 3 ? 0.25f : 1.f / 30.f);
                    if (moderate)
                        checkBonesFuzzPose(*armature);
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (float scale : {1.f, 2.f}) {
        bones::XMLDataParser parser;
        std::unique_ptr<bones::BonesData> skeleton(parser.parseBonesDocument(text, size, scale));
        if (!skeleton == parser.getError().empty())
            abort(); // a refusal without a reason, or a reason with a record
        if (skeleton) {
            for (const bones::ArmatureData* armature : skeleton->armatureDataList)
                checkBonesFuzzArmature(*armature);
            if (scale == 1.f)
                playBonesFuzzSkeleton(skeleton.release()); // the factory's now
        }
        std::unique_ptr<bones::TextureAtlasData> atlas(parser.parseTextureAtlasDocument(text, size, scale));
        if (!atlas == parser.getError().empty())
            abort();
        if (atlas)
            for (const bones::TextureData* texture : atlas->textureDataList)
                if (texture->frame && !(texture->frame->width > 0.f && texture->frame->height > 0.f))
                    abort();
    }
    return 0;
}
