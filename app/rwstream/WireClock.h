#pragma once
// Wall-clock seconds (with microseconds) for the compression and inflation
// timing lines of the message writer and reader.

#include "app/platform/Common.h"

namespace kite {

inline double wireClockSeconds()
{
    return Common::getTime();
}

} // namespace kite
