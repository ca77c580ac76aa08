#pragma once
// 15 taps along x, the coordinates computed per vertex.

#include "app/filters/BlurBaseFilter.h"

namespace kite::extension {

class HBlurFilter : public BlurBaseFilter
{
public:
    HBlurFilter();
    static HBlurFilter* create();
    static HBlurFilter* create(float radius);
    kite::GLProgram* loadShader() override;
};

} // namespace kite::extension
