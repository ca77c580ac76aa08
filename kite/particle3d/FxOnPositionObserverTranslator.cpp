/*
 * Turns the script properties position_x, position_y and position_z into a comparison operator and
 * a threshold on the observer being built. A table gives each axis its property id and its two
 * setters, so one path serves the three axes. Child objects are declined.
 */
#include "kite/particle3d/FxOnPositionObserverTranslator.h"

#include "kite/particle3d/FxObserverTranslator.h"
#include "kite/particle3d/FxOnPositionObserver.h"

namespace kite {

namespace {

using FxOnPositionCompare = FxOnPositionObserver::ComparisonOperator;

struct FxOnPositionAxisRow
{
    int slot;
    void (FxOnPositionObserver::*setCompare)(FxOnPositionCompare);
    void (FxOnPositionObserver::*setThreshold)(float);
};

const FxOnPositionAxisRow kFxOnPositionAxisRows[] = {
    {337, &FxOnPositionObserver::setComparePositionX, &FxOnPositionObserver::setPositionXThreshold}, // position_x
    {338, &FxOnPositionObserver::setComparePositionY, &FxOnPositionObserver::setPositionYThreshold}, // position_y
    {339, &FxOnPositionObserver::setComparePositionZ, &FxOnPositionObserver::setPositionZThreshold}, // position_z
};

} // namespace

FxOnPositionObserverTranslator::FxOnPositionObserverTranslator() {}

FxOnPositionObserverTranslator::~FxOnPositionObserverTranslator() {}

bool FxOnPositionObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnPositionObserver>(node);
    if (!property || !observer)
        return false;
    // Id 338 picks the second row, so the operator goes to setComparePositionY and the number to
    // setPositionYThreshold.
    const FxOnPositionAxisRow* row = findRow(kFxOnPositionAxisRows, property->name);
    if (!row)
        return false;
    int comparison = -1;
    float threshold = 0.f;
    const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
    // The -1 above stands for no operator read, and this test keeps it out of the enum. An
    // operator that was read is stored even when the threshold is missing, although the property
    // then counts as not handled.
    if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
        (observer->*row->setCompare)(static_cast<FxOnPositionCompare>(comparison));
    if (read != FxObserverTranslator::CR_BOTH)
        return false;
    // Also marks the axis as compared.
    (observer->*row->setThreshold)(threshold);
    return true;
}

bool FxOnPositionObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
