/*
 * Writes a slot's state into the engine node it currently shows. updateDisplay switches
 * nodeDisplay, and the other update functions then write to that node and leave things alone while
 * it is null. The pointer is only borrowed, so references are taken and given up through the
 * display list. Blend modes also travel down into the slots of a child armature.
 */
#include "app/bones/engine/KiteSlot.h"

#include "app/bones/runtime/Armature.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/engine/KiteArmature.h"
#include "app/bones/engine/ArmatureScriptListener.h"

#include "kite/2d/Node.h"
#include "kite/2d/sprite/Sprite.h"
#include "kite/renderer/Texture2D.h"

#include <algorithm>
#include <vector>

namespace bones {

namespace {

// Radians to the degrees engine nodes take.
constexpr float kKiteSlotDegrees = 57.2957763671875f;

// Cuts the fraction off: 1 gives 255 and 0.5 gives 127. The multiplier should lie between 0 and 1,
// since a larger one wraps round in the byte: 1.1 gives 280, which is stored as 24.
uint8_t kiteSlotChannel(float multiplier)
{
    return static_cast<uint8_t>(static_cast<int>(multiplier * 255.f));
}

} // namespace

KiteSlot::KiteSlot(SlotData* slotData)
    : Slot(slotData)
{
}

KiteSlot::~KiteSlot()
{
    // Called here because the base destructor can no longer reach this class's overrides, which
    // know how to release engine nodes.
    KiteSlot::dispose();
    // Boxes scripts kept of this slot now raise an error when used.
    ArmatureScriptListener::objectEnded(this, "bones.KiteSlot");
}

void KiteSlot::dispose()
{
    // Goes first because it works on displayList and childArmature, which belong to the base
    // class.
    disposeDisplayList();
    Slot::dispose();
    nodeDisplay = nullptr;
}

Rectangle KiteSlot::getBoundingBox()
{
    if (displayIndex < 0)
        return Rectangle();
    const size_t index = static_cast<size_t>(displayIndex);
    // A plain node's box comes from its own content size, not its children, so a child armature is
    // asked for its box instead of its container.
    if (index < displayList.size() && displayList[index].second == DISPLAY_ARMATURE) {
        if (auto* child = static_cast<Armature*>(displayList[index].first))
            return child->getBoundingBox();
        return Rectangle();
    }
    if (!nodeDisplay)
        return Rectangle();
    return kiteRectToRectangle(nodeDisplay->getBoundingBox());
}

void KiteSlot::updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier)
{
    if (!nodeDisplay)
        return;
    Slot::updateDisplayColor(aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier);
    // Only the multipliers reach the node, whose colour and opacity can scale a texture but not
    // add to it; the offsets go to the base class alone.
    nodeDisplay->setOpacity(kiteSlotChannel(aMultiplier));
    nodeDisplay->setColor(kite::Color3B(kiteSlotChannel(rMultiplier), kiteSlotChannel(gMultiplier), kiteSlotChannel(bMultiplier)));
}

int KiteSlot::getDisplayZIndex() const
{
    // The -1 for no display fits addDisplayToContainer, which takes a negative index as "put it
    // last".
    return nodeDisplay ? nodeDisplay->getLocalZOrder() : -1;
}

void KiteSlot::addDisplayToContainer(void* container, int zIndex)
{
    if (!container || !nodeDisplay)
        return;
    // A node can have only one parent, so it leaves the old one first. That also keeps it out of
    // the child count below: among four other children, a negative index gives z order 4.
    removeDisplayFromContainer();
    auto* node = static_cast<kite::Node*>(container);
    node->addChild(nodeDisplay, zIndex < 0 ? static_cast<int>(node->getChildrenCount()) : zIndex);
}

void KiteSlot::removeDisplayFromContainer()
{
    if (nodeDisplay && nodeDisplay->getParent())
        nodeDisplay->removeFromParentAndCleanup(false);
}

void KiteSlot::disposeDisplay()
{
    if (!nodeDisplay)
        return;
    // A child armature's container belongs to that armature.
    if (childArmature && nodeDisplay == childArmature->display) {
        nodeDisplay = nullptr;
        return;
    }
    nodeDisplay->cleanup();
    nodeDisplay->release();
    nodeDisplay = nullptr;
}

void KiteSlot::disposeDisplayList()
{
    // A node may stand in the list several times but is held by one reference, so it is released
    // once: A, B, A releases A and B once each.
    std::vector<void*> released;
    for (auto& entry : displayList) {
        if (!entry.first)
            continue;
        if (entry.second == DISPLAY_ARMATURE) {
            // Cleared before the delete so that it does not point at a destroyed armature.
            if (entry.first == childArmature)
                childArmature = nullptr;
            delete static_cast<Armature*>(entry.first);
            entry.first = nullptr;
        } else if (std::find(released.begin(), released.end(), entry.first) == released.end()) {
            released.push_back(entry.first);
            auto* node = static_cast<kite::Node*>(entry.first);
            node->cleanup();
            node->release();
        }
    }
}

void KiteSlot::updateDisplay(void* value)
{
    nodeDisplay = static_cast<kite::Node*>(value);
}

void KiteSlot::updateDisplayBlendMode(BlendMode value)
{
    if (auto* sprite = dynamic_cast<kite::Sprite*>(nodeDisplay)) {
        const bool premultiplied = sprite->getTexture() && sprite->getTexture()->hasPremultipliedAlpha();
        // Premultiplied colours already contain their alpha, so adding them takes a source factor
        // of one; ADDITIVE would apply the alpha a second time.
        if (value == BLEND_ADD)
            sprite->setBlendFunc(premultiplied ? kite::BlendFunc {GL_ONE, GL_ONE} : kite::BlendFunc::ADDITIVE);
        else
            // Any other mode draws as the sprite's texture draws by default.
            sprite->setBlendFunc(premultiplied ? kite::BlendFunc::ALPHA_PREMULTIPLIED : kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    }
    if (childArmature) {
        for (Slot* slot : childArmature->getSlots()) {
            // The child's slots lose their own blend mode to this one, and the call goes on into
            // armatures nested deeper.
            slot->blendMode = value;
            slot->updateDisplayBlendMode(value);
        }
    }
}

void KiteSlot::updateDisplayVisible(bool value)
{
    // The node shows only if the parent, the slot and the caller all agree; a slot without a
    // parent leaves it as it was.
    if (nodeDisplay && parent)
        nodeDisplay->setVisible(parent->getVisible() && visible && value);
}

void KiteSlot::updateDisplayTransform()
{
    if (!nodeDisplay)
        return;
    nodeDisplay->setScaleX(global.scaleX);
    nodeDisplay->setScaleY(global.scaleY);
    nodeDisplay->setRotationSkewX(global.skewX * kKiteSlotDegrees);
    nodeDisplay->setRotationSkewY(global.skewY * kKiteSlotDegrees);
    // The runtime's y grows downward and the engine's upward, so (10, 25) is placed at (10, -25).
    nodeDisplay->setPosition(global.x, -global.y);
}

KiteArmature* KiteSlot::getKTChildArmature() const
{
    return dynamic_cast<KiteArmature*>(childArmature);
}

kite::Vec2 KiteSlot::getGlobalPosition() const
{
    return kite::Vec2(global.x, global.y);
}

void KiteSlot::setDisplayImage(kite::Node* node, bool disposeExisting)
{
    const size_t index = displayIndex < 0 ? 0 : static_cast<size_t>(displayIndex);
    const bool replacesImage = index < displayList.size() && displayList[index].second == DISPLAY_IMAGE;
    // Leaving before the retain matters: the list already holds its one reference to this node,
    // and a second would never be released.
    if (index < displayList.size() && displayList[index].first == node)
        return;
    if (node)
        node->retain();
    // A replaced image leaves the list, and with it the list's reference;
    // disposeExisting decides the fate of a replaced child armature.
    setDisplay(node, DISPLAY_IMAGE, replacesImage ? false : disposeExisting);
}

} // namespace bones
