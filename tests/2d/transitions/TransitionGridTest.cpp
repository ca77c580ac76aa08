// The grid transitions stepped frame by frame on a 256 x 256 window (a 12 x 12
// tile grid), from a red scene to a blue one, pixels read back: each ends
// with the in scene installed and drawn without a grid; the tiles switch off
// in the same order every run; the splits show only the out scene, then only
// the in scene, pulled apart over the empty background; the fades uncover
// the in scene from their starting side.

#include "kite/2d/transitions/TransitionGrid.h"

#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/2d/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

using namespace kite;
using namespace kite::test;

namespace {

// Sizes compared exactly, side by side.
std::pair<float, float> transitionGridWh(const Size& s)
{
    return {s.width, s.height};
}

using Factory = std::function<TransitionScene*(float, Scene*)>;
using TransitionGridPixel = std::array<uint8_t, 4>;

const TransitionGridPixel kTransitionGridRed {255, 0, 0, 255};
const TransitionGridPixel kTransitionGridBlue {0, 0, 255, 255};
const TransitionGridPixel kTransitionGridBlack {0, 0, 0, 255};

struct Named
{
    const char* name;
    Factory make;
};

const Named kAll[] = {
    {"TurnOffTiles", [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); }},
    {"SplitCols", [](float t, Scene* s) { return TransitionSplitCols::create(t, s); }},
    {"SplitRows", [](float t, Scene* s) { return TransitionSplitRows::create(t, s); }},
    {"FadeTR", [](float t, Scene* s) { return TransitionFadeTR::create(t, s); }},
    {"FadeBL", [](float t, Scene* s) { return TransitionFadeBL::create(t, s); }},
    {"FadeUp", [](float t, Scene* s) { return TransitionFadeUp::create(t, s); }},
    {"FadeDown", [](float t, Scene* s) { return TransitionFadeDown::create(t, s); }},
};

bool sameColour(const TransitionGridPixel& a, const TransitionGridPixel& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

std::string show(const TransitionGridPixel& p)
{
    return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
}

class TransitionGridTest : public TransitionFixture
{
protected:
    void SetUp() override
    {
        TransitionFixture::SetUp();
        again();
    }

    // A red scene running and a blue one to change to.
    void again()
    {
        out = ColorScene::create("A", Color3B::RED);
        if (director->getRunningScene()) {
            director->replaceScene(out);
            frame();
        } else {
            start(out);
        }
        in = ColorScene::create("B", Color3B::BLUE);
    }

    void expectPixel(const TransitionGridPixel& expected, int x, int y, const std::string& when)
    {
        const TransitionGridPixel p = pixel(x, y);
        EXPECT_TRUE(sameColour(expected, p))
            << when << " at (" << x << ", " << y << "): " << show(p);
    }

    // The colour at the centre of each tile of the 12 x 12 grid, column by column.
    std::vector<TransitionGridPixel> tileCentres()
    {
        std::vector<TransitionGridPixel> pixels;
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j)
                pixels.push_back(pixel(static_cast<int>((i + 0.5f) * 256 / 12), static_cast<int>((j + 0.5f) * 256 / 12)));
        }
        return pixels;
    }

    Scene* out = nullptr;
    Scene* in = nullptr;
};

} // namespace

TEST(TransitionGridSize, TwelveRowsAndColumnsByTheWindowsShape)
{
    const struct
    {
        Size window;
        Size grid;
    } cases[] = {
        {Size(960, 640), Size(18, 12)},
        {Size(1136, 640), Size(21, 12)},
        {Size(768, 1024), Size(9, 12)},
        {Size(256, 256), Size(12, 12)},
        {Size(10, 1000), Size(1, 12)},
        {Size(100, 0), Size(1, 12)},
        {Size(0, 0), Size(1, 12)},
        {Size(1e9f, 1), Size(1365, 12)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transitionGridWh(c.grid), transitionGridWh(transitionTileGridSize(c.window))) << c.window.width << " x " << c.window.height;
}

TEST_F(TransitionGridTest, EveryGridTransitionEndsWithTheInSceneDrawnPlainly)
{
    for (bool push : {false, true}) {
        for (const Named& named : kAll) {
            SCOPED_TRACE(std::string(named.name) + (push ? " pushed" : " replaced"));
            out->retain(); // looked at after it left the Director
            TransitionScene* transition = named.make(0.5f, in);
            ASSERT_NE(nullptr, transition);
            install(transition, push);
            EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
            const int frames = framesUntilRunning(in, 32 + 4);
            EXPECT_GT(frames, 32);
            EXPECT_TRUE(in->isRunning());
            EXPECT_FALSE(out->isRunning());
            EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            frame();
            for (const auto& xy : {std::make_pair(3, 3), std::make_pair(128, 128), std::make_pair(252, 252),
                                   std::make_pair(40, 250), std::make_pair(128, 3)})
                expectPixel(kTransitionGridBlue, xy.first, xy.second, "end");
            out->release();
            if (push) {
                director->popScene();
                frame();
            }
            again();
        }
    }
}

TEST_F(TransitionGridTest, TilesSwitchOffInTheSameOrderEveryRun)
{
    std::vector<TransitionGridPixel> runs[2];
    for (auto& run : runs) {
        install(TransitionTurnOffTiles::create(1, in));
        expectPixel(kTransitionGridRed, 128, 128, "start");
        advanceTo(0.5f);
        run = tileCentres();
        framesUntilRunning(in, 64);
        again();
    }
    EXPECT_EQ(runs[0], runs[1]);
    int red = 0, blue = 0;
    for (const TransitionGridPixel& p : runs[0]) {
        red += sameColour(p, kTransitionGridRed) ? 1 : 0;
        blue += sameColour(p, kTransitionGridBlue) ? 1 : 0;
    }
    EXPECT_EQ(144, red + blue);
    EXPECT_NEAR(72, blue, 3); // half the tiles off, give or take a frame
}

TEST_F(TransitionGridTest, SplitsShowOneSceneAtATimePulledApart)
{
    // Eased at rate 3: at a quarter of the time the out scene's strips have
    // moved 1/8 of the window (32 points), at three quarters the in scene's.
    struct Probe
    {
        int x, y;
    };
    const struct
    {
        const char* name;
        Factory make;
        Probe gapLow; // left behind by a strip that moved up (or right)
        Probe gapHigh; // left behind by a strip that moved down (or left)
        Probe shown;
    } cases[] = {
        {"SplitCols", kAll[1].make, {128, 10}, {40, 246}, {128, 128}},
        {"SplitRows", kAll[2].make, {10, 128}, {246, 40}, {128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.make(1, in));
        for (const auto& phase : {std::make_pair(0.25f, kTransitionGridRed), std::make_pair(0.75f, kTransitionGridBlue)}) {
            advanceTo(phase.first);
            const std::string when = std::to_string(phase.first);
            expectPixel(kTransitionGridBlack, c.gapLow.x, c.gapLow.y, when);
            expectPixel(kTransitionGridBlack, c.gapHigh.x, c.gapHigh.y, when);
            expectPixel(phase.second, c.shown.x, c.shown.y, when);
        }
        framesUntilRunning(in, 64);
        again();
    }
}

TEST_F(TransitionGridTest, FadesUncoverTheInSceneFromTheirStartingSide)
{
    const struct
    {
        const char* name;
        Factory make;
        int blueX, blueY, redX, redY;
    } cases[] = {
        {"FadeTR", kAll[3].make, 10, 10, 245, 245},
        {"FadeBL", kAll[4].make, 240, 240, 10, 10},
        {"FadeUp", kAll[5].make, 128, 10, 128, 245},
        {"FadeDown", kAll[6].make, 128, 237, 128, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.make(1, in));
        expectPixel(kTransitionGridRed, c.blueX, c.blueY, "start");
        advanceTo(0.5f);
        expectPixel(kTransitionGridBlue, c.blueX, c.blueY, "half");
        expectPixel(kTransitionGridRed, c.redX, c.redY, "half");
        framesUntilRunning(in, 64);
        again();
    }
}
