#pragma once
// kite::LuaTouchEventManager: the one all-at-once touch listener (fixed
// priority -1) that serves every node whose script touch settings are on,
// and the list of those nodes. Made by the first registration; destroyed,
// with its listener, when the last node leaves. A node of its own that is
// never added to the scene graph. Main thread only.
//
// A gesture starts with a began event that finds targets: the touchable
// nodes hit, from the top-most drawn down to the first that swallows. Each
// target and each of its ancestors with settings get the capture phase, top
// down, then the target itself the target phase; later steps of the gesture
// go to the same targets, and new fingers never make new ones. Handlers may
// switch touch off, remove or destroy nodes while a step is delivered:
// removals wait until the step is over, and a node whose node went away is
// no longer called.

#include "kite/2d/Node.h"
#include "kite/base/Vector.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Event;
class EventListenerTouchAllAtOnce;
class LuaEventNode;
class LuaTouchTargetNode;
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
    // While a step is delivered nothing is removed: the node's touch is off,
    // and the clean-up after the step takes it out.
    void removeTouchableNode(LuaEventNode* luaNode);

    const Vector<LuaEventNode*>& getTouchableNodes() const { return _touchNodeList; }
    // The settings registered for a node id, null when none.
    LuaEventNode* getTouchableNodeById(uint32_t nodeId) const;
    EventListenerTouchAllAtOnce* getTouchesListener() const { return _touchesListener; }
    bool isDispatchEnabled() const { return _dispatchEnabled; }
    // The targets of the gesture under way, in the order they were found.
    const Vector<LuaTouchTargetNode*>& getActiveTargets() const { return _activeTargets; }
    // The ids of the touches down, as far as the manager saw them begin.
    const std::set<int>& getDownTouchIds() const { return _downTouchIds; }

    bool init() override;
    // Forgets the touchable nodes, removes the listener and stops running.
    void cleanup() override;
    std::string getDescription() const override;

    ~LuaTouchEventManager() override;

protected:
    LuaTouchEventManager();

    // Steps of a gesture after its began, as the passes name them.
    enum class Pass
    {
        Moved,
        Ended,
        Cancelled,
        Added,
        Removed,
    };

    void enableTouchDispatching();
    // Takes out every node whose touch went off (or whose node went away).
    void cleanDisabledNode();

    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // Orders the touchable list top-most drawn first.
    void sortAllTouchableNodes();
    // Numbers the touchable nodes under node in draw order.
    void visitTarget(Node* node, bool isRoot);
    // The began search for targets among the touchable nodes.
    void searchTargets(const std::vector<Touch*>& touches, Event* event);
    // Delivers one step to every target of the gesture.
    void dispatchingTouchEventReal(const std::vector<Touch*>& touches, Event* event, Pass pass);

    std::set<int> _downTouchIds;
    Vector<LuaEventNode*> _touchNodeList;
    Vector<LuaTouchTargetNode*> _activeTargets;
    std::unordered_map<uint32_t, LuaEventNode*> _touchNodeById;
    std::unordered_map<uint32_t, int> _drawOrderByNodeId;
    // Scratch of one numbering walk, by global Z ascending.
    std::map<float, std::vector<Node*>> _nodesByGlobalZ;
    int _lastDrawOrderIndex;
    EventListenerTouchAllAtOnce* _touchesListener;
    bool _dispatchEnabled;
    bool _passRunning;
};

} // namespace kite
