#pragma once
// Emits particles of a named emitter where the observed particle is; the
// new particles may take over more of the observed particle (direction,
// lifetime, colour, size...). The emitter is searched in the system, then
// in the sibling techniques, and kept once found.

#include "kite/particle3d/events/FxEventHandler.h"
#include "kite/particle3d/core/FxListener.h"

#include <string>

namespace kite {

class FxEmitter;

// What a script sets on a placement handler, copied whole to its copies.
struct FxDoPlacementParticleEventHandlerAttributes
{
    std::string _forceEmitterName;
    unsigned int _numberOfParticles = 1;
    bool _alwaysUsePosition = true;
    bool _inheritPosition = true;
    bool _inheritDirection = false;
    bool _inheritOrientation = false;
    bool _inheritTimeToLive = false;
    bool _inheritMass = false;
    bool _inheritTextureCoordinate = false;
    bool _inheritColour = false;
    bool _inheritParticleWidth = false;
    bool _inheritParticleHeight = false;
    bool _inheritParticleDepth = false;
};

class FxDoPlacementParticleEventHandler : public FxEventHandler, public FxListener, protected FxDoPlacementParticleEventHandlerAttributes
{
public:
    static FxDoPlacementParticleEventHandler* create();

    void handle(FxSystemContext* particleSystem, FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxEventHandler* eventHandler) override;
    void particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle) override;
    void particleExpired(FxSystemContext* particleSystem, FxParticle3D* particle) override;

    void setForceEmitterName(const std::string& name) { _forceEmitterName = name; }
    const std::string& getForceEmitterName() const { return _forceEmitterName; }
    void setNumberOfParticles(unsigned int number) { _numberOfParticles = number; }
    unsigned int getNumberOfParticles() const { return _numberOfParticles; }
    void setAlwaysUsePosition(bool alwaysUsePosition) { _alwaysUsePosition = alwaysUsePosition; }
    void setInheritPosition(bool inherit) { _inheritPosition = inherit; }
    void setInheritDirection(bool inherit) { _inheritDirection = inherit; }
    void setInheritOrientation(bool inherit) { _inheritOrientation = inherit; }
    void setInheritTimeToLive(bool inherit) { _inheritTimeToLive = inherit; }
    void setInheritMass(bool inherit) { _inheritMass = inherit; }
    void setInheritTextureCoordinate(bool inherit) { _inheritTextureCoordinate = inherit; }
    void setInheritColour(bool inherit) { _inheritColour = inherit; }
    void setInheritParticleWidth(bool inherit) { _inheritParticleWidth = inherit; }
    void setInheritParticleHeight(bool inherit) { _inheritParticleHeight = inherit; }
    void setInheritParticleDepth(bool inherit) { _inheritParticleDepth = inherit; }
    bool isInheritPosition() const { return _inheritPosition; }
    bool isInheritDirection() const { return _inheritDirection; }
    bool isInheritOrientation() const { return _inheritOrientation; }
    bool isInheritTimeToLive() const { return _inheritTimeToLive; }
    bool isInheritMass() const { return _inheritMass; }
    bool isInheritTextureCoordinate() const { return _inheritTextureCoordinate; }
    bool isInheritColour() const { return _inheritColour; }
    bool isInheritParticleWidth() const { return _inheritParticleWidth; }
    bool isInheritParticleHeight() const { return _inheritParticleHeight; }
    bool isInheritParticleDepth() const { return _inheritParticleDepth; }
    FxEmitter* getFoundEmitter() const { return _emitter; }

protected:
    FxDoPlacementParticleEventHandler();
    ~FxDoPlacementParticleEventHandler() override;

    // The emitter's system: a reference when it is a sibling technique.
    FxSystemContext* _system;
    // Not a reference.
    FxEmitter* _emitter;
    bool _found;
    // _system is a sibling technique, retained.
    bool _systemRetained;
    // The observed particle, only while the forced emission runs.
    FxParticle3D* _baseParticle;
};

} // namespace kite
