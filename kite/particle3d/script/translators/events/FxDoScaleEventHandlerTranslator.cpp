/*
 * Fills an FxDoScaleEventHandler from the properties of its script section. Each property name is
 * looked up in a static table whose rows pair a token index with a reader and a setter. The
 * handler must already be the context of the enclosing object, which FxEventHandlerTranslator sets
 * before it walks the children.
 */
#include "kite/particle3d/script/translators/events/FxDoScaleEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoScaleEventHandler.h"

namespace kite {

FxDoScaleEventHandlerTranslator::FxDoScaleEventHandlerTranslator() {}

FxDoScaleEventHandlerTranslator::~FxDoScaleEventHandlerTranslator() {}

bool FxDoScaleEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoScaleEventHandler>(node);
    if (!property || !handler)
        return false;
    using Handler = FxDoScaleEventHandler;
    // Both spellings of a scale type give the same value: "scale_type velocity" and "scale_type
    // st_velocity" each end in setScaleType(ST_VELOCITY).
    static const PropertyRow<Handler> rows[] = {
        {362, &readPropertyReal, &Handler::setScaleFraction}, // scale_fraction
        wordRow<Handler>(363, // scale_type
                         {
                             {97, Handler::ST_TIME_TO_LIVE}, // time_to_live
                             {364, Handler::ST_TIME_TO_LIVE}, // st_time_to_live
                             {15, Handler::ST_VELOCITY}, // velocity
                             {365, Handler::ST_VELOCITY}, // st_velocity
                         },
                         &Handler::setScaleType),
    };
    return setFromPropertyTable(rows, compiler, property, handler);
}

bool FxDoScaleEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
