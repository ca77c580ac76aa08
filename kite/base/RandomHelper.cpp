#include "kite/base/RandomHelper.h"

#include <chrono>

namespace kite {

namespace {

std::mt19937::result_type readSeed()
{
    try {
        // Kept open until the process ends.
        static std::random_device device("/dev/urandom");
        return device();
    } catch (...) {
        // No random device: fall back to the clock rather than fail.
        return static_cast<std::mt19937::result_type>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
}

} // namespace

std::mt19937& RandomHelper::getEngine()
{
    static std::mt19937 engine(readSeed());
    return engine;
}

} // namespace kite
