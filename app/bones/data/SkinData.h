#pragma once
// One skin of an armature: its slots, owned.

#include <string>
#include <vector>

namespace bones {

class SlotData;

class SkinData
{
public:
    SkinData() = default;
    SkinData(const SkinData&) = delete;
    SkinData& operator=(const SkinData&) = delete;
    virtual ~SkinData();

    SlotData* getSlotData(const std::string& name) const;
    void dispose();

    std::string name;
    std::vector<SlotData*> slotDataList;
};

} // namespace bones
