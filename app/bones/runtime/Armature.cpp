/*
 * Runs one character frame by frame and looks after the bones, slots and events that belong to it.
 * An advance moves the animation first, then recomputes bones from the roots down, then slots and
 * their child armatures, and delivers queued events last. Frames entered on the way come in
 * through arriveAtFrame, which fills the event queue, plays sounds or starts another clip. The
 * lockDispose and delayDispose flags tie advanceTime and dispose together: a dispose requested
 * during an advance waits for its end. A null animation marks an armature as disposed.
 */
#include "app/bones/runtime/Armature.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/data/ArmatureData.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/DisposeList.h"
#include "app/bones/data/Frame.h"
#include "app/bones/runtime/IEventDispatcher.h"
#include "app/bones/runtime/Slot.h"

#include <algorithm>

namespace bones {

IEventDispatcher* Armature::soundEventDispatcher = nullptr;

// Compares with a strict greater-than, as std::sort requires; bones of equal depth may end up in
// either order.
bool Armature::sortBone(const std::pair<int, Bone*>& a, const std::pair<int, Bone*>& b)
{
    return a.first > b.first;
}

bool Armature::sortSlot(const Slot* a, const Slot* b)
{
    return a->getZOrder() < b->getZOrder();
}

// Takes over the animation and the dispatcher, which dispose deletes; armatureData is shared and
// only retained.
Armature::Armature(ArmatureData* data, Animation* anim, IEventDispatcher* dispatcher, void* container)
    : armatureData(data)
    , animation(anim)
    , eventDispatcher(dispatcher)
    , display(container)
{
    if (armatureData)
        armatureData->retain();
    if (animation)
        animation->armature = this;
}

Armature::~Armature()
{
    Armature::dispose();
}

void Armature::advanceTime(float passedTime)
{
    // A handler may advance this armature again from inside the delivery
    // below: the nested advance updates the pose but leaves delivery and a
    // requested dispose to the outer one.
    if (!animation)
        return; // disposed
    // Read before the flag is set, so only the outermost advance sees false here and goes on to
    // delivery.
    const bool nested = lockDispose;
    lockDispose = true;

    animation->advanceTime(passedTime);
    const float timeScale = animation->getTimeScale();
    const bool isFading = animation->isFading;

    // The list is sorted deepest first, so walking it backwards updates a parent before its
    // children: depths 3, 2, 1 are visited as 1, 2, 3.
    for (size_t i = bones.size(); i-- > 0;)
        bones[i]->update(isFading);
    for (size_t i = slots.size(); i-- > 0;) {
        // A child armature's event handler may have taken slots out meanwhile.
        if (i >= slots.size())
            continue;
        Slot* slot = slots[i];
        slot->update();
        // Children run on this animation's scaled time: 0.1 s passed at a time scale of 2 advances
        // the child by 0.2 s.
        if (slot->showDisplay && slot->childArmature)
            slot->childArmature->advanceTime(passedTime * timeScale);
    }
    if (slotsZOrderChanged)
        sortSlotsByZOrder();

    if (nested)
        return;
    // The lock is still held here, so a handler that calls dispose only sets delayDispose and the
    // queue being walked stays intact.
    deliverEvents();
    lockDispose = false;
    if (delayDispose)
        dispose();
}

void Armature::deliverEvents()
{
    // Only the events queued before delivery began go out now; those queued
    // meanwhile (by a nested advance) stay queued, after them, for the next
    // advance. Entries are read by index as the queue may grow.
    const size_t count = eventQueue.size();
    for (size_t i = 0; i < count; ++i) {
        EventData* event = eventQueue[i];
        if (eventDispatcher)
            eventDispatcher->dispatchEvent(event);
        // The event goes back as soon as its handler returns, so a handler must copy what it wants
        // to keep.
        EventData::returnObject(event);
    }
    // Removes just the entries handled: with 3 queued at the start and 2 added by handlers, those
    // 2 move to the front.
    eventQueue.erase(eventQueue.begin(), eventQueue.begin() + static_cast<std::ptrdiff_t>(count));
}

// The caller can fill in further fields through the returned pointer, since the event is not
// delivered before the end of the advance.
EventData* Armature::queueEvent(EventData::EventType eventType, AnimationState* animationState)
{
    if (!eventDispatcher || !eventDispatcher->hasEvent(eventType))
        return nullptr;
    EventData* event = EventData::borrowObject(eventType);
    event->armature = this;
    event->animationState = animationState;
    eventQueue.push_back(event);
    return event;
}

// Bypasses the queue, so the handler runs in the middle of the advance, before bones and slots are
// recomputed when a frame triggers it. The bone is null for sounds of the animation's own
// timeline.
void Armature::dispatchSoundEvent(const std::string& sound, AnimationState* animationState, Bone* bone)
{
    if (!soundEventDispatcher || !soundEventDispatcher->hasEvent(EventData::EventType::SOUND))
        return;
    EventData* event = EventData::borrowObject(EventData::EventType::SOUND);
    event->armature = this;
    event->bone = bone;
    event->animationState = animationState;
    event->sound = sound;
    soundEventDispatcher->dispatchEvent(event);
    EventData::returnObject(event);
}

void Armature::dispose()
{
    // Set before the check, so that a call made under the lock is remembered and carried out by
    // advanceTime.
    delayDispose = true;
    if (!animation || lockDispose)
        return;

    animation->dispose();
    delete animation;
    animation = nullptr;

    for (Bone*& bone : bones) {
        bone->dispose();
        delete bone;
        bone = nullptr;
    }
    for (Slot*& slot : slots) {
        slot->dispose();
        delete slot;
        slot = nullptr;
    }
    // Events still waiting are handed back without being dispatched.
    for (EventData* event : eventQueue)
        EventData::returnObject(event);
    bones.clear();
    slots.clear();
    eventQueue.clear();

    if (eventDispatcher) {
        eventDispatcher->dispose();
        delete eventDispatcher;
        eventDispatcher = nullptr;
    }
    // The container node is merely forgotten; it is not deleted here.
    display = nullptr;
    // Frees raw memory without running a destructor, so userData must come from operator new and
    // hold nothing that needs destroying.
    operator delete(userData);
    userData = nullptr;
    // Released after the slots are gone, because they point into this data through slotData.
    ArmatureData::release(armatureData);
    armatureData = nullptr;
    ArmatureData::release(animationArmatureData);
    animationArmatureData = nullptr;
}

void Armature::setAnimationArmatureData(ArmatureData* data)
{
    // Retaining before releasing matters when the same data is set again: its count goes 1, 2, 1
    // rather than touching 0 in between.
    if (data)
        data->retain();
    ArmatureData::release(animationArmatureData);
    animationArmatureData = data;
    if (animation)
        animation->setAnimationDataList(data ? data->animationDataList : std::vector<AnimationData*>());
}

Bone* Armature::getBone(const std::string& boneName) const
{
    return findByName(bones, boneName);
}

Bone* Armature::getBoneByDisplay(const void* value) const
{
    Slot* slot = getSlotByDisplay(value);
    return slot ? slot->parent : nullptr;
}

// Makes the bone a root of this armature, detaching it from its former parent first.
void Armature::addBone(Bone* bone)
{
    if (!bone)
        return;
    if (bone->parent)
        bone->parent->removeChild(bone);
    bone->setArmature(this);
}

// With no bone called parentName the call does nothing, and the bone stays with the caller.
void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (Bone* parentBone = getBone(parentName))
        parentBone->addChild(bone);
}

void Armature::removeBone(Bone* bone)
{
    if (!bone)
        return;
    if (bone->parent)
        bone->parent->removeChild(bone);
    else
        bone->setArmature(nullptr);
}

Bone* Armature::removeBone(const std::string& boneName)
{
    Bone* bone = getBone(boneName);
    if (bone)
        removeBone(bone);
    return bone;
}

Slot* Armature::getSlot(const std::string& slotName) const
{
    return findByName(slots, slotName);
}

// Compares the display each slot shows at present, not the other entries of its display list; a
// null value matches the first slot without a display.
Slot* Armature::getSlotByDisplay(const void* value) const
{
    for (Slot* slot : slots)
        if (slot->display == value)
            return slot;
    return nullptr;
}

void Armature::addSlot(Slot* slot, const std::string& boneName)
{
    if (Bone* bone = getBone(boneName))
        bone->addChild(slot);
}

void Armature::removeSlot(Slot* slot)
{
    if (slot && slot->parent)
        slot->parent->removeChild(slot);
}

Slot* Armature::removeSlot(const std::string& slotName)
{
    Slot* slot = getSlot(slotName);
    if (slot)
        removeSlot(slot);
    return slot;
}

void Armature::replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot)
{
    Bone* bone = getBone(boneName);
    if (!bone || !newSlot)
        return;
    // A copy, because removeSlot changes the bone's own list during the walk.
    const std::vector<Slot*> children = bone->slots;
    for (Slot* old : children) {
        if (old->name != oldSlotName)
            continue;
        // The new slot inherits the old one's place in the draw order and its blend mode.
        newSlot->originZOrder = old->originZOrder;
        newSlot->tweenZOrder = old->tweenZOrder;
        newSlot->offsetZOrder = old->offsetZOrder;
        newSlot->blendMode = old->blendMode;
        removeSlot(old);
        break;
    }
    // Also reached when no slot had the old name: the new slot is then simply added under it.
    newSlot->name = oldSlotName;
    bone->addChild(newSlot);
}

void Armature::sortSlotsByZOrder()
{
    std::sort(slots.begin(), slots.end(), sortSlot);
    // All shown displays leave the container before any is put back, so that adding them in
    // ascending z-order rebuilds the whole drawing order.
    for (Slot* slot : slots)
        if (slot->showDisplay)
            slot->removeDisplayFromContainer();
    for (Slot* slot : slots)
        if (slot->showDisplay)
            slot->addDisplayToContainer(display, -1);
    slotsZOrderChanged = false;
}

void Armature::invalidUpdate()
{
    for (Bone* bone : bones)
        bone->invalidUpdate();
}

void Armature::invalidUpdate(const std::string& boneName)
{
    if (Bone* bone = getBone(boneName))
        bone->invalidUpdate();
}

// Files a bone or slot into its list, ignoring one already there. A new bone also needs a re-sort
// and a refresh of the animation states, which may lack a timeline for it; a slot is just appended
// and takes its place at the next z-order sort.
void Armature::addObject(Object* object)
{
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        if (std::find(bones.begin(), bones.end(), bone) == bones.end()) {
            bones.push_back(bone);
            sortBones();
            if (animation)
                animation->updateAnimationStates();
        }
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
            slots.push_back(slot);
    }
}

void Armature::removeObject(Object* object)
{
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        auto it = std::find(bones.begin(), bones.end(), bone);
        if (it != bones.end()) {
            // Erased before the states are refreshed, so that they are matched against the bones
            // that remain.
            bones.erase(it);
            if (animation)
                animation->updateAnimationStates();
        }
    } else if (auto* slot = dynamic_cast<Slot*>(object)) {
        auto it = std::find(slots.begin(), slots.end(), slot);
        if (it != slots.end())
            slots.erase(it);
    }
}

// Depth counts the bone itself: a root has 1, its child 2, a grandchild 3, which sorts to
// grandchild, child, root. Depths are worked out once up front, sparing the comparison a walk up
// the parents.
void Armature::sortBones()
{
    std::vector<std::pair<int, Bone*>> depths;
    depths.reserve(bones.size());
    for (Bone* bone : bones) {
        int depth = 0;
        for (const Bone* b = bone; b; b = b->parent)
            ++depth;
        depths.emplace_back(depth, bone);
    }
    std::sort(depths.begin(), depths.end(), sortBone);
    for (size_t i = 0; i < depths.size(); ++i)
        bones[i] = depths[i].second;
}

// A frame can carry an event, a sound and an action at once. The event waits for the end of the
// advance while the sound goes out now, so sound handlers run first.
void Armature::arriveAtFrame(Frame* frame, AnimationState* animationState, bool)
{
    if (!frame->event.empty()) {
        if (EventData* event = queueEvent(EventData::EventType::ANIMATION_FRAME_EVENT, animationState)) {
            event->frameLabel = frame->event;
            event->frame = frame;
        }
    }
    if (!frame->sound.empty())
        dispatchSoundEvent(frame->sound, animationState, nullptr);
    // The action names the clip to switch to, and only a state with displayControl may trigger it.
    if (!frame->action.empty() && animationState->displayControl)
        animation->gotoAndPlay(frame->action, -1.f, -1.f, -1, 0, std::string(), Animation::FADE_SAME_LAYER_AND_GROUP, true, true);
}

} // namespace bones
