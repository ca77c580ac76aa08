#pragma once
// The script-driven particle system. A loaded script becomes a root system
// whose children are techniques; each technique is one of these with its
// emitters, affectors, observers, behaviour templates, render and pools. A
// technique's frame emits (spreading each frame's particles over the frame),
// runs the pre-updates, processes every particle (expiry, behaviours,
// emitters, affectors, render, carried entities, motion, observers) and runs
// the post-updates. Besides visual particles an emitter may emit particles
// that carry a clone of another emitter or of another technique; those live
// in pools of their own, keyed by the carried entity's name. Every particle
// is made once, when the technique is first prepared; afterwards emission
// and expiry only move pointers between a pool's lists. Main thread only.

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxParticle3D.h"
#include "kite/particle3d/core/FxSystemContext.h"
#include "kite/particle3d/ParticleSystem3D.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

#include <map>
#include <string>
#include <vector>

namespace kite {

class FxAffector;
class FxBehaviour;
class FxEmitter;
class FxListener;
class FxObserver;
class FxRender;

class FxParticleSystem3D : public ParticleSystem3D, public FxSystemContext, public FxSystemBuilder
{
public:
    // Each emitting emitter makes this many particles of its kind up front:
    // an emitter particle carries an emitter clone, a technique particle a
    // whole system clone with its own pools.
    static constexpr unsigned int MAX_EMITTED_EMITTER_QUOTA = 1024;
    static constexpr unsigned int MAX_EMITTED_SYSTEM_QUOTA = 64;
    // What a loaded system holds at most, its techniques and everything
    // their particles carry (down any chain of carried techniques)
    // together: particles of every kind, and of those the ones that carry a
    // system clone. Pools that would go beyond are made smaller, and a
    // visual quota is cut to what its technique got.
    static constexpr unsigned int MAX_SYSTEM_PARTICLES = 65536;
    static constexpr unsigned int MAX_SYSTEM_CARRIED_SYSTEMS = 1024;

    // A new empty autoreleased system, or null.
    static FxParticleSystem3D* create();
    // A system loaded from a particle script (after the material scripts of
    // the "materials" folder beside the script's folder), or null when the
    // script gives no nodes.
    static FxParticleSystem3D* create(const std::string& filePath);
    // The same after loading the one material script materialPath.
    static FxParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);

    // Loads the sibling material folder once per process, then the script.
    bool initWithFilePath(const std::string& filePath);
    bool initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath);
    // Compiles the script (once per path) and translates it into this
    // system and its techniques; false when it gives no nodes.
    bool initSystem(const std::string& filePath);

    // Runs the frame while running, and while stopped until the last live
    // particle expired; then stops the components and unschedules itself.
    void update(float delta) override;
    // The render draws the system, then every carried system draws itself.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Leaving the parent system also forgets it as the parent system.
    void setParent(Node* parent) override;

    // Restarts from an empty system, then starts the child techniques.
    void startParticleSystem() override;
    // Emission stops; live particles finish. Stops the child techniques.
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    // Live particles of every pool, with those of the carried systems.
    int getAliveParticleCount() const override;

    // What the script translators build through: the system as the context
    // of its sections, a technique added as a named child, and the settings
    // and components of ParticleSystem3D and Node as they are.
    Ref* getBuilderContext() override { return this; }
    FxSystemBuilder* addTechnique(const std::string& name) override;
    void setName(const std::string& name) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScaleZ(float scaleZ) override;
    void setPosition3D(const Vec3& position) override;
    void setEnabled(bool enabled) override;
    void setKeepLocal(bool keepLocal) override;
    bool setParticleQuota(unsigned int quota) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    void setRender(Particle3DRender* render) override;
    void addAffector(Particle3DAffector* affector) override;

    // A new autoreleased copy with clones of the child techniques.
    virtual FxParticleSystem3D* clone();
    virtual void copyAttributesTo(FxParticleSystem3D* system);

    void forceStopParticleSystem();
    // One frame regardless of the state.
    void forceUpdate(float delta);
    // Prepares the components and, the first time, fills the pools.
    void prepared();
    // Unprepares the components and recycles every particle.
    void unPrepared();
    void emitParticles(float elapsedTime);
    void preUpdator(float elapsedTime);
    void updator(float elapsedTime);
    void postUpdator(float elapsedTime);
    void executeEmitParticles(FxEmitter* emitter, unsigned int requested, float elapsedTime);
    void emitParticles(ParticlePool& pool, FxEmitter* emitter, unsigned int requested, float elapsedTime);
    void processParticle(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle, float elapsedTime);
    void processMotion(FxParticle3D* particle, float timeElapsed, bool firstParticle);
    void initParticleForExpiration(FxParticle3D* particle, float timeElapsed);
    // Emits count particles of the emitter at once, all where the emitter
    // placed them; nothing when the system is disabled or stopped.
    void forceEmission(FxEmitter* emitter, unsigned int requested) override;
    // Recycles every live particle, without notifications.
    void clearAllParticles();

    void addEmitter(FxEmitter* emitter) override;
    // Releases the emitters; live particles forget the one that made them.
    void removeAllEmitter();
    FxEmitter* getEmitter(const std::string& name) const override;
    const std::vector<FxEmitter*>& getEmitters() const override { return _emitters; }
    FxAffector* getAffector(const std::string& name) const override;
    void addObserver(FxObserver* observer) override;
    void removerAllObserver();
    FxObserver* getObserver(const std::string& name) const override;
    void addBehaviourTemplate(FxBehaviour* behaviour) override;
    void removeAllBehaviourTemplate();
    const std::vector<FxBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }
    // Listeners are not retained.
    void addListener(FxListener* listener) override;
    void removeListener(FxListener* listener) override;
    void removeAllListener();

    const Vec3& getDerivedPosition() override;
    const Quaternion& getDerivedOrientation() override;
    const Vec3& getDerivedScale() override;
    void calulateRotationOffset();
    void rotationOffset(Vec3& pos) override;
    bool makeParticleLocal(FxParticle3D* particle) override;
    void notifyRescaled(const Vec3& scale);

    float getDefaultWidth() const override { return _defaultWidth; }
    void setDefaultWidth(float width) override { _defaultWidth = width; }
    float getDefaultHeight() const override { return _defaultHeight; }
    void setDefaultHeight(float height) override { _defaultHeight = height; }
    float getDefaultDepth() const override { return _defaultDepth; }
    void setDefaultDepth(float depth) override { _defaultDepth = depth; }
    float getMaxVelocity() const { return _maxVelocity; }
    void setMaxVelocity(float maxVelocity) override;
    float getParticleSystemScaleVelocity() const override { return _particleSystemScaleVelocity; }
    void setParticleSystemScaleVelocity(float scaleVelocity) override { _particleSystemScaleVelocity = scaleVelocity; }
    // False (and a log line, the quota unchanged) above the bound.
    bool setEmittedEmitterQuota(unsigned int quota) override;
    unsigned int getEmittedEmitterQuota() const override { return _emittedEmitterQuota; }
    bool setEmittedSystemQuota(unsigned int quota) override;
    unsigned int getEmittedSystemQuota() const override { return _emittedSystemQuota; }
    const std::string& getMaterialName() const override { return _matName; }
    void setMaterialName(const std::string& name) override { _matName = name; }
    float getTimeElapsedSinceStart() const override { return _timeElapsedSinceStart; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setMarkedForEmission(bool isMarked) override { _isMarkedForEmission = isMarked; }
    FxParticleSystem3D* getParentParticleSystem() const override { return _parentParticleSystem; }
    // True when a particle of system carries this copy, directly or through
    // copies carried by its particles: system then owns this one.
    bool isCarriedBy(const FxSystemContext* system) const override;
    // The system whose technique particle carries this copy, or null.
    FxParticleSystem3D* getCarrierParticleSystem() const override { return _carrierParticleSystem; }

    const ParticlePoolMap& getEmittedEmitterParticlePool() const override { return _emittedEmitterParticlePool; }
    const ParticlePoolMap& getEmittedSystemParticlePool() const override { return _emittedSystemParticlePool; }

protected:
    FxParticleSystem3D();
    ~FxParticleSystem3D() override;

    // The affector at i as the frame drives it (null for an affector of
    // another kind).
    FxAffector* fxAffectorAt(size_t i) const;
    FxRender* fxRender() const;
    // Takes this system's share of the whole system's particles before its
    // pools are made (cutting the visual quota), and gives back what is left
    // once the outermost pools are made.
    void beginFillingPools();
    void endFillingPools();
    // Makes the carried-entity pools and the visual particles.
    void fillPools();
    // Takes the emitters and handlers of this copy, and of the copies its
    // particles carry, off the listeners of carrier and of its carriers.
    void stopListeningTo(FxParticleSystem3D* carrier) const;
    // The particles the pools hold, of this system, its techniques and what
    // their particles carry, and how many of them carry a system.
    void countPoolParticles(size_t& particles, size_t& carriedSystems) const;
    void copyBehaviourTemplatesTo(FxParticle3D* particle) const;
    // Destroys every particle and releases the carried entities.
    void destroyAllParticles();

    std::vector<FxEmitter*> _emitters;
    std::vector<FxObserver*> _observers;
    ParticlePoolMap _emittedEmitterParticlePool;
    ParticlePoolMap _emittedSystemParticlePool;
    unsigned int _emittedEmitterQuota;
    unsigned int _emittedSystemQuota;
    std::vector<FxBehaviour*> _behaviourTemplates;
    std::vector<FxListener*> _listeners;
    bool _prepared;
    bool _poolPrepared;
    float _particleSystemScaleVelocity;
    float _timeElapsedSinceStart;
    Quaternion _offsetRotation;
    Vec3 _rotationCentre;
    float _defaultWidth;
    float _defaultHeight;
    float _defaultDepth;
    float _maxVelocity;
    bool _maxVelocitySet;
    std::string _matName;
    bool _isMarkedForEmission;
    Vec3 _latestPositionDiff;
    Vec3 _latestPosition;
    Quaternion _latestOrientation;
    // Not owned.
    FxParticleSystem3D* _parentParticleSystem;
    // The system whose technique particle carries this copy; not owned (it
    // owns the copy), null for a system no particle carries.
    FxParticleSystem3D* _carrierParticleSystem;

    // Results of the derived-geometry queries.
    Vec3 _derivedPosition;
    Quaternion _derivedOrientation;
    Vec3 _derivedScale;
};

} // namespace kite
