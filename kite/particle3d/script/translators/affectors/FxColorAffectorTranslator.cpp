#include "kite/particle3d/script/translators/affectors/FxColorAffectorTranslator.h"

#include "kite/math/Vec4.h"
#include "kite/particle3d/affectors/FxColorAffector.h"

namespace kite {

namespace {

// A time, then red, green, blue and an optional alpha (0 when missing); a
// component that is not a number stays 0.
bool fxColorAffectorTranslatorTimeColour(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxColorAffector* colour)
{
    if (!FxScriptTranslator::passValidatePropertyNumberOfValuesRange(compiler, property, property->name, 4, 5))
        return false;
    auto value = property->values.begin();
    float time = 0.f;
    // Without a time the entry would land on some other entry's place.
    if (!*value || !FxScriptTranslator::getFloat(**value, &time))
        return false;
    float components[4] = {0.f, 0.f, 0.f, 0.f};
    for (float& component : components) {
        if (++value == property->values.end())
            break;
        if (*value)
            FxScriptTranslator::getFloat(**value, &component);
    }
    colour->addColor(time, Vec4(components[0], components[1], components[2], components[3]));
    return true;
}

} // namespace

FxColorAffectorTranslator::FxColorAffectorTranslator() {}

FxColorAffectorTranslator::~FxColorAffectorTranslator() {}

bool FxColorAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* colour = parentContext<FxColorAffector>(node);
    if (!property || !colour)
        return false;
    using Colour = FxColorAffector;
    static const PropertyRow<Colour> rows[] = {
        {249, &fxColorAffectorTranslatorTimeColour}, // time_colour
        {250, &fxColorAffectorTranslatorTimeColour}, // colour_aff_time_colour
        wordRow<Colour>(251, {{253, Colour::CAO_SET}, {252, Colour::CAO_MULTIPLY}}, &Colour::setColorOperation), // colour_operation
    };
    return setFromPropertyTable(rows, compiler, property, colour);
}

bool FxColorAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
