#pragma once
// 9 taps of radius / resolution along y; the resolution becomes 1024 when
// attached.

#include "app/filters/BlurBaseFilter.h"

namespace kite::extension {

class GaussianVBlurFilter : public BlurBaseFilter
{
public:
    GaussianVBlurFilter();
    static GaussianVBlurFilter* create();
    static GaussianVBlurFilter* create(float radius);
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setUniforms(kite::GLProgram* program) override;
    float getResolution() const { return resolution; }

protected:
    float resolution;
};

} // namespace kite::extension
