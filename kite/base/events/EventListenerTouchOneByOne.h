#pragma once
// Touch listener that gets the touches one at a time and may claim and swallow them.

#include "kite/base/events/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace kite {

class Touch;

class EventListenerTouchOneByOne : public EventListener
{
public:
    static const std::string LISTENER_ID;

    typedef std::function<bool(Touch*, Event*)> ktTouchBeganCallback;
    typedef std::function<void(Touch*, Event*)> ktTouchCallback;

    static EventListenerTouchOneByOne* create();

    ~EventListenerTouchOneByOne() override;

    // A claimed touch that is swallowed reaches no listener ordered after this one.
    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    EventListenerTouchOneByOne* clone() override;
    // True when `onTouchBegan` is set.
    bool checkAvailable() override;

    // Returning true claims the touch: its later phases then come to this listener.
    ktTouchBeganCallback onTouchBegan;
    ktTouchCallback onTouchMoved;
    ktTouchCallback onTouchEnded;
    ktTouchCallback onTouchCancelled;

protected:
    friend class EventDispatcher;

    EventListenerTouchOneByOne();
    bool init();

    // Touches claimed at their began phase and not yet ended or cancelled.
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow;
};

} // namespace kite
