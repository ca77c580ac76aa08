/*
 * Checks what the Director offers without a view or a running scene: its managers, the action
 * manager's place in the scheduler, and the matrix stacks. The tests share the one Director that
 * getInstance returns and none of them ends it, so what a test pauses or loads stays for the next
 * unless it is put back.
 */
#include "kite/2d/actions/ActionManager.h"
#include "kite/director/Director.h"
#include "kite/2d/EventDispatcher.h"
#include "kite/base/Scheduler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

using kite::Director;
using kite::Mat4;
using kite::MATRIX_STACK_TYPE;
using kite::Scheduler;

namespace {

bool same(const Mat4& a, const Mat4& b)
{
    // Bitwise, with no tolerance: even 0.0 and -0.0 differ, so expected values must come from the
    // same arithmetic.
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

TEST(DirectorManagersTest, FirstUseCreatesTheManagersOnce)
{
    Director* director = Director::getInstance();
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(Director::getInstance(), director);
    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getEventDispatcher(), nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST(DirectorManagersTest, ActionManagerUpdatesAtTheSystemPriorityNotPaused)
{
    Director* director = Director::getInstance();
    Scheduler* scheduler = director->getScheduler();

    // Only registrations of at least the minimum priority are paused, and
    // only running ones are reported: the manager is there, at INT_MIN, running.
    std::set<void*> aboveSystem = scheduler->pauseAllTargetsWithMinPriority(INT_MIN + 1);
    // The query really pauses its targets; left paused, they would be missing from the second
    // query.
    scheduler->resumeTargets(aboveSystem);
    EXPECT_EQ(aboveSystem.count(director->getActionManager()), 0u);

    std::set<void*> all = scheduler->pauseAllTargetsWithMinPriority(Scheduler::PRIORITY_SYSTEM);
    scheduler->resumeTargets(all);
    EXPECT_EQ(all.count(director->getActionManager()), 1u);

    // A frame with no actions runs cleanly.
    scheduler->update(1.0f / 60);
}

TEST(DirectorManagersTest, MatrixStacksForwardToTheStacks)
{
    Director* director = Director::getInstance();
    director->initMatrixStack();
    const MATRIX_STACK_TYPE MV = MATRIX_STACK_TYPE::STACK_MODELVIEW;
    const MATRIX_STACK_TYPE PROJ = MATRIX_STACK_TYPE::STACK_PROJECTION;

    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    Mat4 t;
    Mat4::createScale(2, 2, 2, &t);
    Mat4 expected;
    // Translation and scale do not commute: one order keeps the offset 1, 2, 3, the other doubles
    // it to 2, 4, 6, so a swapped product would show.
    Mat4::multiply(m, t, &expected);

    // The load overwrites only the pushed entry, so the pop below uncovers the identity again.
    director->pushMatrix(MV);
    director->loadMatrix(MV, m);
    director->multiplyMatrix(MV, t);
    EXPECT_TRUE(same(director->getMatrix(MV), expected));
    // The value 5 is expected to reach the modelview stack too.
    EXPECT_TRUE(same(director->getMatrix(static_cast<MATRIX_STACK_TYPE>(5)), expected));
    EXPECT_TRUE(same(director->getMatrix(PROJ), Mat4::IDENTITY));
    director->popMatrix(MV);
    EXPECT_TRUE(same(director->getMatrix(MV), Mat4::IDENTITY));

    // Loaded without a push, so only the reset can bring the identity back.
    director->loadMatrix(PROJ, m);
    director->resetMatrixStack();
    EXPECT_TRUE(same(director->getMatrix(PROJ), Mat4::IDENTITY));
}

} // namespace
