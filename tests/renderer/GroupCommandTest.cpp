// Group commands that outlive their Director: freed after it ended (as a
// pool drain at shutdown frees them), their queue ids must not reach the
// next Director's renderer, whose own groups keep drawing.

#include "kite/renderer/GroupCommand.h"

#include "kite/director/Director.h"
#include "kite/renderer/CustomCommand.h"
#include "kite/renderer/Renderer.h"
#include "tests/support/GLTestFixture.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kite;

namespace {

class GroupCommandTest : public GLTestFixture
{
};

} // namespace

TEST_F(GroupCommandTest, IdsOfAnEndedDirectorsGroupsDoNotReachTheNextOne)
{
    ensureDirectorHasTestView();
    std::vector<std::unique_ptr<GroupCommand>> stale;
    for (int i = 0; i < 3; ++i)
        stale.emplace_back(new GroupCommand());

    Director::getInstance()->end();
    static_cast<DisplayLinkDirector*>(Director::getInstance())->mainLoop();
    stale.clear();

    ensureDirectorHasTestView();
    Renderer* renderer = Director::getInstance()->getRenderer();
    GroupCommand group;
    group.init(0);
    bool drawn = false;
    CustomCommand inner;
    inner.init(0);
    inner.callback = [&drawn]() { drawn = true; };
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&inner);
    renderer->popGroup();
    renderer->render();
    EXPECT_TRUE(drawn);
}
