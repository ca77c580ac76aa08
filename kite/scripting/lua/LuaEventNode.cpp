/*
 * Holds the touch settings of one node and keeps its registration with the touch manager in step
 * with them. Turning touch on or off is what adds or removes this object there. Since the node can
 * be detached at any time, queries that need it test the pointer first and answer null or false.
 */
#include "scripting/lua/LuaEventNode.h"

#include "2d/Node.h"
#include "scripting/lua/LuaNodeManager.h"
#include "scripting/lua/LuaTouchEventManager.h"

#include <new>

namespace kite {

LuaEventNode* LuaEventNode::create(Node* node)
{
    if (!node)
        return nullptr;
    LuaEventNode* luaNode = new (std::nothrow) LuaEventNode(node);
    if (luaNode)
        luaNode->autorelease();
    return luaNode;
}

// The id is copied here so that getNodeID still answers after detachNode, when the touch manager
// needs it to find the entry to remove.
LuaEventNode::LuaEventNode(Node* node)
    : _servedNode(node)
    , _servedNodeId(node->_objectId)
    , _captureEnabled(true)
    , _swallowEnabled(true)
    , _touchEnabled(false)
    , _touchMode(kOneTouch)
{
}

LuaEventNode::~LuaEventNode()
{
}

LuaEventNode* LuaEventNode::getParent()
{
    if (!_servedNode)
        return nullptr;
    LuaNodeManager* manager = LuaNodeManager::getInstanceIfExists();
    if (!manager)
        return nullptr;
    // Ancestors without settings are skipped, so the result may belong to a node several levels
    // up.
    for (Node* ancestor = _servedNode->getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (LuaEventNode* found = manager->getLuaNodeByNode(ancestor, false))
            return found;
    }
    return nullptr;
}

bool LuaEventNode::isVisible()
{
    if (!_servedNode)
        return false;
    for (Node* node = _servedNode; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    return true;
}

bool LuaEventNode::isRunning()
{
    return _servedNode && _servedNode->isRunning();
}

void LuaEventNode::registerWithTouchDispatcher()
{
    LuaTouchEventManager::getInstance()->addTouchableNode(this);
}

void LuaEventNode::unregisterWithTouchDispatcher()
{
    // No manager means nothing is registered: do not make one to remove from.
    if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstanceIfExists())
        manager->removeTouchableNode(this);
}

bool LuaEventNode::isTouchEnabled()
{
    // After a detach this is false even while the stored flag is still true; setLuaTouchEnabled
    // compares against the stored flag.
    return _touchEnabled && _servedNode;
}

void LuaEventNode::setLuaTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (enabled)
        registerWithTouchDispatcher();
    else
        unregisterWithTouchDispatcher();
}

void LuaEventNode::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    // If this is the only registered object, switching off releases the touch manager and
    // switching on makes a new one.
    if (_touchEnabled) {
        setLuaTouchEnabled(false);
        setLuaTouchEnabled(true);
    }
}

} // namespace kite
