/*
 * Declares filters that recolour a pixel from that pixel alone. The work splits in the same way
 * for each kind: a creator or setter puts numbers into the members, loadShader supplies the GL
 * program when Filter::initProgram finds none in the cache, and setUniforms hands the numbers to
 * the shader. The member values and the uniforms are separate copies, so a new number shows only
 * after it has been written to the program state.
 */
#pragma once
// The colour filters of the catalogue: one texture sample each.

#include "app/filters/Filter.h"
#include "kite/base/Types.h"

namespace kite::extension {

// Turns the picture grey by a weighted sum of the four channels; the shader multiplies the fourth
// weight by the pixel's alpha, so a weight of 0 there keeps opacity out of the grey.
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
    // The reference points into the filter, so it is valid only as long as the filter lives.
    const kite::Color4F& getWeights() const { return grayParam; }

protected:
    kite::Color4F grayParam;
};

// Scales red, green and blue separately and leaves alpha as sampled.
class RGBFilter : public Filter
{
public:
    RGBFilter();
    static RGBFilter* create();
    static RGBFilter* create(float red, float green, float blue);
    void setParameter(float red, float green, float blue);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;

protected:
    // Factors, not offsets: 1 keeps a channel, 0 removes it, and 2 turns 0.3 into 0.6.
    float redAdj, greenAdj, blueAdj;
};

// A single-parameter colour filter: one float uniform, its value clamped.
#define KITE_SINGLE_PARAM_FILTER(Name)                         \
    class Name : public SingleFloatParamFilter                 \
    {                                                          \
    public:                                                    \
        Name();                                                \
        static Name* create();                                 \
        static Name* create(float value);                      \
        void setParameter(float value) override;               \
        kite::GLProgram* loadShader() override;                \
        void setAttributes(kite::GLProgram* program) override; \
        void setUniforms(kite::GLProgram* program) override;   \
        float getParameter() const { return param; }           \
    };

// The macro body ends in its own semicolon, so the uses carry none. In the shaders the value that
// changes nothing is 0 for brightness and exposure, and 1 for contrast, saturation and gamma.
KITE_SINGLE_PARAM_FILTER(BrightnessFilter)
KITE_SINGLE_PARAM_FILTER(ExposureFilter)
KITE_SINGLE_PARAM_FILTER(ContrastFilter)
KITE_SINGLE_PARAM_FILTER(SaturationFilter)
KITE_SINGLE_PARAM_FILTER(GammaFilter)
// Its setter takes degrees and stores radians.
KITE_SINGLE_PARAM_FILTER(HueFilter)
#undef KITE_SINGLE_PARAM_FILTER

class HazeFilter : public Filter
{
public:
    HazeFilter();
    static HazeFilter* create();
    static HazeFilter* create(float hazeDistance, float slope);
    void setParameter(float hazeDistance, float slope);
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getHazeDistance() const { return hazeDistance; }
    float getSlope() const { return slope; }

protected:
    // The shader combines them per pixel as texture y times slope plus hazeDistance, so with a
    // slope of 0 the whole picture gets the same correction.
    float hazeDistance, slope;
};

// Opaque sepia tone, times the vertex colour.
class SepiaFilter : public Filter
{
public:
    SepiaFilter();
    static SepiaFilter* create();
    static SepiaFilter* create(float ignored);
    void setParameter();
    // There is no setUniforms beside it, because the sepia shader's strengths are constants in its
    // text; the empty one of Filter serves.
    kite::GLProgram* loadShader() override;
    void setAttributes(kite::GLProgram* program) override;
};

// Ordered clamp: a NaN ends as the upper limit.
float filterClamp(float value, float low, float high);

} // namespace kite::extension
