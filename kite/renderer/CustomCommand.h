#pragma once
// Runs a callback of its owner at render time: for drawing the batches cannot
// express and for GL state changes (stencil, scissor, framebuffers) that must
// happen at the right place in the command order.

#include <functional>

#include "kite/renderer/RenderCommand.h"

namespace kite {

class CustomCommand : public RenderCommand
{
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    // Sets the global order only; the 3D flag and depth stay as they are.
    void init(float globalOrder);

    // Calls the callback when one is set.
    void execute();

    std::function<void()> callback;
};

} // namespace kite
