// Angle normalising and the blend-mode words.

#include <gtest/gtest.h>

#include "app/bones/data/BonesTypes.h"

#include <cmath>

namespace bones {

// Checks two free functions against tables: normalizeAngle, which shifts radians by whole turns
// until they lie within half a turn of zero, and getBlendModeByString, which maps a word to a mode
// and falls back to BLEND_NORMAL.
TEST(BonesTypesTest, NormalizeAngleBringsAnglesIntoHalfATurnEitherWay)
{
    // Several turns may have to come off: -20 plus three turns is -1.1504, and 100 minus sixteen
    // turns is -0.5310.
    const struct
    {
        float angle;
        float expected;
    } cases[] = {
        {0.f, 0.f},
        {1.f, 1.f},
        {3.1415927f, 3.1415927f}, // pi itself stays
        {3.2f, 3.2f - 6.2831855f},
        {-3.2f, -3.2f + 6.2831855f},
        {-6.f, 0.28318548f},
        {6.2831855f, 0.f},
        {7.f, 0.7168146f},
        {-20.f, -1.1504436f},
        {100.f, -0.5309677f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, normalizeAngle(c.angle), 2e-6f) << c.angle;
    // NaN equals nothing, itself included, so it needs isnan rather than a table row.
    EXPECT_TRUE(std::isnan(normalizeAngle(NAN)));
}

TEST(BonesTypesTest, BlendModeWordsGiveTheirModesAndAnyOtherWordNormal)
{
    const struct
    {
        const char* word;
        BlendMode mode;
    } cases[] = {
        {"add", BLEND_ADD},
        {"hardLight", BLEND_HARD_LIGHT},
        {"multiply", BLEND_MULTIPLY},
        {"normal", BLEND_NORMAL},
        {"screen", BLEND_SCREEN},
        {"subtract", BLEND_SUBTRACT},
        {"Normal", BLEND_NORMAL},
        {"", BLEND_NORMAL},
        {"hardlight", BLEND_NORMAL},
        {"add ", BLEND_NORMAL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.mode, getBlendModeByString(c.word)) << c.word;
    // These pin the numeric values of two modes, so reordering the enum would fail here.
    EXPECT_EQ(9, BLEND_MULTIPLY);
    EXPECT_EQ(14, BLEND_SUBTRACT);
}

} // namespace bones
