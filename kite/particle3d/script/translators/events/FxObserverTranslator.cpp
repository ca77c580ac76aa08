/*
 * Builds an observer from its script object, adds it to the enclosing system builder and reads its
 * section. Properties common to observers are tried here, with the type's own translator supplied
 * for the others. The file also holds the reader of "comparison word, number" values that the
 * position and time observer translators use through setComparison.
 */
#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"

#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/script/translators/FxSystemBuilder.h"

#include <iterator>

namespace kite {

FxObserverTranslator::FxObserverTranslator()
    : _observer(nullptr)
{
}

FxObserverTranslator::~FxObserverTranslator() {}

// For "greater_than 5" this sets *comparison to 2 and *number to 5 and returns CR_BOTH. For
// "equals" alone it sets *comparison to 1, leaves *number as it was and returns CR_WORD. On
// CR_NONE neither output is written.
FxObserverTranslator::ComparisonRead FxObserverTranslator::readComparison(FxScriptCompiler* compiler, FxPropertyAbstractNode* property,
                                                                          int* comparison, float* number)
{
    if (!property || property->values.empty() || !passValidatePropertyNumberOfValues(compiler, property, property->name, 2))
        return CR_NONE;
    std::string word;
    if (!getString(*property->values.front(), &word))
        return CR_NONE;
    // The comparison words in comparison order.
    static const int words[] = {
        32, // less_than
        34, // equals
        33, // greater_than
    };
    *comparison = -1;
    // The index in words, not the token index, is the result, so reordering the array changes
    // which comparison callers store.
    for (int i = 0; i < 3; ++i) {
        if (word == token[words[i]])
            *comparison = i;
    }
    // The size is tested first because std::next may not be dereferenced when there is no second
    // value.
    if (property->values.size() < 2 || !getFloat(**std::next(property->values.begin()), number))
        return CR_WORD;
    return CR_BOTH;
}

void FxObserverTranslator::translate(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    if (!node || node->type != FxAbstractNodeType::Object)
        return;
    auto* object = static_cast<FxObjectAbstractNode*>(node);
    const std::string& type = object->name;
    if (type.empty())
        return;
    FxObserverManager* manager = FxObserverManager::Instance();
    FxScriptTranslator* typeTranslator = manager->getTranslator(type);
    // Nothing has been created yet, so an unknown type leaves no observer behind.
    if (!typeTranslator)
        return;
    FxObserver* observer = manager->createObserver(type);
    if (!observer)
        return;
    // translateCommonProperty writes to this member, so it must be set before the section's
    // children are read.
    _observer = observer;
    observer->setObserverType(type);
    if (FxSystemBuilder* system = parentContext<FxSystemBuilder>(object))
        system->addObserver(observer);
    if (!object->values.empty()) {
        std::string name;
        if (getString(*object->values.front(), &name))
            observer->setName(name);
    }
    // The type translators and nested handlers reach the observer through this context, so it too
    // has to precede the walk over the children.
    object->context = observer;

    translateSectionChildren(compiler, object, typeTranslator, [&](FxPropertyAbstractNode* property) {
        return translateCommonProperty(compiler, property);
    });
}

bool FxObserverTranslator::translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    using Observer = FxObserver;
    static const PropertyRow<Observer> rows[] = {
        {29, &readPropertyBool, &Observer::setEnabled}, // enabled
        wordRow<Observer>(121, // observe_particle_type
                          {
                              {35, FxParticle3D::PT_VISUAL}, // visual_particle
                              {36, FxParticle3D::PT_EMITTER}, // emitter_particle
                              {37, FxParticle3D::PT_AFFECTOR}, // affector_particle
                              {38, FxParticle3D::PT_TECHNIQUE}, // technique_particle
                              {39, FxParticle3D::PT_SYSTEM}, // system_particle
                          },
                          &Observer::setParticleTypeToObserve),
        {122, &readPropertyReal, &Observer::setObserverInterval}, // observe_interval
        {123, &readPropertyBool, &Observer::setObserveUntilEvent}, // observe_until_event
    };
    // A listed property whose values do not read is still this section's.
    return applyPropertyTable(rows, compiler, property, _observer) != PropertyOutcome::NotListed;
}

} // namespace kite
