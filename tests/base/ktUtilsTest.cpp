/*
 * Pins the results of the utility functions at their edges: number parsing, rounding up to a power
 * of two, the version string and the clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/time.h>

#include "kite/base/ktUtils.h"

TEST(ktUtilsTest, AtofKeepsSevenDecimals)
{
    // Surplus decimals are cut, not rounded: 3.14159265358 is read as 3.1415926, where rounding
    // would give 3.1415927.
    const std::pair<const char*, double> cases[] = {
        {"3.14159265358", 3.1415926},
        {"1.123456789", 1.1234567},
        {"1.1234567", 1.1234567},
        {"-0.5", -0.5},
        {"  42", 42.0},
        {"12abc", 12.0},
        {"abc", 0.0},
        {"", 0.0},
        {"1e3", 1000.0},
        {"1.5e3", 1500.0},
        {"1.1234567e3", 1.1234567}, // the exponent is cut off with the decimals
        {"7.", 7.0},
        {"1.2.3456789012", 1.2}, // cut 7 characters behind the first "."
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.second, kite::utils::atof(c.first)) << c.first;

    EXPECT_EQ(0.0, kite::utils::atof(nullptr));
}

TEST(ktUtilsTest, AtofReadsOnlyThe255FirstCharacters)
{
    // 255 digits, then more: only the first 255 reach the reader.
    std::string digits(300, '1');
    double v = kite::utils::atof(digits.c_str());
    EXPECT_DOUBLE_EQ(std::stod(std::string(255, '1')), v);

    // A "." near the end of the buffer: no cut falls outside it.
    std::string late(250, '0');
    // The text is now 253 characters long with the "." at index 251, so a cut seven places behind
    // it would lie past the end.
    late += "1.5";
    EXPECT_DOUBLE_EQ(1.5, kite::utils::atof(late.c_str()));
}

TEST(ktUtilsTest, NextPOT)
{
    // Zero and negative inputs give 0. So does anything above 1 << 30, because the next power, 2
    // to the 31st, does not fit in an int.
    const std::pair<int, int> cases[] = {
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {64, 64},
        {65, 128},
        {1000, 1024},
        {(1 << 30) - 1, 1 << 30},
        {1 << 30, 1 << 30},
        {0, 0},
        {-1, 0},
        {-64, 0},
        {(1 << 30) + 1, 0},
        {2147483647, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, kite::ktNextPOT(c.first)) << c.first;
}

TEST(ktUtilsTest, VersionAndTime)
{
    EXPECT_STREQ("kite 3.6", kite::kiteVersion());

    struct timeval before;
    gettimeofday(&before, nullptr);
    double now = kite::utils::gettime();
    // Only whole seconds are compared; the upper bound leaves five seconds for a slow run.
    EXPECT_GE(now, static_cast<double>(before.tv_sec));
    EXPECT_LT(now, static_cast<double>(before.tv_sec) + 5.0);
}
