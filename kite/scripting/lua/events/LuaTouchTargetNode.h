#pragma once
// kite::LuaTouchTargetNode: one node that receives the touches of the current
// gesture from the node touch manager. It keeps the node's settings object
// alive for the gesture and remembers the touch mode the node had when it
// became a target, and in one-touch mode the touch it follows. Main thread only.

#include "kite/base/Ref.h"

#include <vector>

namespace kite {

class LuaEventNode;
class Touch;

class LuaTouchTargetNode : public Ref
{
public:
    // A new autoreleased target for luaNode; null for a null node.
    static LuaTouchTargetNode* create(LuaEventNode* luaNode);

    ~LuaTouchTargetNode() override;

    LuaEventNode* getNode() const { return _node; }
    int getTouchMode() const { return _touchMode; }
    int getTouchId() const { return _followedTouchId; }
    void setTouchId(int touchId) { _followedTouchId = touchId; }
    // The first touch of the list with the followed id, null when none has it.
    Touch* findTouch(const std::vector<Touch*>& touches) const;

private:
    explicit LuaTouchTargetNode(LuaEventNode* luaNode);

    LuaEventNode* _node;
    int _touchMode;
    int _followedTouchId;
};

} // namespace kite
