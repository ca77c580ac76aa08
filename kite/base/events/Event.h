#pragma once
// The base of every event handed to an event dispatcher.

#include "kite/base/Ref.h"

#include <cstdint>

namespace kite {

class Node;

// One occurrence carried from its producer to the listeners of a dispatcher.
// Events are short-lived, usually built on the stack and dispatched at once;
// nothing retains them.
class Event : public Ref
{
public:
    enum class Type : int32_t
    {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Once stopped, the dispatcher hands the event to no further listener.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called (null for fixed-priority
    // listeners); after the dispatch, what it was before (null for an event
    // dispatched once).
    Node* getCurrentTarget() { return _currentTarget; }

protected:
    friend class EventDispatcher;

    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped;
    Node* _currentTarget;
};

} // namespace kite
