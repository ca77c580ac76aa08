#pragma once
// Translates an observer's "handler" object: the object's name is the handler
// type, the handler manager makes the handler and hands out the type's own
// translator, and the handler joins the observer of the enclosing object.

#include "kite/particle3d/script/translators/FxScriptTranslator.h"

namespace kite {

class FxEventHandler;

class FxEventHandlerTranslator : public FxScriptTranslator
{
public:
    FxEventHandlerTranslator();
    ~FxEventHandlerTranslator() override;

    void translate(FxScriptCompiler* compiler, FxAbstractNode* node) override;

    // The handler made last; not a reference.
    FxEventHandler* getEventHandler() const { return _handler; }

private:
    FxEventHandler* _handler;
};

} // namespace kite
