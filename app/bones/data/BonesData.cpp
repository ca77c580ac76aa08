#include "app/bones/data/BonesData.h"

#include "app/bones/data/ArmatureData.h"
#include "app/bones/data/DisposeList.h"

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
    // Armatures still built on a record keep it until the last of them goes.
    for (ArmatureData* armatureData : armatureDataList)
        ArmatureData::unload(armatureData);
    armatureDataList.clear();
}

} // namespace bones
