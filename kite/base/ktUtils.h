#pragma once
// Number and time helpers shared by the whole engine.

namespace kite {

namespace utils {

// Decimal reader: reads at most the first 255 characters and ignores every
// character past the seventh behind the first '.', then hands the rest to the
// C library's atof. A null text gives 0.
double atof(const char* text);

// Wall-clock time in seconds (with microseconds).
double gettime();

} // namespace utils

// Smallest power of two not below x, for 1 <= x <= 2^30; 0 for x <= 0.
int ktNextPOT(int x);

// The engine version text.
const char* kiteVersion();

} // namespace kite
