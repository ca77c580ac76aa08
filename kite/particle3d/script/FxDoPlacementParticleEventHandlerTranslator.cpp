/*
 * Configures an event handler that places particles. The emitter name and the particle count have
 * their own branches; the inherit flags differ only in keyword and setter, so they are driven by a
 * table. A property is tried against the two named branches first and then against the table, and
 * false is returned if nothing matches.
 */
#include "kite/particle3d/script/FxDoPlacementParticleEventHandlerTranslator.h"

#include "kite/particle3d/events/FxDoPlacementParticleEventHandler.h"

namespace kite {

namespace {

// Pairs a script keyword with the handler's member function that takes the flag.
struct FxDoPlacementParticleInheritRow
{
    const char* keyword;
    void (FxDoPlacementParticleEventHandler::*set)(bool);
};

// A further inherit flag needs only a row here, as the loop in translateChildProperty handles the
// rows alike. Keywords have to be distinct, because the search ends at the first match.
const FxDoPlacementParticleInheritRow kFxDoPlacementParticleInheritRows[] = {
    {"inherit_position", &FxDoPlacementParticleEventHandler::setInheritPosition},
    {"inherit_direction", &FxDoPlacementParticleEventHandler::setInheritDirection},
    {"inherit_orientation", &FxDoPlacementParticleEventHandler::setInheritOrientation},
    {"inherit_time_to_live", &FxDoPlacementParticleEventHandler::setInheritTimeToLive},
    {"inherit_mass", &FxDoPlacementParticleEventHandler::setInheritMass},
    {"inherit_texture_coord", &FxDoPlacementParticleEventHandler::setInheritTextureCoordinate},
    {"inherit_colour", &FxDoPlacementParticleEventHandler::setInheritColour},
    {"inherit_width", &FxDoPlacementParticleEventHandler::setInheritParticleWidth},
    {"inherit_height", &FxDoPlacementParticleEventHandler::setInheritParticleHeight},
    {"inherit_depth", &FxDoPlacementParticleEventHandler::setInheritParticleDepth},
};

} // namespace

FxDoPlacementParticleEventHandlerTranslator::FxDoPlacementParticleEventHandlerTranslator() {}

FxDoPlacementParticleEventHandlerTranslator::~FxDoPlacementParticleEventHandlerTranslator() {}

bool FxDoPlacementParticleEventHandlerTranslator::translateChildProperty(FxScriptCompiler* compiler, FxAbstractNode* node)
{
    FxPropertyAbstractNode* property = asProperty(node);
    auto* handler = parentContext<FxDoPlacementParticleEventHandler>(node);
    if (!property || !handler)
        return false;
    if (property->name == "force_emitter") {
        std::string name;
        if (!readPropertyString(compiler, property, &name))
            return false;
        handler->setForceEmitterName(name);
        return true;
    }
    if (property->name == "number_of_particles") {
        // Read as unsigned and handed to the handler only when the read succeeds.
        unsigned int number = 0;
        if (!readPropertyUInt(compiler, property, &number))
            return false;
        handler->setNumberOfParticles(number);
        return true;
    }
    // For inherit_mass with the value true, the search passes over four rows, stops at the fifth
    // and calls setInheritMass(true). A matching keyword with an unreadable value returns false at
    // once, without trying later rows.
    for (const FxDoPlacementParticleInheritRow& row : kFxDoPlacementParticleInheritRows) {
        if (property->name != row.keyword)
            continue;
        bool inherit = false;
        if (!readPropertyBool(compiler, property, &inherit))
            return false;
        (handler->*row.set)(inherit);
        return true;
    }
    return false;
}

bool FxDoPlacementParticleEventHandlerTranslator::translateChildObject(FxScriptCompiler* /*compiler*/, FxAbstractNode* /*node*/)
{
    return false;
}

} // namespace kite
