/*
 * Declares a Filter whose blur size and centre are held as three floats, which can be given at
 * creation or through setParameter, and which supplies its own shader, attributes and uniforms by
 * overriding Filter's virtual methods.
 */
#pragma once
// Blurs toward a centre given in texture coordinates.

#include "app/filters/Filter.h"

namespace kite::extension {

class ZoomBlurFilter : public Filter
{
public:
    ZoomBlurFilter();
    static ZoomBlurFilter* create();
    static ZoomBlurFilter* create(float blurSize, float centerX, float centerY);
    void setParameter(float blurSize, float centerX, float centerY);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;

protected:
    float blurSize, centerX, centerY;
};

} // namespace kite::extension
