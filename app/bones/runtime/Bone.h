#pragma once
// A bone of an armature: its armature-space transform is recomputed lazily
// from the bind pose, the application's offset and the animated offset its
// timeline states blend by layer; its slots follow it.

#include "app/bones/runtime/Object.h"

#include <vector>

namespace bones {

class AnimationState;
class Slot;
class TimelineState;
class TransformFrame;

class Bone : public Object
{
public:
    // Orders timeline states by ascending layer of their animation state.
    static bool sortState(const TimelineState* a, const TimelineState* b);

    Bone();

    // Also pushes the new visibility to every child slot.
    void setVisible(bool value) override;
    // The whole subtree follows.
    void setArmature(Armature* value) override;
    ~Bone() override;
    // Empties the child and state lists; nothing in them is deleted.
    void dispose() override;

    virtual Slot* getSlot() const;
    virtual const std::vector<Slot*>& getSlots() const { return slots; }
    virtual const std::vector<Bone*>& getBones() const { return bones; }
    // Makes the next two updates recompute this bone.
    virtual void invalidUpdate() { needUpdate = 2; }
    // Whether this bone is a proper ancestor of child.
    virtual bool contains(const Object* child) const;
    // Refuses this bone and its ancestors (a cycle); takes the child from a
    // previous parent.
    virtual void addChild(Object* child);
    virtual void removeChild(Object* child);
    virtual void update(bool forced);
    virtual void updateColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier, bool colorChanged);
    virtual void hideSlots();
    // A timeline state entered frame: displays, z-order, events, actions.
    virtual void arriveAtFrame(TransformFrame* frame, const TimelineState* timelineState, AnimationState* animationState, bool isCross);
    virtual void addState(TimelineState* timelineState);
    virtual void removeState(TimelineState* timelineState);
    // Sets tween and tweenPivot from the timeline states, by layer.
    virtual void blendingTimeline();

    std::string controllingAnimation;
    bool colorChanged = false;
    int needUpdate = 2;
    Point tweenPivot;
    Transform tween;
    std::vector<Bone*> bones;
    std::vector<Slot*> slots;
    std::vector<TimelineState*> timelineStates;
};

} // namespace bones
