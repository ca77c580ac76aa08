/*
 * Finds a skin's slots by name and releases them, through dispose() or when the skin is destroyed.
 */
#include "app/bones/SkinData.h"

#include "app/bones/DisposeList.h"
#include "app/bones/SlotData.h"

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
