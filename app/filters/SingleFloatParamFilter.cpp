/*
 * Stores the parameter before calling initProgram, so set-up started there can read it.
 */
#include "app/filters/SingleFloatParamFilter.h"

namespace kite::extension {

SingleFloatParamFilter::SingleFloatParamFilter()
    : param(0.f)
{}

void SingleFloatParamFilter::setParameter(float value)
{
    param = value;
    initProgram();
}

} // namespace kite::extension
