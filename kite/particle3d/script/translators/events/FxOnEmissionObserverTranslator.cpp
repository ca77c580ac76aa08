/*
 * Reports false for every child property and child object, so an "OnEmission" section takes its
 * settings from the common observer properties in FxObserverTranslator alone.
 */
#include "kite/particle3d/script/translators/events/FxOnEmissionObserverTranslator.h"

namespace kite {

FxOnEmissionObserverTranslator::FxOnEmissionObserverTranslator() {}

FxOnEmissionObserverTranslator::~FxOnEmissionObserverTranslator() {}

bool FxOnEmissionObserverTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxOnEmissionObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
