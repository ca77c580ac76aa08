/*
 * Reads the since_start_system switch and the on_time comparison of an "OnTime" section into the
 * observer of the enclosing object.
 */
#include "kite/particle3d/script/translators/events/FxOnTimeObserverTranslator.h"

#include "kite/particle3d/script/translators/events/FxObserverTranslator.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"

namespace kite {

FxOnTimeObserverTranslator::FxOnTimeObserverTranslator() {}

FxOnTimeObserverTranslator::~FxOnTimeObserverTranslator() {}

bool FxOnTimeObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnTimeObserver>(node);
    if (!property || !observer)
        return false;
    // Wraps setComparison with this observer's two setters so that it fits a table row. "on_time
    // greater_than 2.5" passes 2 to setCompare, cast to its enum, and 2.5 to setThreshold; with
    // the number missing, only the comparison is set and the result is false.
    static const auto onTime = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxOnTimeObserver* observer) {
        return FxObserverTranslator::setComparison(compiler, property, observer, &FxOnTimeObserver::setCompare, &FxOnTimeObserver::setThreshold);
    };
    static const PropertyRow<FxOnTimeObserver> rows[] = {
        {45, &readPropertyBool, &FxOnTimeObserver::setSinceStartSystem}, // since_start_system
        {341, onTime}, // on_time
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnTimeObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
