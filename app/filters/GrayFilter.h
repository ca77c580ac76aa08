/*
 * A filter with four weights instead of a single float, so it derives from Filter directly and
 * brings its own setParameter.
 */
#pragma once
// Grey by weights of all four channels, times the vertex colour.

#include "app/filters/Filter.h"
#include "kite/base/Types.h"

namespace kite::extension {

class GrayFilter : public Filter
{
public:
    GrayFilter();
    static GrayFilter* create();
    static GrayFilter* create(kite::Color4F weights);
    static GrayFilter* create(float r, float g, float b, float a);
    void setParameter(kite::Color4F weights);
    void setParameter(float r, float g, float b, float a);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    const kite::Color4F& getWeights() const { return grayParam; }

protected:
    // Weights in channel order r, g, b, a, passed to the shader in that same order.
    kite::Color4F grayParam;
};

} // namespace kite::extension
