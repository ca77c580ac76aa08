#pragma once
// Fires for a particle that carries any of the event flags of its mask.

#include "kite/particle3d/events/FxObserver.h"

#include <cstdint>

namespace kite {

// What a script sets on an event-flag observer, copied whole to its copies.
struct FxOnEventFlagObserverAttributes
{
    uint32_t _eventFlag = 0;
};

class FxOnEventFlagObserver : public FxObserver, protected FxOnEventFlagObserverAttributes
{
public:
    static FxOnEventFlagObserver* create();

    void setEventFlag(uint32_t eventFlag) { _eventFlag = eventFlag; }
    uint32_t getEventFlag() const { return _eventFlag; }

    bool observe(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxObserver* observer) override;

protected:
    FxOnEventFlagObserver();
    ~FxOnEventFlagObserver() override;
};

} // namespace kite
