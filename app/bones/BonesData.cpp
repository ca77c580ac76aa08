/*
 * Finds armatures by name and releases the whole list, either through dispose() or when the record
 * is destroyed.
 */
#include "app/bones/BonesData.h"

#include "app/bones/ArmatureData.h"
#include "app/bones/DisposeList.h"

namespace bones {

BonesData::~BonesData()
{
    dispose();
}

ArmatureData* BonesData::getArmatureData(const std::string& name) const
{
    return findByName(armatureDataList, name);
}

void BonesData::dispose()
{
    disposeList(armatureDataList);
}

} // namespace bones
