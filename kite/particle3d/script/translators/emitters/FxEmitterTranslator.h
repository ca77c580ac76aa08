#pragma once
// Translates a technique's "emitter" object: the object's name is the
// emitter type and its first value the emitter's own name. The emitter
// manager makes the emitter and hands out the type's translator; the
// properties and dynamic attributes every emitter has are read here, the
// rest goes to the type's translator. An unknown type drops the whole
// object; a value of the wrong form is skipped.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxEmitter;

class FxEmitterTranslator : public FxScriptTranslator
{
public:
    FxEmitterTranslator();
    ~FxEmitterTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The emitter made last; not a reference.
    FxEmitter* getEmitter() const { return _emitter; }

private:
    // True when the property is one every emitter has (whether or not its
    // value was good).
    bool translateCommonProperty(FxScriptCompiler* compiler, FxPropertyAbstractNode* property, FxEmitter* emitter);
    // True when the object is a dynamic attribute every emitter has.
    bool translateCommonObject(FxScriptCompiler* compiler, FxObjectAbstractNode* object, FxEmitter* emitter);

    FxEmitter* _emitter;
};

} // namespace kite
