/*
 * Looks up a skin's slots by name and frees them; the skin's own name survives disposal.
 */
#include "app/bones/data/SkinData.h"

#include "app/bones/data/DisposeList.h"
#include "app/bones/data/SlotData.h"

namespace bones {

SkinData::~SkinData()
{
    dispose();
}

SlotData* SkinData::getSlotData(const std::string& name) const
{
    return findByName(slotDataList, name);
}

void SkinData::dispose()
{
    disposeList(slotDataList);
}

} // namespace bones
