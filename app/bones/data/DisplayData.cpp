/*
 * Resets a display to its defaults and frees its text, but leaves its transform and pivot as they
 * were.
 */
#include "app/bones/data/DisplayData.h"

#include "app/bones/data/TextData.h"

namespace bones {

DisplayData::~DisplayData()
{
    dispose();
}

void DisplayData::dispose()
{
    scalingGrid = false;
    scalingGridLeft = scalingGridRight = scalingGridTop = scalingGridBottom = 0;
    name.clear();
    type = DISPLAY_IMAGE;
    delete textData;
    textData = nullptr;
}

} // namespace bones
