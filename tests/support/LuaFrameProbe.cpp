/*
 * Makes autoreleased probes, which a caller must retain to keep, and stores the value they share.
 */
#include "tests/support/LuaFrameProbe.h"

namespace kite {

int FrameProbe::s_shared = 0;

FrameProbe* FrameProbe::create(bool fail)
{
    if (fail)
        return nullptr;
    auto* probe = new FrameProbe();
    probe->autorelease();
    return probe;
}

} // namespace kite
