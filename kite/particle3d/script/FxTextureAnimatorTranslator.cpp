/*
 * Configures the FxTextureAnimator in the parent node's context: time step, first and last texture
 * coordinate index, animation type and random start. Each keyword is independent and is applied as
 * soon as it is read, so the range ends may come in either order. Nested objects are declined.
 */
#include "kite/particle3d/script/FxTextureAnimatorTranslator.h"

#include "kite/particle3d/affectors/FxTextureAnimator.h"

namespace kite {

FxTextureAnimatorTranslator::FxTextureAnimatorTranslator() {}

FxTextureAnimatorTranslator::~FxTextureAnimatorTranslator() {}

bool FxTextureAnimatorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* animator = parentContext<FxTextureAnimator>(node);
    if (!property || !animator)
        return false;
    const std::string& name = property->name;
    if (name == "time_step" || name == "time_step_animation") {
        float step = 0.f;
        if (!readPropertyReal(compiler, property, &step))
            return false;
        animator->setAnimationTimeStep(step);
        return true;
    }
    // Scratch value for both range keywords; each branch returns, so a value read for one never
    // reaches the other.
    unsigned int cell = 0;
    if (name == "start_texture_coords_range" || name == "texture_coords_start") {
        if (!readPropertyUInt(compiler, property, &cell))
            return false;
        animator->setTextureCoordsStart(static_cast<unsigned short>(cell));
        return true;
    }
    if (name == "end_texture_coords_range" || name == "texture_coords_end") {
        if (!readPropertyUInt(compiler, property, &cell))
            return false;
        animator->setTextureCoordsEnd(static_cast<unsigned short>(cell));
        return true;
    }
    if (name == "texture_animation_type") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        // The words are compared exactly, case included: "up_down" selects TAT_UP_DOWN, while
        // "Loop" matches nothing, returns false and keeps the type set before.
        if (word == "loop")
            animator->setTextureAnimationType(FxTextureAnimator::TAT_LOOP);
        else if (word == "up_down")
            animator->setTextureAnimationType(FxTextureAnimator::TAT_UP_DOWN);
        else if (word == "random")
            animator->setTextureAnimationType(FxTextureAnimator::TAT_RANDOM);
        else
            return false;
        return true;
    }
    if (name == "texture_start_random") {
        bool startRandom = false;
        if (!readPropertyBool(compiler, property, &startRandom))
            return false;
        // Reaching this line means one word was given; "true" turns the random start on and any
        // other word turns it off.
        animator->setStartRandom(startRandom);
        return true;
    }
    return false;
}

bool FxTextureAnimatorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
