/*
 * Creates an emitter from a script section and applies the properties and sections that emitters
 * have in common. FxEmitterManager supplies the emitter and the translator for its type; the
 * emitter is added to the enclosing particle system and set as the section's context before the
 * children are walked. Most numeric settings are dynamic attributes: a table links each keyword to
 * its setter, whether the script gives a single number or a whole section. Both common methods
 * answer true for a keyword they know, even if its value could not be used.
 */
#include "kite/particle3d/script/FxEmitterTranslator.h"

#include "kite/math/Quaternion.h"
#include "kite/math/Vec3.h"
#include "kite/math/Vec4.h"
#include "kite/particle3d/core/FxDynamicAttributeFixed.h"
#include "kite/particle3d/script/FxDynamicAttributeTranslator.h"
#include "kite/particle3d/core/FxEmitter.h"
#include "kite/particle3d/emitters/FxEmitterManager.h"
#include "kite/particle3d/FxParticleSystem3D.h"

#include <new>

namespace kite {

namespace {

using FxEmitterTranslatorSetter = void (FxEmitter::*)(FxDynamicAttribute*);

// One row of the table: a keyword and the emitter setter that takes the attribute made for it.
struct FxEmitterTranslatorAttribute
{
    const char* keyword;
    FxEmitterTranslatorSetter setter;
};

// The dynamic attributes of every emitter; each keyword names both the
// one-number property and the attribute section.
const FxEmitterTranslatorAttribute kFxEmitterTranslatorAttributes[] = {
    {"emission_rate", &FxEmitter::setDynEmissionRate},
    {"time_to_live", &FxEmitter::setDynTotalTimeToLive},
    {"mass", &FxEmitter::setDynParticleMass},
    {"velocity", &FxEmitter::setDynVelocity},
    {"duration", &FxEmitter::setDynDuration},
    {"repeat_delay", &FxEmitter::setDynRepeatDelay},
    {"angle", &FxEmitter::setDynAngle},
    {"all_particle_dimensions", &FxEmitter::setDynParticleAllDimensions},
    {"particle_width", &FxEmitter::setDynParticleWidth},
    {"particle_height", &FxEmitter::setDynParticleHeight},
    {"particle_depth", &FxEmitter::setDynParticleDepth},
};

// Finds the setter for a keyword, or null when the keyword is not a dynamic attribute. The callers
// use that null to go on to other meanings.
FxEmitterTranslatorSetter fxEmitterTranslatorAttributeSetter(const std::string& keyword)
{
    for (const FxEmitterTranslatorAttribute& row : kFxEmitterTranslatorAttributes)
        if (keyword == row.keyword)
            return row.setter;
    return nullptr;
}

// The words of "emits", in particle-type order.
const char* const kFxEmitterTranslatorEmits[] = {
    "visual_particle", "technique_particle", "emitter_particle", "affector_particle", "system_particle",
};

// Validates first and then converts into a local copy, so the caller's quaternion changes only
// when both steps succeed.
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
    // Works on a copy for the same reason as the quaternion helper: a failed conversion leaves the
    // caller's colour untouched.
    Vec4 value = *result;
    if (!FxScriptTranslator::passValidateProperty(compiler, property, property->name, FxScriptTranslator::VAL_COLOR)
        || !FxScriptTranslator::getVector4(property->values.begin(), property->values.end(), &value))
        return false;
    *result = value;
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
    // The translator is looked up before the emitter is created, so an unknown type returns
    // without creating anything.
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    if (!typeTranslator)
        return;
    FxEmitter* emitter = manager->createEmitter(type);
    if (!emitter)
        return;
    _emitter = emitter;
    emitter->setEmitterType(type);
    // Without an enclosing system the emitter is still filled in, and it can then be reached
    // through the section's context.
    if (FxParticleSystem3D* system = parentContext<FxParticleSystem3D>(object))
        system->addEmitter(emitter);
    if (!object->values.empty()) {
        std::string name;
        // The name is the section's first value. If it does not read as a string, the emitter
        // keeps the name it was created with.
        if (getString(*object->values.front(), &name))
            emitter->setName(name);
    }
    // Type translators such as FxCircleEmitterTranslator fetch the emitter with parentContext, so
    // this has to be set before the walk below.
    object->context = emitter;

    translateSectionChildren(
        compiler, object, typeTranslator,
        [&](FxPropertyAbstractNode* property) { return translateCommonProperty(compiler, property, emitter); },
        [&](FxObjectAbstractNode* section) { return translateCommonObject(compiler, section, emitter); });
}

// Handles a child section by its class word, while the section's name says which kind of attribute
// to build. With the class velocity and the name dyn_random, a random attribute is built and goes
// to setDynVelocity. False means that the class is not a common one.
bool FxEmitterTranslator::translateCommonObject(FxScriptCompiler* compiler, FxObjectAbstractNode* object, FxEmitter* emitter)
{
    // Counts as handled, but sets nothing on the emitter.
    if (object->cls == "camera_dependency")
        return true;
    FxEmitterTranslatorSetter setter = fxEmitterTranslatorAttributeSetter(object->cls);
    if (!setter)
        return false;
    // A local translator is enough, because its result is taken out before it goes out of scope.
    FxDynamicAttributeTranslator attributeTranslator;
    attributeTranslator.translate(compiler, object);
    // The emitter owns the attribute from here on; the section keeps no
    // pointer to it.
    object->context = nullptr;
    // Null here means that the attribute could not be allocated; the emitter then keeps the one it
    // has.
    if (attributeTranslator.dynamicAttribute)
        (emitter->*setter)(attributeTranslator.dynamicAttribute);
    return true;
}

// Tries the attribute table first, then flags, vectors, rotations, texture frames, colours and
// finally emits. False is returned only for a keyword that none of these know; an unreadable value
// leaves the emitter unchanged and still gives true.
bool FxEmitterTranslator::translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxEmitter* emitter)
{
    const std::string& name = property->name;

    // A plain number becomes a fixed attribute, so the emitter deals with one kind of value
    // throughout. For velocity 100 an FxDynamicAttributeFixed holding 100 is passed to
    // setDynVelocity.
    if (FxEmitterTranslatorSetter setter = fxEmitterTranslatorAttributeSetter(name)) {
        float value = 0.f;
        if (readPropertyReal(compiler, property, &value)) {
            // Ownership passes to the emitter with the setter call. If the allocation fails, the
            // setter is not called.
            if (auto* fixed = new (std::nothrow) FxDynamicAttributeFixed(value))
                (emitter->*setter)(fixed);
        }
        return true;
    }

    // Shared by the four flags below; each branch uses it only after a successful read.
    bool flag = false;
    if (name == "enabled") {
        if (readPropertyBool(compiler, property, &flag))
            emitter->setEnabled(flag);
        return true;
    }
    if (name == "auto_direction") {
        if (readPropertyBool(compiler, property, &flag))
            emitter->setAutoDirection(flag);
        return true;
    }
    if (name == "keep_local") {
        if (readPropertyBool(compiler, property, &flag))
            emitter->setKeepLocal(flag);
        return true;
    }
    if (name == "force_emission") {
        if (readPropertyBool(compiler, property, &flag))
            emitter->setForceEmission(flag);
        return true;
    }

    Vec3 vector;
    if (name == "position") {
        // The read starts from the emitter's current position, and the setter runs only if it
        // succeeds.
        vector = emitter->getLocalPosition();
        if (readPropertyVector3(compiler, property, &vector))
            emitter->setLocalPosition(vector);
        return true;
    }
    if (name == "direction") {
        vector = emitter->getParticleDirectionAsSet();
        if (readPropertyVector3(compiler, property, &vector))
            emitter->setParticleDirection(vector);
        return true;
    }

    // One variable serves the three rotation keywords. That works because each branch returns, so
    // no value carries over from one to the next.
    Quaternion rotation;
    if (name == "orientation") {
        if (fxEmitterTranslatorQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientation(rotation);
        return true;
    }
    // Both word orders are accepted for each end of the range. The start and the end are set
    // separately, so a script may give just one of them.
    if (name == "start_orientation_range" || name == "range_start_orientation") {
        if (fxEmitterTranslatorQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientationRangeStart(rotation);
        return true;
    }
    if (name == "end_orientation_range" || name == "range_end_orientation") {
        if (fxEmitterTranslatorQuaternion(compiler, property, &rotation))
            emitter->setParticleOrientationRangeEnd(rotation);
        return true;
    }

    // Texture frames are 16-bit: a larger number keeps its low 16 bits.
    unsigned int frame = 0;
    if (name == "start_texture_coords_range" || name == "start_texture_coords") {
        // A frame of 65537, for example, is stored as 1.
        if (readPropertyUInt(compiler, property, &frame))
            emitter->setParticleTextureCoordsRangeStart(static_cast<unsigned short>(frame));
        return true;
    }
    if (name == "end_texture_coords_range" || name == "end_texture_coords") {
        if (readPropertyUInt(compiler, property, &frame))
            emitter->setParticleTextureCoordsRangeEnd(static_cast<unsigned short>(frame));
        return true;
    }
    if (name == "texture_coords") {
        if (readPropertyUInt(compiler, property, &frame))
            emitter->setParticleTextureCoords(static_cast<unsigned short>(frame));
        return true;
    }

    Vec4 colour;
    if (name == "start_colour_range") {
        // The helper needs four readable numbers, so 1 0 0 leaves the start colour alone while 1 0
        // 0 1 sets it.
        if (fxEmitterTranslatorColour(compiler, property, &colour))
            emitter->setParticleColorRangeStart(colour);
        return true;
    }
    if (name == "end_colour_range") {
        if (fxEmitterTranslatorColour(compiler, property, &colour))
            emitter->setParticleColorRangeEnd(colour);
        return true;
    }
    if (name == "colour") {
        if (fxEmitterTranslatorColour(compiler, property, &colour))
            emitter->setParticleColor(colour);
        return true;
    }

    if (name == "emits") {
        // One or two words: the kind emitted, then the name of the emitted
        // technique, emitter, affector or system.
        if (property->values.empty() || !passValidatePropertyNumberOfValues(compiler, property, name, 2))
            return true;
        // The list is known not to be empty at this point, so the first value can be read
        // directly.
        auto value = property->values.begin();
        std::string word;
        if (getString(**value, &word)) {
            // The index of the matching word is cast to the particle type, so emitter_particle, at
            // index 2, becomes type 2. Reordering the words without the enumeration would select
            // wrong types. An unknown word matches no entry and leaves the type as it was.
            for (int kind = 0; kind < int(sizeof(kFxEmitterTranslatorEmits) / sizeof(kFxEmitterTranslatorEmits[0])); ++kind)
                if (word == kFxEmitterTranslatorEmits[kind])
                    emitter->setEmitsType(static_cast<FxParticle3D::ParticleType>(kind));
        }
        // The second value is optional. It is handled apart from the first, so the name is stored
        // even when the kind was not recognised.
        if (++value != property->values.end()) {
            std::string emitsName;
            if (getString(**value, &emitsName))
                emitter->setEmitsName(emitsName);
        }
        return true;
    }
    return false;
}

} // namespace kite
