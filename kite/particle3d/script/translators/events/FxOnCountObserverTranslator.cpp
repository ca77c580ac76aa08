/*
 * Reads the count_threshold property of an "OnCount" section into its FxOnCountObserver. The
 * observer comes from the context of the enclosing object, so FxObserverTranslator must have
 * stored it there first. The count is read as an unsigned integer, unlike the float threshold of
 * FxObserverTranslator::setComparison.
 */
#include "kite/particle3d/script/translators/events/FxOnCountObserverTranslator.h"

#include "kite/particle3d/events/FxOnCountObserver.h"

#include <iterator>

namespace kite {

FxOnCountObserverTranslator::FxOnCountObserverTranslator() {}

FxOnCountObserverTranslator::~FxOnCountObserverTranslator() {}

bool FxOnCountObserverTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* observer = parentContext<FxOnCountObserver>(node);
    if (!property || !observer)
        return false;
    // A comparison word and a count. With fewer values only what is there
    // is read, and the property counts as failed.
    static const auto countThreshold = [](FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxOnCountObserver* observer) {
        if (!passValidatePropertyNumberOfValues(compiler, property, property->name, 2) || property->values.empty())
            return false;
        std::string word;
        if (!getString(*property->values.front(), &word))
            return false;
        // The comparison is stored before the count is looked at: "less_than" alone sets
        // CO_LESS_THAN and still returns false. An unknown word leaves the comparison unchanged,
        // yet a readable count after it is still stored and gives true.
        if (word == token[32]) // less_than
            observer->setCompare(FxOnCountObserver::CO_LESS_THAN);
        else if (word == token[33]) // greater_than
            observer->setCompare(FxOnCountObserver::CO_GREATER_THAN);
        else if (word == token[34]) // equals
            observer->setCompare(FxOnCountObserver::CO_EQUALS);
        if (property->values.size() < 2)
            return false;
        unsigned int threshold = 0;
        // The threshold is set only after a successful read, so an unreadable count keeps the
        // observer's earlier value.
        if (!getUInt(**std::next(property->values.begin()), &threshold))
            return false;
        observer->setThreshold(threshold);
        return true;
    };
    static const PropertyRow<FxOnCountObserver> rows[] = {
        {335, countThreshold}, // count_threshold
    };
    return setFromPropertyTable(rows, compiler, property, observer);
}

bool FxOnCountObserverTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
