#include "kite/particle3d/script/FxForceFieldAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/affectors/FxForceFieldAffector.h"

namespace kite {

FxForceFieldAffectorTranslator::FxForceFieldAffectorTranslator() {}

FxForceFieldAffectorTranslator::~FxForceFieldAffectorTranslator() {}

bool FxForceFieldAffectorTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* field = parentContext<FxForceFieldAffector>(node);
    if (!property || !field)
        return false;
    const std::string& name = property->name;

    if (name == "forcefield_type") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        FxForceField::ForceFieldType type;
        if (word == "realtime")
            type = FxForceField::FF_REALTIME_CALC;
        else if (word == "matrix")
            type = FxForceField::FF_MATRIX_CALC;
        else
            return false;
        // Generation stays suppressed until the next value of this section is
        // set: the field is built from the values when the affector is
        // prepared.
        field->suppressGeneration(true);
        field->setForceFieldType(type);
        return true;
    }

    float real = 0.f;
    unsigned int count = 0;
    bool flag = false;
    Vec3 vector;
    // Each setter stores its value in the affector only.
    auto set = [field](auto&& apply) {
        field->suppressGeneration(true);
        apply();
        field->suppressGeneration(false);
        return true;
    };
    if (name == "delta") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setDelta(real); });
    }
    if (name == "force") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setScaleForce(real); });
    }
    if (name == "octaves") {
        if (!readPropertyUInt(compiler, property, &count))
            return false;
        return set([&] { field->setOctaves(static_cast<unsigned short>(count)); });
    }
    if (name == "frequency") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setFrequency(real); });
    }
    if (name == "amplitude") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setAmplitude(real); });
    }
    if (name == "persistence") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setPersistence(real); });
    }
    if (name == "forcefield_size") {
        if (!readPropertyUInt(compiler, property, &count))
            return false;
        return set([&] { field->setForceFieldSize(count); });
    }
    if (name == "worldsize") {
        if (!readPropertyVector3(compiler, property, &vector))
            return false;
        return set([&] { field->setWorldSize(vector); });
    }
    if (name == "ignore_negative_x" || name == "ignore_negative_y" || name == "ignore_negative_z") {
        if (!readPropertyBool(compiler, property, &flag))
            return false;
        const char axis = name.back();
        return set([&] {
            if (axis == 'x')
                field->setIgnoreNegativeX(flag);
            else if (axis == 'y')
                field->setIgnoreNegativeY(flag);
            else
                field->setIgnoreNegativeZ(flag);
        });
    }
    if (name == "movement") {
        if (!readPropertyVector3(compiler, property, &vector))
            return false;
        return set([&] { field->setMovement(vector); });
    }
    if (name == "movement_frequency") {
        if (!readPropertyReal(compiler, property, &real))
            return false;
        return set([&] { field->setMovementFrequency(real); });
    }
    return false;
}

bool FxForceFieldAffectorTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
