/*
 * Keeps the installed node context in one pointer, which install sets before passing the same
 * object down to RendererContext.
 */
#include "kite/2d/NodeContext.h"

namespace kite {

namespace {

NodeContext* s_nodeContext = nullptr;

} // namespace

const char* NodeContext::EVENT_PROJECTION_CHANGED = "director_projection_changed";

NodeContext* NodeContext::current()
{
    makeIfNone();
    return s_nodeContext;
}

void NodeContext::install(NodeContext* context)
{
    s_nodeContext = context;
    RendererContext::install(context);
}

} // namespace kite
