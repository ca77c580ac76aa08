#pragma once
// An engine armature that draws every image display of its slots, and of
// its child armatures, through one shader filter.

#include "app/bones/engine/KiteArmature.h"

namespace kite::extension {

class Filter;

class KiteFilterArmature : public bones::KiteArmature
{
public:
    KiteFilterArmature(bones::ArmatureData* armatureData, bones::Animation* animation, bones::IEventDispatcher* eventDispatcher, kite::Node* display);
    ~KiteFilterArmature() override;

    // Sets the filter on every display of every slot, shown or not, so a
    // display the animation switches in later is filtered already. The
    // armature keeps a reference of its own to the filter.
    virtual void setFilter(Filter* filter);
    // Takes the filter off every display again; getFilter still gives the
    // filter last set.
    virtual void clearFilter();
    // The filter last set, or null.
    virtual Filter* getFilter() const { return filter; }

protected:
    Filter* filter = nullptr;

private:
    // Every display of the slots: filtered sprites get filter (or lose
    // theirs when it is null), child filter armatures the same walk.
    void applyToDisplays(Filter* value);
};

} // namespace kite::extension
