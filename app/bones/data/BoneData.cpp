/*
 * Releases a bone's hit areas, through dispose() or when the bone is destroyed.
 */
#include "app/bones/data/BoneData.h"

#include "app/bones/data/AreaData.h"
#include "app/bones/data/DisposeList.h"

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
