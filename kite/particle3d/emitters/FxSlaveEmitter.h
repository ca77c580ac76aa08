#pragma once
// Emits nothing on its own: it listens to a master technique of the same
// loaded system and, for each particle that technique emits (optionally
// only from one named emitter), emits one particle of its own at the
// master particle's position and with its direction. Slave behaviours of
// the new particle are told their master particle.

#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/core/FxListener.h"

#include <string>

namespace kite {

// What a script sets on a slave emitter, copied whole to its copies.
struct FxSlaveEmitterAttributes
{
    std::string _masterTechniqueName;
    std::string _masterEmitterName;
    bool _masterEmitterNameSet = false;
};

class FxSlaveEmitter : public FxEmitter, public FxListener, protected FxSlaveEmitterAttributes
{
public:
    static FxSlaveEmitter* create();

    void setMasterTechniqueName(const std::string& name) { _masterTechniqueName = name; }
    const std::string& getMasterTechniqueName() const { return _masterTechniqueName; }
    // Also turns the filter on, for an empty name too.
    void setMasterEmitterName(const std::string& name);
    const std::string& getMasterEmitterName() const { return _masterEmitterName; }
    bool isMasterEmitterNameSet() const { return _masterEmitterNameSet; }
    // The technique listened to, or null.
    FxSystemContext* getMasterTechnique() const { return _masterTechnique; }

    // Listens to the master technique and stays disabled.
    void prepare() override;
    void unPrepare() override;
    void notifyStart() override;
    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;
    void initParticleDirection(FxParticle3D* particle) override;

    void particleEmitted(FxSystemContext* particleSystem, FxParticle3D* particle) override;
    void particleExpired(FxSystemContext* particleSystem, FxParticle3D* particle) override;

protected:
    FxSlaveEmitter();
    ~FxSlaveEmitter() override;

    // The first sibling technique of the master technique's name.
    FxSystemContext* findMasterTechnique() const;
    void unlink();

    // Not owned: it stays in its pool while the master technique lives.
    FxParticle3D* _masterParticle;
    Vec3 _masterPosition;
    Vec3 _masterDirection;
    // Retained while listened to (unless it is the slave's own technique or
    // one that carries it), so that neither outlives the other's pointer.
    FxSystemContext* _masterTechnique;
    bool _masterRetained;
    // A slave whose master is its own technique would answer its own
    // particles without end.
    bool _emitting;
};

} // namespace kite
