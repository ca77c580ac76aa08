/*
 * Copies script settings into the enclosing FxRandomiser: a maximum deviation for each axis, a
 * time step and a direction switch. Each call handles one property, matched by name in a chain of
 * branches that return at once, and the setter is reached only after the value was read.
 */
#include "kite/particle3d/script/FxRandomiserTranslator.h"

#include "kite/particle3d/affectors/FxRandomiser.h"

namespace kite {

FxRandomiserTranslator::FxRandomiserTranslator() {}

FxRandomiserTranslator::~FxRandomiserTranslator() {}

bool FxRandomiserTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* randomiser = parentContext<FxRandomiser>(node);
    if (!property || !randomiser)
        return false;
    const std::string& name = property->name;
    float value = 0.f;
    // Each setting answers to a short keyword and to one that starts with rand_aff_. The axes are
    // set separately, so a script that names only max_deviation_x causes no call for y or z.
    if (name == "max_deviation_x" || name == "rand_aff_max_deviation_x") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        randomiser->setMaxDeviationX(value);
        return true;
    }
    if (name == "max_deviation_y" || name == "rand_aff_max_deviation_y") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        randomiser->setMaxDeviationY(value);
        return true;
    }
    if (name == "max_deviation_z" || name == "rand_aff_max_deviation_z") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        randomiser->setMaxDeviationZ(value);
        return true;
    }
    if (name == "time_step" || name == "rand_aff_time_step") {
        if (!readPropertyReal(compiler, property, &value))
            return false;
        randomiser->setTimeStep(value);
        return true;
    }
    // The longer form here is rand_aff_direction, without the word use, so it does not follow the
    // pattern of the branches above.
    if (name == "use_direction" || name == "rand_aff_direction") {
        bool direction = false;
        if (!readPropertyBool(compiler, property, &direction))
            return false;
        randomiser->setRandomDirection(direction);
        return true;
    }
    return false;
}

bool FxRandomiserTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
