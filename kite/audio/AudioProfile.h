#pragma once
// Limits shared by every sound played under one name: the most simultaneous
// instances (0 for none) and the least time between two starts in seconds
// (0.0001 or less for none).
#include <cstdint>
#include <string>

namespace kite::experimental {

class AudioProfile
{
public:
    std::string name;
    uint32_t maxInstances = 0;
    double minDelay = 0.0;
};

} // namespace kite::experimental
