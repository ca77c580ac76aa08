/*
 * Spreads one shader filter over an armature's displays by walking the slots' display lists and
 * descending into child filter armatures. Setting a filter walks them twice, first to strip the
 * old one and then to apply the new. The walk covers what the lists hold at that moment, so a
 * display added later needs another setFilter.
 */
#include "app/bones/engine/KiteFilterArmature.h"

#include "app/bones/runtime/Slot.h"
#include "app/filters/Filter.h"
#include "app/filters/FilteredSpriteWithOne.h"
#include "kite/2d/Node.h"

namespace kite::extension {

KiteFilterArmature::KiteFilterArmature(bones::ArmatureData* armatureData, bones::Animation* animation, bones::IEventDispatcher* eventDispatcher,
                                       kite::Node* display)
    : KiteArmature(armatureData, animation, eventDispatcher, display)
{}

KiteFilterArmature::~KiteFilterArmature()
{
    if (filter)
        filter->release();
    filter = nullptr;
}

void KiteFilterArmature::setFilter(Filter* value)
{
    clearFilter();
    // Held here too: the displays' references go with clearFilter, and an
    // armature without image displays holds none.
    if (value)
        value->retain();
    // The new filter is retained before the old one is released, so setting the same filter again
    // cannot destroy it in between.
    if (filter)
        filter->release();
    filter = value;
    if (filter)
        applyToDisplays(filter);
}

void KiteFilterArmature::clearFilter()
{
    applyToDisplays(nullptr);
}

void KiteFilterArmature::applyToDisplays(Filter* value)
{
    for (bones::Slot* slot : getSlots()) {
        if (!slot)
            continue;
        for (const auto& entry : slot->getDisplayList()) {
            if (!entry.first)
                continue;
            if (entry.second == bones::DISPLAY_IMAGE) {
                // Image displays of other classes (a game's own) are skipped.
                auto* sprite = dynamic_cast<FilteredSpriteWithOne*>(static_cast<kite::Node*>(entry.first));
                if (!sprite)
                    continue;
                if (value)
                    sprite->setFilter(value);
                else
                    sprite->clearFilter();
            } else if (entry.second == bones::DISPLAY_ARMATURE) {
                // The entry is an untyped pointer to an Armature, so it goes back to that type
                // before the dynamic cast can test its class. Plain armatures are skipped.
                auto* child = dynamic_cast<KiteFilterArmature*>(static_cast<bones::Armature*>(entry.first));
                if (!child)
                    continue;
                if (value)
                    child->setFilter(value);
                else
                    child->clearFilter();
            }
        }
    }
}

} // namespace kite::extension
