#pragma once
// Translates a technique's "behaviour" object: the object's name is the
// behaviour type, the behaviour manager makes the behaviour and hands out the
// type's own translator, and the behaviour becomes one of the technique's
// templates.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxBehaviour;

class FxBehaviourTranslator : public FxScriptTranslator
{
public:
    FxBehaviourTranslator();
    ~FxBehaviourTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The behaviour made last; not a reference.
    FxBehaviour* getBehaviour() const { return _behaviour; }

private:
    FxBehaviour* _behaviour;
};

} // namespace kite
