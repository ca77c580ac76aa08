#pragma once
// Translates a technique's "affector" object: the object's name is the
// affector type, the affector manager makes the affector and hands out the
// type's own translator, and the affector joins the technique's system. The
// properties every affector shares are read here; the rest go to the type's
// translator.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxAffector;

class FxAffectorTranslator : public FxScriptTranslator
{
public:
    FxAffectorTranslator();
    ~FxAffectorTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The affector made by the last translate; not a reference.
    FxAffector* getAffector() const { return _affector; }

private:
    // True when the property is one every affector shares (whether or not
    // its values were usable).
    bool translateSharedProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property);

    FxAffector* _affector;
};

} // namespace kite
