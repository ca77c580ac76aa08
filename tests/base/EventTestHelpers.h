#pragma once
// Access to the dispatcher's and listeners' bookkeeping for the event tests.

#include "kite/2d/EventDispatcher.h"
#include "kite/base/events/EventListener.h"
#include "kite/base/events/EventListenerTouchOneByOne.h"

#include <string>
#include <vector>

namespace kite {
namespace test {

// Reads the listener fields only the dispatcher writes.
struct ListenerPeer : EventListener
{
    static bool isPaused(EventListener* l) { return l->*(&ListenerPeer::_paused); }
    static bool isRegistered(EventListener* l) { return l->*(&ListenerPeer::_isRegistered); }
    static int fixedPriority(EventListener* l) { return l->*(&ListenerPeer::_fixedPriority); }
    static Node* node(EventListener* l) { return l->*(&ListenerPeer::_node); }
    static Type type(EventListener* l) { return l->*(&ListenerPeer::_type); }
    static const std::string& listenerID(EventListener* l) { return l->*(&ListenerPeer::_listenerID); }
    static void route(EventListener* l, Event* e) { (l->*(&ListenerPeer::_onEvent))(e); }
};

struct OneByOnePeer : EventListenerTouchOneByOne
{
    static const std::vector<Touch*>& claimed(EventListenerTouchOneByOne* l)
    {
        return l->*(&OneByOnePeer::_claimedTouches);
    }
};

// A dispatcher whose scene-graph order can be computed against any root
// (deliveries sort against the running scene only) and whose flags can be read.
class TestDispatcher : public EventDispatcher
{
public:
    using EventDispatcher::sortEventListenersOfSceneGraphPriority;

    // -1 when the id has no flag.
    int dirtyFlag(const std::string& id) const
    {
        auto found = _priorityDirtyFlagMap.find(id);
        return found == _priorityDirtyFlagMap.end() ? -1 : static_cast<int>(found->second);
    }
    bool hasEntry(const std::string& id) const { return _listenerMap.count(id) != 0; }
    size_t pendingCount() const { return _toAddedListeners.size(); }
    bool hasNodeEntry(Node* node) const { return _nodeListenersMap.count(node) != 0; }
};

} // namespace test
} // namespace kite
