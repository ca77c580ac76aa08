/*
 * Gives a color affector its colours over time and the operation that applies them. Each
 * time_colour property adds one entry, so a gradient is built up over several calls, while
 * colour_operation sets a single value.
 */
#include "kite/particle3d/script/FxColorAffectorTranslator.h"

#include "kite/math/Vec4.h"
#include "kite/particle3d/affectors/FxColorAffector.h"

namespace kite {

FxColorAffectorTranslator::FxColorAffectorTranslator() {}

FxColorAffectorTranslator::~FxColorAffectorTranslator() {}

bool FxColorAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* colour = parentContext<FxColorAffector>(node);
    if (!property || !colour)
        return false;
    const std::string& name = property->name;
    if (name == "time_colour" || name == "colour_aff_time_colour") {
        // A time, then red, green, blue and an optional alpha (0 when
        // missing); a component that is not a number stays 0.
        if (!passValidatePropertyNumberOfValuesRange(compiler, property, name, 4, 5))
            return false;
        // The iterator starts on the time, and the loop below steps it before each read. For 0.5 1
        // 0 0 the three steps give red 1, green 0 and blue 0, the fourth reaches the end, and the
        // entry added is time 0.5 with (1, 0, 0, 0).
        auto value = property->values.begin();
        float time = 0.f;
        // Without a time the entry would land on some other entry's place.
        if (!*value || !getFloat(**value, &time))
            return false;
        float components[4] = {0.f, 0.f, 0.f, 0.f};
        for (float& component : components) {
            if (++value == property->values.end())
                break;
            if (*value)
                getFloat(**value, &component);
        }
        colour->addColor(time, Vec4(components[0], components[1], components[2], components[3]));
        return true;
    }
    if (name == "colour_operation") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        // An unknown word returns false and leaves the current operation in place.
        if (word == "set")
            colour->setColorOperation(FxColorAffector::CAO_SET);
        else if (word == "multiply")
            colour->setColorOperation(FxColorAffector::CAO_MULTIPLY);
        else
            return false;
        return true;
    }
    return false;
}

bool FxColorAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
