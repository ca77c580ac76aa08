// Armature frames: 200 armatures of 40 bones (a root and 13 chains of 3),
// each playing an endless clip in which the tip of every chain tweens and
// the other bones hold their pose, advanced 60 times (one second at 60
// frames a second). Reported per armature-frame, and as the share of a
// 16.7 ms frame that the 200 armatures take. The floor in the same run: the
// same frames with every bone invalidated before each advance, so every
// bone and slot is recomputed (what the lazy recompute saves). The engine
// side of the slots does nothing, so only the runtime is timed.

#include <benchmark/benchmark.h>

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/AnimationData.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/runtime/Slot.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kBonesArmatures = 200;
const int kBonesPerArmature = 40;
const int kBonesChainLength = 3;
const int kBonesFrames = 60;
const float kBonesFrame = 1.f / 60.f;

class BenchSlot : public bones::Slot
{
public:
    bones::Rectangle getBoundingBox() override { return bones::Rectangle(); }
    int getDisplayZIndex() const override { return -1; }
    void addDisplayToContainer(void*, int) override {}
    void removeDisplayFromContainer() override {}
    void disposeDisplay() override {}
    void disposeDisplayList() override {}
    void updateDisplay(void*) override {}
    void updateDisplayBlendMode(bones::BlendMode) override {}
    void updateDisplayVisible(bool) override {}
    void updateDisplayTransform() override {}
};

class BenchArmature : public bones::Armature
{
public:
    explicit BenchArmature(bones::ArmatureData* data)
        : Armature(data, new bones::Animation(), nullptr, nullptr)
    {
    }
    ~BenchArmature() override { Armature::dispose(); }
    bones::Rectangle getBoundingBox() override { return bones::Rectangle(); }
};

std::string boneName(int i)
{
    return "b" + std::to_string(i);
}

bones::TransformFrame* benchFrame(int position, int duration, float x)
{
    auto* frame = new bones::TransformFrame();
    frame->position = position;
    frame->duration = duration;
    frame->tweenEasing = bones::TWEEN_EASING_AUTO;
    frame->transform.x = x;
    frame->transform.scaleX = frame->transform.scaleY = 0.f;
    return frame;
}

// Bone 0 is the root; bone i > 0 hangs on bone i - 1 unless it starts a chain.
std::unique_ptr<bones::ArmatureData> makeBenchData()
{
    auto data = std::make_unique<bones::ArmatureData>();
    data->name = "bench";
    auto* clip = new bones::AnimationData();
    clip->name = "sway";
    clip->duration = 1000;
    clip->playTimes = 0;
    clip->frameList.push_back(new bones::Frame());
    clip->frameList.back()->duration = 1000;
    for (int i = 0; i < kBonesPerArmature; ++i) {
        auto* bone = new bones::BoneData();
        bone->name = boneName(i);
        if (i > 0)
            bone->parent = boneName((i - 1) % kBonesChainLength == 0 ? 0 : i - 1);
        bone->transform.x = 4.f;
        data->boneDataList.push_back(bone);

        auto* timeline = new bones::TransformTimeline();
        timeline->name = bone->name;
        timeline->duration = clip->duration;
        const bool tip = i > 0 && i % kBonesChainLength == 0;
        if (tip) {
            timeline->frameList.push_back(benchFrame(0, 500, 0.f));
            timeline->frameList.push_back(benchFrame(500, 500, 8.f));
        } else {
            timeline->frameList.push_back(benchFrame(0, 1000, 0.f));
        }
        clip->timelineList.push_back(timeline);
    }
    data->animationDataList.push_back(clip);
    return data;
}

std::unique_ptr<BenchArmature> makeBenchArmature(bones::ArmatureData* data)
{
    auto armature = std::make_unique<BenchArmature>(data);
    for (bones::BoneData* boneData : data->boneDataList) {
        auto* bone = new bones::Bone();
        bone->name = boneData->name;
        bone->origin = boneData->transform;
        if (boneData->parent.empty())
            armature->addBone(bone);
        else
            armature->addBone(bone, boneData->parent);
        auto* slot = new BenchSlot();
        slot->name = bone->name;
        armature->addSlot(slot, bone->name);
    }
    armature->getAnimation()->setAnimationDataList(data->animationDataList);
    armature->getAnimation()->gotoAndPlay("sway");
    // Past the fade-in, into steady play.
    for (int frame = 0; frame < 60; ++frame)
        armature->advanceTime(kBonesFrame);
    return armature;
}

void runBonesFrames(benchmark::State& state, bool forceRecompute)
{
    const auto data = makeBenchData();
    std::vector<std::unique_ptr<BenchArmature>> armatures;
    for (int i = 0; i < kBonesArmatures; ++i)
        armatures.push_back(makeBenchArmature(data.get()));

    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kBonesFrames; ++frame) {
            for (auto& armature : armatures) {
                if (forceRecompute)
                    armature->invalidUpdate();
                armature->advanceTime(kBonesFrame);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double armatureFrames = static_cast<double>(state.iterations()) * kBonesFrames * kBonesArmatures;
    const double frames = static_cast<double>(state.iterations()) * kBonesFrames;
    state.counters["us_per_armature_frame"] = seconds / armatureFrames * 1e6;
    state.counters["pct_of_16.7ms_frame"] = seconds / frames / 0.0167 * 100.0;
}

void BM_BonesArmatureFrames(benchmark::State& state)
{
    runBonesFrames(state, false);
}

void BM_BonesArmatureFramesFullRecompute(benchmark::State& state)
{
    runBonesFrames(state, true);
}

} // namespace

BENCHMARK(BM_BonesArmatureFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BonesArmatureFramesFullRecompute)->Unit(benchmark::kMillisecond);
