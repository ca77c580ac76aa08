#pragma once
// A filter of one float parameter, set through one virtual setter.

#include "app/filters/Filter.h"

namespace kite::extension {

class SingleFloatParamFilter : public Filter
{
public:
    SingleFloatParamFilter();
    virtual void setParameter(float value);

protected:
    float param;
};

} // namespace kite::extension
