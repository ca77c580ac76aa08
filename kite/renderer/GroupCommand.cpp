/*
 * Gives each group command a render queue id, reusing released ids before asking the renderer for
 * a new queue. The constructor takes an id and the destructor returns it, with the manager
 * retained in between.
 */
#include "kite/renderer/GroupCommand.h"

#include "kite/renderer/RendererContext.h"
#include "kite/renderer/Renderer.h"

namespace kite {

GroupCommandManager::GroupCommandManager() = default;

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    if (!_unusedIDs.empty()) {
        int groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
        return groupID;
    }
    return RendererContext::current()->getRenderer()->createRenderQueue();
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _unusedIDs.push_back(groupID);
}

GroupCommand::GroupCommand()
    : _manager(RendererContext::current()->getRenderer()->getGroupCommandManager())
{
    _type = Type::Group;
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand()
{
    _manager->releaseGroupID(_renderQueueID);
    _manager->release();
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    // The id goes back before the manager can change. With 4 unused and 7 held, the list becomes
    // 4, 7, and getGroupID on the same manager takes 7 again.
    _manager->releaseGroupID(_renderQueueID);
    GroupCommandManager* current = RendererContext::current()->getRenderer()->getGroupCommandManager();
    if (current != _manager) {
        current->retain();
        _manager->release();
        _manager = current;
    }
    _renderQueueID = _manager->getGroupID();
}

} // namespace kite
