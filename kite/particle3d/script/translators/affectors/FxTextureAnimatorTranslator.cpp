/*
 * Fills a texture animator from its script properties. Most rows pair a value reader with a
 * setter, while the animation type is chosen by a word out of a fixed set. The animator comes from
 * the parent section, and the table alone decides which properties are accepted.
 */
#include "kite/particle3d/script/translators/affectors/FxTextureAnimatorTranslator.h"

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
    using Animator = FxTextureAnimator;
    // The time step and both ends of the coordinate range have two ids each that share a setter,
    // as 322 and 320 do for the start. The range ends are read as unsigned shorts, so they are
    // whole numbers and not texture coordinates in the 0 to 1 sense. The animation type maps word
    // ids to enum values: 324 with the word 327 gives TAT_UP_DOWN.
    static const PropertyRow<Animator> rows[] = {
        {11, &readPropertyReal, &Animator::setAnimationTimeStep}, // time_step
        {319, &readPropertyReal, &Animator::setAnimationTimeStep}, // time_step_animation
        {322, &readPropertyUShort, &Animator::setTextureCoordsStart}, // start_texture_coords_range
        {320, &readPropertyUShort, &Animator::setTextureCoordsStart}, // texture_coords_start
        {323, &readPropertyUShort, &Animator::setTextureCoordsEnd}, // end_texture_coords_range
        {321, &readPropertyUShort, &Animator::setTextureCoordsEnd}, // texture_coords_end
        wordRow<Animator>(324, {{326, Animator::TAT_LOOP}, {327, Animator::TAT_UP_DOWN}, {328, Animator::TAT_RANDOM}}, &Animator::setTextureAnimationType), // texture_animation_type
        {325, &readPropertyBool, &Animator::setStartRandom}, // texture_start_random
    };
    return setFromPropertyTable(rows, compiler, property, animator);
}

bool FxTextureAnimatorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
