/*
 * Ties an armature to the engine: slot order becomes node z-order, slot boxes merge into one
 * engine rectangle, and dispatcher events reach script handlers by id. The two handler ids live in
 * fields that the event callbacks read through pointers, and zero means no handler. On destruction
 * the handlers are unregistered first, then the container is released and the base armature
 * disposed, and last the script layer hears that the object has ended.
 */
#include "app/bones/engine/KiteArmature.h"

#include "app/bones/engine/ArmatureScriptListener.h"
#include "app/bones/engine/KiteArmatureNode.h"
#include "app/bones/engine/KiteEventDispatcher.h"
#include "app/bones/engine/KiteSlot.h"

#include "kite/2d/EventDispatcher.h"
#include "kite/2d/Node.h"
#include "kite/base/events/EventCustom.h"
#include "kite/math/AffineTransform.h"
#include "kite/scripting/lua/host/LuaEngine.h"
#include "kite/scripting/lua/host/LuaStack.h"

#include <algorithm>

namespace bones {

KiteArmature::KiteArmature(ArmatureData* armatureData, Animation* animation, IEventDispatcher* eventDispatcher, kite::Node* display)
    : Armature(armatureData, animation, eventDispatcher, display)
{
}

KiteArmature::~KiteArmature()
{
    unregisterFrameEventHandler();
    unregisterAnimationEventHandler();
    KiteArmature::dispose();
    // Boxes scripts kept of this armature now raise an error when used.
    ArmatureScriptListener::objectEnded(this, "bones.KiteArmature");
}

kite::Node* KiteArmature::getKTDisplay() const
{
    return static_cast<kite::Node*>(display);
}

kite::EventDispatcher* KiteArmature::getKTEventDispatcher() const
{
    // A missing dispatcher or one of another kind gives null, and listen and unregisterHandler
    // then skip the engine side.
    auto* dispatcher = dynamic_cast<KiteEventDispatcher*>(eventDispatcher);
    return dispatcher ? dispatcher->eventDispatcher : nullptr;
}

KiteSlot* KiteArmature::getKTSlot(const std::string& slotName) const
{
    return dynamic_cast<KiteSlot*>(getSlot(slotName));
}

void KiteArmature::dispose()
{
    // The request is recorded before the check, so a call made while lockDispose is set leaves
    // delayDispose true and frees nothing.
    delayDispose = true;
    if (!animation || lockDispose)
        return;
    ArmatureScriptListener::objectEnded(animation, "bones.Animation");
    if (kite::Node* node = getKTDisplay()) {
        node->cleanup();
        // Gives back the armature's own retain; a scene node that has the container as a child
        // still holds its reference.
        node->release();
    }
    Armature::dispose();
}

void KiteArmature::addSlot(Slot* slot, const std::string& boneName)
{
    // The armature deletes its slots: a script's slot is now its.
    if (slot && getBone(boneName))
        ArmatureScriptListener::objectTaken(slot, "bones.KiteSlot");
    Armature::addSlot(slot, boneName);
}

void KiteArmature::replaceSlot(const std::string& boneName, const std::string& oldSlotName, Slot* newSlot)
{
    // The script layer is told before the base call and only when the bone exists; for an unknown
    // bone no transfer is announced.
    if (newSlot && getBone(boneName))
        ArmatureScriptListener::objectTaken(newSlot, "bones.KiteSlot");
    Armature::replaceSlot(boneName, oldSlotName, newSlot);
}

void KiteArmature::sortSlotsByZOrder()
{
    std::sort(slots.begin(), slots.end(), Armature::sortSlot);
    kite::Node* container = getKTDisplay();
    // Numbering starts at the child count and k advances only for shown slots. With 3 children and
    // slots A shown, B hidden, C shown, A gets 3 and C gets 4. A shown slot without a node still
    // uses up a number.
    const int base = container ? static_cast<int>(container->getChildrenCount()) : 0;
    int k = 0;
    for (Slot* slot : slots) {
        if (!slot->showDisplay)
            continue;
        if (auto* kiteSlot = dynamic_cast<KiteSlot*>(slot)) {
            if (kiteSlot->nodeDisplay)
                kiteSlot->nodeDisplay->setLocalZOrder(base + k);
        }
        ++k;
    }
    slotsZOrderChanged = false;
}

kite::Rect KiteArmature::getKTBoundingBox()
{
    float minX = 0.f, minY = 0.f, maxX = 0.f, maxY = 0.f;
    // The first visible slot seeds the bounds, since starting from the zeros would pull the origin
    // into the box. Boxes (10, 20, 30, 40) and (0, 30, 20, 50) give corners (0, 20) and (40, 80),
    // so a rectangle of 40 by 60. With no visible slot it is empty at the origin before the
    // container's transform is applied.
    bool first = true;
    for (Slot* slot : slots) {
        if (!slot->getVisible() || !slot->showDisplay)
            continue;
        const Rectangle box = slot->getBoundingBox();
        if (first) {
            minX = box.x;
            minY = box.y;
            maxX = box.x + box.width;
            maxY = box.y + box.height;
            first = false;
        } else {
            minX = std::min(minX, box.x);
            minY = std::min(minY, box.y);
            maxX = std::max(maxX, box.x + box.width);
            maxY = std::max(maxY, box.y + box.height);
        }
    }
    const kite::Rect rect(minX, minY, maxX - minX, maxY - minY);
    kite::Node* container = getKTDisplay();
    return container ? kite::RectApplyTransform(rect, container->getNodeToParentTransform()) : rect;
}

Rectangle KiteArmature::getBoundingBox()
{
    return kiteRectToRectangle(getKTBoundingBox());
}

void KiteArmature::listen(const std::string& eventName, const int* handler)
{
    kite::EventDispatcher* dispatcher = getKTEventDispatcher();
    if (!dispatcher)
        return;
    // The callback keeps a pointer to the id field, not a copy of the id, so zeroing the field
    // silences it. The field and this armature must therefore outlive the listener. armatureNode
    // is read when the event fires, so a node set after registration is still passed on.
    dispatcher->addCustomEventListener(eventName, [this, handler](kite::EventCustom* event) {
        if (*handler != 0)
            ArmatureScriptListener::armatureEvent(*handler, static_cast<EventData*>(event->getUserData()), armatureNode);
    });
}

void KiteArmature::registerFrameEventHandler(int handler)
{
    // Runs before the new id is stored, or the old id would be overwritten without being released.
    unregisterFrameEventHandler();
    frameEventHandler = handler;
    listen(EventData::ANIMATION_FRAME_EVENT, &frameEventHandler);
    listen(EventData::BONE_FRAME_EVENT, &frameEventHandler);
}

void KiteArmature::registerAnimationEventHandler(int handler)
{
    unregisterAnimationEventHandler();
    animationEventHandler = handler;
    listen(EventData::COMPLETE, &animationEventHandler);
    listen(EventData::LOOP_COMPLETE, &animationEventHandler);
}

void KiteArmature::unregisterHandler(int* handler, const std::string& first, const std::string& second)
{
    if (*handler == 0)
        return;
    if (kite::EventDispatcher* dispatcher = getKTEventDispatcher()) {
        // Removal goes by event name alone, so other custom listeners for the same names on this
        // dispatcher are dropped too.
        dispatcher->removeCustomEventListeners(first);
        dispatcher->removeCustomEventListeners(second);
    }
    // Released even when there is no dispatcher; zeroing the field afterwards makes a repeated
    // call return early, so an id is released once.
    ArmatureScriptListener::handlerReleased(*handler);
    *handler = 0;
}

void KiteArmature::unregisterFrameEventHandler()
{
    unregisterHandler(&frameEventHandler, EventData::ANIMATION_FRAME_EVENT, EventData::BONE_FRAME_EVENT);
}

void KiteArmature::unregisterAnimationEventHandler()
{
    unregisterHandler(&animationEventHandler, EventData::COMPLETE, EventData::LOOP_COMPLETE);
}

} // namespace bones
