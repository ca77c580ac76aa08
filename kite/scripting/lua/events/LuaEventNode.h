#pragma once
// kite::LuaEventNode: the script touch settings of one scene-graph node (on or
// off, one-touch or all-touches mode, capture and swallowing). Found through
// LuaNodeManager by the node's object id; the node is not retained, and its
// destructor detaches this object (removeLuaTouchNode). The touch entry
// points report each touch step of the node touch manager to the script
// function EventDispatcher of the class table "kt.Node". Main thread only.

#include "kite/base/Ref.h"
#include "kite/scripting/lua/host/LuaValue.h"

#include <cstdint>
#include <vector>

namespace kite {

class Event;
class LuaStack;
class Node;
class Touch;

class LuaEventNode : public Ref
{
public:
    // Touch modes.
    static constexpr int kAllTouches = 0;
    static constexpr int kOneTouch = 1;
    // Phases of a touch step.
    static constexpr int kCapturePhase = 0;
    static constexpr int kTargetPhase = 1;

    // A new autoreleased settings object for node with the defaults: touch
    // off, one-touch mode, swallowing and capture on. Null for a null node.
    static LuaEventNode* create(Node* node);

    ~LuaEventNode() override;

    // The settings of the nearest ancestor node that has some; null when none
    // has or this object is detached.
    virtual LuaEventNode* getParent();
    // The node and all its ancestors are visible; false when detached.
    virtual bool isVisible();
    // The node's running flag; false when detached.
    virtual bool isRunning();

    // Registration with the node touch manager.
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();

    virtual bool isTouchCaptureEnabled() { return _captureEnabled; }
    virtual void setTouchCaptureEnabled(bool enabled) { _captureEnabled = enabled; }
    virtual bool isTouchSwallowEnabled() { return _swallowEnabled; }
    virtual void setTouchSwallowEnabled(bool enabled) { _swallowEnabled = enabled; }

    // Capture phase: each answers whether the script accepted the step (its
    // dispatcher returned 1 or true). Only the answer to "began" in one-touch
    // mode is used: a refusal keeps the touch from the target below.
    virtual bool ktTouchCaptureBegan(Touch* touch, LuaEventNode* target);
    virtual bool ktTouchCaptureMoved(Touch* touch, LuaEventNode* target);
    virtual bool ktTouchCaptureEnded(Touch* touch, LuaEventNode* target);
    virtual bool ktTouchCaptureCancelled(Touch* touch, LuaEventNode* target);
    virtual bool ktTouchesCaptureBegan(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool ktTouchesCaptureMoved(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool ktTouchesCaptureEnded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool ktTouchesCaptureCancelled(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool ktTouchesCaptureAdded(const std::vector<Touch*>& touches, LuaEventNode* target);
    virtual bool ktTouchesCaptureRemoved(const std::vector<Touch*>& touches, LuaEventNode* target);

    // Touch is on and the node still exists.
    virtual bool isTouchEnabled();
    // Registers the node with the touch manager when the flag turns on and
    // unregisters it when it turns off; an unchanged flag does nothing.
    virtual void setLuaTouchEnabled(bool enabled);
    // A new mode of an enabled node re-registers it, so that the touch manager
    // picks the mode up; an equal mode does nothing.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() { return _touchMode; }

    // Target phase. A node that was hit is a target whatever its "began"
    // handler answers, so ktTouchBegan is always true.
    virtual bool ktTouchBegan(Touch* touch, Event* event);
    virtual bool ktTouchMoved(Touch* touch, Event* event);
    virtual bool ktTouchEnded(Touch* touch, Event* event);
    virtual bool ktTouchCancelled(Touch* touch, Event* event);
    virtual bool ktTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual bool ktTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual bool ktTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual bool ktTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual bool ktTouchesAdded(const std::vector<Touch*>& touches, Event* event);
    virtual bool ktTouchesRemoved(const std::vector<Touch*>& touches, Event* event);

    // Calls the script dispatcher with the node, the kind (3 capture, 2
    // target) and the event table of one touch (codes 0 began to 3
    // cancelled) or of a touch list (0 to 5, adding added and removed);
    // phase is kCapturePhase or kTargetPhase. False when nothing was called
    // (detached, never handed to Lua, no main Lua stack, a code out of range)
    // or the script refused.
    virtual bool executeScriptTouchHandler(int eventCode, Touch* touch, int phase);
    virtual bool executeScriptTouchHandler(int eventCode, const std::vector<Touch*>& touches, int phase);

    Node* getActiveNode() const { return _servedNode; }
    uint32_t getNodeID() const { return _servedNodeId; }
    // Forgets the node (it is going away); the settings stay readable.
    void detachNode() { _servedNode = nullptr; }

protected:
    explicit LuaEventNode(Node* node);

    Node* _servedNode;
    uint32_t _servedNodeId;
    bool _captureEnabled;
    bool _swallowEnabled;
    bool _touchEnabled;
    int _touchMode;
};

// Puts the script call for luaNode on the stack: the class table "kt.Node",
// its function "EventDispatcher", the node's box and the kind (3 for the
// capture phase, 2 for the target phase), above what the stack already holds.
// False, the stack unchanged, when the node is detached, was never handed to
// Lua or has no box in the state.
bool initExecParam(LuaStack* stack, LuaEventNode* luaNode, int phase);
// Pushes the event table and calls the function initExecParam prepared; true
// when the script answered 1 (true or the number 1). Leaves the stack as high
// as it was before initExecParam.
bool callNodeEventDispatcher(LuaStack* stack, const LuaValueDict& table);

} // namespace kite
