#pragma once
// 9 taps of radius / resolution along x; the resolution becomes 1024 when attached.

#include "app/filters/BlurBaseFilter.h"

namespace kite::extension {

class GaussianHBlurFilter : public BlurBaseFilter
{
public:
    GaussianHBlurFilter();
    static GaussianHBlurFilter* create();
    static GaussianHBlurFilter* create(float radius);
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setUniforms(kite::GLProgram* program) override;
    float getResolution() const { return resolution; }

protected:
    float resolution;
};

} // namespace kite::extension
