/*
 * Configures a placement handler from script: which emitter to use, how many particles to place
 * and what they inherit. Each call takes one property, finds the handler through the context of
 * the parent object and lets the table choose the reader and setter. Properties the script leaves
 * out cause no setter call, so the handler's own values stand.
 */
#include "kite/particle3d/script/translators/events/FxDoPlacementParticleEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"

namespace kite {

FxDoPlacementParticleEventHandlerTranslator::FxDoPlacementParticleEventHandlerTranslator() {}

FxDoPlacementParticleEventHandlerTranslator::~FxDoPlacementParticleEventHandlerTranslator() {}

bool FxDoPlacementParticleEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoPlacementParticleEventHandler>(node);
    if (!property || !handler)
        return false;
    using Handler = FxDoPlacementParticleEventHandler;
    // A row's reader must produce the type its setter takes: number_of_particles goes through the
    // unsigned reader, the inherit switches through the bool one. The ten switches are
    // independent, so inherit_width does not affect inherit_height.
    static const PropertyRow<Handler> rows[] = {
        {350, &readPropertyString, &Handler::setForceEmitterName}, // force_emitter
        {351, &readPropertyUInt, &Handler::setNumberOfParticles}, // number_of_particles
        {352, &readPropertyBool, &Handler::setInheritPosition}, // inherit_position
        {353, &readPropertyBool, &Handler::setInheritDirection}, // inherit_direction
        {354, &readPropertyBool, &Handler::setInheritOrientation}, // inherit_orientation
        {355, &readPropertyBool, &Handler::setInheritTimeToLive}, // inherit_time_to_live
        {356, &readPropertyBool, &Handler::setInheritMass}, // inherit_mass
        {357, &readPropertyBool, &Handler::setInheritTextureCoordinate}, // inherit_texture_coord
        {358, &readPropertyBool, &Handler::setInheritColour}, // inherit_colour
        {359, &readPropertyBool, &Handler::setInheritParticleWidth}, // inherit_width
        {360, &readPropertyBool, &Handler::setInheritParticleHeight}, // inherit_height
        {361, &readPropertyBool, &Handler::setInheritParticleDepth}, // inherit_depth
    };
    return setFromPropertyTable(rows, compiler, property, handler);
}

bool FxDoPlacementParticleEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
