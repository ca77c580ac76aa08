/*
 * Turns blended animation offsets into bone transforms and passes keyframe changes on to slots.
 * Timeline states join through addState, which keeps them sorted by layer; update then calls
 * blendingTimeline to fill tween and tweenPivot, adds the bind pose and offset, and applies the
 * parent's result. A parent has to be updated before its children, because they read its
 * globalMatrix, global and needUpdate. Separately, arriveAtFrame handles what cannot be blended:
 * display switches, z-order, events, sounds and child actions.
 */
#include "app/bones/runtime/Bone.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/runtime/Slot.h"
#include "app/bones/runtime/TimelineState.h"
#include "app/bones/data/TransformFrame.h"

#include <algorithm>

namespace bones {

// Strict comparison, as std::sort requires. States on the same layer compare equal, so their order
// among themselves is unspecified.
bool Bone::sortState(const TimelineState* a, const TimelineState* b)
{
    return a->animationState->layer < b->animationState->layer;
}

Bone::Bone()
{
    inheritRotation = true;
    inheritScale = false;
    // The animated scale is added to origin.scaleX and origin.scaleY in update, so "no animation"
    // is 0 here, not 1.
    tween.scaleX = 0.f;
    tween.scaleY = 0.f;
}

Bone::~Bone()
{
    Bone::dispose();
}

void Bone::dispose()
{
    Object::dispose();
    bones.clear();
    slots.clear();
    timelineStates.clear();
}

void Bone::setVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    // Passes the bone's value straight to the displays; each slot's own visible flag is neither
    // read nor changed.
    for (Slot* slot : slots)
        slot->updateDisplayVisible(value);
}

void Bone::setArmature(Armature* value)
{
    Object::setArmature(value);
    for (Bone* bone : bones)
        bone->setArmature(value);
    for (Slot* slot : slots)
        slot->setArmature(value);
}

Slot* Bone::getSlot() const
{
    return slots.empty() ? nullptr : slots.front();
}

bool Bone::contains(const Object* child) const
{
    // A bone does not contain itself, so addChild has to test that case separately.
    if (!child || child == this)
        return false;
    for (const Bone* ancestor = child->parent; ancestor; ancestor = ancestor->parent)
        if (ancestor == this)
            return true;
    return false;
}

void Bone::addChild(Object* child)
{
    if (!child)
        return;
    auto* bone = dynamic_cast<Bone*>(child);
    // Tested before the child is detached, so a refused child stays with its present parent.
    if (bone == this || (bone && bone->contains(this)))
        return;
    if (child->parent)
        child->parent->removeChild(child);
    // Whatever is not a Bone is cast to Slot unchecked, so callers may pass only these two kinds.
    if (bone)
        bones.push_back(bone);
    else
        slots.push_back(static_cast<Slot*>(child));
    // The parent is set first, so the link is already in place when setArmature registers the
    // child with the armature.
    child->setParent(this);
    child->setArmature(armature);
}

// A child that is not in this bone's lists is left untouched, links included. Null fails the cast
// and is turned away in the slot branch.
void Bone::removeChild(Object* child)
{
    auto* bone = dynamic_cast<Bone*>(child);
    if (bone) {
        auto it = std::find(bones.begin(), bones.end(), bone);
        if (it == bones.end())
            return;
        bones.erase(it);
    } else {
        auto it = std::find(slots.begin(), slots.end(), static_cast<Slot*>(child));
        if (!child || it == slots.end())
            return;
        slots.erase(it);
    }
    child->setParent(nullptr);
    child->setArmature(nullptr);
}

// Counts needUpdate down and recomputes while it stays above 0, when forced, or when the parent
// was recomputed. After invalidUpdate sets 2, the next call counts to 1 and recomputes; the call
// after that reaches 0 and returns, unless forced or the parent is at 1 or more.
void Bone::update(bool forced)
{
    --needUpdate;
    if (needUpdate <= 0 && !forced && (!parent || parent->needUpdate < 1))
        return;
    // Marks this bone as recomputed for the child bones and slots updated after it, which test for
    // a value below 1. It also lifts a forced bone back from 0 or less.
    needUpdate = 1;

    blendingTimeline();

    // Animated scale adds to the bind scale, and the application's offset multiplies the sum:
    // origin 1, tween 0.5 and offset 2 give 3. Position and skew are plain sums.
    float scaleX = (origin.scaleX + tween.scaleX) * offset.scaleX;
    float scaleY = (origin.scaleY + tween.scaleY) * offset.scaleY;
    const float x = origin.x + offset.x + tween.x;
    const float y = origin.y + offset.y + tween.y;
    float skewX = origin.skewX + offset.skewX + tween.skewX;
    float skewY = origin.skewY + offset.skewY + tween.skewY;

    if (parent) {
        // Maps the local point through the parent's matrix. With a=0, b=1, c=-1, d=0, tx=10, ty=5,
        // the point (3, 0) lands at (10, 8). The position uses the whole matrix whatever the two
        // inherit flags say; they govern only this bone's own skew and scale.
        const Matrix& p = parent->globalMatrix;
        global.x = p.tx + x * p.a + y * p.c;
        global.y = p.ty + y * p.d + x * p.b;
        if (inheritRotation) {
            skewX += parent->global.skewX;
            skewY += parent->global.skewY;
        }
        if (inheritScale) {
            scaleX *= parent->global.scaleX;
            scaleY *= parent->global.scaleY;
        }
    } else {
        global.x = x;
        global.y = y;
    }
    global.skewX = skewX;
    global.skewY = skewY;
    global.scaleX = scaleX;
    global.scaleY = scaleY;

    global.toMatrix(globalMatrix, true);
}

void Bone::blendingTimeline()
{
    const size_t n = timelineStates.size();
    // With no states, tween and tweenPivot keep the values of the last blend.
    if (n == 0)
        return;
    // A lone state needs no sharing between layers: its values are scaled by its own weight, and
    // blendEnabled is not consulted.
    if (n == 1) {
        TimelineState* state = timelineStates.front();
        const float w = state->animationState->getCurrentWeight();
        state->weight = w;
        tween.x = w * state->transform.x;
        tween.y = w * state->transform.y;
        tween.skewX = w * state->transform.skewX;
        tween.skewY = w * state->transform.skewY;
        tween.scaleX = w * state->transform.scaleX;
        tween.scaleY = w * state->transform.scaleY;
        tweenPivot.x = w * state->pivot.x;
        tweenPivot.y = w * state->pivot.y;
        return;
    }

    // The highest layer takes its weight first; each lower layer shares what
    // the layers above it left over.
    float weightLeft = 1.f;
    float total = 0.f;
    float x = 0.f, y = 0.f, skewX = 0.f, skewY = 0.f, scaleX = 0.f, scaleY = 0.f, pivotX = 0.f, pivotY = 0.f;
    int previousLayer = timelineStates.back()->animationState->layer;
    // Walks from the highest layer down, relying on the order addState keeps. States on one layer
    // share the same weightLeft, so two of them at 0.5 on the top layer add up to a full weight.
    for (size_t i = n; i-- > 0;) {
        TimelineState* state = timelineStates[i];
        const int layer = state->animationState->layer;
        if (layer != previousLayer) {
            // The layers above used everything, so this state gets 0 and the loop ends; states
            // further down keep the weight they had. If the top layer took only 0.6, a state of
            // weight 1 on the next layer would get 0.4.
            if (total >= weightLeft) {
                state->weight = 0.f;
                break;
            }
            weightLeft -= total;
        }
        const float w = weightLeft * state->animationState->getCurrentWeight();
        state->weight = w;
        // A state with blending disabled has its weight recorded but moves nothing and uses up
        // none of the share of lower layers.
        if (w != 0.f && state->blendEnabled) {
            x += w * state->transform.x;
            y += w * state->transform.y;
            skewX += w * state->transform.skewX;
            skewY += w * state->transform.skewY;
            scaleX += w * state->transform.scaleX;
            scaleY += w * state->transform.scaleY;
            pivotX += w * state->pivot.x;
            pivotY += w * state->pivot.y;
            total += w;
        }
        previousLayer = layer;
    }
    tween.x = x;
    tween.y = y;
    tween.skewX = skewX;
    tween.skewY = skewY;
    tween.scaleX = scaleX;
    tween.scaleY = scaleY;
    tweenPivot.x = pivotX;
    tweenPivot.y = pivotY;
}

void Bone::updateColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier, bool changed)
{
    for (Slot* slot : slots)
        slot->updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier);
    colorChanged = changed;
}

void Bone::hideSlots()
{
    // A negative index hides the display but leaves the slot's displayIndex, so the same entry can
    // be shown again later.
    for (Slot* slot : slots)
        slot->changeDisplay(-1);
}

void Bone::arriveAtFrame(TransformFrame* frame, const TimelineState*, AnimationState* animationState, bool)
{
    // Without display control the whole frame is ignored, its event, sound and action included.
    if (!animationState->displayControl)
        return;
    // When controllingAnimation is set, only the animation state of that name may act on this
    // bone.
    if (!controllingAnimation.empty() && controllingAnimation != animationState->name)
        return;

    for (Slot* slot : slots) {
        slot->changeDisplay(frame->displayIndex);
        slot->updateDisplayVisible(frame->visible);
        // A frame that hides the display leaves the z-order alone, and an unchanged value does not
        // ask the armature for a new sort.
        if (frame->displayIndex >= 0 && frame->zOrder != slot->tweenZOrder) {
            slot->tweenZOrder = frame->zOrder;
            if (armature)
                armature->slotsZOrderChanged = true;
        }
    }
    if (!armature)
        return;
    if (!frame->event.empty()) {
        // The event may be null, so it is filled in only when one was queued.
        if (EventData* event = armature->queueEvent(EventData::EventType::BONE_FRAME_EVENT, animationState)) {
            event->bone = this;
            event->frameLabel = frame->event;
            event->frame = frame;
        }
    }
    if (!frame->sound.empty())
        armature->dispatchSoundEvent(frame->sound, animationState, this);
    // Runs after the display switch above, so the action reaches the child armatures of the newly
    // selected displays.
    if (!frame->action.empty()) {
        for (Slot* slot : slots)
            if (Armature* child = slot->childArmature)
                child->getAnimation()->gotoAndPlay(frame->action, -1.f, -1.f, -1, 0, std::string(), Animation::FADE_SAME_LAYER_AND_GROUP, true, true);
    }
}

void Bone::addState(TimelineState* timelineState)
{
    if (std::find(timelineStates.begin(), timelineStates.end(), timelineState) != timelineStates.end())
        return;
    timelineStates.push_back(timelineState);
    // blendingTimeline depends on this order and does not sort, so a state's layer must be settled
    // before it is added.
    std::sort(timelineStates.begin(), timelineStates.end(), sortState);
}

void Bone::removeState(TimelineState* timelineState)
{
    // Only unlinks the state; erasing one entry keeps the others in layer order.
    auto it = std::find(timelineStates.begin(), timelineStates.end(), timelineState);
    if (it != timelineStates.end())
        timelineStates.erase(it);
}

} // namespace bones
