#pragma once
// kite::EventListenerPhysicsContact: listens to the physics contact events
// of the worlds whose scene dispatcher it is registered with and calls one
// callback a stage of the touch for the contacts its hitTest passes. The
// answers of the begin and pre-solve callbacks decide whether the pair
// collides. The kinds below pass only a pair of bodies, a pair of shapes or
// shapes of one group.

#include "kite/base/events/EventListenerCustom.h"
#include "kite/physics/PhysicsContact.h"

#include <functional>

namespace kite {

class PhysicsBody;
class PhysicsShape;

class EventListenerPhysicsContact : public EventListenerCustom
{
public:
    static EventListenerPhysicsContact* create();

    ~EventListenerPhysicsContact() override;

    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onBeginCallback;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onPreSolveCallback;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onPostSolveCallback;
    std::function<void(PhysicsContact& contact)> onSeparateCallback;

protected:
    EventListenerPhysicsContact();
    bool init();
    void onEvent(EventCustom* event);
    // The callbacks of this listener on the other (a clone).
    void copyCallbacksTo(EventListenerPhysicsContact& other) const;

    // Autoreleases a listener whose init succeeded; deletes it otherwise.
    template <typename Kind>
    static Kind* finish(Kind* listener)
    {
        if (listener && listener->init()) {
            listener->autorelease();
            return listener;
        }
        delete listener;
        return nullptr;
    }
};

class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact
{
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    PhysicsBody* _bodyA = nullptr;
    PhysicsBody* _bodyB = nullptr;
};

class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact
{
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
};

class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact
{
public:
    static EventListenerPhysicsContactWithGroup* create(int group);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    int _group = 0;
};

} // namespace kite
