#pragma once
// The process-wide random engine.

#include <random>

namespace kite {

class RandomHelper
{
public:
    // The one MT19937 engine of the process, seeded on first use from
    // /dev/urandom. Initialisation is thread-safe; draws are not.
    static std::mt19937& getEngine();
};

} // namespace kite
