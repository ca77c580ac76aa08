#include "kite/particle3d/FxEventHandlerManager.h"

#include "kite/particle3d/FxDoAffectorEventHandler.h"
#include "kite/particle3d/FxDoPlacementParticleEventHandler.h"

namespace kite {

FxEventHandlerManager* FxEventHandlerManager::Instance()
{
    static FxEventHandlerManager manager;
    return &manager;
}

FxEventHandler* FxEventHandlerManager::createEventHandler(const std::string& type) const
{
    if (type == "DoAffector")
        return FxDoAffectorEventHandler::create();
    if (type == "DoPlacementParticle")
        return FxDoPlacementParticleEventHandler::create();
    return nullptr;
}

} // namespace kite
