/*
 * Reads velocity_threshold, a comparison together with a number, into the enclosing
 * FxOnVelocityObserver. The comparison is applied first and the number second, and true is
 * returned only when both were read.
 */
#include "kite/particle3d/script/FxOnVelocityObserverTranslator.h"

#include "kite/particle3d/script/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnVelocityObserver.h"

namespace kite {

FxOnVelocityObserverTranslator::FxOnVelocityObserverTranslator() {}

FxOnVelocityObserverTranslator::~FxOnVelocityObserverTranslator() {}

bool FxOnVelocityObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnVelocityObserver>(node);
    if (!property || !observer || property->name != "velocity_threshold")
        return false;
    int comparison = -1;
    float threshold = 0.f;
    const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
    if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
        observer->setCompare(static_cast<FxOnVelocityObserver::ComparisonOperator>(comparison));
    // By this point a comparison may already be stored, so false here does not mean that the
    // observer is unchanged; it means that the threshold was not applied.
    if (read != FxObserverTranslator::CR_BOTH)
        return false;
    observer->setThreshold(threshold);
    return true;
}

bool FxOnVelocityObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
