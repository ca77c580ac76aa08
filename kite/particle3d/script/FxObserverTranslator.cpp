#include "kite/particle3d/script/FxObserverTranslator.h"

#include "kite/particle3d/events/FxObserver.h"
#include "kite/particle3d/events/FxObserverManager.h"
#include "kite/particle3d/FxParticleSystem3D.h"

#include <iterator>

namespace kite {

FxObserverTranslator::FxObserverTranslator()
    : _observer(nullptr)
{
}

FxObserverTranslator::~FxObserverTranslator() {}

FxObserverTranslator::ComparisonRead FxObserverTranslator::readComparison(FxScriptCompiler* compiler, FxPropertyAbstractNode* property,
                                                                          int* comparison, float* number)
{
    if (!property || property->values.empty() || !passValidatePropertyNumberOfValues(compiler, property, property->name, 2))
        return CR_NONE;
    std::string word;
    if (!getString(*property->values.front(), &word))
        return CR_NONE;
    if (word == "less_than")
        *comparison = 0;
    else if (word == "equals")
        *comparison = 1;
    else if (word == "greater_than")
        *comparison = 2;
    else
        *comparison = -1;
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
    if (!typeTranslator)
        return;
    FxObserver* observer = manager->createObserver(type);
    if (!observer)
        return;
    _observer = observer;
    observer->setObserverType(type);
    if (FxParticleSystem3D* system = parentContext<FxParticleSystem3D>(object))
        system->addObserver(observer);
    if (!object->values.empty()) {
        std::string name;
        if (getString(*object->values.front(), &name))
            observer->setName(name);
    }
    object->context = observer;

    translateSectionChildren(compiler, object, typeTranslator, [&](FxPropertyAbstractNode* property) {
        return translateCommonProperty(compiler, property);
    });
}

bool FxObserverTranslator::translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property)
{
    const std::string& keyword = property->name;
    if (keyword == "enabled") {
        bool enabled = true;
        if (readPropertyBool(compiler, property, &enabled))
            _observer->setEnabled(enabled);
        return true;
    }
    if (keyword == "observe_particle_type") {
        static const struct
        {
            const char* word;
            FxParticle3D::ParticleType type;
        } types[] = {
            {"visual_particle", FxParticle3D::PT_VISUAL},
            {"emitter_particle", FxParticle3D::PT_EMITTER},
            {"affector_particle", FxParticle3D::PT_AFFECTOR},
            {"technique_particle", FxParticle3D::PT_TECHNIQUE},
            {"system_particle", FxParticle3D::PT_SYSTEM},
        };
        std::string word;
        if (readPropertyString(compiler, property, &word))
            for (const auto& row : types)
                if (word == row.word)
                    _observer->setParticleTypeToObserve(row.type);
        return true;
    }
    if (keyword == "observe_interval") {
        float interval = 0.f;
        if (readPropertyReal(compiler, property, &interval))
            _observer->setObserverInterval(interval);
        return true;
    }
    if (keyword == "observe_until_event") {
        bool untilEvent = false;
        if (readPropertyBool(compiler, property, &untilEvent))
            _observer->setObserveUntilEvent(untilEvent);
        return true;
    }
    return false;
}

} // namespace kite
