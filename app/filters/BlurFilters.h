/*
 * Declares two families of blur. The straight ones inherit a radius, its uniform and the attribute
 * binding from a common base, and add a shader pair for their axis. Zoom and motion blur derive
 * from Filter itself and carry their own settings and uniforms. Where a filter depends on the
 * sprite being attached, it overrides initSprite.
 */
#pragma once
// The blur filters of the catalogue.

#include "app/filters/Filter.h"
#include "kite/math/Vec2.h"

namespace kite::extension {

// Base of the four straight blurs: a radius in texture-coordinate units.
class BlurBaseFilter : public SingleFloatParamFilter
{
public:
    BlurBaseFilter();
    void setParameter(float radius) override;
    void setAttributes(kite::GLProgram* program) override;
    void setUniforms(kite::GLProgram* program) override;
    float getRadius() const { return radius; }

protected:
    // Starts at 0.1 and is not limited to a range. Subclasses that override setUniforms have to
    // call the base's version for it to be sent.
    float radius;
};

// 15 taps along one axis, the coordinates computed per vertex.
class HBlurFilter : public BlurBaseFilter
{
public:
    HBlurFilter();
    static HBlurFilter* create();
    static HBlurFilter* create(float radius);
    kite::GLProgram* loadShader() override;
};

// The vertical twin of HBlurFilter, with the same fragment shader behind another vertex shader.
class VBlurFilter : public BlurBaseFilter
{
public:
    VBlurFilter();
    static VBlurFilter* create();
    static VBlurFilter* create(float radius);
    kite::GLProgram* loadShader() override;
};

// 9 taps of radius / resolution; the resolution becomes 1024 when attached.
class GaussianHBlurFilter : public BlurBaseFilter
{
public:
    GaussianHBlurFilter();
    static GaussianHBlurFilter* create();
    static GaussianHBlurFilter* create(float radius);
    void initSprite(FilteredSprite* sprite) override;
    kite::GLProgram* loadShader() override;
    void setUniforms(kite::GLProgram* program) override;
    // Gives 800 until initSprite has run and 1024 afterwards.
    float getResolution() const { return resolution; }

protected:
    float resolution;
};

// The same as GaussianHBlurFilter apart from its fragment shader. It holds its own resolution, so
// the two must be kept in step by hand.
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

// Blurs with a size and a centre, which start at 1 and (0.5, 0.5).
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

// Size and angle are the inputs; the shader receives only the step computed from them.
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
    // The size is never negative, as setParameter raises such values to 0. The angle is in
    // degrees.
    float blurSize, blurAngle;
    // Stays (0, 0) until initSprite meets a sprite with a positive width.
    kite::Vec2 texelStep;
};

} // namespace kite::extension
