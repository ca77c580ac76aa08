#pragma once
// GLNode: a node whose drawing is a script function. Each frame it queues one
// custom command; when the renderer executes it, the node's draw handler
// (handler type 20 in kite::ScriptHandlerMgr) is called with the transform the
// node was visited with and the draw flags. Main thread only.

#include "kite/2d/Node.h"
#include "kite/renderer/CustomCommand.h"

#include <cstdint>

class GLNode : public kite::Node
{
public:
    GLNode() = default;
    ~GLNode() override;

    // Queues the node's command with a copy of transform; draws nothing else.
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    // Calls the draw handler, when there is one, with the 16 elements of
    // transform (column by column, indices 1 to 16) and flags.
    void onDraw(const kite::Mat4& transform, uint32_t flags);

private:
    kite::CustomCommand _customCommand;
};
