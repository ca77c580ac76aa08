// The page turn stepped frame by frame on a 256 x 256 window from a red scene
// to a blue one, pixels read back: the grid by the window's shape, the curl
// uncovering the in scene, the backwards turn keeping the in scene hidden
// until its curl begins, and both scenes drawn plainly and let go of by the
// proxies at the end.

#include "kite/2d/transitions/TransitionPageTurn.h"

#include "kite/2d/grid/NodeGrid.h"
#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/2d/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace kite;
using namespace kite::test;

namespace {

using TransitionPageTurnPixel = std::array<uint8_t, 4>;

// A page turn whose proxies the test can look at.
class PeekPageTurn : public TransitionPageTurn
{
public:
    static PeekPageTurn* create(float t, Scene* scene, bool backwards)
    {
        auto* transition = new PeekPageTurn();
        if (!transition->initWithDuration(t, scene, backwards)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }

    Node* inProxyTarget() const { return _inSceneProxy->getTarget(); }
    Node* outProxyTarget() const { return _outSceneProxy->getTarget(); }
    bool backwards() const { return _back; }
    bool inSceneOnTop() const { return _isInSceneOnTop; }
};

char colourOf(const TransitionPageTurnPixel& p)
{
    if (p[0] == 255 && p[1] == 0 && p[2] == 0)
        return 'R';
    if (p[0] == 0 && p[1] == 0 && p[2] == 255)
        return 'B';
    return '?';
}

class TransitionPageTurnTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        out = ColorScene::create("A", Color3B::RED);
        start(out);
        in = ColorScene::create("B", Color3B::BLUE);
    }

    // The colours of an 8 x 8 grid of probes over the window, row by row.
    std::string probes()
    {
        std::string seen;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                seen += colourOf(pixel(16 + 32 * x, 16 + 32 * y));
        }
        return seen;
    }

    Scene* out = nullptr;
    Scene* in = nullptr;
};

} // namespace

TEST(TransitionPageTurnGrid, LandscapeWindowsGetSixteenColumns)
{
    const struct
    {
        Size window;
        std::pair<float, float> grid;
    } cases[] = {
        {Size(480, 320), {16, 12}},
        {Size(320, 480), {12, 16}},
        {Size(256, 256), {12, 16}},
        {Size(0, 0), {12, 16}},
    };
    for (const auto& c : cases) {
        const Size grid = TransitionPageTurn::gridSizeForWindow(c.window);
        EXPECT_EQ(c.grid, std::make_pair(grid.width, grid.height)) << c.window.width << " x " << c.window.height;
    }
}

TEST_F(TransitionPageTurnTest, NullForANullOrTheRunningScene)
{
    EXPECT_EQ(nullptr, TransitionPageTurn::create(1, nullptr, false));
    EXPECT_EQ(nullptr, TransitionPageTurn::create(1, out, true));
}

TEST_F(TransitionPageTurnTest, SetUpAgainItTakesTheNewSceneAndDirectionOrStaysAsItWas)
{
    PeekPageTurn* transition = PeekPageTurn::create(1, in, false);
    ASSERT_NE(nullptr, transition);
    Scene* other = ColorScene::create("C", Color3B::GREEN);
    const unsigned int inHolds = in->getReferenceCount();

    // The running scene cannot be entered: direction and draw order stay.
    EXPECT_FALSE(transition->initWithDuration(2, out, true));
    EXPECT_FALSE(transition->backwards());
    EXPECT_FALSE(transition->inSceneOnTop());
    EXPECT_EQ(in, transition->getInScene());

    EXPECT_TRUE(transition->initWithDuration(2, other, true));
    EXPECT_TRUE(transition->backwards());
    EXPECT_TRUE(transition->inSceneOnTop());
    EXPECT_EQ(other, transition->getInScene());
    EXPECT_EQ(inHolds - 1, in->getReferenceCount());
}

TEST_F(TransitionPageTurnTest, TheCurlUncoversTheInSceneAndEndsWithItDrawnPlainly)
{
    const std::string allRed(64, 'R');
    const std::string allBlue(64, 'B');
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        PeekPageTurn* transition = PeekPageTurn::create(1, in, backwards);
        ASSERT_NE(nullptr, transition);
        transition->retain();
        out->retain();
        install(transition);
        // Backwards, the in scene is not shown before its curl begins.
        EXPECT_EQ(allRed, probes());
        EXPECT_EQ(in, transition->inProxyTarget());
        EXPECT_EQ(out, transition->outProxyTarget());

        advanceTo(0.5f);
        const std::string half = probes();
        EXPECT_NE(std::string::npos, half.find('R')) << half;
        EXPECT_NE(std::string::npos, half.find('B')) << half;

        EXPECT_GT(framesUntilRunning(in, 70), 0);
        frame();
        EXPECT_EQ(allBlue, probes());
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        EXPECT_EQ(nullptr, transition->inProxyTarget());
        EXPECT_EQ(nullptr, transition->outProxyTarget());
        transition->release();
        out->release();

        // A red scene again for the next turn.
        out = ColorScene::create("A", Color3B::RED);
        director->replaceScene(out);
        frame();
        in = ColorScene::create("B", Color3B::BLUE);
    }
}
