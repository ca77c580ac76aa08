/*
 * Frees the colour and nulls it, so the destructor's repeated dispose deletes nothing.
 */
#include "app/bones/data/TransformFrame.h"

#include "app/bones/data/Geometry.h"

namespace bones {

TransformFrame::~TransformFrame()
{
    TransformFrame::dispose();
}

void TransformFrame::dispose()
{
    delete color;
    color = nullptr;
}

} // namespace bones
