/*
 * Checks the 2D size and rectangle types: component arithmetic, tolerant equality, edge queries,
 * hit tests and merging. A rectangle is stored as an origin plus a size, so its maximum edges are
 * derived, and the tests for containment, overlap and merging all depend on those sums. Tables of
 * cases put values on a boundary and just past it, with a trace naming the failing row.
 */
#include "kite/math/Geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace kite;

namespace {

// The last two arguments are a width and a height, not the far corner. EXPECT_FLOAT_EQ allows a
// difference of up to four units in the last place.
void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(x, r.origin.x);
    EXPECT_FLOAT_EQ(y, r.origin.y);
    EXPECT_FLOAT_EQ(w, r.size.width);
    EXPECT_FLOAT_EQ(h, r.size.height);
}

} // namespace

TEST(SizeTest, DefaultsArithmeticAndZero)
{
    const Size empty;
    EXPECT_EQ(0.0f, empty.width);
    EXPECT_EQ(0.0f, empty.height);
    EXPECT_TRUE(Size::ZERO.equals(empty));

    const Size a(3, 4), b(1, 2);
    const Size sum = a + b, difference = a - b, product = a * 2, quotient = a / 2;
    EXPECT_TRUE(sum.equals(Size(4, 6)));
    EXPECT_TRUE(difference.equals(Size(2, 2)));
    EXPECT_TRUE(product.equals(Size(6, 8)));
    EXPECT_TRUE(quotient.equals(Size(1.5f, 2)));

    Size s;
    s.setSize(7, -8);
    EXPECT_EQ(7.0f, s.width);
    EXPECT_EQ(-8.0f, s.height);

    // Division does not guard against zero: 3 / 0 and 4 / 0 give infinities rather than an error.
    const Size infinite = a / 0.0f;
    EXPECT_TRUE(std::isinf(infinite.width));
    EXPECT_TRUE(std::isinf(infinite.height));
}

TEST(SizeTest, EqualsWithinFloatEpsilonPerComponent)
{
    struct Case
    {
        Size other;
        bool equal;
    };
    // Floats just above 1 are FLT_EPSILON apart, about 1.2e-7, so adding 1e-8 is lost while 1e-6
    // survives. Just below 1 the spacing is half that, which makes the last case a different float
    // that still counts as equal.
    const Case cases[] = {
        {Size(1, 1), true},
        {Size(1 + 1e-8f, 1), true}, // rounds to 1
        {Size(1 + 1e-6f, 1), false},
        {Size(1, 1 + 1e-6f), false},
        {Size(1 + FLT_EPSILON, 1), false}, // exactly the epsilon: not strictly below
        {Size(1 - FLT_EPSILON / 2, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.width << " x " << c.other.height);
        EXPECT_EQ(c.equal, Size(1, 1).equals(c.other));
    }
}

TEST(RectTest, EdgesAndEquality)
{
    Rect r(1, 2, 3, 4);
    EXPECT_EQ(1.0f, r.getMinX());
    EXPECT_EQ(4.0f, r.getMaxX());
    EXPECT_EQ(2.0f, r.getMinY());
    EXPECT_EQ(6.0f, r.getMaxY());

    // A negative size is kept: the maximum lies below the minimum.
    r.setRect(5, 5, -2, -3);
    // The edge is the plain sum 5 + -2 = 3; the rectangle is not normalised to put the smaller
    // edge first.
    EXPECT_EQ(3.0f, r.getMaxX());
    EXPECT_EQ(2.0f, r.getMaxY());

    EXPECT_TRUE(Rect().equals(Rect::ZERO));
    EXPECT_TRUE(Rect(1, 1, 1, 1).equals(Rect(1 + 1e-8f, 1, 1, 1)));
    EXPECT_FALSE(Rect(1, 1, 1, 1).equals(Rect(1, 1 + 1e-6f, 1, 1)));
    EXPECT_FALSE(Rect(1, 1, 1, 1).equals(Rect(1, 1, 1, 1 + 1e-6f)));
}

TEST(RectTest, ContainsPointIncludesEdges)
{
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {Vec2(5, 5), true},
        {Vec2(0, 0), true},
        {Vec2(10, 10), true},
        {Vec2(10, 0), true},
        {Vec2(10.001f, 5), false},
        {Vec2(5, -0.001f), false},
        {Vec2(-1, -1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_EQ(c.inside, r.containsPoint(c.p));
    }
}

TEST(RectTest, IntersectsRectIncludingTouchingEdges)
{
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        Rect other;
        bool meets;
    };
    // Each of the four misses fails on one axis only. The rectangle at x = -6 ends at -1, for
    // example, while its y range still overlaps.
    const Case cases[] = {
        {Rect(10, 0, 5, 5), true}, // shared edge
        {Rect(10, 10, 1, 1), true}, // shared corner
        {Rect(2, 2, 1, 1), true}, // inside
        {Rect(-5, -5, 20, 20), true}, // around
        {Rect(10.5f, 0, 5, 5), false}, // right of it
        {Rect(-6, 0, 5, 5), false}, // left of it
        {Rect(0, 11, 5, 5), false}, // above
        {Rect(0, -6, 5, 5), false}, // below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.origin.x << ", " << c.other.origin.y);
        EXPECT_EQ(c.meets, r.intersectsRect(c.other));
        EXPECT_EQ(c.meets, c.other.intersectsRect(r));
    }
}

TEST(RectTest, MergeGivesTheSmallestRectangleHoldingBoth)
{
    Rect r(0, 0, 10, 10);
    // The union runs from -5 to 10 on x and from 0 to 20 + 1 on y, hence the size 15 by 21.
    r.merge(Rect(-5, 20, 1, 1));
    expectRect(r, -5, 0, 15, 21);

    Rect inner(0, 0, 10, 10);
    inner.merge(Rect(2, 2, 1, 1));
    expectRect(inner, 0, 0, 10, 10);

    Rect apart(5, 5, 1, 1);
    // Both origin and size change here. The old far edge 5 + 1 = 6 must be taken before the origin
    // moves, giving a width of 6 - -3 = 9 and a height of 6 - -4 = 10.
    apart.merge(Rect(-3, -4, 2, 2));
    expectRect(apart, -3, -4, 9, 10);
}
