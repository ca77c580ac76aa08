/*
 * Releases a bone record's areas, on request through dispose() or at destruction.
 */
#include "app/bones/BoneData.h"

#include "app/bones/AreaData.h"
#include "app/bones/DisposeList.h"

namespace bones {

BoneData::~BoneData()
{
    dispose();
}

void BoneData::dispose()
{
    disposeList(areaDataList);
}

} // namespace bones
