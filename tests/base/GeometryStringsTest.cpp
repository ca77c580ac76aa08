/*
 * Feeds well-formed and broken text to the point, size and rectangle parsers and compares the
 * numbers they return. Broken text gives all zeros and no error, so a caller cannot tell it from a
 * real "{0,0}".
 */
#include <gtest/gtest.h>

#include "kite/base/GeometryStrings.h"

using kite::PointFromString;
using kite::RectFromString;
using kite::SizeFromString;

TEST(GeometryStringsTest, PointAndSizeFromString)
{
    // One table serves both parsers: a and b are x and y for the point, width and height for the
    // size.
    struct Case
    {
        const char* text;
        float a;
        float b;
    };
    // Two non-empty pieces are needed between the braces. "{1,2,3}" and "{1,}" fail that rule,
    // while "{a,b}" meets it and becomes zero only when its pieces are converted.
    const Case cases[] = {
        {"{1,2}", 1, 2},
        {"x{1,2}y", 1, 2},
        {"{ 1.5 , -2 }", 1.5f, -2},
        {"{3.14159265358,1e2}", 3.1415926f, 100},
        {"{a,b}", 0, 0}, // pieces present but not numbers: read as 0
        {"{1,2}{3,4}", 1, 2}, // text after the first "}" is ignored
        // Malformed: all zero.
        {"", 0, 0},
        {"{1,2,3}", 0, 0},
        {"{1,}", 0, 0},
        {"{,2}", 0, 0},
        {"{1,2,}", 0, 0},
        {"{1}", 0, 0},
        {"{}", 0, 0},
        {"1,2", 0, 0},
        {"{1,2", 0, 0},
        {"1,2}", 0, 0},
        {"}1,2{", 0, 0},
        {"{{1,2}", 0, 0},
        {"{1,{2}", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kite::Vec2 p = PointFromString(c.text);
        EXPECT_FLOAT_EQ(c.a, p.x);
        EXPECT_FLOAT_EQ(c.b, p.y);
        kite::Size s = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(c.a, s.width);
        EXPECT_FLOAT_EQ(c.b, s.height);
    }
}

TEST(GeometryStringsTest, RectFromString)
{
    struct Case
    {
        const char* text;
        float x, y, w, h;
    };
    // The rectangle ends at the third closing brace. In "{{1,2},{3,4}}}" the fourth is ignored,
    // while "{{1,2},{3,4}" has only two and gives zeros.
    const Case cases[] = {
        {"{{1,2},{3,4}}", 1, 2, 3, 4},
        {"{ {1.5, -2} , {3e1,4} }", 1.5f, -2, 30, 4},
        {"pre{{1,2},{3,4}}post", 1, 2, 3, 4},
        {"{{1,2},{3,4}}}", 1, 2, 3, 4},
        // Malformed: the zero rectangle.
        {"", 0, 0, 0, 0},
        {"{{1,2},{3,4}", 0, 0, 0, 0}, // only two closing braces
        {"{{1,2}{3,4}}", 0, 0, 0, 0}, // no comma after the point pair
        {"{{1,2},{3}}", 0, 0, 0, 0},
        {"{{1,2,5},{3,4}}", 0, 0, 0, 0},
        {"{{1,2},3,4}}", 0, 0, 0, 0},
        {"}}}{", 0, 0, 0, 0},
        {"{}}}", 0, 0, 0, 0},
        {"{1,2}", 0, 0, 0, 0},
        {"1,2,3,4", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        kite::Rect r = RectFromString(c.text);
        EXPECT_FLOAT_EQ(c.x, r.origin.x);
        EXPECT_FLOAT_EQ(c.y, r.origin.y);
        EXPECT_FLOAT_EQ(c.w, r.size.width);
        EXPECT_FLOAT_EQ(c.h, r.size.height);
    }
}
