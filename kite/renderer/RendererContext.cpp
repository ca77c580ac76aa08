/*
 * Keeps the installed renderer context in one file-local pointer and passes every install on to
 * the base context.
 */
#include "kite/renderer/RendererContext.h"

namespace kite {

namespace {

RendererContext* s_rendererContext = nullptr;

} // namespace

RendererContext* RendererContext::current()
{
    makeIfNone();
    return s_rendererContext;
}

void RendererContext::install(RendererContext* context)
{
    s_rendererContext = context;
    BaseContext::install(context);
}

} // namespace kite
