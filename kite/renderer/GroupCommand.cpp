#include "renderer/GroupCommand.h"

#include "base/Director.h"
#include "renderer/Renderer.h"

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
    return Director::getInstance()->getRenderer()->createRenderQueue();
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    _unusedIDs.push_back(groupID);
}

GroupCommand::GroupCommand()
{
    _type = Type::Group;
    _renderQueueID = Director::getInstance()->getRenderer()->getGroupCommandManager()->getGroupID();
}

GroupCommand::~GroupCommand()
{
    Director::getInstance()->getRenderer()->getGroupCommandManager()->releaseGroupID(_renderQueueID);
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    GroupCommandManager* manager = Director::getInstance()->getRenderer()->getGroupCommandManager();
    manager->releaseGroupID(_renderQueueID);
    _renderQueueID = manager->getGroupID();
}

} // namespace kite
