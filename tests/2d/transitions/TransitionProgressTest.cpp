// The progress wipes stepped frame by frame on a 256 x 256 window from a red
// scene to a blue one, pixels read back: every one ends with the in scene
// installed and its wipe node gone; halfway each has uncovered its half; the
// picture is upright and taken once at the start; a wipe without a progress
// node still finishes on time.

#include "kite/2d/transitions/TransitionProgress.h"

#include "tests/2d/transitions/TransitionTestSupport.h"
#include "kite/2d/EventDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kite;
using namespace kite::test;

namespace {

using TransitionProgressPixel = std::array<uint8_t, 4>;
using Factory = std::function<TransitionScene*(float, Scene*)>;

char transitionProgressColourOf(const TransitionProgressPixel& p)
{
    if (p[0] == 255 && p[1] == 0 && p[2] == 0)
        return 'R';
    if (p[0] == 0 && p[1] == 255 && p[2] == 0)
        return 'G';
    if (p[0] == 0 && p[1] == 0 && p[2] == 255)
        return 'B';
    return '?';
}

struct TransitionProgressNamed
{
    const char* name;
    Factory make;
};

const TransitionProgressNamed kTransitionProgressAll[] = {
    {"Progress", [](float t, Scene* s) { return TransitionProgress::create(t, s); }},
    {"RadialCCW", [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); }},
    {"RadialCW", [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); }},
    {"Horizontal", [](float t, Scene* s) { return TransitionProgressHorizontal::create(t, s); }},
    {"Vertical", [](float t, Scene* s) { return TransitionProgressVertical::create(t, s); }},
    {"InOut", [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); }},
    {"OutIn", [](float t, Scene* s) { return TransitionProgressOutIn::create(t, s); }},
};

class TransitionProgressTest : public TransitionFixture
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

    // Colours at the named points: left, right, bottom, top (each 80 points
    // from the centre), the centre, and a corner.
    std::string compass()
    {
        std::string seen;
        for (const auto& xy : {std::make_pair(48, 128), std::make_pair(208, 128), std::make_pair(128, 48),
                               std::make_pair(128, 208), std::make_pair(128, 128), std::make_pair(8, 8)})
            seen += transitionProgressColourOf(pixel(xy.first, xy.second));
        return seen;
    }

    Scene* out = nullptr;
    Scene* in = nullptr;
};

} // namespace

TEST_F(TransitionProgressTest, EveryWipeEndsWithTheInSceneAndNoWipeNode)
{
    for (bool push : {false, true}) {
        for (const TransitionProgressNamed& named : kTransitionProgressAll) {
            SCOPED_TRACE(std::string(named.name) + (push ? " pushed" : " replaced"));
            TransitionScene* transition = named.make(0.5f, in);
            ASSERT_NE(nullptr, transition);
            transition->retain();
            install(transition, push);
            EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
            const int frames = framesUntilRunning(in, 32 + 4);
            EXPECT_GT(frames, 32);
            EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            EXPECT_EQ(nullptr, transition->getChildByTag(TransitionProgress::kSceneRadial));
            transition->release();
            frame();
            EXPECT_EQ("BBBBBB", compass());
            if (push) {
                director->popScene();
                frame();
            }
            again();
        }
    }
}

TEST_F(TransitionProgressTest, HalfwayEachWipeHasUncoveredItsHalf)
{
    // Left, right, bottom, top, centre, corner. Radial sweeps start at 12
    // o'clock; the counter-clockwise wipe takes away the left half first.
    const struct
    {
        const char* name;
        const char* start;
        const char* half;
    } cases[] = {
        {"Progress", "BBBBBB", "BBBBBB"},
        {"RadialCCW", "RRRRRR", "BR???B"},
        {"RadialCW", "RRRRRR", "RB???R"},
        {"Horizontal", "RRRRRR", "BR???B"},
        {"Vertical", "RRRRRR", "??RB?R"},
        {"InOut", "RRRRRR", "RRRRBR"},
        {"OutIn", "RRRRRR", "BBBBRB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TransitionProgressNamed* named = nullptr;
        for (const TransitionProgressNamed& n : kTransitionProgressAll) {
            if (std::string(n.name) == c.name)
                named = &n;
        }
        ASSERT_NE(nullptr, named);
        install(named->make(1, in));
        std::string seen = compass();
        EXPECT_EQ(c.start, seen);
        advanceTo(0.5f);
        seen = compass();
        for (size_t i = 0; i < seen.size(); ++i) {
            if (c.half[i] != '?') {
                EXPECT_EQ(c.half[i], seen[i]) << "probe " << i << " of " << seen;
            }
        }
        framesUntilRunning(in, 70);
        again();
    }
}

TEST_F(TransitionProgressTest, ThePictureIsUprightAndTakenOnceAtTheStart)
{
    // The out scene: red with a green band over its top quarter.
    auto* band = LayerColor::create(Color4B(0, 255, 0, 255), 256, 64);
    band->setPosition(0, 192);
    out->addChild(band);
    frame();
    in = ColorScene::create("B", Color3B::BLUE);
    install(TransitionProgressRadialCCW::create(1, in));
    EXPECT_EQ('G', transitionProgressColourOf(pixel(200, 240)));
    EXPECT_EQ('R', transitionProgressColourOf(pixel(200, 16)));

    // Later changes of the out scene do not reach the picture.
    advanceTo(0.25f);
    band->setColor(Color3B::BLUE);
    for (Node* child : out->getChildren()) {
        if (child != band && dynamic_cast<LayerColor*>(child))
            child->setColor(Color3B::GREEN);
    }
    advanceTo(0.5f);
    EXPECT_EQ('G', transitionProgressColourOf(pixel(200, 240)));
    EXPECT_EQ('R', transitionProgressColourOf(pixel(200, 16)));
    framesUntilRunning(in, 70);
}

TEST_F(TransitionProgressTest, NullForANullOrTheRunningScene)
{
    for (const TransitionProgressNamed& named : kTransitionProgressAll) {
        EXPECT_EQ(nullptr, named.make(1, nullptr)) << named.name;
        EXPECT_EQ(nullptr, named.make(1, out)) << named.name;
    }
}
