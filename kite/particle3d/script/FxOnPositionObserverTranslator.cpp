/*
 * Reads per-axis position conditions from a script, each made of a comparison and a threshold,
 * into the enclosing FxOnPositionObserver. A table maps each axis keyword to the two setters of
 * that axis, so one loop serves all of them. Child objects are not accepted.
 */
#include "kite/particle3d/script/FxOnPositionObserverTranslator.h"

#include "kite/particle3d/script/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"

namespace kite {

namespace {

using FxOnPositionCompare = FxOnPositionObserver::ComparisonOperator;

// One axis; a further keyword needs only another row, since the loop reaches the setters through
// these member pointers.
struct FxOnPositionAxisRow
{
    const char* keyword;
    void (FxOnPositionObserver::*setCompare)(FxOnPositionCompare);
    void (FxOnPositionObserver::*setThreshold)(float);
};

const FxOnPositionAxisRow kFxOnPositionAxisRows[] = {
    {"position_x", &FxOnPositionObserver::setComparePositionX, &FxOnPositionObserver::setPositionXThreshold},
    {"position_y", &FxOnPositionObserver::setComparePositionY, &FxOnPositionObserver::setPositionYThreshold},
    {"position_z", &FxOnPositionObserver::setComparePositionZ, &FxOnPositionObserver::setPositionZThreshold},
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
    for (const FxOnPositionAxisRow& row : kFxOnPositionAxisRows) {
        if (property->name != row.keyword)
            continue;
        int comparison = -1;
        float threshold = 0.f;
        const FxObserverTranslator::ComparisonRead read = FxObserverTranslator::readComparison(compiler, property, &comparison, &threshold);
        // A comparison that was read is stored even when the pair is incomplete; the call still
        // returns false then and the threshold stays as it was. The starting value -1 keeps an
        // unread comparison from being cast to the enum.
        if (read != FxObserverTranslator::CR_NONE && comparison >= 0)
            (observer->*row.setCompare)(static_cast<FxOnPositionCompare>(comparison));
        if (read != FxObserverTranslator::CR_BOTH)
            return false;
        // Also marks the axis as compared.
        (observer->*row.setThreshold)(threshold);
        return true;
    }
    return false;
}

bool FxOnPositionObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
