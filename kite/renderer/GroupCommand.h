#pragma once
// A command that stands for a nested render queue: its owner pushes the
// queue id while visiting its children, and the renderer draws that queue
// when it reaches the command. Each group command holds its queue id for its
// lifetime; released ids are handed out again, last released first. An id
// goes back to the manager that issued it, which the command holds: a command
// that outlives its Director (freed by a later pool drain) neither makes a new
// Director nor hands a dead renderer's queue id to the next one.

#include <vector>

#include "kite/base/Ref.h"
#include "kite/renderer/RenderCommand.h"

namespace kite {

class GroupCommandManager : public Ref
{
public:
    GroupCommandManager();
    ~GroupCommandManager() override;

    // A released id when there is one, else a new queue of the Director's renderer.
    int getGroupID();
    void releaseGroupID(int groupID);

protected:
    std::vector<int> _unusedIDs;
};

class GroupCommand : public RenderCommand
{
public:
    GroupCommand();
    ~GroupCommand() override;

    // Sets the global order and takes the queue id again (the same id, since
    // reuse is last-in first-out).
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
    GroupCommandManager* _manager;
};

} // namespace kite
