#pragma once
// One bone of an armature: its pose in armature space as written, the same
// pose relative to its parent, and its hit areas (owned).

#include "app/bones/data/Transform.h"

#include <string>
#include <vector>

namespace bones {

class IAreaData;

class BoneData
{
public:
    BoneData() = default;
    BoneData(const BoneData&) = delete;
    BoneData& operator=(const BoneData&) = delete;
    virtual ~BoneData();

    void dispose();

    bool inheritScale = false;
    bool inheritRotation = true;
    float length = 0.f;
    std::string name;
    std::string parent; // empty for a root bone
    Transform global;
    Transform transform;
    std::vector<IAreaData*> areaDataList;
};

} // namespace bones
