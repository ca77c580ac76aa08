#pragma once
// Small pieces the transition scenes share: the call that ends a transition
// and the grid proxies that draw a scene through a grid effect.

#include "kite/2d/actions/instant/CallFunc.h"
#include "kite/2d/grid/NodeGrid.h"
#include "kite/2d/transitions/Transition.h"

namespace kite {
namespace transition {

// An instant action that ends the transition when it runs.
inline CallFunc* finishCall(TransitionScene* transition)
{
    return CallFunc::create([transition]() { transition->finish(); });
}

// A retained grid node for drawing one scene through an effect.
inline NodeGrid* makeProxy()
{
    NodeGrid* proxy = NodeGrid::create();
    if (proxy)
        proxy->retain();
    return proxy;
}

// Detaches the proxy from its scene and takes it off the stage.
inline void exitProxy(NodeGrid* proxy)
{
    proxy->setTarget(nullptr);
    if (proxy->isRunning())
        proxy->onExit();
}

} // namespace transition
} // namespace kite
