#pragma once
// The engine armature: its display is an engine node holding every slot's
// display, its draw order is kept through the nodes' local z-orders, and its
// frame and completion events can go to script handlers (through the
// installed ArmatureScriptListener).

#include "app/bones/runtime/Armature.h"

#include "kite/math/Geometry.h"

namespace kite {
class EventDispatcher;
class Node;
} // namespace kite

namespace bones {

class KiteArmatureNode;
class KiteSlot;

class KiteArmature : public Armature
{
public:
    // display: the container node, retained once for this armature.
    KiteArmature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher, kite::Node* display);
    ~KiteArmature() override;

    Rectangle getBoundingBox() override;
    // Cleans up and releases the container, then disposes the armature.
    void dispose() override;
    // Slot nodes get local z-orders from the container's child count up.
    void sortSlotsByZOrder() override;
    // A slot a script made passes to the armature, which deletes it.
    void addSlot(Slot* slot, const std::string& boneName) override;
    void replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot) override;

    virtual kite::Node* getKTDisplay() const;
    virtual kite::EventDispatcher* getKTEventDispatcher() const;
    // The shown slots' boxes in the container's parent's space.
    virtual kite::Rect getKTBoundingBox();
    virtual KiteSlot* getKTSlot(const std::string& slotName) const;
    virtual KiteArmatureNode* getArmatureNode() const { return armatureNode; }
    virtual void setArmatureNode(KiteArmatureNode* node) { armatureNode = node; }
    // handler: a script handler id, released when replaced or unregistered.
    // Frame handlers hear "animationFrameEvent" and "boneFrameEvent",
    // animation handlers "complete" and "loopComplete".
    virtual void registerFrameEventHandler(int handler);
    virtual void registerAnimationEventHandler(int handler);
    virtual void unregisterFrameEventHandler();
    virtual void unregisterAnimationEventHandler();

    KiteArmatureNode* armatureNode = nullptr; // the node that owns this armature
    int frameEventHandler = 0;
    int animationEventHandler = 0;

private:
    void listen(const std::string& eventName, const int* handler);
    void unregisterHandler(int* handler, const std::string& first, const std::string& second);
};

} // namespace bones
