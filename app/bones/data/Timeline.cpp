/*
 * Frees the frames through their virtual dispose and destructor; duration and scale stay.
 */
#include "app/bones/data/Timeline.h"

#include "app/bones/data/DisposeList.h"
#include "app/bones/data/Frame.h"

namespace bones {

Timeline::~Timeline()
{
    Timeline::dispose();
}

void Timeline::dispose()
{
    disposeList(frameList);
}

} // namespace bones
