#pragma once
// One slot of a skin: the bone it hangs on and its displays (owned; a
// display's index in the list is the display index frames and slots use).

#include "app/bones/data/BonesTypes.h"

#include <string>
#include <vector>

namespace bones {

class DisplayData;

class SlotData
{
public:
    SlotData() = default;
    SlotData(const SlotData&) = delete;
    SlotData& operator=(const SlotData&) = delete;
    virtual ~SlotData();

    void dispose();

    float zOrder = 0.f;
    std::string name;
    std::string parent; // the bone's name
    BlendMode blendMode = BLEND_NORMAL;
    std::vector<DisplayData*> displayDataList;
};

} // namespace bones
