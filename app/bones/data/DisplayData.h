#pragma once
// One display of a slot: an image (a sub-texture's name), a child armature
// (its name), a frame or a text, with its offset inside the slot.

#include "app/bones/data/BonesTypes.h"
#include "app/bones/data/Transform.h"

#include <string>

namespace bones {

class TextData;

class DisplayData
{
public:
    DisplayData() = default;
    DisplayData(const DisplayData&) = delete;
    DisplayData& operator=(const DisplayData&) = delete;
    virtual ~DisplayData();

    void dispose();

    bool scalingGrid = false;
    int scalingGridLeft = 0;
    int scalingGridRight = 0;
    int scalingGridTop = 0;
    int scalingGridBottom = 0;
    std::string name;
    DisplayType type = DISPLAY_IMAGE;
    Transform transform;
    // Registration point in points from the image's top-left corner, y downward.
    Point pivot;
    TextData* textData = nullptr; // owned
};

} // namespace bones
