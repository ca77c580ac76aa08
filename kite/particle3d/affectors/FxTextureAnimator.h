#pragma once
// Steps each particle through the cells of a texture atlas: in a loop, up
// and down, or at random; on a shared clock when a time step is set, else
// spread over each particle's lifetime. A range given end first is used
// as if given in order.

#include "kite/particle3d/core/FxAffector.h"

#include <cstdint>

namespace kite {

class FxTextureAnimator : public FxAffector
{
public:
    enum TextureAnimationType : int32_t
    {
        TAT_LOOP = 0,
        TAT_UP_DOWN = 1,
        TAT_RANDOM = 2,
    };

    static FxTextureAnimator* create();

    // Also switches to the shared clock.
    void setAnimationTimeStep(float animationTimeStep);
    float getAnimationTimeStep() const { return _attributes.animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _attributes.animationTimeStepSet; }
    void setTextureAnimationType(TextureAnimationType type) { _attributes.textureAnimationType = type; }
    TextureAnimationType getTextureAnimationType() const { return _attributes.textureAnimationType; }
    void setTextureCoordsStart(unsigned short start) { _attributes.textureCoordsStart = start; }
    unsigned short getTextureCoordsStart() const { return _attributes.textureCoordsStart; }
    void setTextureCoordsEnd(unsigned short end) { _attributes.textureCoordsEnd = end; }
    unsigned short getTextureCoordsEnd() const { return _attributes.textureCoordsEnd; }
    // New particles start at a random cell of the range.
    void setStartRandom(bool startRandom) { _attributes.startRandom = startRandom; }
    bool isStartRandom() const { return _attributes.startRandom; }

    // Moves the particle to its next cell.
    void determineNextTextureCoords(FxParticle3D* particle);

    void initParticleForEmission(FxParticle3D* particle) override;
    void preUpdateAffector(float deltaTime) override;
    void updateFxAffector(FxParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(FxAffector* affector) override;

protected:
    FxTextureAnimator();
    ~FxTextureAnimator() override;

    unsigned short rangeFirst() const;
    unsigned short rangeLast() const;
    unsigned short randomCell() const;

    // What a script sets on a texture animator, copied whole to its copies.
    // A member rather than a base: it needs the animator's own animation type.
    struct Attributes
    {
        float animationTimeStep = 0.f;
        bool animationTimeStepSet = false;
        bool startRandom = true;
        TextureAnimationType textureAnimationType = TAT_LOOP;
        unsigned short textureCoordsStart = 0;
        unsigned short textureCoordsEnd = 0;
    };
    Attributes _attributes;
    float _animationTimeStepCount;
    bool _nextIndex;
};

} // namespace kite
