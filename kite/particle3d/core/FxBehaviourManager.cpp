/*
 * Turns a script's type name into a behaviour; the match is exact and case-sensitive, and the
 * single manager is built on first use.
 */
#include "kite/particle3d/core/FxBehaviourManager.h"

#include "kite/particle3d/core/FxSlaveBehaviour.h"

namespace kite {

FxBehaviourManager* FxBehaviourManager::Instance()
{
    static FxBehaviourManager manager;
    return &manager;
}

FxBehaviour* FxBehaviourManager::createBehaviour(const std::string& type) const
{
    return type == "Slave" ? FxSlaveBehaviour::create() : nullptr;
}

} // namespace kite
