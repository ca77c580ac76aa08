#pragma once
// Keeps the registered event listeners and delivers events to them in order.
// Scene-graph listeners go in their nodes' drawing order in the running
// scene, so the dispatcher sits with the nodes.

#include "kite/base/events/EventListener.h"
#include "kite/base/Ref.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

// Listeners are grouped by listener id. Within one id an event goes to the
// listeners of negative fixed priority (ascending), then to the listeners
// attached to nodes, the top-most drawn node first, then to the listeners of
// positive fixed priority (ascending). Touch events go first, touch by touch,
// through the one-by-one listeners, which may claim and swallow a touch; the
// touches left go together to the all-at-once listeners.
//
// Orders are sorted lazily, per id, at the start of a delivery of that id.
// Registration changes made during a delivery are applied when the outermost
// delivery ends. Main thread only.
class EventDispatcher : public Ref
{
public:
    // Created disabled: events are dropped until it is enabled.
    EventDispatcher();
    ~EventDispatcher() override;

    // Orders the listener by the drawing order of `node`, which must not be
    // null; a null node is refused. The listener stays paused until the node
    // is running. Does nothing when the listener fails `checkAvailable`.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);

    // Lower priorities are delivered first. Priority 0 is kept for scene-graph
    // listeners and is refused here. Does nothing when the listener fails
    // `checkAvailable`.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);

    // A custom listener registered with fixed priority 1. Returns the listener
    // (autoreleased) whether it could be registered or not.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Null listeners and listeners not held here are ignored. During a delivery the
    // listener is only unregistered; it leaves its list when the delivery ends.
    void removeEventListener(EventListener* listener);

    // Removes the listeners of the built-in id of the kind (touch, keyboard,
    // mouse, acceleration); other kinds do nothing.
    void removeEventListenersForType(EventListener::Type listenerType);

    // Removes the listeners of the node, and of its descendants when recursive.
    void removeEventListenersForTarget(Node* target, bool recursive = false);

    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);

    void removeCustomEventListeners(const std::string& customEventName);

    // Spares the listeners of the internal custom events ("event_come_to_foreground",
    // "event_come_to_background", "event_renderer_recreated").
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Changes a fixed-priority listener's priority; other listeners are ignored.
    void setPriority(EventListener* listener, int fixedPriority);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);

    // Builds a custom event with the name and user data and dispatches it.
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Marks the node and its descendants for re-sorting of their listeners.
    void setDirtyForNode(Node* node);

protected:
    enum class DirtyFlag : int
    {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    // The listeners of one id: fixed-priority listeners (priority other than
    // 0) and scene-graph listeners (priority 0). Does not own the listeners.
    class EventListenerVector
    {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;

        void push_back(EventListener* item);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // Number of leading fixed listeners with a negative priority, as of the last sort.
        std::ptrdiff_t getNegativeCount() const { return _negativeCount; }
        void setNegativeCount(std::ptrdiff_t count) { _negativeCount = count; }

    private:
        std::vector<EventListener*>* _fixedListeners;
        std::vector<EventListener*>* _sceneGraphListeners;
        std::ptrdiff_t _negativeCount;
    };

    void addEventListener(EventListener* listener);
    // Files the listener in its id's lists at once.
    void forceAddEventListener(EventListener* listener);

    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID);

    // Applies deferred changes of the event's id(s) once the outermost delivery ends.
    void updateListeners(Event* event);
    void dispatchTouchEvent(EventTouch* event);
    // Drops ended or cancelled touches from every one-by-one listener's claims.
    void forgetEndedTouches(EventTouch* event, const std::vector<Touch*>& touches);

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    // Calls `onEvent` for each eligible listener in delivery order until it returns true.
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);

    void releaseListener(EventListener* listener);

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);

    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);

    // Ranks the nodes with listeners in drawing order; higher ranks come first.
    void visitTarget(Node* node, bool isRootNode);

    // Turns the dirty nodes into scene-graph dirty flags of their listeners' ids.
    void updateDirtyFlagForSceneGraph();

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch;
    bool _isEnabled;
    int _nodePriorityIndex;
    std::set<std::string> _internalCustomListenerIDs;
};

} // namespace kite
