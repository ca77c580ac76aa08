/*
 * Disposal frees only the frames; name, offset and origins keep their values.
 */
#include "app/bones/data/TransformTimeline.h"

namespace bones {

TransformTimeline::~TransformTimeline()
{
    TransformTimeline::dispose();
}

void TransformTimeline::dispose()
{
    Timeline::dispose();
}

} // namespace bones
