/*
 * Looks up the parts of an armature, orders its bones by depth and controls when the record may be
 * deleted. Sorting depends on the cycle check, and deletion on the hold count that release() and
 * unload() consult.
 */
#include "app/bones/data/ArmatureData.h"

#include "app/bones/data/AnimationData.h"
#include "app/bones/data/AreaData.h"
#include "app/bones/data/BoneData.h"
#include "app/bones/data/DisposeList.h"
#include "app/bones/data/SkinData.h"

#include <algorithm>

namespace bones {

ArmatureData::~ArmatureData()
{
    dispose();
}

BoneData* ArmatureData::getBoneData(const std::string& name) const
{
    return findByName(boneDataList, name);
}

SkinData* ArmatureData::getSkinData(const std::string& name) const
{
    if (skinDataList.empty())
        return nullptr;
    // An empty name asks for the default skin, so it never reaches the search by name.
    if (name.empty())
        return getDefaultSkinData();
    return findByName(skinDataList, name);
}

SkinData* ArmatureData::getDefaultSkinData() const
{
    if (skinDataList.empty())
        return nullptr;
    for (SkinData* skin : skinDataList)
        if (skin->name.empty() || skin->name == "default")
            return skin;
    return skinDataList.front();
}

AnimationData* ArmatureData::getAnimationData(const std::string& name) const
{
    return findByName(animationDataList, name);
}

BoneData* ArmatureData::findParentCycle() const
{
    // A chain longer than the list visits some bone twice.
    const size_t limit = boneDataList.size();
    for (BoneData* bone : boneDataList) {
        size_t steps = 0;
        // With 2 bones that name each other as parent, the third step exceeds the limit of 2 and
        // the starting bone is returned. A chain that ends has fewer steps than there are bones.
        for (BoneData* up = getBoneData(bone->parent); up; up = getBoneData(up->parent))
            if (++steps > limit)
                return bone;
    }
    return nullptr;
}

bool ArmatureData::sortBoneDataList()
{
    // Must come first: the depth loop below would never end on a cycle.
    if (findParentCycle())
        return false;
    std::vector<std::pair<int, BoneData*>> sorted;
    sorted.reserve(boneDataList.size());
    for (BoneData* bone : boneDataList) {
        // A root gets 1, its child 2, its grandchild 3. Bones of equal depth may change places, as
        // std::sort is not stable.
        int depth = 1;
        for (BoneData* up = getBoneData(bone->parent); up; up = getBoneData(up->parent))
            ++depth;
        sorted.emplace_back(depth, bone);
    }
    std::sort(sorted.begin(), sorted.end(), sortBone);
    for (size_t i = 0; i < sorted.size(); ++i)
        boneDataList[i] = sorted[i].second;
    return true;
}

bool ArmatureData::sortBone(const std::pair<int, BoneData*>& a, const std::pair<int, BoneData*>& b)
{
    return a.first < b.first;
}

void ArmatureData::dispose()
{
    if (_holds > 0)
        return;
    disposeList(areaDataList);
    disposeList(boneDataList);
    disposeList(skinDataList);
    disposeList(animationDataList);
}

void ArmatureData::release(ArmatureData* data)
{
    if (!data || data->_holds <= 0)
        return;
    // The count reaches 0 before the delete, because the destructor's dispose() does nothing while
    // holds remain. The caller's pointer may be dangling afterwards.
    if (--data->_holds == 0 && data->_unloaded)
        delete data;
}

void ArmatureData::unload(ArmatureData* data)
{
    if (!data)
        return;
    if (data->_holds > 0)
        data->_unloaded = true;
    else
        delete data;
}

} // namespace bones
