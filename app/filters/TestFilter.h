#pragma once
// Shows "dirt.png" wherever "mask10.png" is opaque.

#include "app/filters/Filter.h"

namespace kite::extension {

class TestFilter : public Filter
{
public:
    TestFilter();
    static TestFilter* create();
    static TestFilter* create(float ignored);
    void setParameter(float ignored);
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    // Binds the two images to the program's samplers (kept in the program
    // state, so they stay bound when the sprite is drawn).
    void setUniforms(kite::GLProgram* program) override;
};

} // namespace kite::extension
