/*
 * Sets the fraction and the kind of scaling on a scale event handler. The two properties are
 * independent and may come in either order, since each goes straight to the handler found through
 * the node's parent.
 */
#include "kite/particle3d/script/FxDoScaleEventHandlerTranslator.h"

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
    if (property->name == "scale_fraction") {
        float fraction = 0.f;
        if (!readPropertyReal(compiler, property, &fraction))
            return false;
        handler->setScaleFraction(fraction);
        return true;
    }
    if (property->name == "scale_type") {
        std::string word;
        if (!readPropertyString(compiler, property, &word))
            return false;
        // Both kinds can be written with or without the st_ prefix, so velocity and st_velocity
        // each select ST_VELOCITY. Another word returns false and the handler keeps its scale
        // type.
        if (word == "time_to_live" || word == "st_time_to_live")
            handler->setScaleType(FxDoScaleEventHandler::ST_TIME_TO_LIVE);
        else if (word == "velocity" || word == "st_velocity")
            handler->setScaleType(FxDoScaleEventHandler::ST_VELOCITY);
        else
            return false;
        return true;
    }
    return false;
}

bool FxDoScaleEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
