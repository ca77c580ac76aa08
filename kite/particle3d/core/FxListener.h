#pragma once
// What is told of every particle a script-driven system emits and expires.
// Listeners are not owned by the system.

namespace kite {

class FxParticle3D;
class FxSystemContext;

class FxListener
{
public:
    virtual ~FxListener() {}

    virtual void particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle) = 0;
    virtual void particleExpired(FxSystemContext* particleSystem, FxParticle3D* particle) = 0;
};

} // namespace kite
