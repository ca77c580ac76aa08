// The Bones skeleton and texture-atlas reader over any document, read both
// ways: a refusal must say why, and what it accepts must hold the records'
// order (parents before children, durations never negative, frames end to
// end over each timeline, hidden names once each and never of an animated
// bone, trimmed frames of some size).

#include "app/bones/AnimationData.h"
#include "app/bones/ArmatureData.h"
#include "app/bones/BoneData.h"
#include "app/bones/BonesData.h"
#include "app/bones/Frame.h"
#include "app/bones/TextureAtlasData.h"
#include "app/bones/TextureData.h"
#include "app/bones/TransformTimeline.h"
#include "app/bones/XMLDataParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (float scale : {1.f, 2.f}) {
        bones::XMLDataParser parser;
        std::unique_ptr<bones::BonesData> skeleton(parser.parseBonesDocument(text, size, scale));
        if (!skeleton == parser.getError().empty())
            abort(); // a refusal without a reason, or a reason with a record
        if (skeleton)
            for (const bones::ArmatureData* armature : skeleton->armatureDataList)
                checkBonesFuzzArmature(*armature);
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
