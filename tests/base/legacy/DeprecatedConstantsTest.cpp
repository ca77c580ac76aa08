/*
 * Compares the legacy global constants with the values they must carry: the geometry, colour and
 * blend constants against their current counterparts, the unit vectors against literal components.
 * The tables hold references, so the loops read the globals themselves and not copies taken for
 * the test.
 */
#include "kite/base/legacy/DeprecatedConstants.h"

#include <gtest/gtest.h>

using namespace kite;

TEST(DeprecatedConstantsTest, GeometryAndColoursCopyTheCurrentValues)
{
    EXPECT_TRUE(KTPointZero.equals(Vec2::ZERO));
    EXPECT_TRUE(KTSizeZero.equals(Size::ZERO));
    EXPECT_TRUE(KTRectZero.equals(Rect::ZERO));

    const struct
    {
        const Color3B& old;
        const Color3B& current;
    } colours[] = {
        {ktWHITE, Color3B::WHITE},
        {ktYELLOW, Color3B::YELLOW},
        {ktGREEN, Color3B::GREEN},
        {ktBLUE, Color3B::BLUE},
        {ktRED, Color3B::RED},
        {ktMAGENTA, Color3B::MAGENTA},
        {ktBLACK, Color3B::BLACK},
        {ktORANGE, Color3B::ORANGE},
        {ktGRAY, Color3B::GRAY},
    };
    // The int casts print the channels as numbers even where a channel has a char-sized type,
    // which a stream would print as a character.
    for (const auto& c : colours)
        EXPECT_TRUE(c.old == c.current) << int(c.current.r) << "," << int(c.current.g) << "," << int(c.current.b);
    // Equality with the current values would also hold if both sides were still zero; two colours
    // that must differ rule that out.
    EXPECT_NE(ktWHITE, ktBLACK); // the copies were made before main, not left zero

    EXPECT_EQ(kKTBlendFuncDisable, BlendFunc::DISABLE);
}

TEST(DeprecatedConstantsTest, UnitVectors)
{
    const struct
    {
        const Vec3& v;
        float x, y, z;
    } vec3s[] = {
        {KM_VEC3_NEG_Z, 0, 0, -1},
        {KM_VEC3_POS_Z, 0, 0, 1},
        {KM_VEC3_POS_Y, 0, 1, 0},
        {KM_VEC3_NEG_Y, 0, -1, 0},
        {KM_VEC3_NEG_X, -1, 0, 0},
        {KM_VEC3_POS_X, 1, 0, 0},
        {KM_VEC3_ZERO, 0, 0, 0},
    };
    for (const auto& c : vec3s) {
        // Exact comparison is fine here, since 0, 1 and -1 have exact float representations.
        EXPECT_EQ(c.v.x, c.x);
        EXPECT_EQ(c.v.y, c.y);
        EXPECT_EQ(c.v.z, c.z);
    }

    const struct
    {
        const Vec2& v;
        float x, y;
    } vec2s[] = {
        {KM_VEC2_POS_Y, 0, 1},
        {KM_VEC2_NEG_Y, 0, -1},
        {KM_VEC2_NEG_X, -1, 0},
        {KM_VEC2_POS_X, 1, 0},
        {KM_VEC2_ZERO, 0, 0},
    };
    for (const auto& c : vec2s) {
        EXPECT_EQ(c.v.x, c.x);
        EXPECT_EQ(c.v.y, c.y);
    }
}
