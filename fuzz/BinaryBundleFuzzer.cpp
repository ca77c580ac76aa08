// The binary model bundle reader over any bytes: every section reader runs,
// and what they accept must hold (indices inside the vertices, node bones
// parallel to their matrices).

#include "fuzz/ModelFuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::fuzz::readModelFuzzBundle(kite::fuzz::writeModelFuzzInput("input.c3b", data, size));
    return 0;
}
