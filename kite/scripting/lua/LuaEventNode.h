#pragma once
// kite::LuaEventNode: the script touch settings of one scene-graph node (on or
// off, one-touch or all-touches mode, capture and swallowing). Found through
// LuaNodeManager by the node's object id; the node is not retained, and its
// destructor detaches this object (removeLuaTouchNode). Main thread only.

#include "base/Ref.h"

#include <cstdint>

namespace kite {

class Node;

class LuaEventNode : public Ref
{
public:
    // Touch modes.
    static constexpr int kAllTouches = 0;
    static constexpr int kOneTouch = 1;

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

    // Touch is on and the node still exists.
    virtual bool isTouchEnabled();
    // Registers the node with the touch manager when the flag turns on and
    // unregisters it when it turns off; an unchanged flag does nothing.
    virtual void setLuaTouchEnabled(bool enabled);
    // A new mode of an enabled node re-registers it, so that the touch manager
    // picks the mode up; an equal mode does nothing.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() { return _touchMode; }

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

} // namespace kite
