/*
 * Builds an affector from a script object node in a fixed order: look up the type's translator,
 * create the affector, attach it to the parent system, name it, publish it as the node's context,
 * then walk the section's children. The walk gets both the type's translator and a callback into
 * translateSharedProperty. The two find their target differently: the callback uses _affector,
 * while type translators look up the context through the child node.
 */
#include "kite/particle3d/script/translators/affectors/FxAffectorTranslator.h"

#include "kite/math/Vec3.h"
#include "kite/particle3d/core/FxAffector.h"
#include "kite/particle3d/affectors/FxAffectorManager.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

namespace kite {

FxAffectorTranslator::FxAffectorTranslator()
    : _affector(nullptr)
{
}

FxAffectorTranslator::~FxAffectorTranslator() {}

void FxAffectorTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    // The type check has to come before the static_cast, which is valid just for object nodes.
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;
    FxAffectorManager* manager = FxAffectorManager::Instance();
    // A type without a translator, or one without an affector class, is
    // skipped with everything inside it.
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    // Returning here precedes creation, so nothing is allocated and _affector keeps its earlier
    // value.
    if (!typeTranslator)
        return;
    FxAffector* affector = manager->createAffector(type);
    // Stored before the null check, so a failed creation leaves _affector null instead of pointing
    // at the previous affector.
    _affector = affector;
    if (!affector)
        return;
    affector->setAffectorType(type);
    if (FxSystemBuilder* system = parentContext<FxSystemBuilder>(object))
        system->addAffector(affector);
    if (!object->values.empty()) {
        // The first value is the affector's name; later values are not read.
        std::string name;
        getString(*object->values.front(), &name);
        affector->setName(name);
    }
    // Must be set before the children are walked: without it the type's translator finds no
    // affector for a child property and returns false.
    object->context = affector;

    // The lambda captures the local compiler pointer by reference, so it must not outlive this
    // call.
    translateSectionChildren(compiler, object, typeTranslator, [&](FxPropertyAbstractNode* property) {
        return translateSharedProperty(compiler, property);
    });
}

// Needs translate to have stored a non-null _affector first.
bool FxAffectorTranslator::translateSharedProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    using Affector = FxAffector;
    static const auto excludeEmitters = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, Affector* affector) {
        if (!passValidatePropertyNoValues(compiler, property, property->name))
            return false;
        // Values that do not read as strings are skipped, and the property still counts as set: of
        // three values with an unreadable second, the first and third are excluded.
        for (FxAbstractNode* value : property->values) {
            std::string emitter;
            if (getString(*value, &emitter))
                affector->addEmitterToExclude(emitter);
        }
        return true;
    };
    static const PropertyRow<Affector> rows[] = {
        {29, &readPropertyBool, &Affector::setEnabled}, // enabled
        {30, &readPropertyVector3, &Affector::setLocalPosition}, // position
        {114, &readPropertyReal, &Affector::setMass}, // mass_affector
        wordRow<Affector>(116, {{117, Affector::AFSP_DEFAULT}, {118, Affector::AFSP_TTL_INCREASE}, {119, Affector::AFSP_TTL_DECREASE}}, &Affector::setAffectSpecialisation), // affect_specialisation
        {115, excludeEmitters}, // exclude_emitter
    };
    // A listed property whose values do not read is still this section's.
    return applyPropertyTable(rows, compiler, property, _affector) != PropertyOutcome::NotListed;
}

} // namespace kite
