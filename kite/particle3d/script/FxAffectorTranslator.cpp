/*
 * Turns a script section that describes an affector into a live affector. The section's name picks
 * both the type translator and the affector class from FxAffectorManager. The new affector joins
 * the enclosing particle system, if there is one, and becomes the section's context. Then the
 * children are walked, with the type translator on hand for the type's own keywords and
 * translateSharedProperty for the common ones. Both methods work on _affector, so it has to be set
 * before the walk starts.
 */
#include "kite/particle3d/script/FxAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/ParticleSystem3D.h"

namespace kite {

FxAffectorTranslator::FxAffectorTranslator()
    : _affector(nullptr)
{
}

FxAffectorTranslator::~FxAffectorTranslator() {}

void FxAffectorTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;
    FxAffectorManager* manager = FxAffectorManager::Instance();
    // A type without a translator, or one without an affector class, is
    // skipped with everything inside it.
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    if (!typeTranslator)
        return;
    FxAffector* affector = manager->createAffector(type);
    _affector = affector;
    if (!affector)
        return;
    affector->setAffectorType(type);
    if (ParticleSystem3D* system = parentContext<ParticleSystem3D>(object))
        system->addAffector(affector);
    if (!object->values.empty()) {
        std::string name;
        getString(*object->values.front(), &name);
        affector->setName(name);
    }
    // This must come before the children are translated, because the type translators find their
    // affector by calling parentContext on the child node.
    object->context = affector;

    translateSectionChildren(compiler, object, typeTranslator, [&](FxPropertyAbstractNode* property) {
        return translateSharedProperty(compiler, property);
    });
}

// Returns true for a keyword it knows even when the value does not read; the affector then keeps
// its old setting. Needs a non-null _affector.
bool FxAffectorTranslator::translateSharedProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    const std::string& name = property->name;
    if (name == "enabled") {
        bool enabled = false;
        if (readPropertyBool(compiler, property, &enabled))
            _affector->setEnabled(enabled);
        return true;
    }
    if (name == "position") {
        Vec3 position = _affector->getLocalPosition();
        if (readPropertyVector3(compiler, property, &position))
            _affector->setLocalPosition(position);
        return true;
    }
    if (name == "mass_affector") {
        float mass = 0.f;
        if (readPropertyReal(compiler, property, &mass))
            _affector->setMass(mass);
        return true;
    }
    if (name == "affect_specialisation") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return true;
        // A word outside these three changes nothing and still counts as handled.
        if (word == "special_default")
            _affector->setAffectSpecialisation(FxAffector::AFSP_DEFAULT);
        else if (word == "special_ttl_increase")
            _affector->setAffectSpecialisation(FxAffector::AFSP_TTL_INCREASE);
        else if (word == "special_ttl_decrease")
            _affector->setAffectSpecialisation(FxAffector::AFSP_TTL_DECREASE);
        return true;
    }
    if (name == "exclude_emitter") {
        if (!passValidatePropertyNoValues(compiler, property, name))
            return true;
        // Each readable value adds one exclusion, and an unreadable one does not stop the rest.
        for (FxAbstractNode* value : property->values) {
            std::string emitter;
            if (getString(*value, &emitter))
                _affector->addEmitterToExclude(emitter);
        }
        return true;
    }
    return false;
}

} // namespace kite
