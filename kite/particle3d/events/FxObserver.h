#pragma once
// Base of the observers of a script-driven system: an observer watches the
// particles (or the whole system) and, when its condition holds, runs its
// event handlers. It may observe only at intervals, only particles of one
// type, and only until its handlers first ran.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxParticle3D.h"

#include <string>
#include <vector>

namespace kite {

class FxEventHandler;
class FxSystemContext;

// What every observer copies whole to its copies: what a script sets on it,
// and the scale of its system.
struct FxObserverAttributes
{
    std::string _observerType;
    std::string _name;
    bool _enabled = true;
    bool _initialEnabled = true;
    bool _initialEnabledSet = false;
    bool _observeUntilEvent = false;
    Vec3 _observerScale {1.f, 1.f, 1.f};
    FxParticle3D::ParticleType _particleTypeToObserve = FxParticle3D::PT_VISUAL;
    bool _particleTypeToObserveSet = false;
    float _observerInterval = 0.05f;
    bool _observerIntervalSet = false;
};

class FxObserver : public Ref, protected FxObserverAttributes
{
public:
    ~FxObserver() override;

    virtual bool isEnabled() const;
    // The first call also sets the state notifyStart restores.
    virtual void setEnabled(bool enabled);
    // Back to the first configured state, observing allowed, handlers not run.
    virtual void notifyStart();
    virtual void notifyStop();
    virtual void notifyRescaled(const Vec3& scale);
    virtual void preUpdateObserver(float deltaTime);
    virtual void updateObserver(FxParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdateObserver(float deltaTime);
    virtual void firstParticleUpdate(FxParticle3D* particle, float deltaTime);
    // Whether the condition holds for the particle (null: the whole system).
    virtual bool observe(FxParticle3D* particle, float deltaTime) = 0;
    virtual void copyAttributesTo(FxObserver* observer);
    virtual void handleObserve(FxParticle3D* particle, float deltaTime);
    // Runs every handler in order.
    virtual void handleEvent(FxParticle3D* particle, float deltaTime);

    // Retains the handler.
    void addEventHandler(FxEventHandler* eventHandler);
    void destroyAllEventHandlers();
    const std::vector<FxEventHandler*>& getEventHandlers() const { return _eventHandlers; }
    void setObserverInterval(float observerInterval);
    float getObserverInterval() const { return _observerInterval; }
    void setObserveUntilEvent(bool observeUntilEvent) { _observeUntilEvent = observeUntilEvent; }
    bool getObserveUntilEvent() const { return _observeUntilEvent; }
    void setParticleTypeToObserve(FxParticle3D::ParticleType particleType);
    FxParticle3D::ParticleType getParticleTypeToObserve() const { return _particleTypeToObserve; }
    bool isObserveAllowed() const { return _observeAllowed; }
    bool eventHandlersExecuted() const { return _eventHandlersExecuted; }

    void setParticleSystem(FxSystemContext* system) { _particleSystem = system; }
    FxSystemContext* getParticleSystem() const { return _particleSystem; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getObserverType() const { return _observerType; }
    void setObserverType(const std::string& observerType) { _observerType = observerType; }

protected:
    FxObserver();

    // Not a reference.
    FxSystemContext* _particleSystem;
    bool _observeAllowed;
    bool _eventHandlersExecuted;
    std::vector<FxEventHandler*> _eventHandlers;
    float _observerIntervalRemainder;
};

} // namespace kite
