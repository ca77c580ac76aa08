#pragma once
// kite::LuaTouchEventManager: the one all-at-once touch listener (fixed
// priority -1) that serves every node whose script touch settings are on,
// and the list of those nodes. Made by the first registration; destroyed,
// with its listener, when the last node leaves. A node of its own that is
// never added to the scene graph. Main thread only.

#include "2d/Node.h"
#include "base/Vector.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Event;
class EventListenerTouchAllAtOnce;
class LuaEventNode;
class Touch;

class LuaTouchEventManager : public Node
{
public:
    // The listener's fixed priority: before the scene-graph listeners.
    static constexpr int kListenerPriority = -1;

    // The manager, made and initialised on first use.
    static LuaTouchEventManager* getInstance();
    // The manager when one exists, else null.
    static LuaTouchEventManager* getInstanceIfExists();

    // Appends a node that is attached and not yet registered, and installs
    // the listener with the first one.
    void addTouchableNode(LuaEventNode* luaNode);
    // Takes the node out of the list; the last one leaving destroys the
    // manager (and so removes its listener): do not use the manager after.
    void removeTouchableNode(LuaEventNode* luaNode);

    const Vector<LuaEventNode*>& getTouchableNodes() const { return _touchNodeList; }
    // The settings registered for a node id, null when none.
    LuaEventNode* getTouchableNodeById(uint32_t nodeId) const;
    EventListenerTouchAllAtOnce* getTouchesListener() const { return _touchesListener; }
    bool isDispatchEnabled() const { return _dispatchEnabled; }

    bool init() override;
    // Forgets the touchable nodes, removes the listener and stops running.
    void cleanup() override;
    std::string getDescription() const override;

    ~LuaTouchEventManager() override;

protected:
    LuaTouchEventManager();

    void enableTouchDispatching();

    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    Vector<LuaEventNode*> _touchNodeList;
    std::unordered_map<uint32_t, LuaEventNode*> _touchNodeById;
    EventListenerTouchAllAtOnce* _touchesListener;
    bool _dispatchEnabled;
};

} // namespace kite
