#pragma once
// Base of particle behaviours: a system clones each of its behaviour
// templates into every particle it makes, and the particle runs its clones.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"

#include <string>

namespace kite {

class FxParticle3D;
class FxSystemContext;

// What every behaviour copies whole to its copies.
struct FxBehaviourAttributes
{
    std::string _behaviourType;
    Vec3 _behaviourScale {1.f, 1.f, 1.f};
};

class FxBehaviour : public Ref, protected FxBehaviourAttributes
{
public:
    ~FxBehaviour() override;

    virtual void notifyRescaled(const Vec3& scale);
    virtual void prepare();
    virtual void unPrepare();
    virtual void updateBehaviour(FxParticle3D* particle, float deltaTime);
    virtual void initParticleForEmission(FxParticle3D* particle);
    virtual void initParticleForExpiration(FxParticle3D* particle, float timeElapsed);
    // A new autoreleased behaviour with the same settings.
    virtual FxBehaviour* clone() = 0;
    virtual void copyAttributesTo(FxBehaviour* behaviour);

    void setParticleSystem(FxSystemContext* system) { _particleSystem = system; }
    FxSystemContext* getParticleSystem() const { return _particleSystem; }
    const std::string& getBehaviourType() const { return _behaviourType; }
    void setBehaviourType(const std::string& behaviourType) { _behaviourType = behaviourType; }
    // The scale of the system, as last rescaled.
    const Vec3& getBehaviourScale() const { return _behaviourScale; }

protected:
    FxBehaviour();

    // Not a reference.
    FxSystemContext* _particleSystem;
};

} // namespace kite
