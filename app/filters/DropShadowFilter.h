#pragma once
// Darkens toward the edges of a fixed 480 x 320 window and tones the result
// sepia; it draws no shadow.

#include "app/filters/Filter.h"
#include "kite/math/Vec2.h"

namespace kite::extension {

class DropShadowFilter : public Filter
{
public:
    DropShadowFilter();
    static DropShadowFilter* create();
    static DropShadowFilter* create(float ignored);
    void setParameter(float ignored);
    // The window is 480 x 320 whatever the sprite's size.
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    const kite::Vec2& getResolution() const { return resolution; }

protected:
    kite::Vec2 resolution;
};

} // namespace kite::extension
