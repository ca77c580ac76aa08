#pragma once
// Base of the affectors of a script-driven system: the hooks the system's
// frame calls and the exclusion of particles by the emitter that made them.
// The concrete affectors build on it.

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/Particle3DAffector.h"

#include <string>
#include <vector>

namespace kite {

class FxParticle3D;
class FxSystemContext;

// The settings every affector copies whole to its copies.
struct FxAffectorAttributes
{
    Vec3 _position {0.f, 0.f, 0.f};
    Vec3 _affectorScale {1.f, 1.f, 1.f};
    std::string _affectorType;
    std::vector<std::string> _excludedEmitters;
    std::string _name;
    float _mass = 1.f;
};

class FxAffector : public Particle3DAffector, protected FxAffectorAttributes
{
public:
    enum AffectSpecialisation
    {
        AFSP_DEFAULT = 0,
        AFSP_TTL_INCREASE = 1,
        AFSP_TTL_DECREASE = 2,
    };

    ~FxAffector() override;

    void updateAffector(Particle3D* particle, float deltaTime) override;
    virtual void notifyStart();
    virtual void notifyStop();
    virtual void notifyPause();
    virtual void notifyResume();
    virtual void notifyRescaled(const Vec3& scale);
    virtual void prepare();
    virtual void unPrepare();
    virtual void preUpdateAffector(float deltaTime);
    virtual void updateFxAffector(FxParticle3D* particle, float deltaTime);
    virtual void postUpdateAffector(float deltaTime);
    virtual void firstParticleUpdate(FxParticle3D* particle, float deltaTime);
    virtual void initParticleForEmission(FxParticle3D* particle);
    virtual void copyAttributesTo(FxAffector* affector);

    // firstParticleUpdate for the frame's first particle, then
    // updateFxAffector unless the particle's emitter is excluded.
    void process(FxParticle3D* particle, float deltaTime, bool firstParticle);

    // World position: the technique's derived position plus the scaled,
    // rotated local position.
    const Vec3& getDerivedPosition();
    // 1, or the particle's age fraction rising or falling.
    float calculateAffectSpecialisationFactor(const FxParticle3D* particle) const;

    void addEmitterToExclude(const std::string& emitterName);
    void removeEmitterToExclude(const std::string& emitterName);
    const std::vector<std::string>& getEmittersToExclude() const { return _excludedEmitters; }

    FxSystemContext* getFxParticleSystem() const;
    void setLocalPosition(const Vec3& position) { _position = position; }
    const Vec3& getLocalPosition() const { return _position; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setAffectorType(const std::string& affectorType) { _affectorType = affectorType; }
    const std::string& getAffectorType() const { return _affectorType; }
    void setAffectSpecialisation(AffectSpecialisation specialisation) { _affectSpecialisation = specialisation; }
    AffectSpecialisation getAffectSpecialisation() const { return _affectSpecialisation; }
    void setMass(float mass) { _mass = mass; }
    float getMass() const { return _mass; }

protected:
    FxAffector();

    Vec3 _derivedPosition;
    AffectSpecialisation _affectSpecialisation;
};

} // namespace kite
