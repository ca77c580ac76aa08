/*
 * Turns one named custom event into typed contact callbacks. The handler registered by init passes
 * the event to onEvent, which casts it to a contact, asks the virtual hitTest whether the pair of
 * shapes concerns this listener, and runs the callback of the current stage. The answers of the
 * begin and pre-solve stages go back through the contact's _result. The derived kinds differ in
 * the filter they store and in their hitTest; each create runs through finish, and each clone
 * builds a fresh listener before copying the callbacks.
 */
#include "kite/physics/EventListenerPhysicsContact.h"

#include "kite/physics/PhysicsBody.h"
#include "kite/physics/shapes/PhysicsShape.h"

#include <new>

namespace kite {

EventListenerPhysicsContact::EventListenerPhysicsContact() = default;

EventListenerPhysicsContact::~EventListenerPhysicsContact() = default;

EventListenerPhysicsContact* EventListenerPhysicsContact::create()
{
    return finish(new (std::nothrow) EventListenerPhysicsContact());
}

bool EventListenerPhysicsContact::init()
{
    // The lambda holds a bare this, so it must not outlive the listener. It is also why clone goes
    // through create: the copy gets a handler bound to itself, not to its source.
    return EventListenerCustom::init(PHYSICSCONTACT_EVENT_NAME, [this](EventCustom* event) { onEvent(event); });
}

void EventListenerPhysicsContact::onEvent(EventCustom* event)
{
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (!contact)
        return;
    // Asked once for every stage, even when no callback is set. The derived versions for bodies
    // and groups dereference both shapes, so the contact has to carry two valid ones.
    const bool hit = hitTest(contact->getShapeA(), contact->getShapeB());
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN: {
        // Stays true when no callback is set or hitTest turns the pair down, so a contact is
        // refused here only by a callback that returns false.
        bool verdict = true;
        if (onBeginCallback && hit) {
            // Generated only once a callback is certain to run, and ahead of it, so that the
            // callback can read the data.
            contact->generateContactData();
            verdict = onBeginCallback(*contact);
        }
        contact->_result = verdict;
        break;
    }
    case PhysicsContact::EventCode::PRESOLVE: {
        bool verdict = true;
        if (onPreSolveCallback && hit) {
            // Lives on the stack for this one call: the callback gets a reference and must not
            // keep it.
            PhysicsContactPreSolve solve(contact->_arbiter);
            contact->generateContactData();
            verdict = onPreSolveCallback(*contact, solve);
        }
        contact->_result = verdict;
        break;
    }
    case PhysicsContact::EventCode::POSTSOLVE:
        if (onPostSolveCallback && hit) {
            // Const, and the callback returns nothing: _result is left untouched from this stage
            // on.
            const PhysicsContactPostSolve solve(contact->_arbiter);
            onPostSolveCallback(*contact, solve);
        }
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onSeparateCallback && hit)
            onSeparateCallback(*contact);
        break;
    default:
        break;
    }
}

bool EventListenerPhysicsContact::hitTest(PhysicsShape* /*shapeA*/, PhysicsShape* /*shapeB*/)
{
    return true;
}

bool EventListenerPhysicsContact::checkAvailable()
{
    // One callback of the four is enough.
    return onBeginCallback || onPreSolveCallback || onPostSolveCallback || onSeparateCallback;
}

void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact& other) const
{
    // Copies the function objects: replacing a callback on one listener later does not change the
    // other, though whatever they captured by pointer is shared.
    other.onBeginCallback = onBeginCallback;
    other.onPreSolveCallback = onPreSolveCallback;
    other.onPostSolveCallback = onPostSolveCallback;
    other.onSeparateCallback = onSeparateCallback;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone()
{
    EventListenerPhysicsContact* listener = create();
    if (listener)
        copyCallbacksTo(*listener);
    return listener;
}

// ---- with bodies ------------------------------------------------------------------------

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB)
{
    auto* listener = finish(new (std::nothrow) EventListenerPhysicsContactWithBodies());
    if (listener) {
        // Stored without a retain and only ever compared here, so the listener does not keep the
        // bodies alive.
        listener->_bodyA = bodyA;
        listener->_bodyB = bodyB;
    }
    return listener;
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // The contact may report its shapes in either order, so both are tried: a listener for P and Q
    // also passes a contact that names Q first.
    return (a == _bodyA && b == _bodyB) || (a == _bodyB && b == _bodyA);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone()
{
    auto* listener = create(_bodyA, _bodyB);
    if (listener)
        copyCallbacksTo(*listener);
    return listener;
}

// ---- with shapes ------------------------------------------------------------------------

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB)
{
    auto* listener = finish(new (std::nothrow) EventListenerPhysicsContactWithShapes());
    if (listener) {
        listener->_shapeA = shapeA;
        listener->_shapeB = shapeB;
    }
    return listener;
}

bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // Compares the shapes themselves, so another shape of the same body does not pass.
    return (shapeA == _shapeA && shapeB == _shapeB) || (shapeA == _shapeB && shapeB == _shapeA);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone()
{
    auto* listener = create(_shapeA, _shapeB);
    if (listener)
        copyCallbacksTo(*listener);
    return listener;
}

// ---- with group -------------------------------------------------------------------------

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group)
{
    auto* listener = finish(new (std::nothrow) EventListenerPhysicsContactWithGroup());
    if (listener)
        listener->_group = group;
    return listener;
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB)
{
    // One member is enough: with _group 3, a contact between groups 3 and 5 passes, one between 4
    // and 5 does not.
    return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone()
{
    auto* listener = create(_group);
    if (listener)
        copyCallbacksTo(*listener);
    return listener;
}

} // namespace kite
