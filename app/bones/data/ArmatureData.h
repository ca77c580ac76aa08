#pragma once
// One armature of a skeleton document: its bones (parents first once read),
// skins, animations and hit areas, all owned.

#include <string>
#include <utility>
#include <vector>

namespace bones {

class AnimationData;
class BoneData;
class IAreaData;
class SkinData;

class ArmatureData
{
public:
    ArmatureData() = default;
    ArmatureData(const ArmatureData&) = delete;
    ArmatureData& operator=(const ArmatureData&) = delete;
    virtual ~ArmatureData();

    BoneData* getBoneData(const std::string& name) const;
    // An empty name gives the default skin; otherwise the first skin of that
    // name, or null.
    SkinData* getSkinData(const std::string& name) const;
    // The first skin named "" or "default", else the first skin; null when
    // there is none.
    SkinData* getDefaultSkinData() const;
    AnimationData* getAnimationData(const std::string& name) const;

    // The first bone whose parent chain (followed by name) comes back to a
    // bone already on it, or null when every chain ends.
    BoneData* findParentCycle() const;
    // Orders the bones by depth (1 + ancestors found by name), so parents
    // come before their children. False, with the order untouched, when a
    // parent chain forms a cycle.
    bool sortBoneDataList();
    // The sort's comparator over (depth, bone) pairs.
    static bool sortBone(const std::pair<int, BoneData*>& a, const std::pair<int, BoneData*>& b);

    // Deletes areas, bones, skins and animations; the record stays usable,
    // empty. Refused (nothing changes) while armatures hold the record.
    void dispose();

    // Armatures built from the record hold it while they live, so it and
    // everything in it outlives them even when its owner unloads it.
    void retain() { ++_holds; }
    int getHolds() const { return _holds; }
    // Drops one hold; the last one deletes a record its owner has unloaded.
    static void release(ArmatureData* data);
    // What an owner does instead of delete: the record goes now when no
    // armature holds it, else with the last hold.
    static void unload(ArmatureData* data);

    std::string name;
    std::vector<IAreaData*> areaDataList;
    std::vector<BoneData*> boneDataList;
    std::vector<SkinData*> skinDataList;
    std::vector<AnimationData*> animationDataList;

private:
    int _holds = 0;
    bool _unloaded = false;
};

} // namespace bones
