#pragma once
// The base of the listener classes registered with an event dispatcher.

#include "kite/base/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kite {

class Event;
class Node;

// Holds the callbacks for one kind of event, plus the bookkeeping the
// dispatcher keeps on it. Created unregistered and paused; the dispatcher
// retains it, files it under its listener id and unpauses it when it may
// receive events.
class EventListener : public Ref
{
public:
    enum class Type : int32_t
    {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    typedef std::string ListenerID;

    ~EventListener() override;

    // Whether the listener has the callbacks it needs to be registered. The
    // base version tests the generic callback; subclasses may call it.
    virtual bool checkAvailable() = 0;

    // A new autoreleased, unregistered listener of the same class with
    // copies of the callbacks, or null.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered and in its place but receives nothing.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    friend class EventDispatcher;

    EventListener();

    // Stores the kind, id and generic callback; leaves the listener
    // unregistered, paused and enabled.
    bool init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }

    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }

    // 0 marks a listener ordered by the scene graph.
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    int getFixedPriority() const { return _fixedPriority; }

    // Not retained.
    void setAssociatedNode(Node* node) { _node = node; }
    Node* getAssociatedNode() const { return _node; }

    // Routes an event to the typed callbacks; empty for the touch listeners,
    // whose callbacks the dispatcher calls itself.
    std::function<void(Event*)> _onEvent;

    Type _type;
    ListenerID _listenerID;
    bool _isRegistered;
    int _fixedPriority;
    Node* _node;
    bool _paused;
    bool _isEnabled;
};

} // namespace kite
