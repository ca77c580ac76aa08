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
    float getAnimationTimeStep() const { return _animationTimeStep; }
    bool isAnimationTimeStepSet() const { return _animationTimeStepSet; }
    void setTextureAnimationType(TextureAnimationType type) { _textureAnimationType = type; }
    TextureAnimationType getTextureAnimationType() const { return _textureAnimationType; }
    void setTextureCoordsStart(unsigned short start) { _textureCoordsStart = start; }
    unsigned short getTextureCoordsStart() const { return _textureCoordsStart; }
    void setTextureCoordsEnd(unsigned short end) { _textureCoordsEnd = end; }
    unsigned short getTextureCoordsEnd() const { return _textureCoordsEnd; }
    // New particles start at a random cell of the range.
    void setStartRandom(bool startRandom) { _startRandom = startRandom; }
    bool isStartRandom() const { return _startRandom; }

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

    float _animationTimeStep;
    float _animationTimeStepCount;
    bool _startRandom;
    bool _animationTimeStepSet;
    bool _nextIndex;
    TextureAnimationType _textureAnimationType;
    unsigned short _textureCoordsStart;
    unsigned short _textureCoordsEnd;
};

} // namespace kite
