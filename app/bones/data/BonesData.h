#pragma once
// One skeleton document: its armatures, owned.

#include <string>
#include <vector>

namespace bones {

class ArmatureData;

class BonesData
{
public:
    BonesData() = default;
    BonesData(const BonesData&) = delete;
    BonesData& operator=(const BonesData&) = delete;
    virtual ~BonesData();

    // The first armature of that name, or null.
    ArmatureData* getArmatureData(const std::string& name) const;
    // Deletes the armatures; the record stays usable, empty.
    void dispose();

    // Whether a factory's auto search may find this record; nothing sets it.
    bool autoSearch = false;
    std::string name;
    std::vector<ArmatureData*> armatureDataList;
};

} // namespace bones
