/*
 * Selects which entry of displayList a slot shows, swaps it in the armature's container and places
 * it relative to the parent bone. setDisplay, setDisplayList and changeDisplay lead to
 * updateSlotDisplay, which retires the old display and sets up the new one. displayIndex remembers
 * the entry and showDisplay whether it is shown, so hiding loses nothing. The parent bone must be
 * updated before update runs, since the slot reads its result.
 */
#include "app/bones/runtime/Slot.h"

#include "app/bones/runtime/Animation.h"
#include "app/bones/runtime/AnimationState.h"
#include "app/bones/runtime/Armature.h"
#include "app/bones/runtime/Bone.h"
#include "app/bones/data/DisplayData.h"
#include "app/bones/data/SlotData.h"

#include <algorithm>

namespace bones {

Slot::Slot(SlotData* data)
    : slotData(data)
{
    inheritRotation = true;
    inheritScale = true;
}

Slot::~Slot()
{
    Slot::dispose();
}

void Slot::dispose()
{
    Object::dispose();
    // Empties the list without deleting the displays it holds.
    displayList.clear();
    display = nullptr;
    childArmature = nullptr;
    slotData = nullptr;
}

void Slot::setVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    updateDisplayVisible(value);
}

void Slot::setArmature(Armature* value)
{
    Object::setArmature(value);
    if (armature) {
        // The display is added without a known position, so the armature is asked to sort its
        // slots again.
        armature->slotsZOrderChanged = true;
        addDisplayToContainer(armature->display, -1);
    } else {
        removeDisplayFromContainer();
    }
}

float Slot::getZOrder() const
{
    return originZOrder + tweenZOrder + offsetZOrder;
}

void Slot::setZOrder(float value)
{
    if (getZOrder() == value)
        return;
    // Solves for the offset that gives the wanted total: with origin 2, tween 1 and value 5 it
    // becomes 2. Later keyframes still shift the result, so a tween of 3 would then give 7.
    offsetZOrder = value - originZOrder - tweenZOrder;
    if (armature)
        armature->slotsZOrderChanged = true;
}

void Slot::setDisplay(void* value, DisplayType displayType, bool disposeExisting)
{
    if (displayIndex < 0) {
        showDisplay = true;
        displayIndex = 0;
    }
    // Fills any gap with empty image entries: index 2 in a list of one makes it three long.
    if (static_cast<size_t>(displayIndex) >= displayList.size())
        displayList.resize(static_cast<size_t>(displayIndex) + 1, {nullptr, DISPLAY_IMAGE});
    auto& entry = displayList[static_cast<size_t>(displayIndex)];
    // Only the pointer is compared; the same display with another type changes nothing.
    if (entry.first == value)
        return;
    // The entry is replaced before the update, which recognises the old display by its absence
    // from the list.
    entry = {value, displayType};
    updateSlotDisplay(disposeExisting);
}

void Slot::setChildArmature(Armature* value, bool disposeExisting)
{
    setDisplay(value, DISPLAY_ARMATURE, disposeExisting);
}

void Slot::setDisplayList(const DisplayList& list, bool disposeExisting)
{
    if (displayIndex < 0) {
        showDisplay = true;
        displayIndex = 0;
    }
    if (disposeExisting) {
        disposeDisplayList();
        // Cleared so that updateSlotDisplay does not handle displays that were just disposed.
        display = nullptr;
        childArmature = nullptr;
    }
    if (&list != &displayList)
        displayList = list;
    const int index = displayIndex;
    // Makes the index differ from the current one; otherwise changeDisplay would take the entry
    // for unchanged and keep the old display. It also clamps an index beyond the end of the new
    // list.
    displayIndex = -1;
    changeDisplay(index);
}

void Slot::update()
{
    // The bone was not recomputed in this pass, so the slot's transform still holds.
    if (!parent || parent->needUpdate < 1)
        return;
    const Bone& bone = *parent;
    // The blended pivot shifts the slot within the bone's space, before the bone's matrix is
    // applied.
    const float x = origin.x + offset.x + bone.tweenPivot.x;
    const float y = origin.y + offset.y + bone.tweenPivot.y;
    const Matrix& p = bone.globalMatrix;
    global.x = p.tx + x * p.a + y * p.c;
    global.y = p.ty + y * p.d + x * p.b;
    global.skewX = origin.skewX + offset.skewX;
    global.skewY = origin.skewY + offset.skewY;
    if (inheritRotation) {
        global.skewX += bone.global.skewX;
        global.skewY += bone.global.skewY;
    }
    global.scaleX = origin.scaleX * offset.scaleX;
    global.scaleY = origin.scaleY * offset.scaleY;
    if (inheritScale) {
        global.scaleX *= bone.global.scaleX;
        global.scaleY *= bone.global.scaleY;
    }
    global.toMatrix(globalMatrix, true);
    updateDisplayTransform();
}

void Slot::changeDisplay(int index)
{
    // Hides the display and stops a child armature, but keeps displayIndex and display for the
    // next showing.
    if (index < 0) {
        if (showDisplay) {
            showDisplay = false;
            removeDisplayFromContainer();
            updateChildArmatureAnimation();
        }
        return;
    }
    if (displayList.empty())
        return;
    // Too large an index selects the last entry: 5 in a list of two becomes 1. This comes before
    // the comparison, so the clamped value is what is compared.
    if (static_cast<size_t>(index) >= displayList.size())
        index = static_cast<int>(displayList.size()) - 1;
    // The entry is already set up, so it only has to go back into the container if it was hidden.
    if (index == displayIndex) {
        if (showDisplay)
            return;
        showDisplay = true;
        if (armature) {
            armature->slotsZOrderChanged = true;
            addDisplayToContainer(armature->display, -1);
        }
        updateChildArmatureAnimation();
        return;
    }
    // Both fields are set first because updateSlotDisplay reads them.
    showDisplay = true;
    displayIndex = index;
    updateSlotDisplay(false);
    if (slotData && static_cast<size_t>(index) < slotData->displayDataList.size()) {
        // Each display can have its own bind pose. It goes into origin, which the next recomputing
        // update uses; an entry without display data keeps the previous origin.
        const Transform& t = slotData->displayDataList[static_cast<size_t>(index)]->transform;
        origin.x = t.x;
        origin.y = t.y;
        origin.skewX = t.skewX;
        origin.skewY = t.skewY;
        origin.scaleX = t.scaleX;
        origin.scaleY = t.scaleY;
    }
}

void Slot::updateSlotDisplay(bool disposeExisting)
{
    int zIndex = -1;
    if (display) {
        // Read before the removal, so that the new display can take the old one's place.
        zIndex = getDisplayZIndex();
        removeDisplayFromContainer();
    }
    if (disposeExisting && childArmature) {
        // display is not cleared with the child and must not be used until it is assigned again
        // below.
        childArmature->dispose();
        delete childArmature;
        childArmature = nullptr;
    } else if (display) {
        // The list owns its displays: one it still holds is only taken out
        // of the container, to be shown again on a later switch; one whose
        // entry was replaced has left the list and goes (an image replaced
        // by a child armature too, whatever disposeExisting says; a child
        // armature kept is its caller's).
        void* entry = childArmature ? static_cast<void*>(childArmature) : display;
        // The list holds a child armature itself, not its display, which is why entry is chosen by
        // kind before this search.
        const bool listed = std::any_of(displayList.begin(), displayList.end(), [entry](const DisplayList::value_type& e) { return e.first == entry; });
        if (!listed)
            disposeDisplay();
        display = nullptr;
    }
    stopChildArmatureAnimation();

    const bool hasEntry = displayIndex >= 0 && static_cast<size_t>(displayIndex) < displayList.size();
    void* value = hasEntry ? displayList[static_cast<size_t>(displayIndex)].first : nullptr;
    if (!value) {
        display = nullptr;
        childArmature = nullptr;
    } else if (displayList[static_cast<size_t>(displayIndex)].second == DISPLAY_ARMATURE) {
        // The stored void pointer is read back as an Armature, so it must have been stored from
        // exactly that pointer type.
        childArmature = static_cast<Armature*>(value);
        display = childArmature->display;
    } else {
        display = value;
        childArmature = nullptr;
    }
    playChildArmatureAnimation();
    updateDisplay(display);

    if (!display)
        return;
    if (armature && showDisplay) {
        // There was no earlier display to give a position, so a sort has to find one.
        if (zIndex < 0)
            armature->slotsZOrderChanged = true;
        addDisplayToContainer(armature->display, zIndex);
    }
    // BLEND_NORMAL on the slot counts as no choice of its own and lets the slot data decide; any
    // other mode overrides the data.
    if (blendMode == BLEND_NORMAL) {
        if (slotData)
            updateDisplayBlendMode(slotData->blendMode);
    } else {
        updateDisplayBlendMode(blendMode);
    }
    // The new display has not received the slot's current state, so colour, visibility and
    // transform are applied again.
    updateDisplayColor(colorTransform.alphaOffset, colorTransform.redOffset, colorTransform.greenOffset, colorTransform.blueOffset, colorTransform.alphaMultiplier, colorTransform.redMultiplier,
                       colorTransform.greenMultiplier, colorTransform.blueMultiplier);
    updateDisplayVisible(visible);
    updateDisplayTransform();
}

// Records the colour so that updateSlotDisplay can apply it to a display shown later.
void Slot::updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier, float gMultiplier, float bMultiplier)
{
    colorTransform.alphaOffset = aOffset;
    colorTransform.redOffset = rOffset;
    colorTransform.greenOffset = gOffset;
    colorTransform.blueOffset = bOffset;
    colorTransform.alphaMultiplier = aMultiplier;
    colorTransform.redMultiplier = rMultiplier;
    colorTransform.greenMultiplier = gMultiplier;
    colorTransform.blueMultiplier = bMultiplier;
}

void Slot::updateChildArmatureAnimation()
{
    if (showDisplay)
        playChildArmatureAnimation();
    else
        stopChildArmatureAnimation();
}

// Makes a child armature follow its parent: if it has a clip with the name of the parent's last
// animation state, that clip starts; otherwise play is called. Children with inheritAnimation off
// are left alone.
void Slot::playChildArmatureAnimation()
{
    if (!childArmature || !childArmature->inheritAnimation)
        return;
    Animation* childAnimation = childArmature->getAnimation();
    if (!childAnimation)
        return;
    AnimationState* last = armature && armature->getAnimation() ? armature->getAnimation()->getLastAnimationState() : nullptr;
    if (last && childAnimation->hasAnimation(last->name))
        childAnimation->gotoAndPlay(last->name, -1.f, -1.f, -1, 0, std::string(), Animation::FADE_SAME_LAYER_AND_GROUP, true, true);
    else
        childAnimation->play();
}

void Slot::stopChildArmatureAnimation()
{
    if (!childArmature || !childArmature->getAnimation())
        return;
    childArmature->getAnimation()->stop();
    // Forgets the last state as well, so a stopped child no longer names a clip as its latest.
    childArmature->getAnimation()->lastAnimationState = nullptr;
}

} // namespace bones
