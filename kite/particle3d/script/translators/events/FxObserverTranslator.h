#pragma once
// Translates a technique's "observer" object: the object's name is the
// observer type, the observer manager makes the observer and hands out the
// type's own translator, and the observer joins the technique. The properties
// every observer has are read here; the rest go to the type's translator and
// the nested "handler" objects to the event-handler translator.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxObserver;

class FxObserverTranslator : public FxScriptTranslator
{
public:
    FxObserverTranslator();
    ~FxObserverTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The observer made last; not a reference.
    FxObserver* getObserver() const { return _observer; }

    // How much of a "comparison word, number" property reads. At most two
    // values are accepted. The word gives *comparison 0 for "less_than", 1
    // for "equals", 2 for "greater_than" and -1 for any other word.
    enum ComparisonRead
    {
        CR_NONE = 0, // too many values, none, or the first is not a word
        CR_WORD, // the word only: the number is missing or unreadable
        CR_BOTH,
    };
    static ComparisonRead readComparison(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, int* comparison, float* number);
    // Reads a comparison property into observer: the comparison when its
    // word is known, then the threshold; true only when both read.
    template <typename O, typename C>
    static bool setComparison(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, O* observer,
                              void (O::*setCompare)(C), void (O::*setThreshold)(float))
    {
        int comparison = -1;
        float threshold = 0.f;
        const ComparisonRead read = readComparison(compiler, property, &comparison, &threshold);
        if (read != CR_NONE && comparison >= 0)
            (observer->*setCompare)(static_cast<C>(comparison));
        if (read != CR_BOTH)
            return false;
        (observer->*setThreshold)(threshold);
        return true;
    }

private:
    // True when the property is one every observer has (even when its value
    // did not read).
    bool translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    FxObserver* _observer;
};

} // namespace kite
