#pragma once
// One animated character: its bones (deepest first) and slots, the animation
// that drives them, the dispatcher its events go to and the engine node that
// holds the slot displays. Each advance runs the animation, recomputes bones
// and slots, advances shown child armatures, restores the draw order and
// then delivers the frame's events.

#include "app/bones/runtime/EventData.h"
#include "app/bones/data/Geometry.h"
#include "app/bones/runtime/IAnimatable.h"

#include <string>
#include <utility>
#include <vector>

namespace bones {

class Animation;
class AnimationState;
class ArmatureData;
class Bone;
class Frame;
class IEventDispatcher;
class Object;
class Slot;

class Armature : public IAnimatable
{
public:
    // Sound events go here at once when it is set; nothing sets it.
    static IEventDispatcher* soundEventDispatcher;

    // Orders (depth, bone) pairs deepest first.
    static bool sortBone(const std::pair<int, Bone*>& a, const std::pair<int, Bone*>& b);
    // Orders slots by ascending z-order.
    static bool sortSlot(const Slot* a, const Slot* b);

    // Holds armatureData (and so everything built from it) until disposed.
    Armature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher, void* display);
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;
    ~Armature() override;

    void advanceTime(float passedTime) override;
    virtual Rectangle getBoundingBox() = 0;
    virtual const std::vector<Bone*>& getBones() const { return bones; }
    virtual const std::vector<Slot*>& getSlots() const { return slots; }
    virtual ArmatureData* getArmatureData() const { return armatureData; }
    virtual Animation* getAnimation() const { return animation; }
    virtual void* getDisplay() const { return display; }
    virtual IEventDispatcher* getEventDispatcher() const { return eventDispatcher; }
    // Deferred to the end of the advance when called from inside one.
    virtual void dispose();
    virtual bool isInheritAnimation() const { return inheritAnimation; }
    virtual void setInheritAnimation(bool value) { inheritAnimation = value; }
    virtual Bone* getBone(const std::string& boneName) const;
    virtual Bone* getBoneByDisplay(const void* value) const;
    virtual void addBone(Bone* bone);
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone);
    virtual Bone* removeBone(const std::string& boneName);
    virtual Slot* getSlot(const std::string& slotName) const;
    virtual Slot* getSlotByDisplay(const void* value) const;
    virtual void addSlot(Slot* slot, const std::string& boneName);
    virtual void removeSlot(Slot* slot);
    virtual Slot* removeSlot(const std::string& slotName);
    virtual void replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot);
    virtual void sortSlotsByZOrder();
    virtual void invalidUpdate();
    virtual void invalidUpdate(const std::string& boneName);
    virtual void addObject(Object* object);
    virtual void removeObject(Object* object);
    virtual void sortBones();
    // A frame of an animation's own timeline was entered.
    virtual void arriveAtFrame(Frame* frame, AnimationState* animationState, bool isCross);
    // Plays the clips of data (this armature's own or another's), holding
    // data until the clips change again or the armature is disposed.
    void setAnimationArmatureData(ArmatureData* data);

    // Borrows an event of that type for animationState and queues it, when
    // the dispatcher listens for the type; null otherwise.
    EventData* queueEvent(EventData::EventType eventType, AnimationState* animationState);
    // Hands a sound event straight to soundEventDispatcher, when it listens.
    void dispatchSoundEvent(const std::string& sound, AnimationState* animationState, Bone* bone);

    std::string name;
    void* userData = nullptr; // owned
    bool slotsZOrderChanged = false;
    bool delayDispose = false;
    bool lockDispose = false;
    bool inheritAnimation = true;
    std::vector<Bone*> bones;
    std::vector<Slot*> slots;
    std::vector<EventData*> eventQueue;
    ArmatureData* armatureData = nullptr;
    ArmatureData* animationArmatureData = nullptr; // held: its clips are played
    Animation* animation = nullptr;
    IEventDispatcher* eventDispatcher = nullptr;
    void* display = nullptr;

private:
    // Delivers the queued events; see advanceTime for the rules.
    void deliverEvents();
};

} // namespace bones
