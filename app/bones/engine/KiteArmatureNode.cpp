/*
 * Puts an armature into the scene and drives it. The factories build a node, hand it the armature
 * and delete the node if that fails. Initialising registers the node with a world clock or the
 * engine scheduler, and either one leads to advanceTime, which moves the armature on. The other
 * calls forward to the armature or search its animations by name, with a fallback value when there
 * is nothing to ask. The destructor leaves the clock or scheduler before it deletes the armature.
 */
#include "app/bones/engine/KiteArmatureNode.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/data/AnimationData.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/ArmatureScriptListener.h"
#include "app/bones/runtime/WorldClock.h"

#include "kite/base/Log.h"
#include "kite/math/AffineTransform.h"

namespace bones {

KiteArmatureNode* KiteArmatureNode::create(KiteArmature* armature)
{
    auto* node = new KiteArmatureNode();
    if (node->init() && node->initWithKiteArmature(armature, nullptr)) {
        node->autorelease();
        return node;
    }
    // The node is not autoreleased yet, so it is deleted directly. A refused armature was never
    // stored in it, so the destructor leaves that armature alone.
    delete node;
    return nullptr;
}

KiteArmatureNode* KiteArmatureNode::createWithWorldClock(KiteArmature* armature, WorldClock* clock)
{
    auto* node = new KiteArmatureNode();
    // Null is swapped for the shared clock here because initWithKiteArmature takes a null clock to
    // mean the scheduler.
    if (node->init() && node->initWithKiteArmature(armature, clock ? clock : &WorldClock::clock)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

KiteArmatureNode::~KiteArmatureNode()
{
    // A set clock shows which driver was chosen at initialisation; the node has to leave that same
    // one.
    if (clock) {
        // A script's clock may have been collected before this node.
        if (WorldClock::isAlive(clock))
            clock->remove(this);
        clock = nullptr;
    } else {
        unscheduleUpdate();
    }
    delete armature;
    armature = nullptr;
}

bool KiteArmatureNode::initWithKiteArmature(KiteArmature* value, WorldClock* worldClock)
{
    if (!value || armature)
        return false;
    // Each node deletes its armature: a second one would leave the first
    // with a deleted one.
    if (value->getArmatureNode()) {
        kite::log("KiteArmatureNode: the armature already belongs to a node");
        return false;
    }
    // Nothing is changed before this point, so a false return leaves the given armature with its
    // previous owner.
    armature = value;
    // A script's armature now belongs to this node, not to its Lua box.
    ArmatureScriptListener::objectTaken(value, "bones.KiteArmature");
    armature->setArmatureNode(this);
    clock = worldClock;
    if (clock)
        clock->add(this);
    else
        scheduleUpdate();
    // The container becomes a child with a reference of its own, separate from the one the
    // armature releases in dispose.
    if (kite::Node* display = armature->getKTDisplay())
        addChild(display);
    // Without cascading, opacity and colour set on this node would not reach the container.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void KiteArmatureNode::update(float dt)
{
    advanceTime(dt);
}

void KiteArmatureNode::advanceTime(float dt)
{
    retain();
    if (armature)
        armature->advanceTime(dt);
    release();
}

kite::Rect KiteArmatureNode::getBoundingBox() const
{
    // The inner box is already in this node's space, as the container is its child; one more
    // transform takes it to the parent's space.
    return kite::RectApplyTransform(getInnerBoundingBox(), getNodeToParentTransform());
}

kite::Rect KiteArmatureNode::getInnerBoundingBox() const
{
    return armature ? armature->getKTBoundingBox() : kite::Rect();
}

KiteSlot* KiteArmatureNode::getKTSlot(const std::string& name) const
{
    return armature ? armature->getKTSlot(name) : nullptr;
}

kite::Node* KiteArmatureNode::getKTDisplay() const
{
    return armature ? armature->getKTDisplay() : nullptr;
}

kite::EventDispatcher* KiteArmatureNode::getKTEventDispatcher() const
{
    return armature ? armature->getKTEventDispatcher() : nullptr;
}

void KiteArmatureNode::registerFrameEventHandler(int handler)
{
    if (armature)
        armature->registerFrameEventHandler(handler);
}

void KiteArmatureNode::registerAnimationEventHandler(int handler)
{
    if (armature)
        armature->registerAnimationEventHandler(handler);
}

void KiteArmatureNode::unregisterFrameEventHandler()
{
    if (armature)
        armature->unregisterFrameEventHandler();
}

void KiteArmatureNode::unregisterAnimationEventHandler()
{
    if (armature)
        armature->unregisterAnimationEventHandler();
}

Animation* KiteArmatureNode::getAnimation() const
{
    return armature ? armature->getAnimation() : nullptr;
}

AnimationData* KiteArmatureNode::_getAnimationData(const std::string& name) const
{
    Animation* animation = getAnimation();
    if (!animation)
        return nullptr;
    // A linear search that skips null entries; among duplicate names the first wins.
    for (AnimationData* data : animation->getAnimationDataList()) {
        if (data && data->name == name)
            return data;
    }
    return nullptr;
}

float KiteArmatureNode::getAnimationScale(const std::string& name) const
{
    AnimationData* data = _getAnimationData(name);
    return data ? data->scale : -1.f;
}

int KiteArmatureNode::getAnimationPlayTimes(const std::string& name) const
{
    AnimationData* data = _getAnimationData(name);
    // An unknown name reads as 1 play, where scale and duration give -1, so only hasAnimationName
    // tells it from an animation that really plays once.
    return data ? data->playTimes : 1;
}

int KiteArmatureNode::getAnimationDuration(const std::string& name) const
{
    AnimationData* data = _getAnimationData(name);
    return data ? data->duration : -1;
}

bool KiteArmatureNode::hasAnimationName(const std::string& name) const
{
    return _getAnimationData(name) != nullptr;
}

} // namespace bones
