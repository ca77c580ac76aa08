/*
 * Frees a slot's displays through their destructors and resets its other fields, leaving a record
 * that can be refilled.
 */
#include "app/bones/data/SlotData.h"

#include "app/bones/data/DisplayData.h"

namespace bones {

SlotData::~SlotData()
{
    dispose();
}

void SlotData::dispose()
{
    zOrder = 0.f;
    name.clear();
    parent.clear();
    blendMode = BLEND_NORMAL;
    for (DisplayData* display : displayDataList)
        delete display;
    displayDataList.clear();
}

} // namespace bones
