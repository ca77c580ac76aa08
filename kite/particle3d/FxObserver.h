#pragma once
// Base of the observers of a script-driven system: what the system calls of
// an observer each frame. The concrete observers and their event handlers
// build on it.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"

#include <string>

namespace kite {

class FxParticle3D;
class FxParticleSystem3D;

class FxObserver : public Ref
{
public:
    ~FxObserver() override;

    virtual bool isEnabled() const;
    // The first call also sets the state notifyStart restores.
    virtual void setEnabled(bool enabled);
    // Back to the state of the first setEnabled.
    virtual void notifyStart();
    virtual void notifyStop();
    virtual void notifyRescaled(const Vec3& scale);
    virtual void preUpdateObserver(float deltaTime);
    virtual void updateObserver(FxParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdateObserver(float deltaTime);

    void setParticleSystem(FxParticleSystem3D* system) { _particleSystem = system; }
    FxParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getObserverType() const { return _observerType; }
    void setObserverType(const std::string& observerType) { _observerType = observerType; }

protected:
    FxObserver();

    // Not a reference.
    FxParticleSystem3D* _particleSystem;
    std::string _observerType;
    std::string _name;
    bool _enabled;
    bool _originalEnabled;
    bool _originalEnabledSet;
    Vec3 _observerScale;
};

} // namespace kite
