/*
 * Turns a type name into a new observer by comparing it with the known names in turn and calling
 * the matching class's create. The result is autoreleased, so a caller that keeps it has to retain
 * it. Supporting another observer class takes an include and a branch here.
 */
#include "kite/particle3d/events/FxObserverManager.h"

#include "kite/particle3d/events/FxOnClearObserver.h"
#include "kite/particle3d/events/FxOnCollisionObserver.h"
#include "kite/particle3d/events/FxOnCountObserver.h"
#include "kite/particle3d/events/FxOnEmissionObserver.h"
#include "kite/particle3d/events/FxOnEventFlagObserver.h"
#include "kite/particle3d/events/FxOnExpireObserver.h"
#include "kite/particle3d/events/FxOnPositionObserver.h"
#include "kite/particle3d/events/FxOnQuotaObserver.h"
#include "kite/particle3d/events/FxOnRandomObserver.h"
#include "kite/particle3d/events/FxOnTimeObserver.h"
#include "kite/particle3d/events/FxOnVelocityObserver.h"

namespace kite {

FxObserverManager* FxObserverManager::Instance()
{
    // Constructed on the first call; later calls return the same object.
    static FxObserverManager manager;
    return &manager;
}

FxObserver* FxObserverManager::createObserver(const std::string& type) const
{
    // Names must match exactly, including case: "onclear" falls through to null.
    if (type == "OnClear")
        return FxOnClearObserver::create();
    if (type == "OnCollision")
        return FxOnCollisionObserver::create();
    if (type == "OnCount")
        return FxOnCountObserver::create();
    if (type == "OnEmission")
        return FxOnEmissionObserver::create();
    if (type == "OnEventFlag")
        return FxOnEventFlagObserver::create();
    if (type == "OnExpire")
        return FxOnExpireObserver::create();
    if (type == "OnPosition")
        return FxOnPositionObserver::create();
    if (type == "OnQuota")
        return FxOnQuotaObserver::create();
    if (type == "OnRandom")
        return FxOnRandomObserver::create();
    if (type == "OnTime")
        return FxOnTimeObserver::create();
    if (type == "OnVelocity")
        return FxOnVelocityObserver::create();
    // Reached for an unknown name; a create that fails to allocate gives null as well, so callers
    // cannot tell the two apart.
    return nullptr;
}

} // namespace kite
