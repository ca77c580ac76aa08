/*
 * Chooses a texture cell for each particle at emission and moves it on whenever a time step runs
 * out. With a set time step, preUpdateAffector counts for the whole affector and raises a flag
 * that updateFxAffector reads for each particle, so they all move in the same update. Otherwise
 * emission derives a step from the particle's time to live, and each particle keeps its own count.
 * Both clocks lead to determineNextTextureCoords.
 */
#include "kite/particle3d/affectors/FxTextureAnimator.h"

#include "kite/base/RandomHelper.h"
#include "kite/particle3d/core/FxParticle3D.h"

#include <algorithm>
#include <new>

namespace kite {

FxTextureAnimator::FxTextureAnimator()
    : _animationTimeStepCount(0.f)
    , _nextIndex(false)
{
    _affectorType = "TextureAnimator";
}

FxTextureAnimator::~FxTextureAnimator() {}

FxTextureAnimator* FxTextureAnimator::create()
{
    auto* affector = new (std::nothrow) FxTextureAnimator();
    if (affector)
        affector->autorelease();
    return affector;
}

void FxTextureAnimator::setAnimationTimeStep(float animationTimeStep)
{
    _attributes.animationTimeStep = animationTimeStep;
    _attributes.animationTimeStepSet = true;
}

unsigned short FxTextureAnimator::rangeFirst() const
{
    return std::min(_attributes.textureCoordsStart, _attributes.textureCoordsEnd);
}

unsigned short FxTextureAnimator::rangeLast() const
{
    return std::max(_attributes.textureCoordsStart, _attributes.textureCoordsEnd);
}

unsigned short FxTextureAnimator::randomCell() const
{
    const float u = static_cast<float>(RandomHelper::getEngine()()) * (1.f / 4294967296.f);
    const float first = rangeFirst();
    // The extra 0.999 gives the last cell a share almost equal to the others once the fraction is
    // cut off. For cells 2 to 5 and u 0.5 this is 2 + 3.999 * 0.5 = 3.9995, so cell 3.
    const float cell = first + (static_cast<float>(rangeLast()) + 0.999f - first) * u;
    // Float rounding can lift a high value to the next whole number, such as 40000.999 to 40001,
    // so the result is held to the last cell.
    return std::min(static_cast<unsigned short>(cell), rangeLast());
}

void FxTextureAnimator::initParticleForEmission(FxParticle3D* particle)
{
    particle->textureCoordsCurrent = _attributes.startRandom ? randomCell() : rangeFirst();
    if (_attributes.animationTimeStepSet)
        return;
    // This is the number of moves across the range, one less than the number of cells: 3 for cells
    // 0 to 3.
    const float cells = static_cast<float>(rangeLast() - rangeFirst());
    const float life = particle->timeToLive;
    switch (_attributes.textureAnimationType) {
    case TAT_LOOP:
        // Cells 0 to 3 and a life of 4 give each cell a time of 1.
        particle->textureAnimationTimeStep = life / (cells + 1.f);
        break;
    case TAT_UP_DOWN:
        // Going up and back over cells 0 to 3 shows 0, 1, 2, 3, 2, 1, 0, hence seven parts.
        particle->textureAnimationTimeStep = life / (2.f * cells + 1.f);
        break;
    case TAT_RANDOM:
        // The step is the whole life, so the particle keeps the cell it was emitted with.
        particle->textureAnimationTimeStep = life;
        break;
    }
}

void FxTextureAnimator::preUpdateAffector(float deltaTime)
{
    if (!_attributes.animationTimeStepSet)
        return;
    _nextIndex = false;
    _animationTimeStepCount += deltaTime;
    if (_animationTimeStepCount > _attributes.animationTimeStep) {
        // The excess is carried over rather than dropped: with a step of 0.1 and updates of 0.06,
        // the second reaches 0.12, moves on and leaves 0.02. There is at most one move per update.
        _animationTimeStepCount -= _attributes.animationTimeStep;
        _nextIndex = true;
    }
}

void FxTextureAnimator::updateFxAffector(FxParticle3D* particle, float deltaTime)
{
    if (_attributes.animationTimeStepSet) {
        if (_nextIndex)
            determineNextTextureCoords(particle);
        return;
    }
    particle->textureAnimationTimeStepCount += deltaTime;
    if (particle->textureAnimationTimeStepCount > particle->textureAnimationTimeStep) {
        particle->textureAnimationTimeStepCount -= particle->textureAnimationTimeStep;
        determineNextTextureCoords(particle);
    }
}

void FxTextureAnimator::determineNextTextureCoords(FxParticle3D* particle)
{
    const unsigned short first = rangeFirst();
    const unsigned short last = rangeLast();
    uint16_t& index = particle->textureCoordsCurrent;
    switch (_attributes.textureAnimationType) {
    case TAT_LOOP:
        // An index beyond the last cell, as when the range is narrowed while particles live, also
        // returns to the first.
        index = index < last ? static_cast<uint16_t>(index + 1) : first;
        break;
    case TAT_UP_DOWN:
        if (particle->textureAnimationDirectionUp) {
            // At either end the index turns back in the same move, so an end cell is not shown
            // twice in a row: 2, 3, 2.
            if (index < last) {
                ++index;
            } else {
                // A range of one cell stays on it.
                index = index > first ? static_cast<uint16_t>(index - 1) : first;
                particle->textureAnimationDirectionUp = false;
            }
        } else {
            if (index > first) {
                --index;
            } else {
                index = index < last ? static_cast<uint16_t>(index + 1) : first;
                particle->textureAnimationDirectionUp = true;
            }
        }
        break;
    case TAT_RANDOM:
        index = randomCell();
        break;
    }
}

void FxTextureAnimator::copyAttributesTo(FxAffector* affector)
{
    FxAffector::copyAttributesTo(affector);
    // The cast is unchecked, so the target must be a texture animator. The copy's running count
    // and flag are left alone.
    static_cast<FxTextureAnimator*>(affector)->_attributes = _attributes;
}

} // namespace kite
