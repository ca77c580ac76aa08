// Motion streaks fed synthetic moves and frames, drawn headless and read
// back: the ribbon along the path, ageing and compaction, the point bounds,
// colour and opacity, reset, and fade times that leave nothing to keep.

#include "kite/2d/draw/MotionStreak.h"

#include "tests/2d/sprite/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class MotionStreakTest : public SpriteFixture
{
protected:
    MotionStreak* streak(float fade = 1.0f, bool textured = true)
    {
        Texture2D* white = textured ? quadrantTexture(4, 4, {'W', 'W', 'W', 'W'}) : nullptr;
        MotionStreak* s = MotionStreak::create(fade, 1, 20, Color3B(255, 0, 0), white);
        EXPECT_NE(nullptr, s);
        return s;
    }

    // Moves the streak along y = 128 from x0 to x1 in steps, one frame each.
    static void sweep(MotionStreak* s, float x0, float x1, float step, float delta = kFrame)
    {
        for (float x = x0; x <= x1; x += step) {
            s->setPosition(x, 128);
            s->update(delta);
        }
    }

    static uint8_t alphaOf(const MotionStreak* s, unsigned int vertex) { return s->getColorPointer()[vertex * 4 + 3]; }
};

TEST_F(MotionStreakTest, ARibbonFollowsThePathOfTheMoves)
{
    MotionStreak* s = streak();
    sweep(s, 40, 200, 20);
    EXPECT_EQ(9u, s->getNumberOfPoints());
    EXPECT_EQ(1, drawFrame(s));
    EXPECT_EQ(18, renderer->getDrawnVertexCount());
    for (int x : {50, 120, 190})
        EXPECT_EQ('R', letterAt(x, 128)) << x;
    for (auto [x, y] : {std::pair {120, 142}, {120, 114}, {30, 128}, {212, 128}})
        EXPECT_EQ('K', letterAt(x, y)) << x << "," << y;
    // The node itself stays at the origin; the tracked point is the streak's.
    EXPECT_EQ(Vec2(200, 128), s->getPosition());
    EXPECT_EQ(Vec3(200, 128, 0), s->getPosition3D());
    EXPECT_EQ(Vec2::ZERO, s->Node::getPosition());

    // With a short fade the oldest points die and the survivors move down:
    // only the end of the path is left.
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast mode" : "full rebuild");
        MotionStreak* shortLived = streak(0.09f);
        shortLived->setFastMode(fast);
        sweep(shortLived, 40, 200, 20);
        EXPECT_EQ(6u, shortLived->getNumberOfPoints());
        drawFrame(shortLived);
        EXPECT_EQ('K', letterAt(70, 128));
        EXPECT_EQ('R', letterAt(190, 128));
        EXPECT_EQ('K', letterAt(190, 142));
    }
}

TEST_F(MotionStreakTest, SizesFollowTheFadeTimeAndStroke)
{
    MotionStreak* s = MotionStreak::create(0.5f, -1, 10, Color3B(255, 255, 255), static_cast<Texture2D*>(nullptr));
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(32u, s->getMaxPoints());
    EXPECT_EQ(4.0f, s->getMinSegment());
    // A fade time beyond reason is capped instead of sizing the arrays from it.
    EXPECT_EQ(65538u, streak(1e9f)->getMaxPoints());
}

TEST_F(MotionStreakTest, PointsAgeDieInOrderAndNeverExceedTheMaximum)
{
    MotionStreak* s = streak(0.5f);
    EXPECT_EQ(32u, s->getMaxPoints());
    // Frames faster than 60 a second would keep more points than that.
    sweep(s, 0, 255, 4, kFrame / 4);
    EXPECT_EQ(32u, s->getNumberOfPoints()) << "bounded by the maximum";

    // Newer points are more opaque; both vertices of a point share the alpha.
    for (unsigned int i = 1; i < s->getNumberOfPoints(); ++i) {
        EXPECT_LE(alphaOf(s, 2 * (i - 1)), alphaOf(s, 2 * i));
        EXPECT_EQ(alphaOf(s, 2 * i), alphaOf(s, 2 * i + 1));
    }

    // Standing still adds nothing; after the fade time every point is gone.
    for (int frame = 0; frame < 31; ++frame)
        s->update(kFrame);
    // (The still point may be taken once more after the others died.)
    EXPECT_LE(s->getNumberOfPoints(), 1u);
    EXPECT_EQ(0, drawFrame(s));
}

TEST_F(MotionStreakTest, UnpositionedStreakNeverAgesOrDraws)
{
    MotionStreak* s = streak();
    for (int frame = 0; frame < 5; ++frame)
        s->update(kFrame);
    EXPECT_FALSE(s->isStartingPositionInitialized());
    EXPECT_EQ(0u, s->getNumberOfPoints());
    EXPECT_EQ(0, drawFrame(s));
}

TEST_F(MotionStreakTest, ResetStartsOverFromOnePoint)
{
    MotionStreak* s = streak();
    sweep(s, 40, 200, 20);
    s->reset();
    s->update(kFrame);
    EXPECT_EQ(1u, s->getNumberOfPoints());
    EXPECT_EQ(0, drawFrame(s));
    s->setPosition(100, 128);
    s->update(kFrame);
    EXPECT_EQ(2u, s->getNumberOfPoints());
    EXPECT_EQ(1, drawFrame(s));
    EXPECT_EQ('R', letterAt(150, 128));
}

TEST_F(MotionStreakTest, TintKeepsTheFadingAlphaAndOpacityIsIgnored)
{
    MotionStreak* s = streak();
    sweep(s, 40, 200, 20);
    const uint8_t oldest = alphaOf(s, 0);
    EXPECT_LT(oldest, 255);
    s->tintWithColor(Color3B(0, 255, 0));
    EXPECT_EQ(oldest, alphaOf(s, 0));
    EXPECT_EQ(0, s->getColorPointer()[0]);
    EXPECT_EQ(255, s->getColorPointer()[1]);
    drawFrame(s);
    EXPECT_EQ('G', letterAt(120, 128));

    s->setOpacity(10);
    EXPECT_EQ(0, s->getOpacity());
    EXPECT_FALSE(s->isOpacityModifyRGB());
}

TEST_F(MotionStreakTest, NothingToKeepOrShowDrawsNothing)
{
    const struct
    {
        const char* name;
        float fade;
        bool textured;
    } cases[] = {
        {"fade 0", 0.0f, true},
        {"negative fade", -1.0f, true},
        {"fade not a number", NAN, true},
        {"no texture", 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionStreak* s = streak(c.fade, c.textured);
        if (c.textured) {
            EXPECT_EQ(0u, s->getMaxPoints());
        }
        sweep(s, 40, 200, 20);
        s->tintWithColor(Color3B(1, 2, 3));
        EXPECT_EQ(0, drawFrame(s));
    }
}

} // namespace
