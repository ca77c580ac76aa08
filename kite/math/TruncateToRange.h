#pragma once
// Float-to-int conversions of values the engine takes from scripts and data
// (pixel boxes, font sizes): a plain cast of NaN or of a number past the int
// range is undefined, this one is defined for every double.

namespace kite {

// Truncated toward zero, then held to [low, high]; NaN gives 0 (held the same way).
inline int truncateToRange(double value, int low, int high)
{
    if (value != value)
        value = 0.0;
    if (value <= static_cast<double>(low))
        return low;
    if (value >= static_cast<double>(high))
        return high;
    return static_cast<int>(value);
}

} // namespace kite
