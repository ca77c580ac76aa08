#include "kite/particle3d/script/translators/emitters/FxEmitterTranslator.h"

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/translators/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/emitters/FxEmitterManager.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

namespace kite {

namespace {

// The dynamic attributes of every emitter; each keyword names both the
// one-number property and the attribute section.
const FxScriptTranslator::AttributeRow<FxEmitter> kFxEmitterTranslatorAttributes[] = {
    {96, &FxEmitter::setDynEmissionRate}, // emission_rate
    {97, &FxEmitter::setDynTotalTimeToLive}, // time_to_live
    {98, &FxEmitter::setDynParticleMass}, // mass
    {15, &FxEmitter::setDynVelocity}, // velocity
    {92, &FxEmitter::setDynDuration}, // duration
    {93, &FxEmitter::setDynRepeatDelay}, // repeat_delay
    {95, &FxEmitter::setDynAngle}, // angle
    {107, &FxEmitter::setDynParticleAllDimensions}, // all_particle_dimensions
    {108, &FxEmitter::setDynParticleWidth}, // particle_width
    {109, &FxEmitter::setDynParticleHeight}, // particle_height
    {110, &FxEmitter::setDynParticleDepth}, // particle_depth
};

// The words of "emits", in particle-type order.
const int kFxEmitterTranslatorEmits[] = {
    35, // visual_particle
    38, // technique_particle
    36, // emitter_particle
    37, // affector_particle
    39, // system_particle
};

bool fxEmitterTranslatorQuaternion(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Quaternion* result)
{
    Quaternion value = *result;
    if (!FxScriptTranslator::passValidateProperty(compiler, property, property->name, FxScriptTranslator::VAL_QUATERNION)
        || !FxScriptTranslator::getQuaternion(property->values.begin(), property->values.end(), &value))
        return false;
    *result = value;
    return true;
}

// Three numbers pass a colour's validation but set nothing: a colour needs
// all four.
bool fxEmitterTranslatorColour(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Vec4* result)
{
    Vec4 value = *result;
    if (!FxScriptTranslator::passValidateProperty(compiler, property, property->name, FxScriptTranslator::VAL_COLOR)
        || !FxScriptTranslator::getVector4(property->values.begin(), property->values.end(), &value))
        return false;
    *result = value;
    return true;
}

// One or two words: the kind emitted, then the name of the emitted
// technique, emitter, affector or system.
bool fxEmitterTranslatorEmits(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxEmitter* emitter)
{
    if (property->values.empty() || !FxScriptTranslator::passValidatePropertyNumberOfValues(compiler, property, property->name, 2))
        return true;
    auto value = property->values.begin();
    std::string word;
    if (FxScriptTranslator::getString(**value, &word)) {
        for (int kind = 0; kind < int(sizeof(kFxEmitterTranslatorEmits) / sizeof(kFxEmitterTranslatorEmits[0])); ++kind)
            if (word == token[kFxEmitterTranslatorEmits[kind]])
                emitter->setEmitsType(static_cast<FxParticle3D::ParticleType>(kind));
    }
    if (++value != property->values.end()) {
        std::string emitsName;
        if (FxScriptTranslator::getString(**value, &emitsName))
            emitter->setEmitsName(emitsName);
    }
    return true;
}

} // namespace

FxEmitterTranslator::FxEmitterTranslator()
    : _emitter(nullptr)
{
}

FxEmitterTranslator::~FxEmitterTranslator() {}

void FxEmitterTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    // The compiled tree is shared by every system made from one script: an
    // emitter left here by an earlier translation belongs to someone else.
    object->context = nullptr;

    const std::string& type = object->name;
    FxEmitterManager* manager = FxEmitterManager::Instance();
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    if (!typeTranslator)
        return;
    FxEmitter* emitter = manager->createEmitter(type);
    if (!emitter)
        return;
    _emitter = emitter;
    emitter->setEmitterType(type);
    if (FxSystemBuilder* system = parentContext<FxSystemBuilder>(object))
        system->addEmitter(emitter);
    if (!object->values.empty()) {
        std::string name;
        if (getString(*object->values.front(), &name))
            emitter->setName(name);
    }
    object->context = emitter;

    translateSectionChildren(
        compiler, object, typeTranslator,
        [&](FxPropertyAbstractNode* property) { return translateCommonProperty(compiler, property, emitter); },
        [&](FxObjectAbstractNode* section) { return translateCommonObject(compiler, section, emitter); });
}

bool FxEmitterTranslator::translateCommonObject(FxScriptCompiler* compiler, FxObjectAbstractNode* object, FxEmitter* emitter)
{
    if (object->cls == token[142]) // camera_dependency
        return true;
    const AttributeRow<FxEmitter>* row = findRow(kFxEmitterTranslatorAttributes, object->cls);
    if (!row)
        return false;
    FxDynamicAttribute* attribute = translateAttributeSection(compiler, object);
    // The emitter owns the attribute from here on; the section keeps no
    // pointer to it.
    object->context = nullptr;
    if (attribute)
        (emitter->*row->set)(attribute);
    return true;
}

bool FxEmitterTranslator::translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxEmitter* emitter)
{
    // A keyword of a dynamic attribute given one number sets a fixed value.
    if (const AttributeRow<FxEmitter>* row = findRow(kFxEmitterTranslatorAttributes, property->name)) {
        FxDynamicAttribute* fixed = nullptr;
        if (readPropertyFixedAttribute(compiler, property, &fixed))
            (emitter->*row->set)(fixed);
        return true;
    }
    static const PropertyRow<FxEmitter> rows[] = {
        {29, &readPropertyBool, &FxEmitter::setEnabled}, // enabled
        {111, &readPropertyBool, &FxEmitter::setAutoDirection}, // auto_direction
        {31, &readPropertyBool, &FxEmitter::setKeepLocal}, // keep_local
        {112, &readPropertyBool, &FxEmitter::setForceEmission}, // force_emission
        {30, &readPropertyVector3, &FxEmitter::setLocalPosition}, // position
        {86, &readPropertyVector3, &FxEmitter::setParticleDirection}, // direction
        {87, &fxEmitterTranslatorQuaternion, &FxEmitter::setParticleOrientation}, // orientation
        {90, &fxEmitterTranslatorQuaternion, &FxEmitter::setParticleOrientationRangeStart}, // start_orientation_range
        {88, &fxEmitterTranslatorQuaternion, &FxEmitter::setParticleOrientationRangeStart}, // range_start_orientation
        {91, &fxEmitterTranslatorQuaternion, &FxEmitter::setParticleOrientationRangeEnd}, // end_orientation_range
        {89, &fxEmitterTranslatorQuaternion, &FxEmitter::setParticleOrientationRangeEnd}, // range_end_orientation
        {101, &readPropertyUShort, &FxEmitter::setParticleTextureCoordsRangeStart}, // start_texture_coords_range
        {99, &readPropertyUShort, &FxEmitter::setParticleTextureCoordsRangeStart}, // start_texture_coords
        {102, &readPropertyUShort, &FxEmitter::setParticleTextureCoordsRangeEnd}, // end_texture_coords_range
        {100, &readPropertyUShort, &FxEmitter::setParticleTextureCoordsRangeEnd}, // end_texture_coords
        {103, &readPropertyUShort, &FxEmitter::setParticleTextureCoords}, // texture_coords
        {104, &fxEmitterTranslatorColour, &FxEmitter::setParticleColorRangeStart}, // start_colour_range
        {105, &fxEmitterTranslatorColour, &FxEmitter::setParticleColorRangeEnd}, // end_colour_range
        {106, &fxEmitterTranslatorColour, &FxEmitter::setParticleColor}, // colour
        {94, &fxEmitterTranslatorEmits}, // emits
    };
    // A listed property whose values do not read is still this section's.
    return applyPropertyTable(rows, compiler, property, emitter) != PropertyOutcome::NotListed;
}

} // namespace kite
