#pragma once
// 15 taps along y, the coordinates computed per vertex.

#include "app/filters/BlurBaseFilter.h"

namespace kite::extension {

class VBlurFilter : public BlurBaseFilter
{
public:
    VBlurFilter();
    static VBlurFilter* create();
    static VBlurFilter* create(float radius);
    kite::GLProgram* loadShader() override;
};

} // namespace kite::extension
