/*
 * Makes autoreleased touch targets that each hold one reference on their settings object until
 * destroyed, and finds the followed touch in a list.
 */
#include "kite/scripting/lua/events/LuaTouchTargetNode.h"

#include "kite/base/events/Touch.h"
#include "kite/scripting/lua/events/LuaEventNode.h"

#include <new>

namespace kite {

LuaTouchTargetNode* LuaTouchTargetNode::create(LuaEventNode* luaNode)
{
    // The constructor dereferences luaNode, so null must stop here.
    if (!luaNode)
        return nullptr;
    LuaTouchTargetNode* target = new (std::nothrow) LuaTouchTargetNode(luaNode);
    if (target)
        target->autorelease();
    return target;
}

LuaTouchTargetNode::LuaTouchTargetNode(LuaEventNode* luaNode)
    : _node(luaNode)
    , _touchMode(luaNode->getTouchMode())
    , _followedTouchId(0)
{
    _node->retain();
}

LuaTouchTargetNode::~LuaTouchTargetNode()
{
    _node->release();
}

Touch* LuaTouchTargetNode::findTouch(const std::vector<Touch*>& touches) const
{
    for (Touch* touch : touches) {
        // Null entries are skipped; until setTouchId is called the followed id is 0, which matches
        // a touch with id 0.
        if (touch && touch->getID() == _followedTouchId)
            return touch;
    }
    return nullptr;
}

} // namespace kite
