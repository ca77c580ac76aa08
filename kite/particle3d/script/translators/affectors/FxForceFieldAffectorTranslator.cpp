#include "kite/particle3d/script/translators/affectors/FxForceFieldAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"

namespace kite {

namespace {

using FxForceFieldRow = FxScriptTranslator::PropertyRow<FxForceFieldAffector>;

// A value of the field's section: each setter stores its value in the
// affector only, with generation suppressed around it.
template <typename V, typename R, typename A>
FxForceFieldRow fxForceFieldRow(int slot, bool (*read)(FxScriptCompiler*, FxPropertyAbstractNode*, V*), R (FxForceFieldAffector::*set)(A))
{
    return FxForceFieldRow(slot, [read, set](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxForceFieldAffector* field) {
        V value {};
        if (!read(compiler, property, &value))
            return false;
        field->suppressGeneration(true);
        (field->*set)(value);
        field->suppressGeneration(false);
        return true;
    });
}

// The type word. Generation stays suppressed until the next value of this
// section is set: the field is built from the values when the affector is
// prepared.
bool fxForceFieldType(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxForceFieldAffector* field)
{
    std::string word;
    if (!FxScriptTranslator::readPropertyString(compiler, property, &word))
        return false;
    FxForceField::ForceFieldType type;
    if (word == token[261]) // realtime
        type = FxForceField::FF_REALTIME_CALC;
    else if (word == token[262]) // matrix
        type = FxForceField::FF_MATRIX_CALC;
    else
        return false;
    field->suppressGeneration(true);
    field->setForceFieldType(type);
    return true;
}

} // namespace

FxForceFieldAffectorTranslator::FxForceFieldAffectorTranslator() {}

FxForceFieldAffectorTranslator::~FxForceFieldAffectorTranslator() {}

bool FxForceFieldAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* field = parentContext<FxForceFieldAffector>(node);
    if (!property || !field)
        return false;
    using Field = FxForceFieldAffector;
    static const FxForceFieldRow rows[] = {
        {260, &fxForceFieldType}, // forcefield_type
        fxForceFieldRow(263, &readPropertyReal, &Field::setDelta), // delta
        fxForceFieldRow(264, &readPropertyReal, &Field::setScaleForce), // force
        fxForceFieldRow(265, &readPropertyUInt, &Field::setOctaves), // octaves
        fxForceFieldRow(266, &readPropertyReal, &Field::setFrequency), // frequency
        fxForceFieldRow(267, &readPropertyReal, &Field::setAmplitude), // amplitude
        fxForceFieldRow(268, &readPropertyReal, &Field::setPersistence), // persistence
        fxForceFieldRow(269, &readPropertyUInt, &Field::setForceFieldSize), // forcefield_size
        fxForceFieldRow(270, &readPropertyVector3, &Field::setWorldSize), // worldsize
        fxForceFieldRow(271, &readPropertyBool, &Field::setIgnoreNegativeX), // ignore_negative_x
        fxForceFieldRow(272, &readPropertyBool, &Field::setIgnoreNegativeY), // ignore_negative_y
        fxForceFieldRow(273, &readPropertyBool, &Field::setIgnoreNegativeZ), // ignore_negative_z
        fxForceFieldRow(274, &readPropertyVector3, &Field::setMovement), // movement
        fxForceFieldRow(275, &readPropertyReal, &Field::setMovementFrequency), // movement_frequency
    };
    return setFromPropertyTable(rows, compiler, property, field);
}

bool FxForceFieldAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
