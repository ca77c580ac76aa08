/*
 * Keeps one settings object per node id, made on demand and reached through a single global
 * manager pointer. Removing the last entry gives up the manager's own reference, and its
 * destructor clears the pointer, so the next getInstance starts with a new, empty list.
 */
#include "kite/scripting/lua/events/LuaNodeManager.h"

#include "kite/2d/Node.h"
#include "kite/scripting/lua/events/LuaEventNode.h"
#include "kite/scripting/lua/frame/LuaRegistrations.h"

namespace kite {

namespace {

LuaNodeManager* s_nodeManager = nullptr;

} // namespace

LuaNodeManager* LuaNodeManager::getInstance()
{
    if (!s_nodeManager)
        s_nodeManager = new LuaNodeManager();
    return s_nodeManager;
}

LuaNodeManager* LuaNodeManager::getInstanceIfExists()
{
    return s_nodeManager;
}

LuaNodeManager::LuaNodeManager()
    : _eventNodes(100)
{
}

LuaNodeManager::~LuaNodeManager()
{
    if (s_nodeManager == this)
        s_nodeManager = nullptr;
}

LuaEventNode* LuaNodeManager::getLuaNodeByNode(Node* node, bool create)
{
    if (!node)
        return nullptr;
    for (LuaEventNode* luaNode : _eventNodes) {
        // The id stays readable after detachNode, so a detached entry still matches here.
        if (luaNode->getNodeID() == node->_objectId)
            return luaNode;
    }
    if (!create)
        return nullptr;
    LuaEventNode* luaNode = LuaEventNode::create(node);
    if (luaNode)
        _eventNodes.pushBack(luaNode);
    return luaNode;
}

void LuaNodeManager::removeLuaNode(LuaEventNode* luaNode)
{
    // An unlisted object stops here; with an empty list it would otherwise reach the release
    // below.
    if (!luaNode || !_eventNodes.contains(luaNode))
        return;
    _eventNodes.eraseObject(luaNode);
    // The release can destroy this object, so no member may be touched after it.
    if (_eventNodes.empty())
        release();
}

void LuaNodeManager::removeAllLuaNodes()
{
    if (!s_nodeManager)
        return;
    // The copy holds each entry; the last removal destroys the manager.
    const Vector<LuaEventNode*> luaNodes(s_nodeManager->_eventNodes);
    for (LuaEventNode* luaNode : luaNodes) {
        // Touch goes off first, while the settings still have their node.
        luaNode->setLuaTouchEnabled(false);
        luaNode->detachNode();
        // Tested each round: with two entries, the second removal destroys the manager and nulls
        // the pointer.
        if (s_nodeManager)
            s_nodeManager->removeLuaNode(luaNode);
    }
}

LuaEventNode* findLuaEventNode(Node* node)
{
    LuaNodeManager* manager = LuaNodeManager::getInstanceIfExists();
    return manager ? manager->getLuaNodeByNode(node, false) : nullptr;
}

} // namespace kite

void removeAllLuaTouchNodes()
{
    kite::LuaNodeManager::removeAllLuaNodes();
}
