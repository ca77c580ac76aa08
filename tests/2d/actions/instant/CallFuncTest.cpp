/*
 * Checks that a call action runs its function on each step or update, and that a clone carries
 * either the function or the target callback, whichever its source holds.
 */
#include "kite/2d/actions/instant/CallFuncN.h"
#include "kite/2d/Node.h"
#include "kite/base/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

class CallTarget : public Node
{
};

TEST(CallFunc, StepsCallOnceAndClonesKeepTheFunctionOrTheTargetCallback)
{
    int plainCalls = 0;
    Node* seen = nullptr;
    auto* target = new CallTarget();
    CallFunc* plain = CallFunc::create([&] { ++plainCalls; });
    CallFuncN* withNode = CallFuncN::create([&](Node* node) { seen = node; });

    plain->startWithTarget(target);
    plain->step(123.0f);
    EXPECT_EQ(plainCalls, 1);
    EXPECT_TRUE(plain->isDone());
    plain->reverse()->update(0.0f);
    EXPECT_EQ(plainCalls, 2);

    withNode->clone()->execute();
    EXPECT_EQ(seen, nullptr);
    CallFuncN* copy = withNode->clone();
    copy->startWithTarget(target);
    copy->step(0.0f);
    EXPECT_EQ(seen, target);

    // A target callback is kept alive by the action and its clones, which
    // then carry no function.
    auto* owner = new CallTarget();
    plain->setTargetCallback(owner);
    CallFunc* ownerCopy = plain->clone();
    EXPECT_EQ(ownerCopy->getTargetCallback(), owner);
    // One reference each for the test, the action and its clone.
    EXPECT_EQ(owner->getReferenceCount(), 3u);
    ownerCopy->execute();
    // Setting the target callback dropped the function, so executing the clone no longer raises
    // the count.
    EXPECT_EQ(plainCalls, 2);

    // Destroys the autoreleased actions, which give back their references to the owner.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(owner->getReferenceCount(), 1u);
    owner->release();
    target->release();
}

} // namespace
} // namespace kite
