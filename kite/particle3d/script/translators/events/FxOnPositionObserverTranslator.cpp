/*
 * Reads the per-axis comparisons of an "OnPosition" section. The property name selects a row
 * holding that axis's two setters, and FxObserverTranslator::setComparison parses the values and
 * calls them on the observer of the enclosing object.
 */
#include "kite/particle3d/script/translators/events/FxOnPositionObserverTranslator.h"

#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"

namespace kite {

namespace {

using FxOnPositionCompare = FxOnPositionObserver::ComparisonOperator;

// Ties a property's token index to the setters of one axis. The parsed comparison is cast straight
// to the enum, so ComparisonOperator must number less than, equals and greater than as 0, 1 and 2.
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
    // For "position_y greater_than 10" the second row is found, so setComparePositionY gets 2 and
    // setPositionYThreshold gets 10.
    const FxOnPositionAxisRow* row = findRow(kFxOnPositionAxisRows, property->name);
    if (!row)
        return false;
    // The threshold setter also marks the axis as compared.
    return FxObserverTranslator::setComparison(compiler, property, observer, row->setCompare, row->setThreshold);
}

bool FxOnPositionObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
