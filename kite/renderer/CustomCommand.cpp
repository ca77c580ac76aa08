/*
 * Carries a std::function to its place in the command order; both init forms leave the callback
 * alone, so one set earlier survives them.
 */
#include "kite/renderer/CustomCommand.h"

namespace kite {

CustomCommand::CustomCommand()
{
    _type = Type::Custom;
}

CustomCommand::~CustomCommand() = default;

void CustomCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
}

void CustomCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
}

void CustomCommand::execute()
{
    if (callback)
        callback();
}

} // namespace kite
