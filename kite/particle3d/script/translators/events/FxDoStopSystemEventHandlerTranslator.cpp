/*
 * Declines every child property and child object by returning false, so a "DoStopSystem" section
 * gets nothing from its type translator beyond what FxEventHandlerTranslator sets on the handler.
 */
#include "kite/particle3d/script/translators/events/FxDoStopSystemEventHandlerTranslator.h"

namespace kite {

FxDoStopSystemEventHandlerTranslator::FxDoStopSystemEventHandlerTranslator() {}

FxDoStopSystemEventHandlerTranslator::~FxDoStopSystemEventHandlerTranslator() {}

bool FxDoStopSystemEventHandlerTranslator::translateChildProperty(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

bool FxDoStopSystemEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
