#pragma once
// The engine slot: its displays are engine nodes (sprites, or a child
// armature's container), and it writes the slot's world transform, colour,
// visibility and blend mode into the node it shows. The display list holds
// one reference to every image node in it and owns its child armatures.

#include "app/bones/runtime/Slot.h"

#include "kite/math/Geometry.h"
#include "kite/math/Vec2.h"

namespace kite {
class Node;
}

namespace bones {

class KiteArmature;

// An engine rectangle as the runtime's.
inline Rectangle kiteRectToRectangle(const kite::Rect& rect)
{
    Rectangle out;
    out.x = rect.origin.x;
    out.y = rect.origin.y;
    out.width = rect.size.width;
    out.height = rect.size.height;
    return out;
}

class KiteSlot : public Slot
{
public:
    explicit KiteSlot(SlotData* slotData = nullptr);
    ~KiteSlot() override;

    void dispose() override;
    // In the container's space; all zero without a shown display.
    Rectangle getBoundingBox() override;
    void updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier) override;

    int getDisplayZIndex() const override;
    void addDisplayToContainer(void* container, int zIndex) override;
    void removeDisplayFromContainer() override;
    void disposeDisplay() override;
    void disposeDisplayList() override;
    void updateDisplay(void* value) override;
    void updateDisplayBlendMode(BlendMode value) override;
    void updateDisplayVisible(bool value) override;
    void updateDisplayTransform() override;

    virtual kite::Node* getKTDisplay() const { return nodeDisplay; }
    virtual KiteArmature* getKTChildArmature() const;
    // In armature coordinates (y grows downward).
    virtual kite::Vec2 getGlobalPosition() const;
    // The slot takes a reference to node and shows it as an image in place
    // of the current display; disposeExisting also releases the replaced node.
    virtual void setDisplayImage(kite::Node* node, bool disposeExisting);

    kite::Node* nodeDisplay = nullptr; // not retained here: the display list holds it
};

} // namespace bones
