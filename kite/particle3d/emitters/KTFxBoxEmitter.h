#pragma once
// The emitter type "Box": particles start anywhere inside a box centred on
// the emitter, turned with the technique and scaled by the emitter scale.

#include "kite/particle3d/core/FxEmitter.h"

namespace kite {

// What a script sets on a box emitter, copied whole to its copies.
struct KTFxBoxEmitterAttributes
{
    float _height = 0.f;
    float _width = 0.f;
    float _depth = 0.f;
    float _xRange = 0.f;
    float _yRange = 0.f;
    float _zRange = 0.f;
};

class KTFxBoxEmitter : public FxEmitter, protected KTFxBoxEmitterAttributes
{
public:
    static constexpr float DEFAULT_WIDTH = 100.f;
    static constexpr float DEFAULT_HEIGHT = 100.f;
    static constexpr float DEFAULT_DEPTH = 100.f;

    // A new autoreleased emitter, or null.
    static KTFxBoxEmitter* create();

    FxEmitter* clone() override;
    void copyAttributesTo(FxEmitter* emitter) override;
    void initParticlePosition(FxParticle3D* particle) override;

    // Each also sets the half extent along its axis.
    void setWidth(float width);
    void setHeight(float height);
    void setDepth(float depth);
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getDepth() const { return _depth; }

protected:
    KTFxBoxEmitter();
    ~KTFxBoxEmitter() override;
};

} // namespace kite
