/*
 * Answers false to every child property and child object, leaving an "OnCollision" section with
 * just the common properties and handlers that FxObserverTranslator deals with.
 */
#include "kite/particle3d/script/translators/events/FxOnCollisionObserverTranslator.h"

namespace kite {

FxOnCollisionObserverTranslator::FxOnCollisionObserverTranslator() {}

FxOnCollisionObserverTranslator::~FxOnCollisionObserverTranslator() {}

bool FxOnCollisionObserverTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxOnCollisionObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
