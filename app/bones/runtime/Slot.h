#pragma once
// A slot hangs on a bone and shows one of its displays (an engine node, or a
// child armature) in the armature's container. Everything that touches the
// engine is a hook the engine slot fills in.

#include "app/bones/data/BonesTypes.h"
#include "app/bones/runtime/Object.h"

#include <utility>
#include <vector>

namespace bones {

class SlotData;

class Slot : public Object
{
public:
    using DisplayList = std::vector<std::pair<void*, DisplayType>>;

    explicit Slot(SlotData* slotData = nullptr);

    void setVisible(bool value) override;
    // Joining an armature puts the display into its container, leaving takes it out.
    void setArmature(Armature* value) override;
    ~Slot() override;
    // Empties the display list (nothing deleted) and drops the display pointers.
    void dispose() override;

    virtual Rectangle getBoundingBox() = 0;
    virtual int getDisplayIndex() const { return displayIndex; }
    virtual SlotData* getSlotData() const { return slotData; }
    virtual float getZOrder() const;
    virtual void setZOrder(float value);
    virtual void* getDisplay() const { return display; }
    virtual void setDisplay(void* value, DisplayType displayType, bool disposeExisting);
    virtual Armature* getChildArmature() const { return childArmature; }
    virtual void setChildArmature(Armature* value, bool disposeExisting);
    virtual const DisplayList& getDisplayList() const { return displayList; }
    virtual void setDisplayList(const DisplayList& list, bool disposeExisting);
    // Follows the parent bone when it was recomputed this frame.
    virtual void update();
    virtual void changeDisplay(int index);
    virtual void updateSlotDisplay(bool disposeExisting);
    virtual void updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier);
    virtual void updateChildArmatureAnimation();
    virtual void playChildArmatureAnimation();
    virtual void stopChildArmatureAnimation();

    // The engine's side.
    virtual int getDisplayZIndex() const = 0;
    virtual void addDisplayToContainer(void* container, int zIndex) = 0;
    virtual void removeDisplayFromContainer() = 0;
    virtual void disposeDisplay() = 0;
    virtual void disposeDisplayList() = 0;
    virtual void updateDisplay(void* value) = 0;
    virtual void updateDisplayBlendMode(BlendMode value) = 0;
    virtual void updateDisplayVisible(bool value) = 0;
    virtual void updateDisplayTransform() = 0;

    bool isShowDisplay() const { return showDisplay; }

    bool showDisplay = false;
    int displayIndex = -1;
    float originZOrder = 0.f;
    float tweenZOrder = 0.f;
    float offsetZOrder = 0.f;
    BlendMode blendMode = BLEND_NORMAL;
    ColorTransform colorTransform;
    DisplayList displayList;
    SlotData* slotData = nullptr;
    void* display = nullptr;
    Armature* childArmature = nullptr;
};

} // namespace bones
