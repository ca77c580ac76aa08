/*
 * Keeps the one installed context and the function that makes it on demand; the maker returns
 * nothing, so the pointer stays null unless install is called.
 */
#include "kite/base/BaseContext.h"

namespace kite {

namespace {

BaseContext* s_baseContext = nullptr;
void (*s_baseContextMaker)() = nullptr;

} // namespace

BaseContext* BaseContext::current()
{
    makeIfNone();
    return s_baseContext;
}

void BaseContext::install(BaseContext* context)
{
    s_baseContext = context;
}

void BaseContext::setMaker(void (*maker)())
{
    s_baseContextMaker = maker;
}

void BaseContext::makeIfNone()
{
    if (!s_baseContext && s_baseContextMaker)
        s_baseContextMaker();
}

} // namespace kite
