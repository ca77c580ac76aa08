#pragma once
// Base of the renderers of a 3D particle system: the system draws through
// its renderer only when it has live particles. A system without a renderer
// draws nothing.

#include "kite/base/Ref.h"
#include "kite/math/Vec3.h"

namespace kite {

class Mat4;
class ParticleSystemContext;
class Renderer;

// What every renderer holds of its system and its draw settings, copied
// whole to a cloned renderer.
struct Particle3DRenderAttributes
{
    // Not a reference: the system owns the renderer.
    ParticleSystemContext* _particleSystem = nullptr;
    bool _isVisible = true;
    Vec3 _rendererScale {1.f, 1.f, 1.f};
    bool _depthTest = true;
    bool _depthWrite = false;
};

class Particle3DRender : public Ref, protected Particle3DRenderAttributes
{
public:
    ~Particle3DRender() override;

    virtual void render(Renderer* renderer, const Mat4& transform, ParticleSystemContext* particleSystem) = 0;
    // Shows the particles (the system started).
    virtual void notifyStart();
    // Hides them (the system stopped).
    virtual void notifyStop();
    virtual void notifyRescaled(const Vec3& scale);
    virtual void setDepthTest(bool isDepthTest);
    virtual void setDepthWrite(bool isDepthWrite);

    void setParticleSystem(ParticleSystemContext* system) { _particleSystem = system; }
    ParticleSystemContext* getParticleSystem() const { return _particleSystem; }
    bool isVisible() const { return _isVisible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }

protected:
    Particle3DRender();
};

} // namespace kite
