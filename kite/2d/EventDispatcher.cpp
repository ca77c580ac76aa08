/*
 * Files listeners under an id for each kind of event and hands an event to the listeners filed
 * under its id. Negative fixed priorities run first, then listeners tied to nodes with the topmost
 * node leading, then the remaining fixed priorities. Sorting is lazy: changes only mark an id
 * dirty, and dispatchEvent sorts that id before it calls anyone. While _inDispatch is above 0 the
 * lists must keep their length, so a removal merely unregisters a listener and an addition waits
 * in _toAddedListeners until updateListeners cleans up after the outermost delivery. A
 * registration holds one reference to its listener, taken in addEventListener and dropped through
 * releaseListener.
 */
#include "kite/2d/EventDispatcher.h"

#include "kite/2d/Node.h"
#include "kite/2d/NodeContext.h"
#include "kite/2d/Scene.h"
#include "kite/base/events/EventCustom.h"
#include "kite/base/events/EventListenerAcceleration.h"
#include "kite/base/events/EventListenerController.h"
#include "kite/base/events/EventListenerCustom.h"
#include "kite/base/events/EventListenerFocus.h"
#include "kite/base/events/EventListenerKeyboard.h"
#include "kite/base/events/EventListenerMouse.h"
#include "kite/base/events/EventListenerTouchAllAtOnce.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"
#include "kite/base/events/EventTouch.h"
#include "kite/base/Macros.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kite {

namespace {

// Counts one delivery in progress for as long as it lives, on every way out.
class DispatchGuard
{
public:
    // Binds to the dispatcher's own counter by reference, so the counter must outlive the guard.
    // It is a count and not a flag because a callback may dispatch another event: the inner guard
    // goes from 1 to 2 and back, and the outer delivery is still seen as running.
    explicit DispatchGuard(int& count)
        : _count(count)
    {
        ++_count;
    }
    ~DispatchGuard() { --_count; }

    // A copy would decrement the counter a second time without having incremented it.
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// The id under which the listeners of a non-touch event are filed. Touch
// events use the two touch ids and have no single one.
std::string listenerIDOf(Event* event)
{
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return EventListenerController::LISTENER_ID;
    case Event::Type::CUSTOM:
        // Each custom event name is an id of its own, so custom listeners are found by the name
        // they were created with. The cast relies on the event's type field alone.
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
    default:
        return std::string();
    }
}

// The root of the drawing order for scene-graph sorting: the running scene.
Node* runningSceneRoot()
{
    // Null when no scene is running; sortEventListeners tests for that and postpones the sort.
    return NodeContext::current()->getRunningScene();
}

} // namespace

// ---- EventListenerVector -----------------------------------------------------

EventDispatcher::EventListenerVector::EventListenerVector()
    : _fixedListeners(nullptr)
    , _sceneGraphListeners(nullptr)
    , _negativeCount(0)
{
}

// Deletes the two lists but not the listeners in them. Whoever drops this object must already have
// released the references the lists stood for.
EventDispatcher::EventListenerVector::~EventListenerVector()
{
    KT_SAFE_DELETE(_sceneGraphListeners);
    KT_SAFE_DELETE(_fixedListeners);
}

size_t EventDispatcher::EventListenerVector::size() const
{
    size_t count = 0;
    if (_sceneGraphListeners)
        count += _sceneGraphListeners->size();
    if (_fixedListeners)
        count += _fixedListeners->size();
    return count;
}

// A list that was never made counts as empty, as does one whose last listener was erased. Map
// entries are thrown away on the strength of this test.
bool EventDispatcher::EventListenerVector::empty() const
{
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty())
        && (_fixedListeners == nullptr || _fixedListeners->empty());
}

// The fixed priority alone picks the list, so it must be set before the listener is filed: 0 goes
// to the scene-graph list, anything else to the fixed list. The listener lands at the end, out of
// order, and the caller has to mark the id dirty to get it sorted.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    if (listener->getFixedPriority() == 0) {
        if (_sceneGraphListeners == nullptr) {
            _sceneGraphListeners = new std::vector<EventListener*>();
            _sceneGraphListeners->reserve(100);
        }
        _sceneGraphListeners->push_back(listener);
    } else {
        if (_fixedListeners == nullptr) {
            _fixedListeners = new std::vector<EventListener*>();
            _fixedListeners->reserve(100);
        }
        _fixedListeners->push_back(listener);
    }
}

// Drops the list without releasing its listeners, and any pointer obtained from
// getSceneGraphPriorityListeners dangles afterwards. updateListeners therefore calls it only for a
// list that is already empty, and only once no outer delivery can still be walking it.
void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    if (_sceneGraphListeners) {
        _sceneGraphListeners->clear();
        KT_SAFE_DELETE(_sceneGraphListeners);
    }
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    if (_fixedListeners) {
        _fixedListeners->clear();
        KT_SAFE_DELETE(_fixedListeners);
    }
}

void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- EventDispatcher -------------------------------------------------------------

EventDispatcher::EventDispatcher()
    : _inDispatch(0)
    , _isEnabled(false)
    , _nodePriorityIndex(0)
{
    _toAddedListeners.reserve(50);

    // Listeners of these events belong to the engine and survive
    // removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

// The set of engine ids is emptied first so that removeAllEventListeners no longer spares those
// listeners. What remains after that call is handled by hand below.
EventDispatcher::~EventDispatcher()
{
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();

    // Whatever is still held (nothing, unless the dispatcher dies inside a
    // delivery) is dropped so that no listener or list leaks.
    std::vector<EventListener*> pending;
    // The list is swapped into a local one before anything is released, so the member is already
    // empty if a listener's destruction leads back into the dispatcher.
    pending.swap(_toAddedListeners);
    for (auto listener : pending) {
        listener->setRegistered(false);
        listener->setAssociatedNode(nullptr);
        releaseListener(listener);
    }
    for (auto& entry : _listenerMap)
        delete entry.second;
    _listenerMap.clear();
    for (auto& entry : _nodeListenersMap)
        delete entry.second;
    _nodeListenersMap.clear();
}

// Walks the tree in drawing order and collects the nodes that have listeners; the root call then
// turns the collected order into ranks. A parent ranks above its children of negative local Z and
// below the others. For example, nodes met in the order A, B, C with global Z 0, 1, 0 give the
// buckets 0: A, C and 1: B, hence the ranks A 1, C 2, B 3, and events reach B first, then C, then
// A.
void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    auto& children = node->getChildren();
    const size_t childrenCount = static_cast<size_t>(children.size());
    // Shared by both loops: the first stops at the first child that is not negative, and the
    // second goes on from there. This counts on the children already being in ascending local Z
    // order, since a negative child after that point would be ranked above its parent.
    size_t i = 0;

    if (childrenCount > 0) {
        // Children drawn before the node: those with a negative local Z order.
        for (; i < childrenCount; ++i) {
            Node* child = children.at(static_cast<long>(i));
            if (child && child->getLocalZOrder() < 0)
                visitTarget(child, false);
            else
                break;
        }

        if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
            _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);

        for (; i < childrenCount; ++i) {
            Node* child = children.at(static_cast<long>(i));
            if (child)
                visitTarget(child, false);
        }
    } else {
        if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
            _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    if (isRootNode) {
        // Buckets in ascending global Z order; within one, the order of the walk.
        std::vector<std::pair<float, std::vector<Node*>*>> buckets;
        // The buckets are referred to by address, which holds because the map is not changed again
        // until it is cleared below.
        buckets.reserve(_globalZOrderNodeMap.size());
        for (auto& entry : _globalZOrderNodeMap)
            buckets.emplace_back(entry.first, &entry.second);

        // A NaN order (never equal to itself) sorts after every number.
        std::sort(buckets.begin(), buckets.end(), [](const std::pair<float, std::vector<Node*>*>& a, const std::pair<float, std::vector<Node*>*>& b) {
            // Two NaN keys must compare as equivalent, so a NaN on the left is never less than
            // anything. With a bare < a NaN would be equivalent to every number, which breaks the
            // strict weak ordering std::sort requires.
            if (std::isnan(a.first))
                return false;
            if (std::isnan(b.first))
                return true;
            return a.first < b.first;
        });

        for (auto& bucket : buckets) {
            // The index is incremented before it is stored, so ranks start at 1 and 0 stays free
            // for nodes that the walk did not reach.
            for (auto n : *bucket.second)
                _nodePriorityMap[n] = ++_nodePriorityIndex;
        }

        // Only the root call clears the buckets, because the recursive calls all add to the same
        // map. It must be empty before the next walk, or nodes would be collected twice.
        _globalZOrderNodeMap.clear();
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (auto listener : *found->second)
            listener->setPaused(true);
    }

    // Listeners added during a delivery have no entry in _nodeListenersMap yet, so they are
    // matched by the node they carry.
    for (auto listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(true);
    }

    if (recursive) {
        for (auto child : target->getChildren())
            pauseEventListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (auto listener : *found->second)
            listener->setPaused(false);
    }

    for (auto listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(false);
    }

    // Resuming also queues the node and its descendants for re-sorting, so the next delivery uses
    // their current place in the drawing order. In a recursive resume the same nodes are queued
    // again at each level, which changes nothing.
    setDirtyForNode(target);

    if (recursive) {
        for (auto child : target->getChildren())
            resumeEventListenersForTarget(child, true);
    }
}

// Removes what is filed for the node as well as what is still waiting, and works inside a delivery
// too, where removeEventListener only unregisters the filed listeners.
void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    // Both containers are keyed by the node's address. Leaving it there would let a later node
    // created at the same address inherit the old rank or dirty mark.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // Removal edits the node's entry (and may delete it): walk a copy.
        std::vector<EventListener*> listenersCopy = *found->second;
        for (auto listener : listenersCopy)
            removeEventListener(listener);
    }

    // Listeners still waiting to be filed.
    for (auto iter = _toAddedListeners.begin(); iter != _toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            // Erased before the release, so that the list never holds a pointer to a listener that
            // may just have been destroyed.
            iter = _toAddedListeners.erase(iter);
            releaseListener(listener);
        } else {
            ++iter;
        }
    }

    if (recursive) {
        for (auto child : target->getChildren())
            removeEventListenersForTarget(child, true);
    }
}

// Creates the node's list with its first listener. An entry in _nodeListenersMap thus means that
// the node has at least one listener, and visitTarget and setDirtyForNode use its mere presence as
// that test.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    std::vector<EventListener*>* listeners = nullptr;
    auto found = _nodeListenersMap.find(node);
    if (found != _nodeListenersMap.end()) {
        listeners = found->second;
    } else {
        listeners = new std::vector<EventListener*>();
        _nodeListenersMap.emplace(node, listeners);
    }
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;

    std::vector<EventListener*>* listeners = found->second;
    auto iter = std::find(listeners->begin(), listeners->end(), listener);
    if (iter != listeners->end())
        listeners->erase(iter);

    // Dropping the empty list keeps the rule that a node with an entry has listeners. The caller's
    // reference to that list dies here, which is why removeEventListenersForTarget walks a copy.
    if (listeners->empty()) {
        _nodeListenersMap.erase(found);
        delete listeners;
    }
}

// Files the listener at once when nothing is being delivered and queues it otherwise, because
// growing a list could move the storage a delivery is reading. A listener added by a callback
// therefore does not hear the event that is under way.
void EventDispatcher::addEventListener(EventListener* listener)
{
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);

    // Taken on both paths, so a waiting listener is held just like a filed one.
    // forceAddEventListener takes no reference of its own, and filing the queue later must not add
    // a second one.
    listener->retain();
}

// Files a listener whatever _inDispatch says. updateListeners relies on this: it files the waiting
// listeners while the outermost guard still counts 1, when addEventListener would only queue them
// again.
void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const EventListener::ListenerID listenerID = listener->getListenerID();

    EventListenerVector* listeners = nullptr;
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    } else {
        listeners = found->second;
    }

    listeners->push_back(listener);

    // Priority 0 promises a node: addEventListenerWithSceneGraphPriority sets both together and
    // refuses null, so the node is used below without a test.
    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);

        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);

        // Resumes every listener of the node, not only the new one, so adding a listener to a
        // running node also ends an earlier pause of its other listeners. On a node that is not
        // running the listener keeps the paused state it came with.
        if (node->isRunning())
            resumeEventListenersForTarget(node);
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // Without a node the listener would have no place in the drawing order.
    if (listener == nullptr || node == nullptr)
        return;
    if (!listener->checkAvailable())
        return;

    // These fields must be set before the listener is handed on: the priority selects its list,
    // the node gives it a rank, and a listener that is not registered is skipped by deliveries and
    // swept out afterwards.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);

    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Priority 0 would file the listener among the scene-graph listeners without a node.
    if (listener == nullptr || fixedPriority == 0)
        return;
    if (!listener->checkAvailable())
        return;

    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // There is no node whose resuming could wake this listener, so it is made active here.
    listener->setPaused(false);

    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the listener after the negative and the scene-graph listeners, so any of
    // those can stop the event before it arrives. The listener is returned even when it was not
    // available and so was not registered.
    if (listener && listener->checkAvailable())
        addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Searches every id, the scene-graph list before the fixed one, and then the waiting listeners. A
// null or unknown pointer changes nothing. Outside a delivery the listener is released before this
// returns and may be gone; inside one it stays in its list, unregistered, until updateListeners
// sweeps it out.
void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener == nullptr)
        return;

    bool isFound = false;

    // Only pointers are compared until the listener is found: a caller may
    // pass one that is no longer registered.
    auto removeListenerInVector = [&](std::vector<EventListener*>* listeners) {
        if (listeners == nullptr)
            return;

        for (auto iter = listeners->begin(); iter != listeners->end(); ++iter) {
            EventListener* l = *iter;
            if (l == listener) {
                l->setRegistered(false);
                if (l->getAssociatedNode() != nullptr) {
                    // The node is the key of the lookup, so the link has to be undone before the
                    // listener forgets its node.
                    dissociateNodeAndEventListener(l->getAssociatedNode(), l);
                    l->setAssociatedNode(nullptr);
                }

                // A delivery walks these lists by index, and erasing would shift the following
                // listeners down so that one is passed over. The listener being removed may also
                // be the one whose callback is running, which the kept reference keeps alive.
                if (_inDispatch == 0) {
                    listeners->erase(iter);
                    releaseListener(l);
                }

                isFound = true;
                break;
            }
        }
    };

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        // The entry's key is the listener's id; the listener itself may be
        // gone once released.
        const EventListener::ListenerID listenerID = iter->first;
        EventListenerVector* listeners = iter->second;

        removeListenerInVector(listeners->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            // The fixed list also carries a count of its negative entries, which only a sort
            // recomputes. With priorities -3, -1, 4 the count is 2; once -3 is gone it has to
            // become 1, or 4 would run ahead of the scene-graph listeners. Marking the id dirty
            // brings about that sort.
            removeListenerInVector(listeners->getFixedPriorityListeners());
            if (isFound)
                setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        }

        // The dirty mark set just above goes together with the entry, so no mark is left for an id
        // without lists. During a delivery the lists have not shrunk and the entry stays.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(listenerID);
            iter = _listenerMap.erase(iter);
            delete listeners;
        } else {
            ++iter;
        }

        if (isFound)
            break;
    }

    if (!isFound) {
        // Reached when the listener was added and removed within one delivery. It was never filed,
        // so it can be erased at once even though a delivery is running.
        for (auto iter = _toAddedListeners.begin(); iter != _toAddedListeners.end(); ++iter) {
            if (*iter == listener) {
                listener->setRegistered(false);
                _toAddedListeners.erase(iter);
                releaseListener(listener);
                break;
            }
        }
    }
}

// Looks only in the fixed lists, so a listener tied to a node is left as it is. The new priority
// takes effect with the sort before the next delivery of its id, and setting the same value again
// causes no sort.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (listener == nullptr)
        return;

    for (auto& entry : _listenerMap) {
        auto fixedPriorityListeners = entry.second->getFixedPriorityListeners();
        if (fixedPriorityListeners == nullptr)
            continue;

        auto found = std::find(fixedPriorityListeners->begin(), fixedPriorityListeners->end(), listener);
        if (found != fixedPriorityListeners->end()) {
            if (listener->getFixedPriority() != fixedPriority) {
                listener->setFixedPriority(fixedPriority);
                setDirty(entry.first, DirtyFlag::FIXED_PRIORITY);
            }
            return;
        }
    }
}

// Calls onEvent for each eligible listener in the three phases and stops as soon as it returns
// true. The index i is carried from the first phase to the last: sorted priorities -5, -1, 2, 7
// have a negative count of 2, so indices 0 and 1 run before the scene-graph listeners and 2 and 3
// after them. The negative count must be current, which is why the id is sorted beforehand.
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent)
{
    bool shouldStopPropagation = false;
    auto fixedPriorityListeners = listeners->getFixedPriorityListeners();
    auto sceneGraphPriorityListeners = listeners->getSceneGraphPriorityListeners();

    // Tested right before each call and not once up front, because an earlier callback in the same
    // delivery may have disabled, paused or removed the listener.
    auto eligible = [](EventListener* l) { return l->isEnabled() && !l->isPaused() && l->isRegistered(); };

    // Lists do not shrink during a delivery (removals only unregister), but a
    // nested delivery of the same id may re-sort them: indices stay in range.
    size_t i = 0;

    // Negative fixed priorities.
    if (fixedPriorityListeners && !fixedPriorityListeners->empty()) {
        for (; static_cast<std::ptrdiff_t>(i) < listeners->getNegativeCount() && i < fixedPriorityListeners->size();
             ++i) {
            EventListener* l = (*fixedPriorityListeners)[i];
            if (eligible(l) && onEvent(l)) {
                shouldStopPropagation = true;
                break;
            }
        }
    }

    // Scene-graph listeners, top-most node first.
    if (sceneGraphPriorityListeners && !shouldStopPropagation) {
        const size_t count = sceneGraphPriorityListeners->size();
        for (size_t k = 0; k < count && k < sceneGraphPriorityListeners->size(); ++k) {
            EventListener* l = (*sceneGraphPriorityListeners)[k];
            if (eligible(l) && onEvent(l)) {
                shouldStopPropagation = true;
                break;
            }
        }
    }

    // Remaining fixed priorities.
    if (fixedPriorityListeners && !shouldStopPropagation) {
        const size_t count = fixedPriorityListeners->size();
        for (; i < count && i < fixedPriorityListeners->size(); ++i) {
            EventListener* l = (*fixedPriorityListeners)[i];
            if (eligible(l) && onEvent(l))
                break;
        }
    }
}

// Does nothing while the dispatcher is disabled, which is how the constructor leaves it. Otherwise
// it brings the order up to date, calls the listeners and cleans up. May be called again from
// within a callback.
void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled)
        return;

    // Comes before the sort, since it turns moved nodes into dirty marks on ids, and those marks
    // are what sortEventListeners looks at.
    updateDirtyFlagForSceneGraph();

    // Lives until the function returns, so the cleanup at the end still sees the count: 1 for the
    // outermost delivery and more for a nested one.
    DispatchGuard guard(_inDispatch);
    // The event names a listener's node only while that listener runs: once
    // the delivery is over it names what it did before, so a script that
    // keeps the event cannot reach the node later, when it may be gone.
    Node* const previousTarget = event->getCurrentTarget();

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        event->setCurrentTarget(previousTarget);
        return;
    }

    const EventListener::ListenerID listenerID = listenerIDOf(event);

    sortEventListeners(listenerID);

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        auto onEvent = [event](EventListener* listener) -> bool {
            // Null for a listener with a fixed priority, which has no node.
            event->setCurrentTarget(listener->getAssociatedNode());
            // Touch listeners have no generic callback; a custom event named
            // after a touch id reaches them and passes by.
            if (listener->_onEvent)
                listener->_onEvent(event);
            return event->isStopped();
        };
        dispatchEventToListeners(found->second, onEvent);
    }
    event->setCurrentTarget(previousTarget);

    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on the stack and is gone when this returns, so listeners must not keep a
    // pointer to it. The user data is passed through as it is.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Offers each touch to the one-by-one listeners first, then gives the touches that are left to the
// all-at-once listeners in a single call. A listener that accepts a touch at BEGAN claims it, and
// only listeners holding the claim hear its later moves and its end.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    // These pointers stay good through all callbacks, because lists are deleted only outside a
    // delivery or in the cleanup of the outermost one.
    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr)
        return;

    // Swallowed touches need to be taken out only when there are all-at-once listeners to hide
    // them from.
    const bool isNeedsMutableSet = (oneByOneListeners != nullptr && allAtOnceListeners != nullptr);

    // Copies: callbacks may change the event's own list.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    // Index in mutableTouches of the touch being offered. With touches A, B, C and B swallowed: A
    // moves it to 1, B is erased at index 1 and it stays there, and C now sits at index 1. The
    // all-at-once listeners then get A and C.
    size_t mutablePosition = 0;

    // One-by-one listeners, one touch at a time.
    if (oneByOneListeners) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;

            // Returning true ends the delivery of this touch only; the next touch starts again
            // from the first listener. A stopped event is the exception, as the code after the
            // delivery tests for it and leaves altogether.
            auto onTouchEvent = [&](EventListener* l) -> bool {
                auto listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered())
                    return false;

                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                const EventTouch::EventCode eventCode = event->getEventCode();

                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        // The callback's answer is the claim. If the listener removed itself
                        // meanwhile, the claim is not recorded and cannot swallow the touch
                        // either.
                        isClaimed = listener->onTouchBegan(touch, event);
                        if (isClaimed && listener->isRegistered())
                            listener->_claimedTouches.push_back(touch);
                    }
                } else if (!listener->_claimedTouches.empty()) {
                    // This reference stays valid across the callbacks even if one of them removes
                    // the listener, because a removal during a delivery does not release it.
                    auto& claimed = listener->_claimedTouches;
                    if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                        isClaimed = true;
                        switch (eventCode) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved)
                                listener->onTouchMoved(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                        case EventTouch::EventCode::CANCELLED: {
                            if (eventCode == EventTouch::EventCode::ENDED) {
                                if (listener->onTouchEnded)
                                    listener->onTouchEnded(touch, event);
                            } else {
                                if (listener->onTouchCancelled)
                                    listener->onTouchCancelled(touch, event);
                            }
                            // Looked up again: the callback may have changed the list.
                            if (listener->isRegistered()) {
                                auto iter = std::find(claimed.begin(), claimed.end(), touch);
                                if (iter != claimed.end())
                                    claimed.erase(iter);
                            }
                            break;
                        }
                        default:
                            break;
                        }
                    }
                }

                if (event->isStopped())
                    return true;

                // Swallowing takes both a claim and the listener's _needSwallow. Returning true
                // right after the erase ensures that a touch is erased at most once, which keeps
                // mutablePosition in step.
                if (isClaimed && listener->isRegistered() && listener->_needSwallow) {
                    if (isNeedsMutableSet) {
                        mutableTouches.erase(mutableTouches.begin() + mutablePosition);
                        isSwallowed = true;
                    }
                    return true;
                }

                return false;
            };

            dispatchEventToListeners(oneByOneListeners, onTouchEvent);
            // A stopped event also withholds the remaining touches and skips the all-at-once
            // listeners, but the cleanup and the forgetting of ended touches still have to happen
            // on this way out.
            if (event->isStopped()) {
                updateListeners(event);
                forgetEndedTouches(event, originalTouches);
                return;
            }

            if (!isSwallowed)
                ++mutablePosition;
        }
    }

    // All-at-once listeners get the touches no one swallowed.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        // Skipped when every touch was swallowed. All listeners here receive the same remaining
        // list, and a claim plays no part: a listener hears moves and ends whether or not it heard
        // the beginning.
        auto onTouchesEvent = [&](EventListener* l) -> bool {
            auto listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;

            event->setCurrentTarget(listener->getAssociatedNode());

            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan)
                    listener->onTouchesBegan(mutableTouches, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved)
                    listener->onTouchesMoved(mutableTouches, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded)
                    listener->onTouchesEnded(mutableTouches, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled)
                    listener->onTouchesCancelled(mutableTouches, event);
                break;
            default:
                break;
            }

            return event->isStopped();
        };

        dispatchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            updateListeners(event);
            forgetEndedTouches(event, originalTouches);
            return;
        }
    }

    updateListeners(event);
    forgetEndedTouches(event, originalTouches);
}

// Acts on ENDED and CANCELLED only. Touches are compared by address and never read, so it does not
// matter here whether they are still alive.
void EventDispatcher::forgetEndedTouches(EventTouch* event, const std::vector<Touch*>& touches)
{
    const EventTouch::EventCode code = event->getEventCode();
    if (code != EventTouch::EventCode::ENDED && code != EventTouch::EventCode::CANCELLED)
        return;
    // Looked up afresh, because updateListeners has run by now and may have deleted the lists that
    // dispatchTouchEvent was holding.
    EventListenerVector* listeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    if (listeners == nullptr)
        return;

    // An ended touch is claimed by no one, also not by listeners that did not
    // hear its end (disabled, paused, behind a stopped delivery): the platform
    // frees it, and a later touch may be born at its address.
    auto forget = [&touches](std::vector<EventListener*>* vector) {
        if (vector == nullptr)
            return;
        for (EventListener* l : *vector) {
            auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->_claimedTouches;
            for (Touch* touch : touches) {
                auto iter = std::find(claimed.begin(), claimed.end(), touch);
                if (iter != claimed.end())
                    claimed.erase(iter);
            }
        }
    };
    forget(listeners->getSceneGraphPriorityListeners());
    forget(listeners->getFixedPriorityListeners());
}

void EventDispatcher::updateListeners(Event* event)
{
    // A nested delivery leaves the cleanup to the outermost one.
    if (_inDispatch > 1)
        return;

    // Sweeps the lists of one id. Listeners of another id that a callback removed stay filed until
    // their own id is swept; until then the isRegistered test keeps them from being called.
    auto onUpdateListeners = [this](const EventListener::ListenerID& listenerID) {
        auto found = _listenerMap.find(listenerID);
        if (found == _listenerMap.end())
            return;

        EventListenerVector* listeners = found->second;
        auto fixedPriorityListeners = listeners->getFixedPriorityListeners();
        auto sceneGraphPriorityListeners = listeners->getSceneGraphPriorityListeners();

        // Here the reference is dropped that removeEventListener kept during the delivery. The
        // iterator is moved on by the erase before the release, which may destroy the listener.
        auto eraseUnregistered = [this](std::vector<EventListener*>* vector) {
            for (auto iter = vector->begin(); iter != vector->end();) {
                EventListener* l = *iter;
                if (!l->isRegistered()) {
                    iter = vector->erase(iter);
                    releaseListener(l);
                } else {
                    ++iter;
                }
            }
        };

        if (sceneGraphPriorityListeners)
            eraseUnregistered(sceneGraphPriorityListeners);
        if (fixedPriorityListeners)
            eraseUnregistered(fixedPriorityListeners);

        if (sceneGraphPriorityListeners && sceneGraphPriorityListeners->empty())
            listeners->clearSceneGraphListeners();
        if (fixedPriorityListeners && fixedPriorityListeners->empty())
            listeners->clearFixedListeners();
    };

    if (event->getType() == Event::Type::TOUCH) {
        // A touch delivery runs through both touch ids, so both are swept.
        onUpdateListeners(EventListenerTouchOneByOne::LISTENER_ID);
        onUpdateListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        onUpdateListeners(listenerIDOf(event));
    }

    // Covers all ids, not just the one delivered, and drops each entry left without listeners
    // together with its dirty mark. This comes before the waiting listeners are filed, which may
    // create entries anew.
    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        if (iter->second->empty()) {
            _priorityDirtyFlagMap.erase(iter->first);
            delete iter->second;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }
    }

    if (!_toAddedListeners.empty()) {
        std::vector<EventListener*> pending;
        // Swapping empties the member before any listener is filed: forceAddEventListener can
        // reach resumeEventListenersForTarget, which walks _toAddedListeners itself.
        pending.swap(_toAddedListeners);
        for (auto listener : pending)
            forceAddEventListener(listener);
        // Keep the reserved room for the next delivery.
        pending.clear();
        _toAddedListeners.swap(pending);
    }
}

// Passes the mark from nodes to ids: one moved node marks the id of each listener it has, so a
// node with a touch and a keyboard listener causes two sorts, each at the next delivery of its id.
// Nodes whose listeners have gone meanwhile are ignored.
void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    if (_dirtyNodes.empty())
        return;

    for (auto node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found != _nodeListenersMap.end()) {
            for (auto listener : *found->second)
                setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }

    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE)
        return;

    // The two priorities are separate bits, so one mark can ask for both sorts. The stored mark is
    // cleared before sorting and is set again below only if the scene-graph part cannot be done.
    const int dirtyFlag = static_cast<int>(found->second);
    found->second = DirtyFlag::NONE;

    if (dirtyFlag & static_cast<int>(DirtyFlag::FIXED_PRIORITY))
        sortEventListenersOfFixedPriority(listenerID);

    if (dirtyFlag & static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        // Without a running scene there is no tree to rank nodes by, so only the scene-graph mark
        // is put back. The fixed part was handled above and is not repeated.
        Node* rootNode = runningSceneRoot();
        if (rootNode)
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        else
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY; // retried at the next delivery
    }
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    auto sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr)
        return;

    // Ranks are rebuilt from nothing for each id sorted, so no rank from an earlier tree survives.
    // A node absent from the map gets 0 when the comparison below looks it up.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();

    visitTarget(rootNode, true);

    // Higher rank first; nodes outside the tree count as 0 and come last.
    std::sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
              [this](const EventListener* l1, const EventListener* l2) {
                  return _nodePriorityMap[l1->getAssociatedNode()] > _nodePriorityMap[l2->getAssociatedNode()];
              });
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr)
        return;
    auto fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners == nullptr)
        return;

    // Ascending, so that the lowest number is called first and the negative ones form a block at
    // the front. Listeners of equal priority come in no particular order, as std::sort is not
    // stable.
    std::sort(fixedListeners->begin(), fixedListeners->end(), [](const EventListener* l1, const EventListener* l2) {
        return l1->getFixedPriority() < l2->getFixedPriority();
    });

    // Counts the leading negatives. Since the list is sorted, the first priority that is not
    // negative ends the count: -5, -1, 2 gives 2.
    std::ptrdiff_t index = 0;
    for (auto listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0)
            break;
        ++index;
    }
    listeners->setNegativeCount(index);
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
        return found->second;
    return nullptr;
}

// Removes the filed listeners of one id and those still waiting under it. Inside a delivery the
// filed ones are only unregistered, and both the lists and the map entry remain for
// updateListeners to clear.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& id)
{
    // A copy: the caller's string may belong to a listener released below.
    const EventListener::ListenerID listenerID = id;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        EventListenerVector* listeners = found->second;

        auto removeAllListenersInVector = [this](std::vector<EventListener*>* vector) {
            if (vector == nullptr)
                return;
            for (auto iter = vector->begin(); iter != vector->end();) {
                EventListener* l = *iter;
                l->setRegistered(false);
                if (l->getAssociatedNode() != nullptr) {
                    dissociateNodeAndEventListener(l->getAssociatedNode(), l);
                    l->setAssociatedNode(nullptr);
                }

                // As in removeEventListener, a running delivery may be walking this very list, so
                // erasing and releasing wait until it is over.
                if (_inDispatch == 0) {
                    iter = vector->erase(iter);
                    releaseListener(l);
                } else {
                    ++iter;
                }
            }
        };

        removeAllListenersInVector(listeners->getSceneGraphPriorityListeners());
        removeAllListenersInVector(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        if (_inDispatch == 0) {
            _listenerMap.erase(listenerID);
            delete listeners;
        }
    }

    // Waiting listeners are in none of the lists being walked, so they are dropped at once, even
    // during a delivery.
    for (auto iter = _toAddedListeners.begin(); iter != _toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            iter = _toAddedListeners.erase(iter);
            releaseListener(listener);
        } else {
            ++iter;
        }
    }
}

// Works for types that stand for exactly one id. Custom listeners have one id per event name and
// are removed by removeCustomEventListeners instead; a type without a case here changes nothing.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners()
{
    bool cleanMap = true;
    // The ids are copied out first, because removing listeners erases entries of the map that is
    // being walked.
    std::vector<EventListener::ListenerID> types;
    types.reserve(_listenerMap.size());

    for (const auto& entry : _listenerMap) {
        // An engine id that is present is left out of the list and also blocks the wholesale
        // clearing below, which would otherwise delete its lists.
        if (_internalCustomListenerIDs.find(entry.first) != _internalCustomListenerIDs.end())
            cleanMap = false;
        else
            types.push_back(entry.first);
    }

    for (const auto& type : types)
        removeEventListenersForListenerID(type);

    // Every entry left is deleted with the map (none is, outside a delivery).
    if (_inDispatch == 0 && cleanMap) {
        for (auto& entry : _listenerMap)
            delete entry.second;
        _listenerMap.clear();
    }
}

void EventDispatcher::setDirtyForNode(Node* node)
{
    // Only nodes with listeners need re-sorting.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
        _dirtyNodes.insert(node);

    // Goes through the whole subtree, with or without listeners on the way, because moving a node
    // shifts the place of everything drawn beneath it.
    for (auto child : node->getChildren())
        setDirtyForNode(child);
}

// Marks are merged and not replaced, so a request to sort the scene-graph list survives a later
// one for the fixed list and the other way round.
void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end())
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    else
        found->second = static_cast<DirtyFlag>(static_cast<int>(found->second) | static_cast<int>(flag));
}

// Gives back the reference taken by addEventListener, so it must run exactly once per
// registration. The listener may be destroyed here and the caller's pointer is not reset, so
// callers take it out of the dispatcher's lists first and do not touch it afterwards.
void EventDispatcher::releaseListener(EventListener* listener)
{
    KT_SAFE_RELEASE(listener);
}

} // namespace kite
