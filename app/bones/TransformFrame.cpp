/*
 * Frees the frame's color and nulls it, so disposing again is harmless.
 */
#include "app/bones/TransformFrame.h"

#include "app/bones/Geometry.h"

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
