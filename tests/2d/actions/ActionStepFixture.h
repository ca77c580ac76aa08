#pragma once
// A fixture that drives actions through an action manager of its own, frame
// by frame with chosen delta times, on plain nodes that use that manager.

#include "kite/2d/actions/Action.h"
#include "kite/2d/actions/ActionManager.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace kite {
namespace test {

class ActionStepFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        manager->removeAllActions();
        manager->release();
    }

    // An autoreleased node whose actions go to this fixture's manager.
    Node* makeNode() { return adopt(Node::create()); }

    // Gives the node this fixture's manager.
    template <class T>
    T* adopt(T* node)
    {
        node->setActionManager(manager);
        return node;
    }

    // Adds the action to the node's list, not paused, as runAction on a
    // running node does.
    template <class A>
    A* run(A* action, Node* node)
    {
        manager->addAction(action, node, false);
        return action;
    }

    void frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            manager->update(dt);
    }

    int running(Node* node) const { return static_cast<int>(manager->getNumberOfRunningActionsInTarget(node)); }

    AutoreleasePool pool {"action test pool"};
    ActionManager* manager = new ActionManager();
};

} // namespace test
} // namespace kite
