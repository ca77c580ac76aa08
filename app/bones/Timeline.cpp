/*
 * Releases a timeline's frames; the destructor names Timeline::dispose() because overrides no
 * longer apply there.
 */
#include "app/bones/Timeline.h"

#include "app/bones/DisposeList.h"
#include "app/bones/Frame.h"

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
