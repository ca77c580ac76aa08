#pragma once
// Sets the Director's window size without a GL view, for tests of code that
// only reads the size (cameras, culling, scenes).

#include "kite/director/Director.h"

namespace kite {

struct DirectorAccess : Director
{
    static void setWinSize(const Size& size)
    {
        Director::getInstance()->*(&DirectorAccess::_winSizeInPoints) = size;
    }
};

} // namespace kite
