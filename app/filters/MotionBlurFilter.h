#pragma once
// Nine taps along an angle, the coordinates computed per vertex.

#include "app/filters/Filter.h"
#include "kite/math/Vec2.h"

namespace kite::extension {

class MotionBlurFilter : public Filter
{
public:
    MotionBlurFilter();
    static MotionBlurFilter* create();
    static MotionBlurFilter* create(float blurSize, float blurAngle);
    void setParameter(float blurSize, float blurAngle);
    // The step along the angle, both components over the content width.
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    const kite::Vec2& getTexelStep() const { return texelStep; }

protected:
    float blurSize, blurAngle;
    kite::Vec2 texelStep;
};

} // namespace kite::extension
