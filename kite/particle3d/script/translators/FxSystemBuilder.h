#pragma once
// What the particle-script translators build into: a loaded system or one
// of its techniques. A system takes the top-level settings (name, scale,
// velocity scale, locality) and gets its techniques added; a technique
// takes its own settings (quotas, material, default particle size, ...) and
// the render, emitters, affectors, observers and behaviour templates its
// sections make. The script-driven system implements it, so the scripts
// stand below the system that loads them.

#include "kite/base/Types.h"

#include <string>

namespace kite {

class FxBehaviour;
class FxEmitter;
class FxObserver;
class Particle3DAffector;
class Particle3DRender;
class Ref;
class Vec3;

class FxSystemBuilder
{
public:
    // The object a translated section keeps as its context (the system
    // itself), so that nested sections find what they build into.
    virtual Ref* getBuilderContext() = 0;

    // A new technique, a child of this system named name, or null.
    virtual FxSystemBuilder* addTechnique(const std::string& name) = 0;

    virtual void setName(const std::string& name) = 0;
    virtual void setScaleX(float scaleX) = 0;
    virtual void setScaleY(float scaleY) = 0;
    virtual void setScaleZ(float scaleZ) = 0;
    virtual void setPosition3D(const Vec3& position) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setKeepLocal(bool keepLocal) = 0;
    virtual void setParticleSystemScaleVelocity(float scaleVelocity) = 0;
    // Each false (the quota unchanged) when the quota is out of bounds.
    virtual bool setParticleQuota(unsigned int quota) = 0;
    virtual bool setEmittedEmitterQuota(unsigned int quota) = 0;
    virtual bool setEmittedSystemQuota(unsigned int quota) = 0;
    virtual const std::string& getMaterialName() const = 0;
    virtual void setMaterialName(const std::string& name) = 0;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual void setDefaultWidth(float width) = 0;
    virtual void setDefaultHeight(float height) = 0;
    virtual void setDefaultDepth(float depth) = 0;
    virtual void setMaxVelocity(float maxVelocity) = 0;

    // The components a technique's sections make; the technique retains
    // them (a render replaces the one before, a component held already is
    // not added again).
    virtual void setRender(Particle3DRender* render) = 0;
    virtual void addEmitter(FxEmitter* emitter) = 0;
    virtual void addAffector(Particle3DAffector* affector) = 0;
    virtual void addObserver(FxObserver* observer) = 0;
    virtual void addBehaviourTemplate(FxBehaviour* behaviour) = 0;

protected:
    FxSystemBuilder() = default;
    ~FxSystemBuilder() = default;
};

} // namespace kite
