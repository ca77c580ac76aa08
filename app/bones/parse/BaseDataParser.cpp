/*
 * Maps alignment words to numbers and rewrites armature-space poses as the relative values that
 * are tweened. Bones are made relative to their parents first; each animation's frames are then
 * made relative to the parent's pose at that moment, to the bone and to the first frame. The
 * passes share state through the records: global poses serve as input and are kept, while
 * transform, pivot and zOrder are overwritten. A child's frames are worked out from its ancestors'
 * finished timelines, so the animation pass needs parents ahead of children.
 */
#include "app/bones/parse/BaseDataParser.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/SkinData.h"
#include "app/bones/data/SlotData.h"
#include "app/bones/data/TransformFrame.h"
#include "app/bones/data/TransformTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace bones {

int BaseDataParser::getAlignHType(const char* text)
{
    if (!text)
        return ALIGN_H_LEFT;
    if (std::strcmp(text, "center") == 0)
        return ALIGN_H_CENTER;
    if (std::strcmp(text, "right") == 0)
        return ALIGN_H_RIGHT;
    if (std::strcmp(text, "justify") == 0)
        return ALIGN_H_JUSTIFY;
    return ALIGN_H_LEFT;
}

int BaseDataParser::getAlignVType(const char* text)
{
    if (!text)
        return ALIGN_V_TOP;
    if (std::strcmp(text, "center") == 0)
        return ALIGN_V_CENTER;
    if (std::strcmp(text, "right") == 0)
        return ALIGN_V_BOTTOM;
    return ALIGN_V_TOP;
}

// Both operands are global poses, and this pass writes only transform, so the result does not
// depend on the list order and the bones need not be sorted yet. A bone with no parent, or with a
// parent name the armature lacks, keeps the transform it had.
void BaseDataParser::transformArmatureData(ArmatureData* armatureData)
{
    for (size_t i = armatureData->boneDataList.size(); i-- > 0;) {
        BoneData* bone = armatureData->boneDataList[i];
        if (bone->parent.empty())
            continue;
        if (BoneData* parent = armatureData->getBoneData(bone->parent)) {
            bone->transform = bone->global;
            bone->transform.transformWith(parent->global);
        }
    }
}

void BaseDataParser::addHideTimeline(AnimationData* animationData, ArmatureData* armatureData)
{
    std::vector<std::string>& hidden = animationData->hideTimelineNameList;
    for (BoneData* bone : armatureData->boneDataList) {
        if (animationData->getTimeline(bone->name))
            continue;
        // Keeps a name from being listed twice, whether it was there before the call or two bones
        // share it.
        if (std::find(hidden.begin(), hidden.end(), bone->name) == hidden.end())
            hidden.push_back(bone->name);
    }
}

void BaseDataParser::transformAnimationData(AnimationData* animationData, ArmatureData* armatureData)
{
    constexpr float fullTurn = 6.2831855f;
    SkinData* skin = armatureData->getSkinData("");
    for (BoneData* bone : armatureData->boneDataList) {
        TransformTimeline* timeline = animationData->getTimeline(bone->name);
        if (!timeline)
            continue;
        // The first slot hanging on this bone supplies the base zOrder. Without one, the frames
        // keep the zOrder they were read with.
        SlotData* slot = nullptr;
        if (skin) {
            for (SlotData* candidate : skin->slotDataList)
                if (candidate->parent == bone->name) {
                    slot = candidate;
                    break;
                }
        }
        TransformFrame* prev = nullptr;
        for (size_t i = 0; i < timeline->frameList.size(); ++i) {
            auto* frame = static_cast<TransformFrame*>(timeline->frameList[i]);
            // Rebuilds transform from global, so the subtractions below start afresh on each pass.
            setFrameTransform(animationData, armatureData, bone, frame);
            Transform& t = frame->transform;
            t.x -= bone->transform.x;
            t.y -= bone->transform.y;
            t.skewX -= bone->transform.skewX;
            t.skewY -= bone->transform.skewY;
            t.scaleX -= bone->transform.scaleX;
            t.scaleY -= bone->transform.scaleY;
            // zOrder is changed in place and has no untouched copy to restart from, so the flag
            // keeps a repeated pass from subtracting the slot's value again.
            if (slot && !timeline->transformed)
                frame->zOrder -= slot->zOrder;
            // The first frame becomes the origin before it is itself reduced. If x is 5 here and 8
            // in the next frame, the origin holds 5 and the frames end up with 0 and 3.
            if (i == 0) {
                timeline->originTransform = t;
                timeline->originTransform.skewX = normalizeAngle(t.skewX);
                timeline->originTransform.skewY = normalizeAngle(t.skewY);
                timeline->originPivot = frame->pivot;
            }
            const Transform& origin = timeline->originTransform;
            t.x -= origin.x;
            t.y -= origin.y;
            t.skewX = normalizeAngle(t.skewX - origin.skewX);
            t.skewY = normalizeAngle(t.skewY - origin.skewY);
            t.scaleX -= origin.scaleX;
            t.scaleY -= origin.scaleY;
            if (!timeline->transformed) {
                frame->pivot.x -= timeline->originPivot.x;
                frame->pivot.y -= timeline->originPivot.y;
            }
            if (prev) {
                // Unwrap the turn towards this frame as the previous frame's
                // extra turns ask.
                const int turns = prev->tweenRotate;
                // Taken before any turn is added and from skewX alone; skewY gets the same whole
                // turns, so the two stay together.
                const float change = t.skewX - prev->transform.skewX;
                if (turns == 0) {
                    t.skewX = prev->transform.skewX + normalizeAngle(t.skewX - prev->transform.skewX);
                    t.skewY = prev->transform.skewY + normalizeAngle(t.skewY - prev->transform.skewY);
                } else if (turns >= 1) {
                    // With one turn asked for, going from 1.0 to 0.5 gives a change of -0.5, so a
                    // full turn is added and the target becomes about 6.78: the rotation runs
                    // forwards. Two turns add one more full turn on top.
                    if (change < 0) {
                        t.skewX += fullTurn;
                        t.skewY += fullTurn;
                    }
                    if (turns >= 2) {
                        t.skewX += static_cast<float>(turns - 1) * fullTurn;
                        t.skewY += static_cast<float>(turns - 1) * fullTurn;
                    }
                } else {
                    // The mirror case: with -1, a rise from 0.5 to 1.0 becomes a fall to about
                    // -5.28. Below, turns + 1 is 0 for -1 and so adds nothing, while -2 takes off
                    // one further turn.
                    if (change > 0) {
                        t.skewX -= fullTurn;
                        t.skewY -= fullTurn;
                    }
                    t.skewX += static_cast<float>(turns + 1) * fullTurn;
                    t.skewY += static_cast<float>(turns + 1) * fullTurn;
                }
            }
            // Set after the unwrapping, so the next frame is measured from the angle this one
            // ended with.
            prev = frame;
        }
        timeline->transformed = true;
    }
}

void BaseDataParser::setFrameTransform(AnimationData* animationData, ArmatureData* armatureData, BoneData* boneData, TransformFrame* frame)
{
    frame->transform = frame->global;
    // The animated ancestors, nearest first; the walk stops at the first
    // ancestor without a timeline, and at the list's length should the
    // parent names form a cycle.
    std::vector<std::pair<TransformTimeline*, BoneData*>> chain;
    const size_t limit = armatureData->boneDataList.size();
    for (BoneData* up = armatureData->getBoneData(boneData->parent); up && chain.size() < limit; up = armatureData->getBoneData(up->parent)) {
        TransformTimeline* timeline = animationData->getTimeline(up->name);
        if (!timeline)
            break;
        chain.emplace_back(timeline, up);
    }
    if (chain.empty())
        return;
    Transform t;
    Transform g;
    bool haveGlobal = false;
    Matrix m;
    // Runs from the farthest ancestor down to the direct parent, because each step needs the
    // matrix of the one above it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        TransformTimeline* timeline = it->first;
        BoneData* bone = it->second;
        // The topmost ancestor in the chain is taken from its global poses and needs nothing above
        // it. The others are read from their relative transforms, which transformAnimationData
        // must already have finished.
        getTimelineTransform(timeline, frame->position, &t, !haveGlobal);
        if (!haveGlobal) {
            g = t;
            haveGlobal = true;
        } else {
            const Transform& origin = timeline->originTransform;
            // Adds back the origin and bone values that transformAnimationData took off, giving
            // the position within the parent. The matrix left by the previous step then carries it
            // into armature space.
            const float lx = t.x + origin.x + bone->transform.x;
            const float ly = t.y + origin.y + bone->transform.y;
            // Skews add up along the chain, whereas the scales below are replaced by this bone's
            // own.
            g.skewX += t.skewX + origin.skewX + bone->transform.skewX;
            g.skewY += t.skewY + origin.skewY + bone->transform.skewY;
            g.scaleX = t.scaleX + origin.scaleX + bone->transform.scaleX;
            g.scaleY = t.scaleY + origin.scaleY + bone->transform.scaleY;
            g.x = m.a * lx + m.c * ly + m.tx;
            g.y = m.b * lx + m.d * ly + m.ty;
        }
        g.toMatrix(m, true);
    }
    frame->transform.transformWith(g);
}

void BaseDataParser::getTimelineTransform(TransformTimeline* timeline, int position, Transform* out, bool useGlobal)
{
    const std::vector<Frame*>& frames = timeline->frameList;
    for (size_t i = 0; i < frames.size(); ++i) {
        auto* frame = static_cast<TransformFrame*>(frames[i]);
        // Compared in 64 bits: a frame may end past the last int.
        if (!(frame->position <= position && static_cast<long long>(position) < static_cast<long long>(frame->position) + frame->duration))
            continue;
        const Transform& src = useGlobal ? frame->global : frame->transform;
        // On a frame's start there is nothing to blend, and the last frame has no successor, so
        // its pose holds to its end. Past this point the position lies strictly inside the frame,
        // so its duration cannot be 0 in the division below.
        if (position == frame->position || i + 1 == frames.size()) {
            *out = src;
            return;
        }
        float p = static_cast<float>(position - frame->position) / static_cast<float>(frame->duration);
        const float e = frame->tweenEasing;
        // The marker values are tested before the ranges, so that none is used as a curve
        // strength.
        if (e == TWEEN_EASING_AUTO || e == 0.f || e == TWEEN_EASING_NONE) {
            // linear
        } else if (e > 1.f) {
            // Blends from linear towards a cosine curve. At p 0.25 and e 1.5, q is about 0.146 and
            // p becomes about 0.198.
            const float q = (1.f - std::cos(p * 3.1415927f)) * 0.5f;
            p += (e - 1.f) * (q - p);
        } else if (e > 0.f) {
            // Fast start, slow end: with e 1, p 0.25 becomes 0.4375. Smaller values of e stay
            // nearer to linear.
            const float q = 1.f - (1.f - p) * (1.f - p);
            p += e * (q - p);
        } else if (e < 0.f) {
            // Slow start, fast end: with e -1, p 0.25 becomes 0.0625.
            const float q = p * p;
            p += -e * (q - p);
        }
        auto* next = static_cast<TransformFrame*>(frames[i + 1]);
        const Transform& dst = useGlobal ? next->global : next->transform;
        out->x = src.x + p * (dst.x - src.x);
        out->y = src.y + p * (dst.y - src.y);
        out->scaleX = src.scaleX + p * (dst.scaleX - src.scaleX);
        out->scaleY = src.scaleY + p * (dst.scaleY - src.scaleY);
        // Unwrapped frames may lie more than a full turn apart, so the angle is normalized only
        // after blending; doing it earlier would lose the extra turns.
        out->skewX = normalizeAngle(src.skewX + p * (dst.skewX - src.skewX));
        out->skewY = normalizeAngle(src.skewY + p * (dst.skewY - src.skewY));
        return;
    }
}

} // namespace bones
