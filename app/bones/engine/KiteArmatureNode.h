#pragma once
// The scene node of one armature: it owns the armature, shows its container
// as its only child and advances it once a frame, from the engine scheduler
// or from a world clock.

#include "app/bones/runtime/IAnimatable.h"

#include "kite/2d/Node.h"

#include <string>

namespace kite {
class EventDispatcher;
}

namespace bones {

class Animation;
class AnimationData;
class KiteArmature;
class KiteSlot;
class WorldClock;

class KiteArmatureNode : public kite::Node, public IAnimatable
{
public:
    // Autoreleased, or null for a null armature (which stays the caller's)
    // and for one that belongs to a node already.
    static KiteArmatureNode* create(KiteArmature* armature);
    // Advanced by the clock (the shared one for null) instead of the scheduler.
    static KiteArmatureNode* createWithWorldClock(KiteArmature* armature, WorldClock* clock);

    KiteArmatureNode() = default;
    ~KiteArmatureNode() override;

    kite::Rect getBoundingBox() const override;
    void update(float dt) override;

    virtual KiteSlot* getKTSlot(const std::string& name) const;
    virtual kite::Node* getKTDisplay() const;
    virtual kite::EventDispatcher* getKTEventDispatcher() const;
    virtual kite::Rect getInnerBoundingBox() const;
    virtual void registerFrameEventHandler(int handler);
    virtual void registerAnimationEventHandler(int handler);
    virtual void unregisterFrameEventHandler();
    virtual void unregisterAnimationEventHandler();
    // Takes the armature; false for a null one, one that belongs to a node
    // already (logged), or when this node has one.
    virtual bool initWithKiteArmature(KiteArmature* armature, WorldClock* clock);
    // Keeps itself alive through the armature's frame, so a handler that
    // takes the node out of the scene cannot delete it halfway.
    void advanceTime(float dt) override;

    KiteArmature* getArmature() const { return armature; }
    Animation* getAnimation() const;
    float getAnimationScale(const std::string& name) const;
    int getAnimationPlayTimes(const std::string& name) const;
    int getAnimationDuration(const std::string& name) const;
    bool hasAnimationName(const std::string& name) const;

    KiteArmature* armature = nullptr; // owned
    WorldClock* clock = nullptr;

private:
    AnimationData* _getAnimationData(const std::string& name) const;
};

} // namespace bones
